#pragma once

#include "io/filecontents.h"
#include "io/fileversion.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

// Follows one file while the window is open, also when a sync tool replaces it by renaming a new
// file over it (which ends a watch on the file itself, so its folder is watched too). Tells once
// about each new content, read whole: a file that cannot be read whole yet (a save in progress, a
// zero byte) is read again a little later, never handed on half.
class FileWatch : public QObject
{
    Q_OBJECT

public:
    explicit FileWatch(const QString &fileName, QObject *parent = nullptr);

    // What the window last read or saved: the file holding these bytes is no change.
    void setKnown(const FileVersion &version);
    // Looks at the file now instead of after the next notice.
    void checkNow();

signals:
    // The file holds other bytes than known, and other than those told before.
    void changed(const FileContents &contents);

private:
    void scheduleCheck(int delayMs);
    void check();
    void follow();

    QString fileName;
    QFileSystemWatcher watcher;
    QTimer pending;
    FileVersion known;
    FileVersion told;
};
