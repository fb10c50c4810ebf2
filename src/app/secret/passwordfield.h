#pragma once

#include <QLineEdit>
#include <QMimeData>
#include <QPointer>

class SecretClipboard;

// The master password field. It offers nothing to X11's PRIMARY selection, with Hide on or off (a
// selection there reaches every program's middle click and selection-syncing clipboard managers),
// and never starts a drag. With Hide off, Copy and Cut go through the secret clipboard: marked, cleared
// with the window's option, and taken back when the field is emptied. With Hide on they copy nothing,
// as in any password field. Nothing of the password reaches the accessibility bus either: the field
// is a password text to screen readers in both echo modes, and the text events Qt sends as keys are
// typed carry the mask characters the screen shows instead of the characters typed.
class PasswordField : public QLineEdit
{
    Q_OBJECT

public:
    explicit PasswordField(QWidget *parent = nullptr);

    // Set once by the window, which knows what the clipboard holds of its own.
    void setSecretClipboard(SecretClipboard *clipboard);
    // Empties the field, its text overwritten first, with no undo step that could bring it back.
    // True when it held anything.
    bool forget();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void copySelection();
    void cutSelection();
    void takeBackIfEmptied();

    QPointer<SecretClipboard> secretClipboard;
    QPointer<QMimeData> copied; // what Copy put on the clipboard; Qt deletes it once another copy replaces it
};
