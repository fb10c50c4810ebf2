#include "app/window/mainwindow.h"
#include "secure/nocoredumps.h"

#include <QApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    preventCoreDumps();
    // Past a file-size limit a save fails with EFBIG and says so, instead of killing the window.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication application(argc, argv);
    MainWindow window;
    window.show();
    return application.exec();
}
