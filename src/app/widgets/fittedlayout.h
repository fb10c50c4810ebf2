#pragma once

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <algorithm>
#include <functional>

class QLabel;
class QLineEdit;
class QScreen;
class QWidget;
class QWindow;

// The forms place every widget at fixed coordinates drawn for one font. Their fits keep that geometry
// wherever the texts fit and grow widgets, and the window, just enough where they do not; they fit
// again whenever a font, the style or the language of the form changes. These are the rules both
// fits share.
namespace FittedLayout {

// Room between a text and the widget that had to move aside for it.
constexpr int spacing = 3;

// The form as setupUi left it: the form's size and every widget's rectangle. Each fit starts from
// these, so the forms' files are the one source of their geometry and an edit in Designer shows.
class DrawnForm
{
public:
    explicit DrawnForm(const QWidget *form);

    QSize size() const { return formSize; }
    QRect operator[](const QWidget *widget) const { return rects.value(widget); }

private:
    QSize formSize;
    QHash<const QWidget *, QRect> rects;
};

// The first column right of a rectangle and the first row below it (QRect::right() is the last).
inline int rightEdge(QRect rect)
{
    return rect.x() + rect.width();
}

inline int bottomEdge(QRect rect)
{
    return rect.y() + rect.height();
}

inline int gapRight(QRect left, QRect right)
{
    return right.x() - rightEdge(left);
}

inline int gapBelow(QRect upper, QRect lower)
{
    return lower.y() - bottomEdge(upper);
}

// The form draws some texts a pixel or more into their right neighbour, where they would take its
// clicks: such a widget ends where the neighbour begins.
inline QSize cutAt(QRect drawn, QRect rightNeighbour)
{
    return {std::min(drawn.width(), rightNeighbour.x() - drawn.x()), drawn.height()};
}

// Where a widget of height `height` sits in a row: where the form draws it while neither the row nor
// the widget had to grow, centred otherwise.
inline int rowY(int top, int rowHeight, QRect drawnRow, QRect drawn, int height)
{
    if (rowHeight == drawnRow.height() && height == drawn.height())
        return top + drawn.y() - drawnRow.y();
    return top + (rowHeight - height + 1) / 2;
}

// The size the form draws, grown to what the widget asks for.
QSize hinted(const QWidget *widget, QSize drawn);

// The count labels change their text at run time. Fitted for three digits (every password Make
// Morlix writes, and every built-in character set), they keep the window still while the user
// selects; a longer count fits the window again.
QSize hintedCount(const QLabel *label, QSize drawn);

// A line edit's own size hint asks for a style's minimum; what it needs is its text line inside
// the frame and the one-pixel margins QLineEdit keeps above and below the text.
QSize hintedLineEdit(const QLineEdit *edit, QSize drawn);

// Fits again, once, after any font, style or language change of the form or one of its widgets; at
// once when the form is resized and when a widget named with refitWhenShownOrHidden appears or goes.
// It fits once on construction and lives as long as the form, its parent.
class Refitter : public QObject
{
public:
    Refitter(QWidget *form, std::function<void()> fit);

    void refitWhenShownOrHidden(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refitSoon();
    void followScreen();
    void followRoom(QScreen *screen);

    QWidget *form;
    std::function<void()> fit;
    QList<QObject *> appearing;
    QPointer<QWindow> followed;
    QMetaObject::Connection roomChanged;
    bool pending = false;
    bool fitting = false;
};

} // namespace FittedLayout
