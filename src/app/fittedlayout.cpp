#include "app/fittedlayout.h"

#include "ui_charactersetsettings.h"
#include "ui_mainwindow.h"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>
#include <functional>

namespace {

// Room between a text and the widget that had to move aside for it.
constexpr int spacing = 3;

QSize hinted(const QWidget *widget, QSize design)
{
    return design.expandedTo(widget->sizeHint());
}

// The count labels change their text at run time. Fitted for three digits (every password Make
// Morlix writes, and every built-in character set), they keep the window still while the user
// selects; a longer count fits the window again.
QSize hintedCount(const QLabel *label, QSize design)
{
    QSize hint = label->sizeHint();
    const qsizetype digits = std::count_if(label->text().cbegin(), label->text().cend(),
                                           [](QChar c) { return c.isDigit(); });
    if (digits < 3)
        hint.rwidth() += label->fontMetrics().horizontalAdvance(QString(3 - digits, QLatin1Char('0')));
    return design.expandedTo(hint);
}

// A line edit's own size hint asks for a style's minimum; what it needs is its text line inside
// the frame and the one-pixel margins QLineEdit keeps above and below the text.
QSize hintedLineEdit(const QLineEdit *edit, QSize design)
{
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    return design.expandedTo({0, edit->fontMetrics().height() + 2 + 2 * frame});
}

// Where a widget of height `height` sits in a row: where the form puts it while neither the row nor
// the widget had to grow, centred otherwise.
int rowY(int top, int rowHeight, int designRowHeight, int designOffset, int height, int designHeight)
{
    if (rowHeight == designRowHeight && height == designHeight)
        return top + designOffset;
    return top + (rowHeight - height + 1) / 2;
}

// Fits again, once, after any font, style or language change of the form or one of its widgets.
class Refitter : public QObject
{
public:
    Refitter(QWidget *form, std::function<void()> fit) : QObject(form), fit(std::move(fit))
    {
        form->installEventFilter(this);
        for (QWidget *child : form->findChildren<QWidget *>())
            child->installEventFilter(this);
        this->fit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A widget without a layout above it asks its parent for a LayoutRequest when its size
        // hint changes, as a label does when its text grows.
        const QEvent::Type type = event->type();
        const bool refit = type == QEvent::FontChange || type == QEvent::StyleChange
                || type == QEvent::LanguageChange
                || (type == QEvent::LayoutRequest && !static_cast<QWidget *>(watched)->layout());
        if (refit && !pending) {
            pending = true;
            QMetaObject::invokeMethod(
                    this,
                    [this] {
                        pending = false;
                        fit();
                    },
                    Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> fit;
    bool pending = false;
};

void fitMainWindow(const Ui_MainWindow &ui, QMainWindow *window)
{
    window->ensurePolished();

    // The first row: the password label, the master password field and Hide.
    const QSize passwordLabel = hinted(ui.qlPassword, {54, 16});
    const int fieldX = std::max(60, 6 + ui.qlPassword->sizeHint().width() + spacing);
    const QSize field = hintedLineEdit(ui.qlePassword, {217, 19});
    const QSize hide = hinted(ui.qcbHide, {43, 16});

    // Hash function label and combo box; the character set count; the result label and Make.
    const int comboX = std::max(78, 6 + ui.qlCurrentHashfunction->sizeHint().width() + spacing);
    const QSize hashLabel = hinted(ui.qlCurrentHashfunction, {72, 16});
    const QSize combo = hinted(ui.qcbHashAlgo, {91, 22});
    const QSize countLabel = hintedCount(ui.qlCurrentCharacterSet, {0, 19});
    const QSize resultLabel = hinted(ui.qlCurrentHashPassword, {115, 17});
    const QSize make = hinted(ui.qpbMakeMorlix, {85, 25});

    // The bottom row: the selection count and the two copy buttons.
    const QSize selectedLabel = hintedCount(ui.qlCharacterSelected, {0, 16});
    const int copy8MinX = std::max(138, 6 + selectedLabel.width() + spacing);
    const QSize copy8 = hinted(ui.qpbCopy8, {109, 24});
    const QSize copy = hinted(ui.qpbCopy, {79, 24});

    const int width = std::max(
            {330, fieldX + field.width() + 5 + hide.width() + 5, comboX + combo.width() + 5,
             6 + countLabel.width() + 5, 6 + resultLabel.width() + spacing + make.width() + 5,
             copy8MinX + copy8.width() + 1 + copy.width() + 3, window->menuBar()->sizeHint().width()});
    const int right = width - 5;

    const int rowA = std::max({19, field.height(), passwordLabel.height(), hide.height()});
    const int hideX = right - hide.width();
    ui.qlPassword->setGeometry(6, rowY(6, rowA, 19, 2, passwordLabel.height(), 16),
                               std::max(passwordLabel.width(), std::min(54, fieldX - 6)),
                               passwordLabel.height());
    ui.qlePassword->setGeometry(fieldX, rowY(6, rowA, 19, 0, field.height(), 19), hideX - 5 - fieldX,
                                field.height());
    ui.qcbHide->setGeometry(hideX, rowY(6, rowA, 19, 2, hide.height(), 16), hide.width(), hide.height());

    const int treeTop = 6 + rowA + 5;
    ui.qtwStrings->setGeometry(6, treeTop, right - 6, 205);

    const int rowB1 = treeTop + 205 + 5;
    const int rowB1Height = std::max({22, combo.height(), hashLabel.height()});
    ui.qlCurrentHashfunction->setGeometry(6, rowY(rowB1, rowB1Height, 22, 4, hashLabel.height(), 16),
                                          std::max(hashLabel.width(), comboX - 6), hashLabel.height());
    ui.qcbHashAlgo->setGeometry(comboX, rowY(rowB1, rowB1Height, 22, 0, combo.height(), 22), combo.width(),
                                combo.height());

    const int rowB2 = rowB1 + rowB1Height + 2;
    const int rowB2Height = countLabel.height();
    const int rowB3 = rowB2 + rowB2Height + 1;
    const int rowB3Height = resultLabel.height();
    const int makeX = right - make.width();
    // Make Morlix reaches up beside the count label while the count's text leaves room for it.
    const bool makeBesideCount = 6 + countLabel.width() + spacing <= makeX;
    int makeY = std::max(rowB3 + rowB3Height - make.height(), rowB1 + rowB1Height + 2);
    if (!makeBesideCount)
        makeY = std::max(makeY, rowB3);
    ui.qpbMakeMorlix->setGeometry(makeX, makeY, make.width(), make.height());
    const bool makeReachesCountRow = makeY < rowB2 + rowB2Height;
    ui.qlCurrentCharacterSet->setGeometry(
            6, rowB2, std::max(countLabel.width(), std::min(271, (makeReachesCountRow ? makeX : right) - 6)),
            rowB2Height);
    ui.qlCurrentHashPassword->setGeometry(
            6, rowB3, std::max(resultLabel.width(), std::min(115, makeX - spacing - 6)), rowB3Height);

    const int resultTop = std::max(rowB3 + rowB3Height, makeY + make.height()) + 5;
    ui.qteHashPassword->setGeometry(6, resultTop, right - 6, 67);

    const int rowC = resultTop + 67 + 1;
    const int buttonHeight = std::max(copy8.height(), copy.height());
    const int rowCHeight = std::max({28, selectedLabel.height(), buttonHeight + 4});
    const int copyX = width - 3 - copy.width();
    const int copy8X = copyX - 1 - copy8.width();
    ui.qlCharacterSelected->setGeometry(
            6, rowC, std::max(selectedLabel.width(), std::min(127, copy8X - 5 - 6)), selectedLabel.height());
    ui.qpbCopy8->setGeometry(copy8X, rowC + rowCHeight - buttonHeight, copy8.width(), buttonHeight);
    ui.qpbCopy->setGeometry(copyX, rowC + rowCHeight - buttonHeight, copy.width(), buttonHeight);

    const int centralHeight = rowC + rowCHeight + 3;
    const QSize size(width, std::max(427, window->menuBar()->heightForWidth(width) + centralHeight));
    window->setMinimumSize(size);
    window->setMaximumSize(size);
    window->resize(size);
}

void fitCharacterSetDialog(const Ui_CharacterSetSettings &ui, QDialog *dialog)
{
    dialog->ensurePolished();

    const QSize all = hinted(ui.qrbAll, {163, 19});
    const QSize grouped = hinted(ui.qrbGrouped, {16, 19});
    const int groupX = std::max(24, 6 + ui.qrbGrouped->sizeHint().width() + spacing);

    QCheckBox *const boxes[] = {ui.qcbAlphaL,   ui.qcbAlphaU,   ui.qcbNum,     ui.qcbSpecial1,
                                ui.qcbSpecial2, ui.qcbSpecial3, ui.qcbSpecial4};
    QSize box(71, 18);
    for (const QCheckBox *check : boxes)
        box = hinted(check, box);

    // The check boxes start below the group box's title.
    QStyleOptionGroupBox option;
    option.initFrom(ui.qgbGrouped);
    option.text = ui.qgbGrouped->title();
    option.textAlignment = ui.qgbGrouped->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.lineWidth = 1;
    const QRect title = ui.qgbGrouped->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                               QStyle::SC_GroupBoxLabel, ui.qgbGrouped);
    const int firstBoxY = std::max(18, title.bottom() + 2);
    const int groupWidth = std::max({205, 12 + box.width() + 12, ui.qgbGrouped->minimumSizeHint().width()});

    const QSize hexL = hinted(ui.qrbHexL, {133, 19});
    const QSize hexU = hinted(ui.qrbHexU, {133, 19});
    const QSize custom = hinted(ui.qrbCustom, {60, 19});
    const int editX = std::max(66, 6 + ui.qrbCustom->sizeHint().width() + spacing);
    const QSize edit = hintedLineEdit(ui.qleCustom, {163, 20});
    const QSize buttons = hinted(ui.buttonBox, {163, 32});

    const int right = std::max({229, 6 + all.width(), groupX + groupWidth, 6 + hexL.width(), 6 + hexU.width(),
                                editX + edit.width(), 6 + buttons.width()});

    ui.qrbAll->setGeometry(6, 6, all.width(), all.height());
    const int groupTop = 6 + all.height() + 5;
    ui.qrbGrouped->setGeometry(6, groupTop, grouped.width(), grouped.height());
    for (int i = 0; i < 7; ++i)
        boxes[i]->setGeometry(12, firstBoxY + i * box.height(), box.width(), box.height());
    const int groupHeight = std::max(151, firstBoxY + 7 * box.height() + 7);
    ui.qgbGrouped->setGeometry(groupX, groupTop, right - groupX, groupHeight);

    const int hexLTop = groupTop + groupHeight + 5;
    ui.qrbHexL->setGeometry(6, hexLTop, hexL.width(), hexL.height());
    const int hexUTop = hexLTop + hexL.height() + 5;
    ui.qrbHexU->setGeometry(6, hexUTop, hexU.width(), hexU.height());

    const int customTop = hexUTop + hexU.height() + 5;
    const int customHeight = std::max(custom.height(), edit.height());
    ui.qrbCustom->setGeometry(6, rowY(customTop, customHeight, 20, 0, custom.height(), 19),
                              std::max(custom.width(), std::min(60, editX - 6)), custom.height());
    ui.qleCustom->setGeometry(editX, rowY(customTop, customHeight, 20, 0, edit.height(), 20), right - editX,
                              edit.height());

    const int buttonsTop = customTop + customHeight + 4;
    ui.buttonBox->setGeometry(right - buttons.width(), buttonsTop, buttons.width(), buttons.height());

    // Resizable as before, but never so small that a text is cut.
    const QSize size(std::max(234, right + 5), std::max(292, buttonsTop + buttons.height() + 2));
    dialog->setMinimumSize(size);
    dialog->resize(size);
}

} // namespace

void fitMainWindowForm(Ui_MainWindow &ui, QMainWindow *window)
{
    new Refitter(window, [ui, window] { fitMainWindow(ui, window); });
}

void fitCharacterSetForm(Ui_CharacterSetSettings &ui, QDialog *dialog)
{
    new Refitter(dialog, [ui, dialog] { fitCharacterSetDialog(ui, dialog); });
}
