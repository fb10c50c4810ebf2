/*
 * Draws icons from vector shapes at the moment they are painted. Each public function hands an
 * icon engine a function that paints into a unit square, and the engine scales that square to the
 * size asked for. For a fingerprint symbol, the path is chosen by number, enlarged to fill the
 * square and captured by the painting function, so later repaints reuse it.
 */
#include "app/widgets/symbolicons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

#include <algorithm>
#include <functional>

namespace SymbolIcons {

namespace {

using Painter = std::function<void(QPainter &painter)>; // paints into the unit square

// QIcon owns the engine it is built with and copies it through clone(), so the stored function has
// to own whatever it paints with.
class PaintedIconEngine : public QIconEngine
{
public:
    explicit PaintedIconEngine(Painter painter) : painter(std::move(painter)) { }

    void paint(QPainter *target, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        target->save();
        target->setRenderHint(QPainter::Antialiasing);
        if (mode == QIcon::Disabled)
            target->setOpacity(0.4);
        // The largest centred square of the rectangle: 40 by 20 at the origin gives side 20 and an
        // offset of 10 to the right, none down.
        const qreal side = qMin(rect.width(), rect.height());
        target->translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
        target->scale(side, side);
        painter(*target);
        target->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        // A new pixmap's pixels are uninitialised; without this the area around the shape would
        // show garbage.
        pixmap.fill(Qt::transparent);
        QPainter target(&pixmap);
        paint(&target, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    QIconEngine *clone() const override { return new PaintedIconEngine(painter); }

private:
    Painter painter;
};

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    // addPolygon leaves the outline open, so without closing it the pen would skip the last edge.
    path.closeSubpath();
    return path;
}

// corners points on a circle, the first straight up; star alternates with the inner radius.
QPainterPath regular(int corners, QPointF centre, qreal radius, qreal innerRadius = 0)
{
    QPolygonF points;
    const int steps = innerRadius > 0 ? 2 * corners : corners;
    for (int i = 0; i < steps; ++i) {
        const qreal r = innerRadius > 0 && i % 2 ? innerRadius : radius;
        // y grows downwards, so -90 degrees is up and the steps run clockwise. A star with five
        // corners takes ten steps of 36 degrees: step 0 is a tip at -90, step 1 an inner point at
        // -54.
        const qreal angle = -M_PI / 2 + 2 * M_PI * i / steps;
        points << centre + QPointF(r * qCos(angle), r * qSin(angle));
    }
    QPainterPath path;
    path.addPolygon(points);
    path.closeSubpath();
    return path;
}

QPainterPath ellipse(qreal x, qreal y, qreal w, qreal h)
{
    QPainterPath path;
    path.addEllipse(x, y, w, h);
    return path;
}

QPainterPath plus()
{
    QPainterPath vertical, horizontal;
    vertical.addRect(0.37, 0.08, 0.26, 0.84);
    horizontal.addRect(0.08, 0.37, 0.84, 0.26);
    // United into one outline, so the pen does not draw the bars' edges across the middle.
    return vertical.united(horizontal);
}

// The sixteen shapes in the unit square, in the fingerprint's order.
QPainterPath shapePath(int shape)
{
    switch (shape) {
    case 0: // circle
        return ellipse(0.1, 0.1, 0.8, 0.8);
    case 1: // square
        return polygon({{0.14, 0.14}, {0.86, 0.14}, {0.86, 0.86}, {0.14, 0.86}});
    case 2: // triangle
        return polygon({{0.5, 0.08}, {0.94, 0.88}, {0.06, 0.88}});
    case 3: // diamond
        return polygon({{0.5, 0.03}, {0.9, 0.5}, {0.5, 0.97}, {0.1, 0.5}});
    case 4: // pentagon
        return regular(5, {0.5, 0.54}, 0.46);
    case 5: // hexagon
        return regular(6, {0.5, 0.5}, 0.47);
    case 6: // star
        return regular(5, {0.5, 0.55}, 0.5, 0.21);
    case 7: { // heart
        QPainterPath path;
        // From the bottom tip up the left side to the notch; the second curve is the first one
        // mirrored at x = 0.5.
        path.moveTo(0.5, 0.92);
        path.cubicTo(0.0, 0.58, 0.02, 0.1, 0.5, 0.28);
        path.cubicTo(0.98, 0.1, 1.0, 0.58, 0.5, 0.92);
        return path;
    }
    case 8: // cross: the plus turned by 45 degrees
        // The steps apply to the shape from the last to the first: its centre goes to the origin,
        // it is scaled and turned there, then moved back.
        return QTransform()
                .translate(0.5, 0.5)
                .rotate(45)
                .scale(1.05, 1.05)
                .translate(-0.5, -0.5)
                .map(plus());
    case 9:
        return plus();
    case 10: { // ring
        QPainterPath path = ellipse(0.08, 0.08, 0.84, 0.84);
        path.addEllipse(0.3, 0.3, 0.4, 0.4);
        // A point in the hole lies inside both ellipses, an even count, and so stays unfilled.
        path.setFillRule(Qt::OddEvenFill);
        return path;
    }
    case 11: { // crescent, cut out at a larger scale: subtracting turns the curves into lines
        const QPainterPath cut = ellipse(8, 8, 84, 84).subtracted(ellipse(34, 0, 74, 74));
        return QTransform::fromScale(0.01, 0.01).map(cut);
    }
    case 12: { // drop, point up
        QPainterPath path;
        path.moveTo(0.5, 0.04);
        path.quadTo(0.84, 0.45, 0.82, 0.64);
        // The arc starts where the curve ended, at (0.82, 0.64), and runs clockwise through the
        // bottom to (0.18, 0.64).
        path.arcTo(0.18, 0.32, 0.64, 0.64, 0, -180);
        path.quadTo(0.16, 0.45, 0.5, 0.04);
        return path;
    }
    case 13: // arrow, pointing right
        return polygon({{0.06, 0.38},
                        {0.5, 0.38},
                        {0.5, 0.12},
                        {0.95, 0.5},
                        {0.5, 0.88},
                        {0.5, 0.62},
                        {0.06, 0.62}});
    case 14: // bolt
        return polygon({{0.62, 0.03}, {0.16, 0.58}, {0.46, 0.58}, {0.36, 0.97}, {0.84, 0.4}, {0.54, 0.4}});
    case 15: { // leaf, pointing up and right
        QPainterPath path;
        path.moveTo(0.1, 0.9);
        path.cubicTo(0.06, 0.4, 0.42, 0.08, 0.92, 0.08);
        path.cubicTo(0.94, 0.58, 0.6, 0.94, 0.1, 0.9);
        return path;
    }
    }
    return {};
}

// The shape as large as the square allows, centred: every shape fills its symbol's height or width.
QPainterPath filling(const QPainterPath &shape, qreal margin)
{
    const QRectF bounds = shape.boundingRect();
    // The longer side decides, so the proportions stay. With margin 0.025 the square shape, 0.72
    // wide, grows by 0.95 / 0.72, about 1.32. The shape needs some extent, as this divides by it.
    const qreal scale = (1 - 2 * margin) / std::max(bounds.width(), bounds.height());
    return QTransform()
            .translate(0.5, 0.5)
            .scale(scale, scale)
            .translate(-bounds.center().x(), -bounds.center().y())
            .map(shape);
}

} // namespace

QIcon symbol(Fingerprint::Symbol symbol, bool darkBackground)
{
    // Each colour as its name says, on any background; the edge keeps yellow visible on white and
    // black and blue visible on a dark field.
    const QColor fill = QColor::fromRgb(Fingerprint::colourRgb(symbol.colour));
    const QColor edge = darkBackground ? QColor(255, 255, 255, 200) : QColor(0, 0, 0, 110);
    const qreal pen = darkBackground ? 0.07 : 0.05;
    // Half the pen's width falls outside the outline, hence the margin.
    const QPainterPath path = filling(shapePath(symbol.shape), pen / 2);
    return QIcon(new PaintedIconEngine([=](QPainter &painter) {
        // The pen width is in units of the square and scales with it: 0.05 is 2 pixels on a 40
        // pixel icon.
        painter.setPen(QPen(edge, pen));
        painter.setBrush(fill);
        painter.drawPath(path);
    }));
}

QIcon placeholder()
{
    return QIcon(new PaintedIconEngine([](QPainter &painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x9E, 0x9E, 0x9E));
        painter.drawEllipse(QRectF(0.32, 0.32, 0.36, 0.36));
    }));
}

QIcon warning()
{
    return QIcon(new PaintedIconEngine([](QPainter &painter) {
        painter.setPen(QPen(QColor(0x7A, 0x4A, 0x00), 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(QColor(0xFF, 0xC1, 0x07));
        painter.drawPath(polygon({{0.5, 0.05}, {0.96, 0.9}, {0.04, 0.9}}));
        painter.setPen(Qt::NoPen);
        // Bar and dot of the exclamation mark, both centred on x = 0.5 and drawn without an
        // outline.
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(0.44, 0.32, 0.12, 0.33), 0.05, 0.05);
        painter.drawEllipse(QRectF(0.44, 0.7, 0.12, 0.12));
    }));
}

} // namespace SymbolIcons
