#pragma once

#include "app/sites/passwordrows.h"

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QPushButton;
class SecretClipboard;

// Shows a site's old and new password side by side before a change of its settings is kept, so that
// the user can change it at the site first. Both are masked until shown; copies are marked secret.
class PasswordChangeDialog : public QDialog
{
    Q_OBJECT

public:
    using Side = PasswordRows::Side; // an empty password is shown as missing, with why in its place

    enum Which { Old, New };
    // What exec() answers: the old password kept is offered only for a rename.
    enum Outcome { Cancelled = QDialog::Rejected, NewKept = QDialog::Accepted, OldKept };

    // remark: what else the change does, shown under the passwords (a note it replaces).
    PasswordChangeDialog(const QString &label, const Side &oldSide, const Side &newSide,
                         SecretClipboard *clipboard, const QString &remark = {}, QWidget *parent = nullptr);

    // Replaces what one side shows: a slow scheme's password arrives while the dialog is open.
    void showSide(Which which, const Side &side);
    // How hard a side's password is to guess, beside it ("≈ 95 bits").
    void showStrength(Which which, const QString &strength);
    // A rename, which changes the label either way: the site may keep making the old password.
    void offerKeepingTheOld(const QString &oldLabel);
    // The new password is the first of a site rule's counters that meets it, still being found:
    // there is nothing to keep until it is.
    void awaitCounter();
    // The counter found, which Keep the new password keeps.
    void showCounter(quint32 counter);
    // Why no counter can be found here, in a sentence: there is nothing to keep.
    void showNoCounter(const QString &why);

private:
    // Return keeps the new password only once the user has seen or copied it.
    void newPasswordSeen();

    PasswordRows *rows; // Old and New, in that order
    QLabel *text;
    QLabel *ruleLine; // the counter a site rule found, or why none
    QDialogButtonBox *buttons;
    QPushButton *keepNew;
};
