#pragma once

#include "app/sites/passwordrows.h"

#include <QDialog>

class SecretClipboard;

// One item changed here and in the file to different lines: both values of each field, and the
// password each answer gives, masked until shown. The user keeps one side, or cancels the merge.
class MergeConflictDialog : public QDialog
{
    Q_OBJECT

public:
    using Side = PasswordRows::Side;
    enum Which { Mine, Theirs };
    // What exec() answers besides Rejected, which cancels the merge.
    enum Answer { KeepMine = 2, TakeTheirs = 3 };

    // fields: one line per field in conflict ("Counter: 2 here, 3 in morlixstrings.txt").
    MergeConflictDialog(const QString &label, const QString &fileName, const QStringList &fields,
                        const Side &mine, const Side &theirs, SecretClipboard *clipboard,
                        QWidget *parent = nullptr);

    // Replaces what one side shows: a slow scheme's password arrives while the dialog is open.
    void showSide(Which which, const Side &side);

private:
    PasswordRows *rows;
};
