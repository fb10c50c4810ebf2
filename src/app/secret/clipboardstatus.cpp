#include "app/secret/clipboardstatus.h"

#include "app/secret/secretclipboard.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include <chrono>

namespace {

QString countdownText(int seconds)
{
    return QStringLiteral("Copied \u00B7 clearing in %1 s").arg(seconds);
}

} // namespace

ClipboardStatus::ClipboardStatus(SecretClipboard *clipboard, QPlainTextEdit *result, QWidget *selectionCount,
                                 QWidget *parent)
    : QWidget(parent), clipboard(clipboard), result(result), selectionCount(selectionCount)
{
    setObjectName(QStringLiteral("clipboardStatus"));
    line = new QLabel(this);
    line->setObjectName(QStringLiteral("qlClipboardState"));
    line->setTextFormat(Qt::PlainText);
    bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("qprClipboardClearing"));
    bar->setTextVisible(false);
    bar->setFixedHeight(std::max(3, fontMetrics().height() / 4));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(line);
    layout->addWidget(bar);
    layout->addStretch();
    hide();

    ending.setSingleShot(true);
    ending.setInterval(shownMilliseconds);
    connect(&ending, &QTimer::timeout, this, &ClipboardStatus::end);
    connect(clipboard, &SecretClipboard::copied, this, &ClipboardStatus::showCopied);
    connect(clipboard, &SecretClipboard::secondsLeftChanged, this, &ClipboardStatus::showSecondsLeft);
    connect(clipboard, &SecretClipboard::cleared, this, &ClipboardStatus::showCleared);
    connect(clipboard, &SecretClipboard::replaced, this, &ClipboardStatus::end);
    connect(result, &QPlainTextEdit::textChanged, this, &ClipboardStatus::updateVisibility);
}

QString ClipboardStatus::text() const
{
    return active ? line->text() : QString();
}

QSize ClipboardStatus::sizeHint() const
{
    const QFontMetrics metrics = line->fontMetrics();
    int width = 0;
    for (const QString &text : {countdownText(88), QStringLiteral("Clipboard cleared")})
        width = std::max(width, metrics.horizontalAdvance(text));
    return {width + 2, line->sizeHint().height() + 1 + bar->height()};
}

void ClipboardStatus::showCopied()
{
    const int seconds = int(std::chrono::ceil<std::chrono::seconds>(clipboard->clearDelay()).count());
    if (seconds > 0) {
        say(countdownText(clipboard->secondsLeft()), clipboard->secondsLeft());
        bar->setRange(0, seconds);
        bar->setValue(clipboard->secondsLeft());
    } else {
        say(QStringLiteral("Copied"), 0);
        ending.start(shownMilliseconds);
    }
}

void ClipboardStatus::showSecondsLeft(int seconds)
{
    if (!active || seconds <= 0)
        return; // done or called off: cleared() or replaced() says which
    say(countdownText(seconds), seconds);
    bar->setValue(seconds);
}

void ClipboardStatus::showCleared()
{
    say(QStringLiteral("Clipboard cleared"), 0);
    ending.start(shownMilliseconds);
}

void ClipboardStatus::showNotice(const QString &text)
{
    say(text, 0);
    ending.start(noticeMilliseconds);
}

void ClipboardStatus::say(const QString &text, int secondsLeft)
{
    ending.stop();
    active = true;
    line->setText(text);
    bar->setVisible(secondsLeft > 0);
    setAccessibleName(text);
    bar->setAccessibleName(text);
    updateVisibility();
}

void ClipboardStatus::end()
{
    ending.stop();
    active = false;
    line->clear();
    setAccessibleName(QString());
    updateVisibility();
}

void ClipboardStatus::updateVisibility()
{
    // A new password in the box brings its selection count back; the count goes on meanwhile.
    const bool shown = active && result->document()->isEmpty();
    setVisible(shown);
    selectionCount->setVisible(!shown);
}
