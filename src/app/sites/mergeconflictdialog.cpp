/*
 * Asks which side of a merge conflict to keep: it lists the fields in conflict and the password
 * each answer gives, in two masked rows. The constructor adds the rows in the order of Which, so a
 * Which value is also the row number showSide passes on. Each button ends exec() with its own
 * Answer, and Cancel ends it with Rejected.
 */
#include "app/sites/mergeconflictdialog.h"

#include "app/widgets/standardbuttons.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

MergeConflictDialog::MergeConflictDialog(const QString &label, const QString &fileName,
                                         const QStringList &fields, const Side &mine, const Side &theirs,
                                         SecretClipboard *clipboard, QWidget *parent)
    : QDialog(parent), rows(new PasswordRows(clipboard, this))
{
    setObjectName(QStringLiteral("MergeConflictDialog"));
    setWindowTitle(QStringLiteral("Merge Conflict"));
    auto *layout = new QVBoxLayout(this);
    const auto addText = [&](const QString &text, const QString &name) {
        auto *line = new QLabel(text, this);
        line->setObjectName(name);
        // Labels and field values are data, so they are shown letter for letter: a label with
        // markup in it would otherwise be drawn as rich text.
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        layout->addWidget(line);
    };
    // The arg call with both texts fills them in one pass, so a label that holds “%2” itself is
    // left as it is.
    addText(QStringLiteral("“%1” was changed here and in %2. Which do you keep?").arg(label, fileName),
            QStringLiteral("qlConflictText"));
    addText(fields.join(QLatin1Char('\n')), QStringLiteral("qlConflictFields"));

    auto *form = new QFormLayout;
    rows->add(form, QStringLiteral("Password with mine:"), QStringLiteral("Mine"));
    rows->add(form, QStringLiteral("Password with theirs:"), QStringLiteral("Theirs"));
    showSide(Mine, mine);
    showSide(Theirs, theirs);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    StandardButtons::applyTexts(buttons);
    QPushButton *keep = buttons->addButton(QStringLiteral("&Keep Mine"), QDialogButtonBox::AcceptRole);
    keep->setObjectName(QStringLiteral("qpbKeepMine"));
    QPushButton *take = buttons->addButton(QStringLiteral("&Take Theirs"), QDialogButtonBox::AcceptRole);
    take->setObjectName(QStringLiteral("qpbTakeTheirs"));
    // Return keeps what this window has: the password the user may be using.
    keep->setDefault(true);
    // Both buttons have the accept role, so the box's accepted signal could not tell them apart;
    // each click gives its own answer instead.
    connect(keep, &QPushButton::clicked, this, [this] { done(KeepMine); });
    connect(take, &QPushButton::clicked, this, [this] { done(TakeTheirs); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void MergeConflictDialog::showSide(Which which, const Side &side)
{
    rows->show(which, side);
}
