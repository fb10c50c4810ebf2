#include "app/sites/passwordchangedialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PasswordChangeDialog::PasswordChangeDialog(const QString &label, const Side &oldSide, const Side &newSide,
                                           SecretClipboard *clipboard, const QString &remark, QWidget *parent)
    : QDialog(parent), rows(new PasswordRows(clipboard, this))
{
    setObjectName(QStringLiteral("PasswordChangeDialog"));
    setWindowTitle(QStringLiteral("Site Password Changes"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("The password of “%1” changes. Change it at the site too, "
                                           "then keep the new password.")
                                    .arg(label),
                            this);
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("qlPasswordChange"));
    text->setWordWrap(true);
    layout->addWidget(text);

    auto *form = new QFormLayout;
    rows->add(form, QStringLiteral("Old password:"), QStringLiteral("Old"));
    rows->add(form, QStringLiteral("New password:"), QStringLiteral("New"));
    showSide(Old, oldSide);
    showSide(New, newSide);
    layout->addLayout(form);
    if (!remark.isEmpty()) {
        auto *note = new QLabel(remark, this);
        note->setObjectName(QStringLiteral("qlPasswordChangeRemark"));
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        layout->addWidget(note);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton *keep
            = buttons->addButton(QStringLiteral("Keep the new password"), QDialogButtonBox::AcceptRole);
    keep->setObjectName(QStringLiteral("qpbKeepNewPassword"));
    // The old password stays unless the user chooses otherwise: Return must not change it.
    buttons->button(QDialogButtonBox::Cancel)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void PasswordChangeDialog::showSide(Which which, const Side &side)
{
    rows->show(which, side);
}
