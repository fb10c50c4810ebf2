#include "app/window/windowtitle.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMainWindow>
#include <QWindow>

namespace {

// Qt 6.4's own title bar draws the title at 14 pixels, centred between the window's icon (about 47
// pixels from the left) and its three buttons (about 74 pixels from the right), measured on weston.
constexpr int titlePixelSize = 14;
constexpr int titleBarChrome = 2 * 75;

class TitleKeeper : public QObject
{
public:
    TitleKeeper(QMainWindow *window, const QString &title) : QObject(window), window(window), title(title)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt's title bar appears once the window is on the screen: its margins show on the exposed
        // window, not yet when the widget is shown.
        if (watched == window && event->type() == QEvent::Show && window->windowHandle())
            window->windowHandle()->installEventFilter(this);
        if (event->type() == QEvent::Resize || event->type() == QEvent::Expose)
            update();
        return false;
    }

private:
    void update()
    {
        const QWindow *handle = window->windowHandle();
        const bool drawnByQt = handle && handle->frameMargins().top() > 0;
        const QString shown = drawnByQt ? readableTitle(title, window->frameGeometry().width()) : title;
        if (window->windowTitle() != shown)
            window->setWindowTitle(shown);
    }

    QMainWindow *window;
    QString title;
};

} // namespace

QString readableTitle(const QString &title, int frameWidth)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(titlePixelSize);
    // "[*]" shows as "*" while something is unsaved: leave room for it.
    QString longest = title;
    longest.replace(QLatin1String("[*]"), QLatin1String("*"));
    if (QFontMetrics(font).horizontalAdvance(longest) + titleBarChrome <= frameWidth)
        return title;
    return title.endsWith(QLatin1String("[*]")) ? QStringLiteral("Morlix[*]") : QStringLiteral("Morlix");
}

void keepTitleReadable(QMainWindow *window, const QString &title)
{
    window->setWindowTitle(title);
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        new TitleKeeper(window, title);
}
