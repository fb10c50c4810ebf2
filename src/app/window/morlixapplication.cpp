#include "app/window/morlixapplication.h"

#include "secure/outofmemory.h"

#include <new>

bool MorlixApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc &) {
        endOutOfMemory("morlix");
    }
}
