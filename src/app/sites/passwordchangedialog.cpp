#include "app/sites/passwordchangedialog.h"

#include "app/secret/secretclipboard.h"
#include "secure/wipe.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PasswordChangeDialog::PasswordChangeDialog(const QString &label, const Side &oldSide, const Side &newSide,
                                           SecretClipboard *clipboard, const QString &remark, QWidget *parent)
    : QDialog(parent), clipboard(clipboard)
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
    addRow(form, QStringLiteral("Old password:"), QStringLiteral("Old"), oldSide);
    addRow(form, QStringLiteral("New password:"), QStringLiteral("New"), newSide);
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

PasswordChangeDialog::~PasswordChangeDialog()
{
    for (QString &password : shown)
        wipe(password);
}

void PasswordChangeDialog::addRow(QFormLayout *form, const QString &title, const QString &name,
                                  const Side &side)
{
    auto *row = new QHBoxLayout;
    auto *password = new QLineEdit(this);
    password->setObjectName(QStringLiteral("qle%1Password").arg(name));
    password->setReadOnly(true);
    password->setEchoMode(QLineEdit::Password);
    password->setMinimumWidth(password->fontMetrics().averageCharWidth() * 24);
    auto *show = new QCheckBox(QStringLiteral("Show"), this);
    show->setObjectName(QStringLiteral("qcbShow%1").arg(name));
    auto *copy = new QPushButton(QStringLiteral("Copy"), this);
    copy->setObjectName(QStringLiteral("qpbCopy%1").arg(name));
    copy->setAutoDefault(false);
    row->addWidget(password, 1);
    row->addWidget(show);
    row->addWidget(copy);
    form->addRow(title, row);

    if (side.password.isEmpty()) {
        password->setEchoMode(QLineEdit::Normal);
        password->setPlaceholderText(side.missing);
        password->setToolTip(side.missing);
        show->setEnabled(false);
        copy->setEnabled(false);
        return;
    }
    shown << side.password;
    password->setText(side.password);
    password->setCursorPosition(0);
    connect(show, &QCheckBox::toggled, password, [password](bool visible) {
        password->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
    });
    const qsizetype at = shown.size() - 1;
    connect(copy, &QPushButton::clicked, this, [this, at] { clipboard->copy(shown.at(at)); });
}
