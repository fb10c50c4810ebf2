#pragma once

#include "modalbox.h"
#include "widgetlookup.h"

#include <QAction>

// A window's action by its object name.
inline QAction *action(const QObject &window, const char *name)
{
    return widget<QAction>(window, name);
}

// Triggers the action as its menu item or shortcut does; returns the message box it showed, if any.
inline SeenBox trigger(const QObject &window, const char *name)
{
    return closeMessageBoxOf([&] { action(window, name)->trigger(); });
}
