#include "io/filewatch.h"

#include <QFileInfo>

namespace {

// Notices come in bursts (a write, a rename, the folder's entry): one look after they settle.
constexpr int settleMs = 100;
// A file that is not whole yet is looked at again this often, as long as it takes.
constexpr int retryMs = 500;

} // namespace

FileWatch::FileWatch(const QString &fileName, QObject *parent)
    : QObject(parent),
      fileName(QFileInfo(fileName).absoluteFilePath()),
      known(FileVersion::unknown()),
      told(FileVersion::unknown())
{
    pending.setSingleShot(true);
    connect(&pending, &QTimer::timeout, this, &FileWatch::check);
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, [this] { scheduleCheck(settleMs); });
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, [this] { scheduleCheck(settleMs); });
    follow();
}

void FileWatch::setKnown(const FileVersion &version)
{
    known = version;
    told = FileVersion::unknown();
}

void FileWatch::checkNow()
{
    pending.stop();
    check();
}

void FileWatch::scheduleCheck(int delayMs)
{
    // A burst of notices moves the look back; a retry already waiting keeps its time.
    if (!pending.isActive() || delayMs == settleMs)
        pending.start(delayMs);
}

void FileWatch::follow()
{
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!watcher.directories().contains(folder))
        watcher.addPath(folder);
    // A file renamed over the old one is a new file: the old watch went with the old one.
    if (!watcher.files().contains(fileName) && QFileInfo::exists(fileName))
        watcher.addPath(fileName);
}

void FileWatch::check()
{
    follow();
    const FileContents contents = readRegularFile(fileName);
    // A file that went away is no new content: the window keeps what it shows, and a file that
    // comes back is compared then.
    if (contents.missing())
        return;
    const bool whole = !contents.unreadable() && !contents.bytes.contains('\0');
    if (!whole) {
        pending.start(retryMs);
        return;
    }
    const FileVersion version = contents.version();
    if (version.matches(known) || version.matches(told))
        return;
    told = version;
    emit changed(contents);
}
