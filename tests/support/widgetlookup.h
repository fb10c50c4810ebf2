#pragma once

#include <QObject>
#include <QWidget>

// A window's widget, action or menu by its object name.
template<class T = QWidget>
T *widget(const QObject &window, const char *name)
{
    return window.findChild<T *>(QLatin1String(name));
}
