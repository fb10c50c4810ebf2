#include "app/widgets/fittedlayout.h"

#include "ui_charactersetsettings.h"
#include "ui_mainwindow.h"

#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <iterator>

namespace {

// Room between a text and the widget that had to move aside for it.
constexpr int spacing = 3;
// Room between a group box's title and its first check box.
constexpr int belowTitle = 2;

// The form as setupUi left it: the form's size and every widget's rectangle. Each fit starts from
// these, so the forms' files are the one source of their geometry and an edit in Designer shows.
class DrawnForm
{
public:
    explicit DrawnForm(const QWidget *form) : formSize(form->size())
    {
        for (const QWidget *widget : form->findChildren<QWidget *>())
            rects.insert(widget, widget->geometry());
    }

    QSize size() const { return formSize; }
    QRect operator[](const QWidget *widget) const { return rects.value(widget); }

private:
    QSize formSize;
    QHash<const QWidget *, QRect> rects;
};

// The first column right of a rectangle and the first row below it (QRect::right() is the last).
int rightEdge(QRect rect)
{
    return rect.x() + rect.width();
}

int bottomEdge(QRect rect)
{
    return rect.y() + rect.height();
}

int gapRight(QRect left, QRect right)
{
    return right.x() - rightEdge(left);
}

int gapBelow(QRect upper, QRect lower)
{
    return lower.y() - bottomEdge(upper);
}

// The form draws some texts a pixel or more into their right neighbour, where they would take its
// clicks: such a widget ends where the neighbour begins.
QSize cutAt(QRect drawn, QRect rightNeighbour)
{
    return {std::min(drawn.width(), rightNeighbour.x() - drawn.x()), drawn.height()};
}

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

// Where a widget of height `height` sits in a row: where the form draws it while neither the row nor
// the widget had to grow, centred otherwise.
int rowY(int top, int rowHeight, QRect drawnRow, QRect drawn, int height)
{
    if (rowHeight == drawnRow.height() && height == drawn.height())
        return top + drawn.y() - drawnRow.y();
    return top + (rowHeight - height + 1) / 2;
}

// Fits again, once, after any font, style or language change of the form or one of its widgets; at
// once when the form is resized and when a widget named with refitWhenShownOrHidden appears or goes.
class Refitter : public QObject
{
public:
    Refitter(QWidget *form, std::function<void()> fit) : QObject(form), form(form), fit(std::move(fit))
    {
        form->installEventFilter(this);
        for (QWidget *child : form->findChildren<QWidget *>())
            child->installEventFilter(this);
        this->fit();
    }

    void refitWhenShownOrHidden(QWidget *widget) { appearing.append(widget); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        const bool appears = (type == QEvent::ShowToParent || type == QEvent::HideToParent)
                && appearing.contains(watched);
        if (((watched == form && type == QEvent::Resize) || appears) && !fitting) {
            // At once, so that nothing is drawn in the old places; the fit's own resize needs no
            // second fit.
            fitting = true;
            fit();
            fitting = false;
            return QObject::eventFilter(watched, event);
        }
        if (watched == form && type == QEvent::Show)
            followScreen();
        // A widget without a layout above it asks its parent for a LayoutRequest when its size
        // hint changes, as a label does when its text grows.
        const bool refit = type == QEvent::FontChange || type == QEvent::StyleChange
                || type == QEvent::LanguageChange || (watched == form && type == QEvent::Show)
                || (type == QEvent::LayoutRequest && !static_cast<QWidget *>(watched)->layout());
        if (refit)
            refitSoon();
        return QObject::eventFilter(watched, event);
    }

private:
    void refitSoon()
    {
        if (pending)
            return;
        pending = true;
        QMetaObject::invokeMethod(
                this,
                [this] {
                    pending = false;
                    fit();
                },
                Qt::QueuedConnection);
    }

    // Another screen, or the same one with more or less room, may need another size.
    void followScreen()
    {
        QWindow *handle = form->windowHandle();
        if (!handle || handle == followed)
            return;
        followed = handle;
        connect(handle, &QWindow::screenChanged, this, [this](QScreen *screen) {
            refitSoon();
            followRoom(screen);
        });
        followRoom(handle->screen());
    }

    void followRoom(QScreen *screen)
    {
        disconnect(roomChanged);
        if (screen)
            roomChanged = connect(screen, &QScreen::availableGeometryChanged, this, [this] { refitSoon(); });
    }

    QWidget *form;
    std::function<void()> fit;
    QList<QObject *> appearing;
    QPointer<QWindow> followed;
    QMetaObject::Connection roomChanged;
    bool pending = false;
    bool fitting = false;
};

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
                   const DrawnForm &drawn, MainWindowFit &fit)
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
        put(ui.qtwStrings, drawnTree.x(), treeTop + findRoom, right - drawnTree.x(), treeArea - findRoom);

        const int rowB1 = treeTop + treeArea + gapBelow(drawnTree, drawnRowB1);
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

        const int resultTop = std::max(rowB3 + rowB3Height, makeY + make.height())
                + gapBelow(drawnResultLabel | drawnMake, drawnResult);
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
    const int drawnTreeArea = std::max(drawnTree.height(), treeRowsHeight(ui.qtwStrings, 3) + findRoom);
    const int fittedHeight = std::max(drawn.size().height(), menuHeight + besidesTree + drawnTreeArea);
    // On a screen too low for it the tree gives up rows first, down to three, so that every button
    // stays on the screen.
    const int lowestHeight = menuHeight + besidesTree + treeRowsHeight(ui.qtwStrings, 3) + findRoom;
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

void fitCharacterSetDialog(const Ui_CharacterSetSettings &ui, QDialog *dialog, const DrawnForm &drawn)
{
    dialog->ensurePolished();

    QCheckBox *const boxes[] = {ui.qcbAlphaL,   ui.qcbAlphaU,   ui.qcbNum,     ui.qcbSpecial1,
                                ui.qcbSpecial2, ui.qcbSpecial3, ui.qcbSpecial4};
    const QRect drawnAll = drawn[ui.qrbAll];
    const QRect drawnGrouped = drawn[ui.qrbGrouped];
    const QRect drawnGroup = drawn[ui.qgbGrouped];
    const QSize all = hinted(ui.qrbAll, drawnAll.size());
    const QSize grouped = hinted(ui.qrbGrouped, drawnGrouped.size());
    const int groupX
            = std::max(drawnGroup.x(), drawnGrouped.x() + ui.qrbGrouped->sizeHint().width() + spacing);

    // The check boxes stand in one column, a row apart; the form draws each a pixel into the next.
    const QRect drawnBox = drawn[boxes[0]];
    const int pitch = drawn[boxes[1]].y() - drawnBox.y();
    const int belowBoxes = drawnGroup.height() - (drawnBox.y() + int(std::size(boxes)) * pitch);
    QSize box(drawnBox.width(), pitch);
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
    const int firstBoxY = std::max(drawnBox.y(), title.bottom() + belowTitle);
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
    const int right = std::max({rightEdge(drawnGroup), drawnAll.x() + all.width(), groupX + groupWidth,
                                drawnHexL.x() + hexL.width(), drawnHexU.x() + hexU.width(),
                                editX + edit.width(), leftMargin + buttons.width()});

    ui.qrbAll->setGeometry(drawnAll.x(), drawnAll.y(), all.width(), all.height());
    const int groupTop = drawnAll.y() + all.height() + gapBelow(drawnAll, drawnGroup);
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
    dialog->setMinimumSize(size);
    dialog->resize(size);
}

} // namespace

void fitMainWindowForm(Ui_MainWindow &ui, QMainWindow *window, QLineEdit *find, QWidget *clipboardLine)
{
    auto *refitter = new Refitter(
            window,
            [ui, window, find, clipboardLine, drawn = DrawnForm(window), fit = MainWindowFit()]() mutable {
                fitMainWindow(ui, window, find, clipboardLine, drawn, fit);
            });
    refitter->refitWhenShownOrHidden(find);
}

void fitCharacterSetForm(Ui_CharacterSetSettings &ui, QDialog *dialog)
{
    new Refitter(dialog,
                 [ui, dialog, drawn = DrawnForm(dialog)] { fitCharacterSetDialog(ui, dialog, drawn); });
}
