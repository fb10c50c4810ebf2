/*
 * Turns the signals of a SecretClipboard into one line of text with a bar, shown in place of the
 * selection count. Each message passes through say(), which stores the whole text, fits it to the
 * label, decides on the bar and announces it; end() undoes that, called by the ending timer or by
 * the replaced signal. The flag active says whether there is a message at all, while visibility
 * also depends on the result box being empty, so a countdown can run on unseen and reappear.
 */
#include "app/secret/clipboardstatus.h"

#include "app/secret/secretclipboard.h"
#include "app/widgets/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include <chrono>

namespace {

// Shared by the messages and by sizeHint(), so the width is measured on the words that are really
// shown.
QString countdownText(int seconds)
{
    return QStringLiteral("Copied \u00B7 clearing in %1 s").arg(seconds);
}

// The line as screen readers see it: one status text that says what the words say, with neither the
// label nor the bar as a child of its own (the bar's percentages would say less, and said apart).
class ClipboardStatusAccessible : public QAccessibleWidget
{
public:
    explicit ClipboardStatusAccessible(ClipboardStatus *status)
        : QAccessibleWidget(status, QAccessible::StatusBar)
    { }

    QString text(QAccessible::Text kind) const override
    {
        // The name comes from the stored text, not from the label, whose words may be cut short
        // with an ellipsis.
        if (kind == QAccessible::Name)
            return static_cast<const ClipboardStatus *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    // Qt asks with a class name; a null answer leaves other classes to the other factories.
    if (className == QLatin1String("ClipboardStatus") && object && object->isWidgetType())
        return new ClipboardStatusAccessible(static_cast<ClipboardStatus *>(object));
    return nullptr;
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
    // A quarter of the font height, but at least 3 pixels: a height of 20 gives 5, a height of 8
    // gives 3.
    bar->setFixedHeight(std::max(3, fontMetrics().height() / 4));
    Accessibility::silence(bar);
    // The factory serves the whole process, so the static initialiser installs it once, however
    // many of these widgets are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&accessibleFor);
        return true;
    }();
    Q_UNUSED(factoryInstalled)
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(line);
    layout->addWidget(bar);
    layout->addStretch();
    // An explicit hide keeps the line from appearing along with its parent before there is a
    // message.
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
    return active ? said : QString();
}

// Measures with two digits in the countdown and takes the wider of the two texts. The extra pixel
// of height matches the layout's spacing of 1 between label and bar.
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
    // Rounded up, so a delay of 7.5 s gives a bar of 8 steps, and one of 400 ms gives 1 instead of
    // 0, which would be taken for clearing being off.
    const int seconds = int(std::chrono::ceil<std::chrono::seconds>(clipboard->clearDelay()).count());
    if (seconds > 0) {
        say(countdownText(clipboard->secondsLeft()), clipboard->secondsLeft());
        // The range goes before the value, because QProgressBar ignores a value outside its
        // current range.
        bar->setRange(0, seconds);
        bar->setValue(clipboard->secondsLeft());
    } else {
        say(QStringLiteral("Copied"), 0);
        ending.start(shownMilliseconds);
    }
}

void ClipboardStatus::showSecondsLeft(int seconds)
{
    // The active check keeps a late tick from reviving a line that end() has already emptied.
    // While a notice is showing the line is active, so the next tick puts the countdown back over
    // it.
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
    // Starting with a duration also replaces the timer's interval, so each caller passes its own
    // and none relies on what the last one left.
    ending.start(noticeMilliseconds);
}

void ClipboardStatus::say(const QString &text, int secondsLeft)
{
    // Without this, the timer of an earlier message, such as a notice with 1 s to go, would end
    // the new one early.
    ending.stop();
    active = true;
    said = text;
    showFitted();
    bar->setVisible(secondsLeft > 0);
    updateVisibility();
    Accessibility::announce(this, text);
}

void ClipboardStatus::end()
{
    ending.stop();
    active = false;
    said.clear();
    line->clear();
    line->setToolTip(QString());
    setAccessibleDescription(QString());
    updateVisibility();
}

void ClipboardStatus::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showFitted();
}

// Always cuts from the whole text in said, so widening the line brings back words that a narrower
// width had dropped.
void ClipboardStatus::showFitted()
{
    const QString shown = line->fontMetrics().elidedText(said, Qt::ElideRight, width());
    line->setText(shown);
    line->setToolTip(shown == said ? QString() : said);
}

void ClipboardStatus::updateVisibility()
{
    // A new password in the box brings its selection count back; the count goes on meanwhile.
    const bool shown = active && result->document()->isEmpty();
    setVisible(shown);
    // Exactly one of the two widgets is shown at a time, so they can share a place.
    selectionCount->setVisible(!shown);
}
