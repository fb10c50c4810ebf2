/*
 * Records a form's drawn rectangles, works out sizes that hold a text without going below the
 * drawn size, and reruns a form's fit when its conditions change. Refitter watches the form and
 * the children present at its construction. A resize of the form, or the showing or hiding of a
 * registered widget, refits at once; font, style, language, layout and screen changes queue a fit
 * instead.
 */
#include "app/widgets/fittedlayout.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

namespace FittedLayout {

// Each rectangle is relative to the widget's own parent, so build this before the first fit moves
// anything.
DrawnForm::DrawnForm(const QWidget *form) : formSize(form->size())
{
    for (const QWidget *widget : form->findChildren<QWidget *>())
        rects.insert(widget, widget->geometry());
}

QSize hinted(const QWidget *widget, QSize drawn)
{
    return drawn.expandedTo(widget->sizeHint());
}

QSize hintedCount(const QLabel *label, QSize drawn)
{
    QSize hint = label->sizeHint();
    const qsizetype digits = std::count_if(label->text().cbegin(), label->text().cend(),
                                           [](QChar c) { return c.isDigit(); });
    // Room is kept for three digits, so that a count can grow from 7 to 100 without a wider label:
    // one digit adds the width of two zeros.
    if (digits < 3)
        hint.rwidth() += label->fontMetrics().horizontalAdvance(QString(3 - digits, QLatin1Char('0')));
    return drawn.expandedTo(hint);
}

QSize hintedLineEdit(const QLineEdit *edit, QSize drawn)
{
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    // The hint's width of 0 leaves the drawn width alone. A font height of 16 and a frame of 2
    // need 16 + 2 + 4 = 22.
    return drawn.expandedTo({0, edit->fontMetrics().height() + 2 + 2 * frame});
}

Refitter::Refitter(QWidget *form, std::function<void()> fit) : QObject(form), form(form), fit(std::move(fit))
{
    form->installEventFilter(this);
    for (QWidget *child : form->findChildren<QWidget *>())
        child->installEventFilter(this);
    // The member is called, as the parameter of the same name has been moved from.
    this->fit();
}

void Refitter::refitWhenShownOrHidden(QWidget *widget)
{
    appearing.append(widget);
}

bool Refitter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool appears
            = (type == QEvent::ShowToParent || type == QEvent::HideToParent) && appearing.contains(watched);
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

void Refitter::refitSoon()
{
    if (pending)
        return;
    pending = true;
    QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the fit, so that a change the fit itself causes can queue another
                // one.
                pending = false;
                fit();
            },
            Qt::QueuedConnection);
}

// Another screen, or the same one with more or less room, may need another size.
void Refitter::followScreen()
{
    QWindow *handle = form->windowHandle();
    // Each Show comes through here; comparing handles keeps the same window from being connected
    // twice.
    if (!handle || handle == followed)
        return;
    followed = handle;
    connect(handle, &QWindow::screenChanged, this, [this](QScreen *screen) {
        refitSoon();
        followRoom(screen);
    });
    followRoom(handle->screen());
}

void Refitter::followRoom(QScreen *screen)
{
    // Drops the previous screen, so that only the form's current one asks for refits.
    disconnect(roomChanged);
    if (screen)
        roomChanged = connect(screen, &QScreen::availableGeometryChanged, this, [this] { refitSoon(); });
}

} // namespace FittedLayout
