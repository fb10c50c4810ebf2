#pragma once

#include "app/sites/passwordrows.h"

#include <QDialog>

class SecretClipboard;

// Shows a site's old and new password side by side before a change of its settings is kept, so that
// the user can change it at the site first. Both are masked until shown; copies are marked secret.
class PasswordChangeDialog : public QDialog
{
    Q_OBJECT

public:
    using Side = PasswordRows::Side;

    enum Which { Old, New };

    // remark: what else the change does, shown under the passwords (a note it replaces).
    PasswordChangeDialog(const QString &label, const Side &oldSide, const Side &newSide,
                         SecretClipboard *clipboard, const QString &remark = {}, QWidget *parent = nullptr);

    // Replaces what one side shows: a slow scheme's password arrives while the dialog is open.
    void showSide(Which which, const Side &side);

private:
    PasswordRows *rows;
};
