#include "app/sites/passwordrows.h"

#include "app/secret/secretclipboard.h"
#include "secure/wipe.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

PasswordRows::PasswordRows(SecretClipboard *clipboard, QWidget *view)
    : QObject(view), view(view), clipboard(clipboard)
{ }

PasswordRows::~PasswordRows()
{
    for (QString &password : passwords)
        wipe(password);
}

int PasswordRows::add(QFormLayout *form, const QString &title, const QString &name)
{
    auto *layout = new QHBoxLayout;
    Row row;
    row.password = new QLineEdit(view);
    row.password->setObjectName(QStringLiteral("qle%1Password").arg(name));
    row.password->setReadOnly(true);
    row.password->setMinimumWidth(row.password->fontMetrics().averageCharWidth() * 24);
    row.show = new QCheckBox(QStringLiteral("Show"), view);
    row.show->setObjectName(QStringLiteral("qcbShow%1").arg(name));
    row.copy = new QPushButton(QStringLiteral("Copy"), view);
    row.copy->setObjectName(QStringLiteral("qpbCopy%1").arg(name));
    row.copy->setAutoDefault(false);
    layout->addWidget(row.password, 1);
    layout->addWidget(row.show);
    layout->addWidget(row.copy);
    form->addRow(title, layout);

    const int number = int(rows.size());
    connect(row.show, &QCheckBox::toggled, row.password, [password = row.password](bool visible) {
        password->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
    });
    connect(row.copy, &QPushButton::clicked, this, [this, number] { clipboard->copy(passwords[number]); });
    rows << row;
    passwords << QString();
    show(number, {});
    return number;
}

void PasswordRows::show(int number, const Side &side)
{
    const Row &row = rows[number];
    wipe(passwords[number]);
    passwords[number] = side.password;
    const bool missing = side.password.isEmpty();
    row.show->setEnabled(!missing);
    row.copy->setEnabled(!missing);
    row.password->setEchoMode(missing || row.show->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
    row.password->setPlaceholderText(side.missing);
    row.password->setToolTip(side.missing);
    row.password->setText(side.password);
    row.password->setCursorPosition(0);
}
