#pragma once

#include <QLineEdit>

// The master password field. The password never leaves it: no Copy, Cut or drag in either echo
// mode (the context menu shows them disabled, their keys do nothing), and nothing is offered to
// X11's PRIMARY selection, which every program's middle click and clipboard managers read. Typing
// and pasting work as in any field.
//
// Every buffer that held the text is wiped before it is freed: the field holds on to each one the
// line edit uses for its text and its display, so that an edit makes the line edit move to a new
// buffer, and wipes the old one once no one else holds it. Once the field is empty, Qt's undo
// history, which keeps each character typed or removed and is cleared but not wiped, is written
// over as well.
//
// Nothing of the password reaches the accessibility bus either: the field is a password text to
// screen readers in both echo modes, and the text events Qt sends as keys are typed carry the mask
// characters the screen shows instead of the characters typed.
class PasswordField : public QLineEdit
{
    Q_OBJECT

public:
    explicit PasswordField(QWidget *parent = nullptr);
    ~PasswordField() override;

    // Empties the field, its text overwritten first, with no undo step that could bring it back.
    // True when it held anything.
    bool forget();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void holdBuffers();
    void forgetIfEmpty();
    void overwriteHistory();

    QString heldText; // shares the line edit's text buffer, until the next edit
    QString heldDisplay; // shares its layout's copy of the text shown
    // At least as many undo commands as the line edit recorded since its history was last cleared.
    qsizetype historyBound = 0;
    qsizetype lastLength = 0;
};
