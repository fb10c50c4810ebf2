#include "app/window/mainwindowfit.h"

#include "app/widgets/fittedlayout.h"
#include "ui_mainwindow.h"

#include <QScreen>

#include <algorithm>

namespace {

using namespace FittedLayout;

// The main window's size and where its tree may grow: the fitted size is the default and the minimum;
// a larger window gives its extra width to the tree and the result box, its extra height to the tree.
struct MainWindowFit
{
    QSize fitted; // the size last fitted, to tell a window the user enlarged from one left as it was
};

// The height of `rows` rows of the tree, inside its frame.
int treeRowsHeight(const QTreeView *tree, int rows)
{
    int row = tree->fontMetrics().height() + 4;
    if (tree->model() && tree->model()->rowCount() > 0)
        row = std::max(row, tree->sizeHintForRow(0));
    return rows * row + 2 * tree->frameWidth();
}

// The room the window may take on its screen; its frame, once a window manager gave it one, is
// outside that room too.
QSize availableRoom(const QMainWindow *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    QSize room = screen->availableGeometry().size();
    if (window->isVisible())
        room -= window->frameGeometry().size() - window->geometry().size();
    return room;
}

void fitMainWindow(const Ui_MainWindow &ui, QMainWindow *window, QLineEdit *find, QWidget *clipboardLine,
                   QWidget *madeWarning, const DrawnForm &drawn, MainWindowFit &fit)
{
    window->ensurePolished();

    // The first row: the password label, the master password field and Hide.
    const QRect drawnLabel = drawn[ui.qlPassword];
    const QRect drawnField = drawn[ui.qlePassword];
    const QRect drawnHide = drawn[ui.qcbHide];
    const QRect drawnRowA = drawnLabel | drawnField | drawnHide;
    const int fieldToHide = gapRight(drawnField, drawnHide);
    const QSize passwordLabel = hinted(ui.qlPassword, cutAt(drawnLabel, drawnField));
    const int fieldX = std::max(drawnField.x(), drawnLabel.x() + ui.qlPassword->sizeHint().width() + spacing);
    const QSize field = hintedLineEdit(ui.qlePassword, drawnField.size());
    const QSize hide = hinted(ui.qcbHide, drawnHide.size());

    // Hash function label and combo box; the character set count; the result label and Make.
    const QRect drawnHashLabel = drawn[ui.qlCurrentHashfunction];
    const QRect drawnCombo = drawn[ui.qcbHashAlgo];
    const QRect drawnRowB1 = drawnHashLabel | drawnCombo;
    const QRect drawnCount = drawn[ui.qlCurrentCharacterSet];
    const QRect drawnResultLabel = drawn[ui.qlCurrentHashPassword];
    const QRect drawnMake = drawn[ui.qpbMakeMorlix];
    const int comboX = std::max(drawnCombo.x(),
                                drawnHashLabel.x() + ui.qlCurrentHashfunction->sizeHint().width() + spacing);
    const QSize hashLabel = hinted(ui.qlCurrentHashfunction, cutAt(drawnHashLabel, drawnCombo));
    const QSize combo = hinted(ui.qcbHashAlgo, drawnCombo.size());
    const QSize countLabel = hintedCount(ui.qlCurrentCharacterSet, {0, drawnCount.height()});
    const QSize resultLabel = hinted(ui.qlCurrentHashPassword, drawnResultLabel.size());
    const QSize make = hinted(ui.qpbMakeMorlix, drawnMake.size());

    // The bottom row: the selection count and the two copy buttons.
    const QRect drawnSelected = drawn[ui.qlCharacterSelected];
    const QRect drawnCopy8 = drawn[ui.qpbCopy8];
    const QRect drawnCopy = drawn[ui.qpbCopy];
    const QRect drawnRowC = drawnSelected | drawnCopy8 | drawnCopy;
    const int copy8ToCopy = gapRight(drawnCopy8, drawnCopy);
    const QSize selectedLabel = hintedCount(ui.qlCharacterSelected, {0, drawnSelected.height()});
    // The clipboard's line stands where the count does, in turns.
    const int selectedRowWidth = std::max(selectedLabel.width(), clipboardLine->sizeHint().width());
    const int copy8MinX = std::max(drawnCopy8.x(), drawnSelected.x() + selectedRowWidth + spacing);
    const QSize copy8 = hinted(ui.qpbCopy8, drawnCopy8.size());
    const QSize copy = hinted(ui.qpbCopy, drawnCopy.size());

    // The tree and everything aligned with it end one margin from the right; Copy ends nearer.
    const QRect drawnTree = drawn[ui.qtwStrings];
    const int margin = drawn.size().width() - rightEdge(drawnTree);
    const int copyMargin = drawn.size().width() - rightEdge(drawnCopy);
    const int fittedWidth
            = std::max({drawn.size().width(), fieldX + field.width() + fieldToHide + hide.width() + margin,
                        comboX + combo.width() + margin, drawnCount.x() + countLabel.width() + margin,
                        drawnResultLabel.x() + resultLabel.width() + spacing + make.width() + margin,
                        copy8MinX + copy8.width() + copy8ToCopy + copy.width() + copyMargin,
                        window->menuBar()->sizeHint().width()});

    // Find stands where the tree begins and takes its room from the tree.
    const int findHeight = find->isVisibleTo(window) ? hintedLineEdit(find, {0, 0}).height() : 0;
    const int findRoom = findHeight > 0 ? findHeight + spacing : 0;
    const int rowA = std::max({drawnRowA.height(), field.height(), passwordLabel.height(), hide.height()});
    const int treeTop = drawnRowA.y() + rowA + gapBelow(drawnRowA, drawnTree);
    const QRect drawnResult = drawn[ui.qteHashPassword];
    const int rowB1Height = std::max({drawnRowB1.height(), combo.height(), hashLabel.height()});
    const int rowB2Height = countLabel.height();
    const int rowB3Height = resultLabel.height();
    const int buttonHeight = std::max(copy8.height(), copy.height());
    const int aboveButtons = drawnCopy.y() - drawnRowC.y();
    const int rowCHeight
            = std::max({drawnRowC.height(), selectedLabel.height(), buttonHeight + aboveButtons});
    const int bottomMargin = drawn.size().height() - drawn[ui.menubar].height() - bottomEdge(drawnRowC);

    // The warning about a made password stands right above it while shown, as wide as the box, and
    // takes its room from the tree like Find: the box and the buttons below it do not move.
    const bool warningShown = madeWarning->isVisibleTo(window);
    const auto warningRoomAt = [&](int width) {
        if (!warningShown)
            return 0;
        return madeWarning->heightForWidth(width - margin - drawnResult.x()) + spacing;
    };

    // Everything at the given width with `treeArea` pixels for Find and the tree; the central
    // widget's height that takes. Widgets are placed only when `place` is set.
    const auto layOut = [&](int width, int treeArea, bool place) {
        const auto put = [place](QWidget *widget, int x, int y, int w, int h) {
            if (place)
                widget->setGeometry(x, y, w, h);
        };
        const int right = width - margin;
        const int hideX = right - hide.width();
        put(ui.qlPassword, drawnLabel.x(),
            rowY(drawnRowA.y(), rowA, drawnRowA, drawnLabel, passwordLabel.height()), passwordLabel.width(),
            passwordLabel.height());
        put(ui.qlePassword, fieldX, rowY(drawnRowA.y(), rowA, drawnRowA, drawnField, field.height()),
            hideX - fieldToHide - fieldX, field.height());
        put(ui.qcbHide, hideX, rowY(drawnRowA.y(), rowA, drawnRowA, drawnHide, hide.height()), hide.width(),
            hide.height());

        if (findHeight > 0)
            put(find, drawnTree.x(), treeTop, right - drawnTree.x(), findHeight);
        const int warningRoom = warningRoomAt(width);
        put(ui.qtwStrings, drawnTree.x(), treeTop + findRoom, right - drawnTree.x(),
            treeArea - findRoom - warningRoom);

        const int rowB1 = treeTop + treeArea - warningRoom + gapBelow(drawnTree, drawnRowB1);
        put(ui.qlCurrentHashfunction, drawnHashLabel.x(),
            rowY(rowB1, rowB1Height, drawnRowB1, drawnHashLabel, hashLabel.height()),
            std::max(hashLabel.width(), comboX - drawnHashLabel.x()), hashLabel.height());
        put(ui.qcbHashAlgo, comboX, rowY(rowB1, rowB1Height, drawnRowB1, drawnCombo, combo.height()),
            combo.width(), combo.height());

        const int rowB2 = rowB1 + rowB1Height + gapBelow(drawnRowB1, drawnCount);
        const int rowB3 = rowB2 + rowB2Height + gapBelow(drawnCount, drawnResultLabel);
        const int makeX = right - make.width();
        // Make Morlix stands on the result label's line and reaches up beside the count label while
        // the count's text leaves room for it; the count label then ends where Make begins. Decided
        // at the fitted width, so that enlarging the window moves nothing but along its edges.
        const bool makeBesideCount
                = drawnCount.x() + countLabel.width() + spacing <= fittedWidth - margin - make.width();
        int makeY = std::max(rowB3 + rowB3Height - make.height(), rowB2);
        if (!makeBesideCount)
            makeY = std::max(makeY, rowB3);
        put(ui.qpbMakeMorlix, makeX, makeY, make.width(), make.height());
        const bool makeReachesCountRow = makeY < rowB2 + rowB2Height;
        put(ui.qlCurrentCharacterSet, drawnCount.x(), rowB2,
            std::max(countLabel.width(),
                     std::min(drawnCount.width(), (makeReachesCountRow ? makeX : right) - drawnCount.x())),
            rowB2Height);
        put(ui.qlCurrentHashPassword, drawnResultLabel.x(), rowB3,
            std::max(resultLabel.width(),
                     std::min(drawnResultLabel.width(), makeX - spacing - drawnResultLabel.x())),
            rowB3Height);

        const int belowMake = std::max(rowB3 + rowB3Height, makeY + make.height())
                + gapBelow(drawnResultLabel | drawnMake, drawnResult);
        if (warningRoom > 0)
            put(madeWarning, drawnResult.x(), belowMake, right - drawnResult.x(), warningRoom - spacing);
        const int resultTop = belowMake + warningRoom;
        put(ui.qteHashPassword, drawnResult.x(), resultTop, right - drawnResult.x(), drawnResult.height());

        const int rowC = resultTop + drawnResult.height() + gapBelow(drawnResult, drawnRowC);
        const int copyX = width - copyMargin - copy.width();
        const int copy8X = copyX - copy8ToCopy - copy8.width();
        put(ui.qlCharacterSelected, drawnSelected.x(), rowC,
            std::max(selectedLabel.width(),
                     std::min(drawnSelected.width(),
                              copy8X - gapRight(drawnSelected, drawnCopy8) - drawnSelected.x())),
            selectedLabel.height());
        put(clipboardLine, drawnSelected.x(), rowC,
            copy8X - gapRight(drawnSelected, drawnCopy8) - drawnSelected.x(), rowCHeight);
        put(ui.qpbCopy8, copy8X, rowC + rowCHeight - buttonHeight, copy8.width(), buttonHeight);
        put(ui.qpbCopy, copyX, rowC + rowCHeight - buttonHeight, copy.width(), buttonHeight);
        return rowC + rowCHeight + bottomMargin;
    };

    // The menu bar stands above the central widget, outside the form's coordinates. Whatever is not
    // the tree's room keeps its height, so the central height grows with the tree's room alone.
    const int besidesTree = layOut(fittedWidth, 0, false);
    const int menuHeight = window->menuBar()->heightForWidth(fittedWidth);
    const int warningRoom = warningRoomAt(fittedWidth);
    const int drawnTreeArea
            = std::max(drawnTree.height(), treeRowsHeight(ui.qtwStrings, 3) + findRoom + warningRoom);
    const int fittedHeight = std::max(drawn.size().height(), menuHeight + besidesTree + drawnTreeArea);
    // On a screen too low for it the tree gives up rows first, down to three, so that every button
    // stays on the screen.
    const int lowestHeight
            = menuHeight + besidesTree + treeRowsHeight(ui.qtwStrings, 3) + findRoom + warningRoom;
    const QSize room = availableRoom(window);
    const QSize minimum(fittedWidth, std::max(lowestHeight, std::min(fittedHeight, room.height())));

    // A window left at its fitted size follows the fit; one the user enlarged keeps its size.
    const bool leftAsFitted = !window->isVisible() || window->size() == fit.fitted;
    fit.fitted = minimum;
    window->setMinimumSize(minimum);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize size = leftAsFitted ? minimum : window->size().expandedTo(minimum);
    if (window->size() != size)
        window->resize(size);
    // The form's own room below the bottom row stays where the form is drawn larger than its widgets
    // need; only a screen too low for the window takes it away.
    const int width = size.width();
    const int extraHeight = size.height() - fittedHeight;
    layOut(width,
           extraHeight >= 0 ? drawnTreeArea + extraHeight
                            : size.height() - window->menuBar()->heightForWidth(width) - besidesTree,
           true);
}

} // namespace

void fitMainWindowForm(Ui_MainWindow &ui, QMainWindow *window, QLineEdit *find, QWidget *clipboardLine,
                       QWidget *madeWarning)
{
    auto *refitter = new Refitter(window,
                                  [ui, window, find, clipboardLine, madeWarning, drawn = DrawnForm(window),
                                   fit = MainWindowFit()]() mutable {
                                      fitMainWindow(ui, window, find, clipboardLine, madeWarning, drawn, fit);
                                  });
    refitter->refitWhenShownOrHidden(find);
    refitter->refitWhenShownOrHidden(madeWarning);
}
