#pragma once

#include <QPlainTextEdit>
#include <QPointer>

class QAction;
class SecretClipboard;

// The result box. What it hands out (a selection on X11's PRIMARY, Ctrl+C, a drag) is marked
// secret like the Copy buttons' copies, and a selection it offered is taken back once the box is
// emptied, so a middle click cannot paste a password that Copy has already taken away.
class ResultBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit ResultBox(QWidget *parent = nullptr);

    // Set once by the window, which knows what the clipboard holds of its own.
    void setSecretClipboard(SecretClipboard *clipboard);
    // The window's Copy Password, offered in the box's context menu beside Copy.
    void setCopyAllAction(QAction *action);

    // The selection as every copy hands it out: paragraph ends and U+2028 as LF, U+00A0 as a space,
    // the same characters as the whole text gives.
    QString selectedPlainText() const;

protected:
    QMimeData *createMimeDataFromSelection() const override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QPointer<SecretClipboard> secretClipboard;
    QPointer<QAction> copyAllAction;
};
