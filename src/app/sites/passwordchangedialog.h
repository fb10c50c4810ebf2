#pragma once

#include <QDialog>

#include <array>

class QCheckBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class SecretClipboard;

// Shows a site's old and new password side by side before a change of its settings is kept, so that
// the user can change it at the site first. Both are masked until shown; copies are marked secret.
class PasswordChangeDialog : public QDialog
{
    Q_OBJECT

public:
    // An empty password is shown as missing, with why in its place.
    struct Side
    {
        QString password; // as the window's Copy gives it
        QString missing; // why there is none, when password is empty
    };

    enum Which { Old, New };

    // remark: what else the change does, shown under the passwords (a note it replaces).
    PasswordChangeDialog(const QString &label, const Side &oldSide, const Side &newSide,
                         SecretClipboard *clipboard, const QString &remark = {}, QWidget *parent = nullptr);
    ~PasswordChangeDialog() override;

    // Replaces what one side shows: a slow scheme's password arrives while the dialog is open.
    void showSide(Which which, const Side &side);

private:
    struct Row
    {
        QLineEdit *password;
        QCheckBox *show;
        QPushButton *copy;
    };

    void addRow(QFormLayout *form, const QString &title, const QString &name, Which which);

    SecretClipboard *clipboard;
    std::array<Row, 2> rows;
    std::array<QString, 2> passwords; // wiped when replaced and when the dialog ends
};
