/*
 * Shows the old and the new password of a site and ends with what the user decided about them. The
 * rows are added in the order of Which, so Old and New are also their row numbers. Whether the new
 * password can be kept follows the rule line: awaitCounter and showNoCounter disable the button,
 * showCounter enables it again. Callers set up a rename or a counter search before exec() and may
 * fill in sides while it runs.
 */
#include "app/sites/passwordchangedialog.h"

#include "app/widgets/standardbuttons.h"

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
    text = new QLabel(QStringLiteral("The password of “%1” changes. Change it at the site too, "
                                     "then keep the new password.")
                              .arg(label),
                      this);
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("qlPasswordChange"));
    text->setWordWrap(true);
    layout->addWidget(text);

    auto *form = new QFormLayout;
    rows->add(form, QStringLiteral("Old password:"), QStringLiteral("Old"), true);
    rows->add(form, QStringLiteral("New password:"), QStringLiteral("New"), true);
    showSide(Old, oldSide);
    showSide(New, newSide);
    layout->addLayout(form);
    // Hidden until one of the counter methods sets it, so a change without a site rule shows no
    // empty line here.
    ruleLine = new QLabel(this);
    ruleLine->setObjectName(QStringLiteral("qlPasswordChangeRule"));
    ruleLine->setTextFormat(Qt::PlainText);
    ruleLine->setWordWrap(true);
    ruleLine->hide();
    layout->addWidget(ruleLine);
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
    // Both rows report through this one signal with their number; seeing the old password says
    // nothing about the new one, so it leaves the dialog without a default button.
    connect(rows, &PasswordRows::seen, this, [this](int which) {
        if (which == New)
            newPasswordSeen();
    });
    layout->addWidget(buttons);
}

void PasswordChangeDialog::showStrength(Which which, const QString &strength)
{
    rows->showStrength(which, strength);
}

void PasswordChangeDialog::newPasswordSeen()
{
    // An explicit default works although autoDefault is off for this button: from now on Return
    // presses it.
    keepNew->setDefault(true);
}

void PasswordChangeDialog::offerKeepingTheOld(const QString &oldLabel)
{
    // The button that accepts stays the same one and gets a text that fits a rename; the added
    // button ends exec() with OldKept, which is 2, one above Accepted. Each call adds a button, so
    // call it once per dialog.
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

void PasswordChangeDialog::awaitCounter()
{
    // Waiting and failing need the same state, a sentence in the rule line and nothing to keep, so
    // this goes through showNoCounter.
    showNoCounter(QStringLiteral("Looking for the first counter whose password meets the rule…"));
}

void PasswordChangeDialog::showCounter(quint32 counter)
{
    ruleLine->setText(QStringLiteral("Counter %1 is the first whose password meets the rule").arg(counter));
    ruleLine->show();
    // Undoes the disabling by awaitCounter: from here there is a counter that the kept password
    // belongs to.
    keepNew->setEnabled(true);
}

void PasswordChangeDialog::showNoCounter(const QString &why)
{
    ruleLine->setText(why);
    ruleLine->show();
    keepNew->setEnabled(false);
}

void PasswordChangeDialog::showSide(Which which, const Side &side)
{
    rows->show(which, side);
}
