#pragma once

#include "app/widgets/charactersetsettings.h"
#include "app/window/mainwindow.h"

#include <QAction>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

inline CharacterSetSettings *dialogOf(const MainWindow &window)
{
    return window.findChild<CharacterSetSettings *>();
}

// Opens the dialog through the menu command; while it runs, act(dialog) works it like a user. A
// dialog that act leaves open (a failed check) is cancelled, so the test fails instead of hanging.
template<class Act>
void runDialog(MainWindow &window, Act act)
{
    CharacterSetSettings *dialog = dialogOf(window);
    QTimer::singleShot(0, dialog, [dialog, act] {
        const auto closeDialog = qScopeGuard([dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
        QTRY_VERIFY(dialog->isVisible());
        act(dialog);
    });
    window.findChild<QAction *>(QStringLiteral("characterSetOptionsAction"))->trigger();
    QVERIFY(!dialog->isVisible());
}
