#include "app/widgets/deferredstyleicons.h"
#include "app/window/mainwindow.h"
#include "app/window/morlixapplication.h"
#include "secure/nocoredumps.h"
#include "secure/outofmemory.h"

#include <QTimer>

#include <chrono>
#include <csignal>
#include <malloc.h>
#include <new>

int main(int argc, char *argv[])
{
    preventCoreDumps();
    // Past a file-size limit a save fails with EFBIG and says so, instead of killing the window.
    std::signal(SIGXFSZ, SIG_IGN);
    // Qt's own event loop rather than GLib's under a memory limit, where GLib would abort.
    MorlixApplication::chooseEventLoop();
    // Building the window runs outside any event handler: its allocations are caught here.
    try {
        MorlixApplication application(argc, argv);
        // Icons the first paint does not show are looked up when they are first drawn.
        QApplication::setStyle(new DeferredStyleIcons(QApplication::style()));
        MainWindow window;
        window.show();
        // Building the window frees much of what it allocates, and malloc keeps those pages: once
        // the window is up, they go back to the system (about 0.3 MB of an idle window's memory).
        QTimer::singleShot(std::chrono::seconds(1), [] { malloc_trim(0); });
        return application.exec();
    } catch (const std::bad_alloc &) {
        endOutOfMemory("morlix");
    }
}
