#include "app/widgets/deferredstyleicons.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPointer>
#include <QStyleOption>

#include <memory>
#include <optional>

namespace {

// What the style was asked for, and its answer once something needs it.
struct Request
{
    QPointer<const DeferredStyleIcons> style;
    QStyle::StandardPixmap icon;
    std::optional<QStyleOptionFrame> option; // the only kind of option a deferred icon is asked with
    QPointer<const QWidget> widget;
    std::optional<QIcon> answer;
};

// Hands every call on to the style's icon. At a device pixel ratio of 1 QIcon passes sizes through
// unchanged, so the icon draws and measures exactly as the style's own would; icons asked for on a
// high-density screen are not deferred.
class DeferredIconEngine : public QIconEngine
{
public:
    explicit DeferredIconEngine(std::shared_ptr<Request> request) : request(std::move(request)) { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The size comes in device pixels; QIcon::pixmap takes logical ones and multiplies back.
        return icon().pixmap(scale > 1 ? (QSizeF(size) / scale).toSize() : size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // A copy that is added to stops being the style's icon: it takes its own look-up first.
    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        icon().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        icon().addFile(fileName, size, mode, state);
    }
    QString iconName() override { return icon().name(); }
    // Qt's own styles have all the deferred icons (from the theme or built in): asking a layout
    // whether there is one must not look it up.
    bool isNull() override { return request->answer && request->answer->isNull(); }
    // QIcon clones its engine only to change the copy, which must leave the others as they are.
    QIconEngine *clone() const override
    {
        return new DeferredIconEngine(std::make_shared<Request>(*request));
    }

private:
    QIcon &icon()
    {
        if (!request->answer) {
            const QStyleOption *option = request->option ? &*request->option : nullptr;
            request->answer = request->style
                    ? request->style->QProxyStyle::standardIcon(request->icon, option, request->widget)
                    : QIcon();
        }
        return *request->answer;
    }

    std::shared_ptr<Request> request;
};

bool deferred(QStyle::StandardPixmap icon)
{
    switch (icon) {
    case QStyle::SP_ToolBarHorizontalExtensionButton:
    case QStyle::SP_LineEditClearButton:
    case QStyle::SP_DialogOkButton:
    case QStyle::SP_DialogCancelButton:
        return true;
    default:
        return false;
    }
}

} // namespace

DeferredStyleIcons::DeferredStyleIcons(QStyle *style) : QProxyStyle(style) { }

QIcon DeferredStyleIcons::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                                       const QWidget *widget) const
{
    const QString base = baseStyle()->name();
    const bool ownStyle = base == QLatin1String("fusion") || base == QLatin1String("windows");
    const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
    if (!ownStyle || !deferred(standardIcon) || (option && !frame) || qApp->devicePixelRatio() > 1)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    auto request = std::make_shared<Request>();
    request->style = this;
    request->icon = standardIcon;
    if (frame)
        request->option = *frame;
    request->widget = widget;
    return QIcon(new DeferredIconEngine(std::move(request)));
}
