#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class SecretClipboard;

// The rows of a side-by-side view that each show one password masked, with Show and Copy: a site's
// old and new password, the two answers to a merge conflict. Copies are marked secret; the
// passwords are wiped when replaced and when the view goes.
class PasswordRows : public QObject
{
    Q_OBJECT

public:
    // An empty password is shown as missing, with why in its place.
    struct Side
    {
        QString password; // as the window's Copy gives it
        QString missing; // why there is none, when password is empty
    };

    PasswordRows(SecretClipboard *clipboard, QWidget *view);
    ~PasswordRows() override;

    // "title [qleNAMEPassword] [Show: qcbShowNAME] [Copy: qpbCopyNAME]", and with strength a label
    // qlNAMEStrength for showStrength; returns the row's number.
    int add(QFormLayout *form, const QString &title, const QString &name, bool strength = false);
    // Replaces what a row shows: a slow scheme's password arrives while the view is open. The field
    // grows to show why one is missing whole.
    void show(int number, const Side &side);
    // How hard the row's password is to guess ("≈ 95 bits"), in a row added with strength.
    void showStrength(int number, const QString &strength);

signals:
    // The user showed or copied the row's password.
    void seen(int number);

private:
    struct Row
    {
        QLineEdit *password;
        QCheckBox *show;
        QPushButton *copy;
        QLabel *strength;
    };

    QWidget *view;
    SecretClipboard *clipboard;
    QList<Row> rows;
    QList<QString> passwords;
};
