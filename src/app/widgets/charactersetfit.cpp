/*
 * Lays out the character set dialog by hand so that its texts fit their fonts, starting from the
 * rectangles the form was drawn with. fitCharacterSetForm records those rectangles once and hands
 * the fit to a Refitter, which runs it now and again after later changes. A fit measures the
 * widgets, derives one right edge for the dialog, then places the rows from top to bottom, each
 * below the new bottom of the one before. Since the input is the drawn form and not the current
 * one, repeated fits do not add up.
 */
#include "app/widgets/charactersetfit.h"

#include "app/widgets/fittedlayout.h"
#include "ui_charactersetsettings.h"

#include <QStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>
#include <iterator>

namespace {

using namespace FittedLayout;

// Room between a group box's title and its first check box.
constexpr int belowTitle = 2;

void fitCharacterSetDialog(const Ui_CharacterSetSettings &ui, QDialog *dialog, const DrawnForm &drawn)
{
    // Polishing lets the style settle fonts before the size hints below are read from them.
    dialog->ensurePolished();

    QCheckBox *const boxes[] = {ui.qcbAlphaL,   ui.qcbAlphaU,   ui.qcbNum,     ui.qcbSpecial1,
                                ui.qcbSpecial2, ui.qcbSpecial3, ui.qcbSpecial4};
    const QRect drawnAll = drawn[ui.qrbAll];
    const QRect drawnGrouped = drawn[ui.qrbGrouped];
    const QRect drawnGroup = drawn[ui.qgbGrouped];
    const QSize all = hinted(ui.qrbAll, drawnAll.size());
    const QSize grouped = hinted(ui.qrbGrouped, drawnGrouped.size());
    // The group box moves right only when the radio button's hint, plus the spacing, would reach
    // past its drawn left edge.
    const int groupX
            = std::max(drawnGroup.x(), drawnGrouped.x() + ui.qrbGrouped->sizeHint().width() + spacing);

    // The check boxes stand in one column, a row apart; the form draws each a pixel into the next.
    const QRect drawnBox = drawn[boxes[0]];
    // Boxes drawn at y 20 and 40 give a pitch of 20. That pitch, not the drawn height, is the
    // least height of a box, so stacked boxes do not overlap. In a group 180 high, seven such
    // boxes end at 160 and leave 20 below them.
    const int pitch = drawn[boxes[1]].y() - drawnBox.y();
    const int belowBoxes = drawnGroup.height() - (drawnBox.y() + int(std::size(boxes)) * pitch);
    QSize box(drawnBox.width(), pitch);
    // Each pass starts from the last result, so the one shared size ends up holding the largest
    // hint in both directions.
    for (const QCheckBox *check : boxes)
        box = hinted(check, box);

    // The check boxes start below the group box's title.
    QStyleOptionGroupBox option;
    // QGroupBox keeps its own initStyleOption protected, so the option by which the style locates
    // the title is filled in here.
    option.initFrom(ui.qgbGrouped);
    option.text = ui.qgbGrouped->title();
    option.textAlignment = ui.qgbGrouped->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.lineWidth = 1;
    const QRect title = ui.qgbGrouped->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                               QStyle::SC_GroupBoxLabel, ui.qgbGrouped);
    const int firstBoxY = std::max(drawnBox.y(), title.bottom() + belowTitle);
    // The boxes' left inset is counted a second time to keep the same room on their right.
    const int groupWidth = std::max({drawnGroup.width(), drawnBox.x() + box.width() + drawnBox.x(),
                                     ui.qgbGrouped->minimumSizeHint().width()});

    const QRect drawnHexL = drawn[ui.qrbHexL];
    const QRect drawnHexU = drawn[ui.qrbHexU];
    const QRect drawnCustom = drawn[ui.qrbCustom];
    const QRect drawnEdit = drawn[ui.qleCustom];
    const QRect drawnCustomRow = drawnCustom | drawnEdit;
    const QRect drawnButtons = drawn[ui.buttonBox];
    const QSize hexL = hinted(ui.qrbHexL, drawnHexL.size());
    const QSize hexU = hinted(ui.qrbHexU, drawnHexU.size());
    const QSize custom = hinted(ui.qrbCustom, cutAt(drawnCustom, drawnEdit));
    const int editX = std::max(drawnEdit.x(), drawnCustom.x() + ui.qrbCustom->sizeHint().width() + spacing);
    const QSize edit = hintedLineEdit(ui.qleCustom, drawnEdit.size());
    const QSize buttons = hinted(ui.buttonBox, drawnButtons.size());

    // The OK and Cancel buttons keep the form's left margin free when they grow.
    const int leftMargin = drawnAll.x();
    // The widest row decides this edge; the group box and the custom text's field then stretch to
    // it, and the button box ends at it.
    const int right = std::max({rightEdge(drawnGroup), drawnAll.x() + all.width(), groupX + groupWidth,
                                drawnHexL.x() + hexL.width(), drawnHexU.x() + hexU.width(),
                                editX + edit.width(), leftMargin + buttons.width()});

    ui.qrbAll->setGeometry(drawnAll.x(), drawnAll.y(), all.width(), all.height());
    const int groupTop = drawnAll.y() + all.height() + gapBelow(drawnAll, drawnGroup);
    // The radio button keeps its drawn offset from the group box's top: drawn at 42 beside a group
    // at 40, it stays 2 below groupTop.
    ui.qrbGrouped->setGeometry(drawnGrouped.x(), groupTop + drawnGrouped.y() - drawnGroup.y(),
                               grouped.width(), grouped.height());
    for (int i = 0; i < int(std::size(boxes)); ++i)
        boxes[i]->setGeometry(drawnBox.x(), firstBoxY + i * box.height(), box.width(), box.height());
    const int groupHeight
            = std::max(drawnGroup.height(), firstBoxY + int(std::size(boxes)) * box.height() + belowBoxes);
    ui.qgbGrouped->setGeometry(groupX, groupTop, right - groupX, groupHeight);

    const int hexLTop = groupTop + groupHeight + gapBelow(drawnGroup, drawnHexL);
    ui.qrbHexL->setGeometry(drawnHexL.x(), hexLTop, hexL.width(), hexL.height());
    const int hexUTop = hexLTop + hexL.height() + gapBelow(drawnHexL, drawnHexU);
    ui.qrbHexU->setGeometry(drawnHexU.x(), hexUTop, hexU.width(), hexU.height());

    const int customTop = hexUTop + hexU.height() + gapBelow(drawnHexU, drawnCustomRow);
    // The radio button and the field share this row, which is as high as the tallest of the drawn
    // row and the two fitted widgets.
    const int customHeight = std::max({drawnCustomRow.height(), custom.height(), edit.height()});
    ui.qrbCustom->setGeometry(drawnCustom.x(),
                              rowY(customTop, customHeight, drawnCustomRow, drawnCustom, custom.height()),
                              custom.width(), custom.height());
    ui.qleCustom->setGeometry(editX, rowY(customTop, customHeight, drawnCustomRow, drawnEdit, edit.height()),
                              right - editX, edit.height());

    const int buttonsTop = customTop + customHeight + gapBelow(drawnCustomRow, drawnButtons);
    ui.buttonBox->setGeometry(right - buttons.width(), buttonsTop, buttons.width(), buttons.height());

    // Resizable as before, but never so small that a text is cut.
    const int rightMargin = drawn.size().width() - rightEdge(drawnGroup);
    const int bottomMargin = drawn.size().height() - bottomEdge(drawnButtons);
    const QSize size(std::max(drawn.size().width(), right + rightMargin),
                     std::max(drawn.size().height(), buttonsTop + buttons.height() + bottomMargin));
    // The minimum is replaced before the resize, because Qt holds a resize to the minimum: after a
    // change to a smaller font the old one would keep the dialog large.
    dialog->setMinimumSize(size);
    dialog->resize(size);
}

} // namespace

void fitCharacterSetForm(Ui_CharacterSetSettings &ui, QDialog *dialog)
{
    // The dialog owns the Refitter. The lambda copies the form's pointers, so it does not depend
    // on the caller's ui object, and it takes the drawn rectangles before the Refitter's
    // constructor runs the first fit.
    new Refitter(dialog,
                 [ui, dialog, drawn = DrawnForm(dialog)] { fitCharacterSetDialog(ui, dialog, drawn); });
}
