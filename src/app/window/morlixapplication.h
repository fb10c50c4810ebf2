#pragma once

#include <QApplication>

// The window's application object. An allocation that fails in any event handler ends the program
// with a message (endOutOfMemory) instead of unwinding through the event loop's C frames, where an
// exception aborts the process with no word said.
class MorlixApplication : public QApplication
{
    Q_OBJECT

public:
    using QApplication::QApplication;

    // Call before the application object is made. The window runs on GLib's event loop, as Qt does
    // by default, unless a memory limit is set: there an allocation can fail before the system runs
    // out, and GLib answers a failed allocation by aborting the process, where Qt's own loop
    // (QT_NO_GLIB) lets the failure be caught and reported.
    static void chooseEventLoop();
    static bool memoryIsLimited();

    bool notify(QObject *receiver, QEvent *event) override;
};
