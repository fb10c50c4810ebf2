#include "app/sites/passwordchangedialog.h"

#include "app/secret/secretclipboard.h"
#include "app/widgets/standardbuttons.h"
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
    text = new QLabel(QStringLiteral("The password of “%1” changes. Change it at the site too, "
                                     "then keep the new password.")
                              .arg(label),
                      this);
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("qlPasswordChange"));
    text->setWordWrap(true);
    layout->addWidget(text);

    auto *form = new QFormLayout;
    addRow(form, QStringLiteral("Old password:"), QStringLiteral("Old"), Old);
    addRow(form, QStringLiteral("New password:"), QStringLiteral("New"), New);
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

    // No default button until the new password has been seen or copied: a user who changed it at
    // the site presses Return for it, one who did not must not keep it by a reflex. Escape cancels.
    buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    StandardButtons::applyTexts(buttons);
    buttons->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
    // Not an accept role: the button box would make the first of those the default when shown.
    keepNew = buttons->addButton(QStringLiteral("&Keep the new password"), QDialogButtonBox::ActionRole);
    keepNew->setObjectName(QStringLiteral("qpbKeepNewPassword"));
    keepNew->setAutoDefault(false);
    connect(keepNew, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(rows[New].show, &QCheckBox::toggled, this, [this](bool shown) {
        if (shown)
            newPasswordSeen();
    });
    connect(rows[New].copy, &QPushButton::clicked, this, &PasswordChangeDialog::newPasswordSeen);
    layout->addWidget(buttons);
}

void PasswordChangeDialog::showStrength(Which which, const QString &strength)
{
    rows[which].strength->setText(strength);
}

void PasswordChangeDialog::newPasswordSeen()
{
    keepNew->setDefault(true);
}

void PasswordChangeDialog::offerKeepingTheOld(const QString &oldLabel)
{
    text->setText(QStringLiteral("Renaming changes the password of “%1”. Keep the old password, or change it "
                                 "at the site too and use the new one.")
                          .arg(oldLabel));
    keepNew->setText(QStringLiteral("&Use the New Password"));
    QPushButton *keepOld
            = buttons->addButton(QStringLiteral("Keep the &Old Password"), QDialogButtonBox::ActionRole);
    keepOld->setObjectName(QStringLiteral("qpbKeepOldPassword"));
    keepOld->setAutoDefault(false);
    connect(keepOld, &QPushButton::clicked, this, [this] { done(OldKept); });
}

PasswordChangeDialog::~PasswordChangeDialog()
{
    for (QString &password : passwords)
        wipe(password);
}

void PasswordChangeDialog::addRow(QFormLayout *form, const QString &title, const QString &name, Which which)
{
    auto *layout = new QHBoxLayout;
    Row &row = rows[which];
    row.password = new QLineEdit(this);
    row.password->setObjectName(QStringLiteral("qle%1Password").arg(name));
    row.password->setReadOnly(true);
    row.password->setMinimumWidth(row.password->fontMetrics().averageCharWidth() * 24);
    row.show = new QCheckBox(QStringLiteral("Show"), this);
    row.show->setObjectName(QStringLiteral("qcbShow%1").arg(name));
    row.copy = new QPushButton(QStringLiteral("Copy"), this);
    row.copy->setObjectName(QStringLiteral("qpbCopy%1").arg(name));
    row.copy->setAutoDefault(false);
    row.strength = new QLabel(this);
    row.strength->setObjectName(QStringLiteral("ql%1Strength").arg(name));
    layout->addWidget(row.password, 1);
    layout->addWidget(row.show);
    layout->addWidget(row.copy);
    layout->addWidget(row.strength);
    form->addRow(title, layout);

    connect(row.show, &QCheckBox::toggled, row.password, [password = row.password](bool visible) {
        password->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
    });
    connect(row.copy, &QPushButton::clicked, this, [this, which] { clipboard->copy(passwords[which]); });
}

void PasswordChangeDialog::showSide(Which which, const Side &side)
{
    const Row &row = rows[which];
    wipe(passwords[which]);
    passwords[which] = side.password;
    const bool missing = side.password.isEmpty();
    row.show->setEnabled(!missing);
    row.copy->setEnabled(!missing);
    row.password->setEchoMode(missing || row.show->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
    row.password->setPlaceholderText(side.missing);
    row.password->setToolTip(side.missing);
    row.password->setText(side.password);
    row.password->setCursorPosition(0);
}
