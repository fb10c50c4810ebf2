/*
 * Turns the text of a password field into fingerprint symbols in two stages, so that typing never
 * waits for the computation. A change of text cancels the running work, drops the symbols on show
 * and restarts a timer; when the timer runs out, a copy of the text goes to the worker, whose
 * result is stored in `shown` and drawn. What the strip displays follows from `shown` and from
 * whether the field is empty, so both have to be up to date before it is redrawn.
 */
#include "app/secret/passwordfingerprint.h"

#include "app/secret/fingerprintstrip.h"
#include "app/widgets/latestworker.h"
#include "app/widgets/messageboxes.h"
#include "app/widgets/symbolicons.h"
#include "derive/derivation.h"
#include "secure/secrettext.h"

#include <QAction>
#include <QLineEdit>

PasswordFingerprint::PasswordFingerprint(QLineEdit *field)
    : QObject(field), field(field), worker(new LatestWorker(this))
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

    debounce.setSingleShot(true);
    // Starting a running timer begins it again, so the 400 ms count from the last change, not the
    // first.
    debounce.setInterval(debounceMilliseconds);
    connect(&debounce, &QTimer::timeout, this, &PasswordFingerprint::startComputing);
    connect(field, &QLineEdit::textChanged, this, &PasswordFingerprint::handleTextChanged);
    connect(worker, &LatestWorker::failed, this,
            [this](const QString &reason) { strip->showProblem(MessageBoxes::workNotStartedText(reason)); });
    // The signal tells only of later changes; this call sets the starting state for a field that
    // may already hold text.
    handleTextChanged(field->text());
}

QString PasswordFingerprint::wrapped(const QString &text, int columns)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the joining space: with 60 columns, a line of 55 takes a word of 4 (60) but not
        // one of 5 (61). A word longer than a line is kept whole on its own line.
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
    worker->cancel();
    shown.reset();
    questionMarksAction->setVisible(questionMarksCount && Derivation::countsUnitsAsQuestionMarks(text));
    // An empty field has no fingerprint, so a computation still waiting from the last character is
    // called off.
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
    // The text is copied here, before the work starts, so the computation does not read the widget
    // from another thread.
    worker->start([secret = SecretText(field->text())] { return Fingerprint::of(secret.text()); },
                  [this](const Fingerprint::Symbols &symbols) { showResult(symbols); });
}

void PasswordFingerprint::showResult(const Fingerprint::Symbols &symbols)
{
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
