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

    bool notify(QObject *receiver, QEvent *event) override;
};
