/*
 * Calls preventCoreDumps before any Qt object exists, then runs the window's event loop.
 */
#include "app/mainwindow.h"
#include "secure/nocoredumps.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    preventCoreDumps();
    QApplication application(argc, argv);
    MainWindow window;
    window.show();
    return application.exec();
}
