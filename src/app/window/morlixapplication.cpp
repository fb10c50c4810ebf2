#include "app/window/morlixapplication.h"

#include "secure/outofmemory.h"

#include <new>

#include <sys/resource.h>

bool MorlixApplication::memoryIsLimited()
{
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            return true;
    }
    return false;
}

void MorlixApplication::chooseEventLoop()
{
    // GLib's loop serves the desktop's GTK dialogs (the GTK platform theme's file dialog, for
    // Import Sites): under Qt's own loop nothing in the window runs while one is open, not even the
    // clipboard's clearing, and other programs cannot paste from it.
    if (memoryIsLimited())
        qputenv("QT_NO_GLIB", "1");
}

bool MorlixApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc &) {
        endOutOfMemory("morlix");
    }
}
