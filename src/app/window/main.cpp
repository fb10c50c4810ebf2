#include "app/window/mainwindow.h"
#include "app/window/morlixapplication.h"
#include "secure/nocoredumps.h"
#include "secure/outofmemory.h"

#include <csignal>
#include <new>

int main(int argc, char *argv[])
{
    preventCoreDumps();
    // Past a file-size limit a save fails with EFBIG and says so, instead of killing the window.
    std::signal(SIGXFSZ, SIG_IGN);
    // Building the window runs outside any event handler: its allocations are caught here.
    try {
        MorlixApplication application(argc, argv);
        MainWindow window;
        window.show();
        return application.exec();
    } catch (const std::bad_alloc &) {
        endOutOfMemory("morlix");
    }
}
