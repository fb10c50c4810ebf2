#pragma once

#include "app/window/mainwindow.h"

#include "modalbox.h"
#include "widgetlookup.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>

// Selects publicString in the window's tree (false when it is not there).
inline bool selectPublicString(MainWindow &window, const QString &publicString)
{
    auto *tree = widget<QTreeView>(window, "qtwStrings");
    const QModelIndexList found
            = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, publicString, 1,
                                   Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchCaseSensitive);
    if (found.isEmpty())
        return false;
    tree->setCurrentIndex(found.first());
    return true;
}

// Makes a password as the user does, then presses Copy, with all of the result selected first when
// selectAll is set. Returns the warning box, if one was shown instead.
inline SeenBox makeAndCopy(MainWindow &window, const QString &password, bool selectAll = false)
{
    widget<QLineEdit>(window, "qlePassword")->setText(password);
    SeenBox box = closeMessageBoxOf([&] { widget<QPushButton>(window, "qpbMakeMorlix")->click(); });
    if (selectAll)
        widget<QPlainTextEdit>(window, "qteHashPassword")->selectAll();
    widget<QPushButton>(window, "qpbCopy")->click();
    return box;
}
