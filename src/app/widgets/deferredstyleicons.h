#pragma once

#include <QProxyStyle>

// The application's style, with a few of its standard icons looked up when first drawn rather than
// when a widget asks for them. The window builds widgets whose icons it does not show at start (the
// menu bar's overflow arrow, Find's clear button, the character set dialog's OK and Cancel), and
// looking those up reads the icon theme and loads image plugins: about a tenth of the start-up
// time. Each icon is still the one the style gives, only found later.
class DeferredStyleIcons : public QProxyStyle
{
    Q_OBJECT

public:
    // Wraps the style in use, which it then owns; install it with QApplication::setStyle.
    explicit DeferredStyleIcons(QStyle *style);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
