#include "app/passwordfingerprint.h"

#include "app/symbolicons.h"
#include "derive/derivation.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>

namespace {

bool isDark(const QWidget *widget)
{
    return widget->palette().color(QPalette::Base).lightness() < 128;
}

} // namespace

PasswordFingerprint::PasswordFingerprint(QLineEdit *field) : QObject(field), field(field)
{
    questionMarksAction = new QAction(SymbolIcons::warning(), tr("Characters that count as \"?\""), this);
    questionMarksAction->setObjectName(QStringLiteral("questionMarksAction"));
    questionMarksAction->setToolTip(
            tr("Characters above U+00FF (Cyrillic, Greek, \u20ac and the like) all count as \"?\", so "
               "this master password is weaker than it looks."));
    // The field makes a button for each action and shows it, whatever the action says: each is
    // hidden after it is added, when the button follows the action's changes.
    field->addAction(questionMarksAction, QLineEdit::LeadingPosition);
    questionMarksAction->setVisible(false);

    // The first trailing action sits at the very end: add the last symbol first, so that they read
    // in order from left to right.
    for (int i = Fingerprint::symbolCount - 1; i >= 0; --i) {
        auto *action = new QAction(this);
        action->setObjectName(QStringLiteral("fingerprintAction%1").arg(i + 1));
        field->addAction(action, QLineEdit::TrailingPosition);
        action->setVisible(false);
        symbolActions[i] = action;
    }
    field->setToolTip(field->toolTip() + QLatin1Char('\n')
                      + tr("The three symbols at the end are the fingerprint of the master password: the "
                           "same password always shows the same symbols, so unfamiliar ones mean a "
                           "typing error."));

    // One worker is enough: a queued job for an older text is skipped when its turn comes.
    pool.setMaxThreadCount(1);
    debounce.setSingleShot(true);
    debounce.setInterval(debounceMilliseconds);
    connect(&debounce, &QTimer::timeout, this, &PasswordFingerprint::startComputing);
    connect(field, &QLineEdit::textChanged, this, &PasswordFingerprint::handleTextChanged);
    field->installEventFilter(this);
    handleTextChanged(field->text());
}

PasswordFingerprint::~PasswordFingerprint()
{
    // A running job posts its result to this object: it must end while the object is alive.
    ++generation;
    // Drops jobs that have not started, so the wait is for the running one at most.
    pool.clear();
    pool.waitForDone();
}

bool PasswordFingerprint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field && event->type() == QEvent::PaletteChange)
        showSymbols(); // black turns light grey on a dark palette and back
    return QObject::eventFilter(watched, event);
}

void PasswordFingerprint::handleTextChanged(const QString &text)
{
    ++generation;
    shown.reset();
    questionMarksAction->setVisible(questionMarksCount && Derivation::countsUnitsAsQuestionMarks(text));
    // Each start begins the 400 ms again, so keys pressed 100 ms apart lead to one job. Empty text
    // gets none.
    if (text.isEmpty())
        debounce.stop();
    else
        debounce.start();
    showSymbols();
}

void PasswordFingerprint::setQuestionMarksCount(bool count)
{
    questionMarksCount = count;
    // Changing the mode sends no textChanged, so the warning is worked out again here.
    questionMarksAction->setVisible(count && Derivation::countsUnitsAsQuestionMarks(field->text()));
}

void PasswordFingerprint::startComputing()
{
    // Both are read on the GUI thread, so they belong together and the worker never touches the
    // widget.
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
    // The text can change after the worker's check: a result from job 5 is dropped if an edit has
    // made the generation 6.
    if (job != generation)
        return;
    shown = symbols;
    showSymbols();
    emit symbolsShown(symbols);
}

void PasswordFingerprint::showSymbols()
{
    const bool pending = !shown && !field->text().isEmpty();
    const bool dark = isDark(field);
    for (int i = 0; i < Fingerprint::symbolCount; ++i) {
        QAction *action = symbolActions[i];
        if (shown) {
            const QString name = Fingerprint::name((*shown)[i]);
            action->setIcon(SymbolIcons::symbol((*shown)[i], dark));
            action->setText(name);
            action->setToolTip(name);
        } else {
            action->setIcon(SymbolIcons::placeholder());
            action->setText(tr("fingerprint pending"));
            action->setToolTip(tr("The fingerprint shows a moment after you stop typing"));
        }
        action->setVisible(shown || pending);
    }
}
