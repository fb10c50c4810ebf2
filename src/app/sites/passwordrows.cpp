/*
 * Keeps a list of rows and a list of passwords in step, so that a row's number finds its widgets
 * in one and its text in the other. add builds a row, connects its Show and Copy to that number
 * and empties it through show, which later puts each new password in. Showing or copying emits
 * seen with the number, so that the view knows which password the user has had.
 */
#include "app/sites/passwordrows.h"

#include "app/secret/secretclipboard.h"
#include "secure/wipe.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

PasswordRows::PasswordRows(SecretClipboard *clipboard, QWidget *view)
    : QObject(view), view(view), clipboard(clipboard)
{ }

PasswordRows::~PasswordRows()
{
    for (QString &password : passwords)
        wipe(password);
}

namespace {

// The width at which field shows text whole: the text, the margins QLineEdit keeps on both sides
// (2 px each, and the font's overhang) and the frame the style draws.
int widthShowingWhole(const QLineEdit *field, const QString &text)
{
    const QFontMetrics metrics = field->fontMetrics();
    const QMargins margins = field->textMargins();
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    // A negative left bearing means that a letter reaches out to the left of its place: a bearing
    // of -1 adds 1 px, one of 0 or more adds nothing. The last 1 is a pixel to spare.
    const int content = metrics.horizontalAdvance(text) + qMax(0, -metrics.minLeftBearing()) + 2 * 2
            + margins.left() + margins.right() + 1;
    return field->style()
            ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(content, field->height()), field)
            .width();
}

} // namespace

int PasswordRows::add(QFormLayout *form, const QString &title, const QString &name, bool strength)
{
    auto *layout = new QHBoxLayout;
    Row row;
    row.password = new QLineEdit(view);
    row.password->setObjectName(QStringLiteral("qle%1Password").arg(name));
    row.password->setReadOnly(true);
    // Each of a view's two rows answers to letters of its own: S and P, then H and Y.
    static const char *const words[][2]{{"&Show", "Co&py"}, {"S&how", "Cop&y"}};
    const auto word = [&](int which) {
        return QString::fromLatin1(rows.size() < 2      ? words[rows.size()][which]
                                           : which == 0 ? "Show"
                                                        : "Copy");
    };
    row.show = new QCheckBox(word(0), view);
    row.show->setObjectName(QStringLiteral("qcbShow%1").arg(name));
    row.copy = new QPushButton(word(1), view);
    row.copy->setObjectName(QStringLiteral("qpbCopy%1").arg(name));
    row.copy->setAutoDefault(false);
    row.strength = nullptr;
    layout->addWidget(row.password, 1);
    layout->addWidget(row.show);
    layout->addWidget(row.copy);
    if (strength) {
        row.strength = new QLabel(view);
        row.strength->setObjectName(QStringLiteral("ql%1Strength").arg(name));
        layout->addWidget(row.strength);
    }
    form->addRow(title, layout);

    // Taken before the row is appended, so it is the index the row is about to get: 0 for the
    // first, 1 for the second. Rows are not removed, so the number stays right for the connections
    // below.
    const int number = int(rows.size());
    connect(row.show, &QCheckBox::toggled, this, [this, number, password = row.password](bool visible) {
        password->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
        if (visible)
            emit seen(number);
    });
    connect(row.copy, &QPushButton::clicked, this, [this, number] {
        // Copies the text kept in the list, which is there whether the field shows it masked or
        // not.
        clipboard->copy(passwords[number]);
        emit seen(number);
    });
    rows << row;
    // Both lists must have grown before show runs, since it looks up this number in each of them.
    passwords << QString();
    show(number, {});
    return number;
}

void PasswordRows::show(int number, const Side &side)
{
    const Row &row = rows[number];
    // The old text is wiped while the list still holds it; after the assignment it could no longer
    // be reached from here.
    wipe(passwords[number]);
    passwords[number] = side.password;
    const bool missing = side.password.isEmpty();
    row.show->setEnabled(!missing);
    row.copy->setEnabled(!missing);
    // A reason is not secret and needs no mask. For a password the check box decides, so one that
    // arrives while Show is ticked appears unmasked.
    row.password->setEchoMode(missing || row.show->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
    // At least 24 average characters wide, and wider when the reason needs it. An empty reason
    // leaves the 24.
    row.password->setMinimumWidth(qMax(row.password->fontMetrics().averageCharWidth() * 24,
                                       widthShowingWhole(row.password, side.missing)));
    row.password->setPlaceholderText(side.missing);
    row.password->setToolTip(side.missing);
    row.password->setText(side.password);
    // setText leaves the cursor at the end, which would scroll a long text so that its beginning
    // is out of sight.
    row.password->setCursorPosition(0);
}

void PasswordRows::showStrength(int number, const QString &strength)
{
    // Null in a row that was added without strength; the text is then dropped.
    if (QLabel *label = rows[number].strength)
        label->setText(strength);
}
