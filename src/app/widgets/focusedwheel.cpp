#include "app/widgets/focusedwheel.h"

#include <QEvent>
#include <QWidget>

namespace {

class FocusedWheel : public QObject
{
public:
    explicit FocusedWheel(QWidget *widget) : QObject(widget), widget(widget)
    {
        // A widget that takes the focus by wheel would have it by the time the filter sees the event.
        if (widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget && event->type() == QEvent::Wheel && !widget->hasFocus()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *widget;
};

} // namespace

void takeWheelOnlyWithFocus(QWidget *widget)
{
    new FocusedWheel(widget);
}
