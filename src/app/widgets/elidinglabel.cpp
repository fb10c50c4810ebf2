/*
 * Leaves painting to QLabel while the text fits inside the frame, and otherwise draws the frame
 * and a shortened text itself, with the label's own palette and alignment.
 */
#include "app/widgets/elidinglabel.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

bool ElidingLabel::isElided() const
{
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

void ElidingLabel::paintEvent(QPaintEvent *event)
{
    if (!isElided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    QStyleOption option;
    option.initFrom(this);
    // Left and right alignment swap in a right-to-left layout; drawItemText expects that already
    // worked out.
    const auto align = static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment()).toInt());
    style()->drawItemText(&painter, room, align, option.palette, isEnabled(), shown, foregroundRole());
}

QSize ElidingLabel::minimumSizeHint() const
{
    // Any width will do: what does not fit ends in "…".
    return {0, QLabel::minimumSizeHint().height()};
}
