#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class SecretClipboard;

// The line that says what became of a copy, where the selection count stands while the result
// box is empty: "Copied · clearing in 8 s" with a bar running down, then "Clipboard cleared"; with
// clearing off, "Copied" for a moment. Another program's copy ends it. Screen readers read the
// same text.
class ClipboardStatus : public QWidget
{
    Q_OBJECT

public:
    static constexpr int shownMilliseconds = 2000; // "Copied" and "Clipboard cleared"
    static constexpr int noticeMilliseconds = 6000;

    // Stands in for `selectionCount` while it has something to say and `result` is empty.
    ClipboardStatus(SecretClipboard *clipboard, QPlainTextEdit *result, QWidget *selectionCount,
                    QWidget *parent);

    QString text() const;
    // Another message for the same line for a few seconds ("morlixstrings.txt changed on disk:
    // reloaded"), until a copy has something to say.
    void showNotice(const QString &text);
    // The texts it can show at the widest, for the layout to make room for.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showCopied();
    void showSecondsLeft(int seconds);
    void showCleared();
    void say(const QString &text, int secondsLeft);
    void end();
    void updateVisibility();
    // The words as far as the line holds them, ending in "…" with the whole text as its tooltip.
    void showFitted();

    SecretClipboard *clipboard;
    QPlainTextEdit *result;
    QWidget *selectionCount;
    QLabel *line;
    QString said; // whole, also for screen readers
    QProgressBar *bar;
    QTimer ending;
    bool active = false;
};
