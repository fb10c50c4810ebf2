#include "app/secret/passwordfingerprint.h"

#include "app/secret/fingerprintstrip.h"
#include "app/widgets/symbolicons.h"
#include "derive/derivation.h"

#include <QAction>
#include <QLineEdit>

PasswordFingerprint::PasswordFingerprint(QLineEdit *field) : QObject(field), field(field)
{
    questionMarksAction = new QAction(SymbolIcons::warning(), tr("Characters that count as \"?\""), this);
    questionMarksAction->setObjectName(QStringLiteral("questionMarksAction"));
    questionMarksAction->setToolTip(
            wrapped(tr("Characters above U+00FF (Cyrillic, Greek, \u20ac and the like) all count as \"?\", "
                       "so this master password is weaker than it looks.")));
    // The field makes a button for each action and shows it, whatever the action says: it is
    // hidden after it is added, when the button follows the action's changes.
    field->addAction(questionMarksAction, QLineEdit::LeadingPosition);
    questionMarksAction->setVisible(false);

    strip = new FingerprintStrip(field);
    field->setToolTip(field->toolTip() + QLatin1Char('\n')
                      + wrapped(tr("The symbols after \"Fingerprint:\" are the fingerprint of the master "
                                   "password: the same password always shows the same symbols, so "
                                   "unfamiliar ones mean a typing error.")));

    // One worker is enough: a queued job for an older text is skipped when its turn comes.
    pool.setMaxThreadCount(1);
    debounce.setSingleShot(true);
    debounce.setInterval(debounceMilliseconds);
    connect(&debounce, &QTimer::timeout, this, &PasswordFingerprint::startComputing);
    connect(field, &QLineEdit::textChanged, this, &PasswordFingerprint::handleTextChanged);
    handleTextChanged(field->text());
}

PasswordFingerprint::~PasswordFingerprint()
{
    // A running job posts its result to this object: it must end while the object is alive.
    ++generation;
    pool.clear();
    pool.waitForDone();
}

QString PasswordFingerprint::wrapped(const QString &text, int columns)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > columns) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        lines << line;
    return lines.join(QLatin1Char('\n'));
}

void PasswordFingerprint::handleTextChanged(const QString &text)
{
    ++generation;
    shown.reset();
    questionMarksAction->setVisible(questionMarksCount && Derivation::countsUnitsAsQuestionMarks(text));
    if (text.isEmpty())
        debounce.stop();
    else
        debounce.start();
    showSymbols();
}

void PasswordFingerprint::setQuestionMarksCount(bool count)
{
    questionMarksCount = count;
    questionMarksAction->setVisible(count && Derivation::countsUnitsAsQuestionMarks(field->text()));
}

void PasswordFingerprint::startComputing()
{
    const quint64 job = generation;
    const QString text = field->text();
    pool.start([this, job, text] {
        if (job != generation)
            return;
        const Fingerprint::Symbols symbols = Fingerprint::of(text);
        QMetaObject::invokeMethod(
                this, [this, job, symbols] { showResult(job, symbols); }, Qt::QueuedConnection);
    });
}

void PasswordFingerprint::showResult(quint64 job, const Fingerprint::Symbols &symbols)
{
    if (job != generation)
        return;
    shown = symbols;
    showSymbols();
    emit symbolsShown(symbols);
}

void PasswordFingerprint::showSymbols()
{
    if (shown)
        strip->showSymbols(*shown);
    else if (!field->text().isEmpty())
        strip->showPending();
    else
        strip->showNothing();
}
