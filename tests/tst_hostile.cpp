/*
 * Puts the main window and morlix-cli in front of oversized, malformed and awkwardly owned files,
 * and checks what they say, how long they take and what they leave on disk. The larger part is a
 * table: each row prepares the portable folder, a forked child runs the window on it and sends the
 * boxes it saw through a pipe, and the parent compares these and a listing of the folder with the
 * row. The table needs root; the other tests drive a window or the command line directly from the
 * test process. All of them work in the same portable folder, so what one leaves there matters to
 * the next.
 */
#include "app/widgets/charactersetsettings.h"
#include "app/widgets/messageboxes.h"
#include "app/window/mainwindow.h"
#include "derive/derivation.h"

#include "boxdescription.h"
#include "cputimer.h"
#include "modalbox.h"
#include "portablefoldertest.h"
#include "settingsfiles.h"
#include "widgetlookup.h"

#include "settings/settingsfile.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Sanitizers slow everything down several times; the bound is about hangs, not speed.
#ifdef MORLIX_SANITIZED
constexpr qint64 secondMs = 10000;
#else
// The unit of the time limits below, which are multiples of it: the 50 MB file gets 5 * secondMs,
// so 5 seconds here and 50 in a sanitized build.
constexpr qint64 secondMs = 1000;
#endif

// Every class of code unit: controls, ASCII, Latin-1, the rest of the BMP, pairs and lone halves.
QString everyKindOfCodeUnit(int length)
{
    // Order matters: 0xD83D and 0xDE00 side by side form a valid pair, while 0xDC00 after it and
    // 0xD800 before the zero stay lone halves. The zero is an ordinary element here, so a round
    // has 17 units.
    const char16_t units[] = {0x0001, 0x0009, 0x000A, 0x001F, u'a',   u'~',   0x00A0, 0x00E9, 0x00FF,
                              0x0100, 0x20AC, 0xFFFD, 0xD83D, 0xDE00, 0xDC00, 0xD800, 0x0000};
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += QChar(units[i % std::size(units)]);
    return text;
}

// Serves as user and group id alike: the child drops to it in the rows marked asNobody, and the
// portable folder is handed to it for them.
constexpr uid_t nobody = 65534;

// Plants links, as another user of a shared folder could.
constexpr uid_t planter = 65533;

// Returns a temporary whose bytes last until the end of the full expression. That covers a system
// call it is passed to directly, but a pointer kept from it would dangle.
QByteArray path(const QString &name)
{
    return QFile::encodeName(portableFile(name));
}

bool linkOwned(const char *target, const QString &name, uid_t owner)
{
    // lchown() changes the link itself, where chown() would follow it and give away the target.
    // The target need not exist, and a relative one is resolved from the folder that holds the
    // link.
    return ::symlink(target, path(name)) == 0 && ::lchown(path(name), owner, owner) == 0;
}

bool folderOwned(const QString &name, uid_t owner)
{
    // The mode passes through the umask, which hostileFolders() sets to 022 before any row is set
    // up, so 0755 arrives as 0755.
    return ::mkdir(path(name), 0755) == 0 && ::chown(path(name), owner, owner) == 0;
}

bool writeOwned(const QString &name, const QByteArray &bytes, mode_t mode, uid_t owner = 0)
{
    // The bytes go in first and the mode is set afterwards, so modes such as 0000 do not hinder
    // the writing and the umask has no say in the result.
    return writePortableFile(name, bytes) && ::chmod(path(name), mode) == 0
            && ::chown(path(name), owner, owner) == 0;
}

QString visible(const QByteArray &bytes)
{
    // Latin-1 maps each byte to one character, so no byte is lost or merged on the way to a
    // comparison. The five bytes of zeroByteFile come out as a\n\0b\n on one line.
    return QString::fromLatin1(bytes)
            .replace(QLatin1Char('\n'), QLatin1String("\\n"))
            .replace(QChar(0), QLatin1String("\\0"));
}

// Each entry of the folder (but the application): kind, mode, owner and bytes, or a link's target.
QStringList describe(const QString &folder, const QString &prefix = {})
{
    QStringList lines;
    const QDir dir(folder);
    // Sorted by name, so the listing can be compared with a fixed list. QDir::System is needed as
    // well as Hidden: without it QDir leaves out FIFOs and dangling links, which several rows are
    // about.
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (name == QLatin1String("Morlix.AppDir"))
            continue;
        const QByteArray entry = QFile::encodeName(dir.filePath(name));
        // lstat() describes a link itself and not what it leads to. Should it fail, the zeroed
        // structure yields "other 0000 0:0", which no row expects.
        struct stat status = {};
        ::lstat(entry.constData(), &status);
        QString line = prefix + name;
        if (S_ISLNK(status.st_mode)) {
            char target[4096] = {};
            // readlink() writes no terminator, so the length is passed on explicitly, and a
            // failure, -1, becomes an empty target. Links end here and are not descended into, so
            // a target outside the folder is not listed.
            const ssize_t length = ::readlink(entry.constData(), target, sizeof target - 1);
            lines << line + QStringLiteral(" link ")
                            + QString::fromLocal8Bit(target, std::max<ssize_t>(length, 0));
            continue;
        }
        const char *kind = S_ISREG(status.st_mode) ? "file"
                : S_ISDIR(status.st_mode)          ? "dir"
                : S_ISFIFO(status.st_mode)         ? "fifo"
                                                   : "other";
        // Four octal digits, with the setuid, setgid and sticky bits included, then numeric ids: a
        // root file of mode 0640 reads "file 0640 0:0".
        line += QStringLiteral(" %1 %2 %3:%4")
                        .arg(QLatin1String(kind))
                        .arg(uint(status.st_mode & 07777), 4, 8, QLatin1Char('0'))
                        .arg(status.st_uid)
                        .arg(status.st_gid);
        // The space is added even for an empty file, which is why the lock file's expected line
        // ends in one.
        if (S_ISREG(status.st_mode))
            line += QLatin1Char(' ') + visible(readFile(dir.filePath(name)));
        lines << line;
        // A folder's contents follow its own line at once, with its name in front: "real dir 0755
        // 0:0", then "real/final.txt file ...".
        if (S_ISDIR(status.st_mode))
            lines << describe(dir.filePath(name), prefix + name + QLatin1Char('/'));
    }
    return lines;
}

void clearPortableFolder()
{
    const QDir dir(portableFolder());
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (name == QLatin1String("Morlix.AppDir"))
            continue;
        // Removing as a file comes first because it also unlinks FIFOs and links, leaving a link's
        // target alone. It fails on a real directory, which is then removed with all it holds.
        if (!QFile::remove(dir.filePath(name)))
            QDir(dir.filePath(name)).removeRecursively();
    }
}

// A small tmpfs, filled up, for the disk-full row; empty where mounting is not allowed.
struct FullDisk
{
    // Empty as long as nothing is mounted. unmount() relies on that, and so does hostileFolders()
    // when it decides whether to list the disk.
    QByteArray mountPoint;

    // False means the disk could not be prepared, and the row is then skipped. On success the disk
    // holds a two-byte strings file and a filler that takes the remaining room.
    bool mount()
    {
        // An array and not a pointer to a literal, because mkdtemp() writes the name it picked
        // over the Xs.
        char name[] = "/tmp/morlix-full-XXXXXX";
        if (!::mkdtemp(name))
            return false;
        if (::mount("tmpfs", name, "tmpfs", 0, "size=64k") != 0) {
            ::rmdir(name);
            return false;
        }
        // Recorded right after mounting and before the files are written, so unmount() still
        // cleans up when one of the next steps fails.
        mountPoint = name;
        QFile file(QString::fromLocal8Bit(mountPoint) + QStringLiteral("/morlixstrings.txt"));
        if (!file.open(QIODevice::WriteOnly) || file.write("a\n") != 2)
            return false;
        // Closing flushes the two bytes to the disk while there is still room. After the filler
        // they would no longer fit.
        file.close();
        QFile filler(QString::fromLocal8Bit(mountPoint) + QStringLiteral("/filler"));
        // Unbuffered, so each block goes straight to the disk and the first write that finds no
        // room ends the loop.
        filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        const QByteArray block(4096, 'x');
        while (filler.write(block) > 0) {
        }
        return true;
    }

    void unmount()
    {
        // MNT_DETACH takes the mount out of the tree even if something still has it open, and the
        // empty directory can then be removed. With no mount this does nothing, so it can run
        // after every row.
        if (!mountPoint.isEmpty()) {
            ::umount2(mountPoint.constData(), MNT_DETACH);
            ::rmdir(mountPoint.constData());
        }
        mountPoint.clear();
    }
};

// Shared by the "disk full" row, whose setUp mounts it, and by hostileFolders(), which needs the
// mount point to fill in %T and to unmount it afterwards.
FullDisk fullDisk;

// Which save the child performs. For Strings it inserts an entry first, for Settings it picks
// another hash function first, so a save that went through shows in the bytes.
enum class Save { Strings, Settings };

struct HostileRow
{
    const char *name;
    // True: the portable folder is given to nobody and the child drops to that user. False: the
    // child stays root, for whom permission bits are no obstacle.
    bool asNobody;
    Save save;
    const char *answer; // to a question: "Overwrite" or "Cancel"
    // Runs as root in the parent, before the fork and before the folder changes owner, so it can
    // create files for any user.
    std::function<bool()> setUp; // false: the row cannot be set up here and is skipped
    // In the order shown, from start-up to the save. The comparison is exact, so one box too many
    // fails the row as well.
    QStringList boxes; // "title | text | detail"; %F stands for the portable folder
    QStringList after; // describe() of the folder afterwards
    // In bytes, and last so that rows can leave it out. The "file-size limit" row gives 8: the
    // backup of "a\n" takes 2 bytes and fits, the new "[No data]\na\n" takes 12 and does not.
    // Hence a backup beside an unchanged file.
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

const QString savedBox = boxLine(MessageBoxes::stringsSaved());
// The rows choose RIPEMD-256 over the file's MD5.
const QString settingsSavedBox
        = boxLine(MessageBoxes::settingsSaved({QStringLiteral("Hash function: MD5 → RIPEMD-256")}));
QString cannotOpen(const QString &detail)
{
    return boxLine(MessageBoxes::stringsNotOpened(detail));
}
QString notBackedUp(const QString &detail)
{
    return boxLine(MessageBoxes::backupNotWritten(stringsFileName, detail));
}
QString cannotWrite(const QString &file, const QString &detail)
{
    // Any name other than the strings file counts as the settings file.
    return boxLine(file == stringsFileName ? MessageBoxes::stringsNotWritten(detail)
                                           : MessageBoxes::settingsNotWritten(detail));
}
QString notReadWhole(const QString &detail)
{
    return boxLine(MessageBoxes::stringsNotReadWhole(detail));
}
QString startupQuestion(const QString &detail)
{
    return boxLine(MessageBoxes::overwriteUnreadStrings(detail));
}

QString foreignLink(const QString &link, const char *target)
{
    // arg() fills numbered places only, so %F survives for hostileFolders() to replace. For
    // "middle" and "home/.bashrc" this gives "%F/middle is a link owned by another user to
    // home/.bashrc": the link's own text, not a resolved path.
    return QStringLiteral("%F/%1 is a link owned by another user to %2").arg(link, QLatin1String(target));
}

// The user's own home folder in the shared one, with a file a planted link could aim at.
bool usersHome()
{
    // The file belongs to the user the child runs as, so its permissions would not stop a save
    // through a link. Only a refusal of the link keeps the bytes that usersHomeAfter expects.
    return folderOwned(QStringLiteral("home"), nobody)
            && writeOwned(QStringLiteral("home/.bashrc"), "export A=1\n", 0644, nobody);
}
const QStringList usersHomeAfter{QStringLiteral("home dir 0755 65534:65534"),
                                 QStringLiteral("home/.bashrc file 0644 65534:65534 export A=1\\n")};

// The strings file in a synced folder, reached through a link that linkOwner made.
bool syncedStrings(uid_t linkOwner)
{
    // The rows pass nobody and root as the link's owner, and expect the same outcome for both: a
    // user's own link and root's link are followed.
    return folderOwned(QStringLiteral("Sync"), nobody)
            && writeOwned(QStringLiteral("Sync/morlixstrings.txt"), "a\n", 0644, nobody)
            && linkOwned("Sync/morlixstrings.txt", stringsFileName, linkOwner);
}
// The link stays a link: the new text and the backup both land beside the target, not beside the
// link. Sorting is case-sensitive, so Sync comes before morlixstrings.txt.
const QStringList syncedStringsSaved{
        QStringLiteral("Sync dir 0755 65534:65534"),
        QStringLiteral("Sync/morlixstrings.txt file 0644 65534:65534 [No data]\\na\\n"),
        QStringLiteral("Sync/morlixstrings.txt.~1~ file 0644 65534:65534 a\\n"),
        QStringLiteral("morlixstrings.txt link Sync/morlixstrings.txt")};

// What the window says of a strings link it does not follow: at start, and at Save Strings.
QStringList refusedStringsLink(const QString &link, const char *target)
{
    // The same reason twice and no question in between. The rows using this mostly answer
    // "Overwrite", so a question that did come up would be answered in favour of writing, and
    // would show in the list too.
    return {notReadWhole(foreignLink(link, target)), cannotOpen(foreignLink(link, target))};
}

// What plainStrings() creates, as describe() prints it. Rows that expect it say that the save
// changed nothing.
const QString oldStrings = QStringLiteral("morlixstrings.txt file 0644 0:0 a\\n");
// The same file after a save that worked: the child's insertChildAction put an entry labelled "[No
// data]" ahead of the old one.
const QString newStrings = QStringLiteral("morlixstrings.txt file 0644 0:0 [No data]\\na\\n");
// What the session's first save kept of the old file.
const QString oldStringsKept = QStringLiteral("morlixstrings.txt.~1~ file 0644 0:0 a\\n");
// The length is spelled out because the constructor would otherwise stop at the zero and keep two
// bytes of the five.
const QByteArray zeroByteFile("a\n\0b\n", 5);
const QString zeroByteReason = QStringLiteral("It holds a zero byte, and nothing after it is read.");

// Holds lines the program has no use for, which a save must carry over. The row expects the
// missing keys right after the header and the rest as it was: sliced(10) drops "[General]\n", ten
// bytes, and the one "=2" becomes "=5", the index the child selects.
const QByteArray strayIni("[General]\nnote without an equals sign\n; a comment\nSelectedHashfunction=2\n"
                          "MyKey=@Variant(\\0\\0\\0\\x7f)\n[Other]\nx=1\n");
// Its one value cannot be read, so the key takes its default and the save asks before replacing
// the file. After "Cancel" the row expects these very bytes.
const QByteArray
        malformedIni("[General]\nSelectedHashfunction=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\xca\\xe4)\n");

// Root's file with mode 0644, for rows where the trouble lies somewhere other than in the strings
// file.
bool plainStrings()
{
    return writeOwned(stringsFileName, "a\n", 0644);
}

const QList<HostileRow> &hostileRows()
{
    // Built at the first call and kept, so the reference hostileFolders() holds stays valid. The
    // constants above are ready by then, as the first call comes from a test's data function.
    static const QList<HostileRow> rows{
            {"planted .saving link to another owner's file",
             false,
             Save::Strings,
             "Cancel",
             [] {
                 // The link is made by root, who also runs the child, so its owner is no reason to
                 // refuse it. The save must put a file of its own in that place: the listing has
                 // the victim's bytes untouched and no .saving entry left.
                 return plainStrings() && writeOwned(QStringLiteral("victim.txt"), "victim\n", 0640, nobody)
                         && ::symlink("victim.txt", path(QStringLiteral("morlixstrings.txt.saving"))) == 0;
             },
             {savedBox},
             {newStrings, oldStringsKept, QStringLiteral("victim.txt file 0640 65534:65534 victim\\n")}},
            {".saving is a FIFO",
             false,
             Save::Strings,
             "Cancel",
             [] {
                 // Opening a FIFO for writing waits until someone reads from it, and nobody does
                 // here. A save that opened it plainly would hang until the child's alarm.
                 return plainStrings()
                         && ::mkfifo(path(QStringLiteral("morlixstrings.txt.saving")), 0644) == 0;
             },
             {savedBox},
             {newStrings, oldStringsKept}},
            {".saving is a directory",
             false,
             Save::Strings,
             "Cancel",
             [] {
                 // A directory cannot be moved aside by unlinking, so this save fails. The backup
                 // is in the listing all the same, because it is made before the .saving file is
                 // opened.
                 return plainStrings()
                         && ::mkdir(path(QStringLiteral("morlixstrings.txt.saving")), 0755) == 0;
             },
             {cannotOpen(QStringLiteral("%F/morlixstrings.txt.saving: Is a directory"))},
             {oldStrings, QStringLiteral("morlixstrings.txt.saving dir 0755 0:0"), oldStringsKept}},
            {"strings file is a FIFO",
             false,
             Save::Strings,
             "Cancel",
             [] { return ::mkfifo(path(stringsFileName), 0644) == 0; },
             {notReadWhole(QStringLiteral("Not a regular file")),
              cannotOpen(QStringLiteral("Not a regular file"))},
             {QStringLiteral("morlixstrings.txt fifo 0644 0:0")}},
            {"unreadable strings file 0000",
             true,
             Save::Strings,
             "Overwrite",
             [] { return writeOwned(stringsFileName, "a\n", 0000, nobody); },
             {notReadWhole(QStringLiteral("Permission denied")),
              cannotOpen(QStringLiteral("Permission denied"))},
             {QStringLiteral("morlixstrings.txt file 0000 65534:65534 a\\n")}},
            {"unreadable strings file 0200, Cancel",
             true,
             Save::Strings,
             "Cancel",
             [] { return writeOwned(stringsFileName, "a\n", 0200, nobody); },
             {notReadWhole(QStringLiteral("Permission denied")),
              startupQuestion(QStringLiteral("Permission denied"))},
             {QStringLiteral("morlixstrings.txt file 0200 65534:65534 a\\n")}},
            {"unreadable strings file 0200, Overwrite",
             true,
             Save::Strings,
             "Overwrite",
             [] { return writeOwned(stringsFileName, "a\n", 0200, nobody); },
             // What could not be read cannot be kept: the file stays unless backups are turned off.
             {notReadWhole(QStringLiteral("Permission denied")),
              startupQuestion(QStringLiteral("Permission denied")),
              notBackedUp(QStringLiteral("%F/morlixstrings.txt: Permission denied"))},
             {QStringLiteral("morlixstrings.txt file 0200 65534:65534 a\\n")}},
            {"zero byte, Cancel",
             false,
             Save::Strings,
             "Cancel",
             [] { return writeOwned(stringsFileName, zeroByteFile, 0644); },
             {notReadWhole(zeroByteReason), startupQuestion(zeroByteReason)},
             {QStringLiteral("morlixstrings.txt file 0644 0:0 a\\n\\0b\\n")}},
            {"zero byte, Overwrite",
             false,
             Save::Strings,
             "Overwrite",
             [] { return writeOwned(stringsFileName, zeroByteFile, 0644); },
             {notReadWhole(zeroByteReason), startupQuestion(zeroByteReason), savedBox},
             {newStrings, QStringLiteral("morlixstrings.txt.~1~ file 0644 0:0 a\\n\\0b\\n")}},
            {"read-only strings file",
             true,
             Save::Strings,
             "Overwrite",
             [] { return writeOwned(stringsFileName, "a\n", 0444, nobody); },
             {cannotOpen(QStringLiteral("Permission denied"))},
             {QStringLiteral("morlixstrings.txt file 0444 65534:65534 a\\n")}},
            {"chain of links",
             false,
             Save::Strings,
             "Cancel",
             [] {
                 // Both links belong to root, as does the child, so the save follows them to the
                 // end. New text and backup appear beside final.txt with its mode of 0640, and
                 // neither link is replaced by a file.
                 return ::mkdir(path(QStringLiteral("real")), 0755) == 0
                         && writeOwned(QStringLiteral("real/final.txt"), "a\n", 0640)
                         && ::symlink("real/final.txt", path(QStringLiteral("middle"))) == 0
                         && ::symlink("middle", path(stringsFileName)) == 0;
             },
             {savedBox},
             {QStringLiteral("middle link real/final.txt"), QStringLiteral("morlixstrings.txt link middle"),
              QStringLiteral("real dir 0755 0:0"),
              QStringLiteral("real/final.txt file 0640 0:0 [No data]\\na\\n"),
              QStringLiteral("real/final.txt.~1~ file 0640 0:0 a\\n")}},
            {"another user's file saved by root",
             false,
             Save::Strings,
             "Cancel",
             [] { return writeOwned(stringsFileName, "a\n", 0640, nobody); },
             {savedBox},
             {QStringLiteral("morlixstrings.txt file 0640 65534:65534 [No data]\\na\\n"),
              QStringLiteral("morlixstrings.txt.~1~ file 0640 65534:65534 a\\n")}},
            {"file-size limit",
             false,
             Save::Strings,
             "Cancel",
             plainStrings,
             {cannotWrite(stringsFileName, QStringLiteral("File too large"))},
             {oldStrings, oldStringsKept},
             8},
            {"disk full",
             false,
             Save::Strings,
             "Cancel",
             [] {
                 // The disk has a random name, hence %T in the expected lines. The link is made
                 // only after mounting worked; where mounting is refused, the row is skipped.
                 return fullDisk.mount()
                         && ::symlink(fullDisk.mountPoint + "/morlixstrings.txt", path(stringsFileName)) == 0;
             },
             // The backup comes first, and finds no room either.
             {notBackedUp(QStringLiteral("%T/morlixstrings.txt.backing-up: No space left on device"))},
             {QStringLiteral("morlixstrings.txt link %T/morlixstrings.txt"),
              QStringLiteral("%T/morlixstrings.txt file 0644 0:0 a\\n")}},
            {"another user's link to the owner's file", true, Save::Strings, "Overwrite",
             [] { return usersHome() && linkOwned("home/.bashrc", stringsFileName, planter); },
             refusedStringsLink(stringsFileName, "home/.bashrc"),
             usersHomeAfter + QStringList{QStringLiteral("morlixstrings.txt link home/.bashrc")}},
            {"another user's dangling link",
             true,
             Save::Strings,
             "Overwrite",
             [] {
                 // The child's user owns home and could create a file there, so following this
                 // link would leave a new .profile2. The listing shows none.
                 return folderOwned(QStringLiteral("home"), nobody)
                         && linkOwned("home/.profile2", stringsFileName, planter);
             },
             refusedStringsLink(stringsFileName, "home/.profile2"),
             {QStringLiteral("home dir 0755 65534:65534"),
              QStringLiteral("morlixstrings.txt link home/.profile2")}},
            {"another user's link further down a chain", true, Save::Strings, "Overwrite",
             [] {
                 // The first link is the user's own and the second is not, so checking the strings
                 // file's link alone would miss it. The message must name "middle", the link that
                 // was refused.
                 return usersHome() && linkOwned("middle", stringsFileName, nobody)
                         && linkOwned("home/.bashrc", QStringLiteral("middle"), planter);
             },
             refusedStringsLink(QStringLiteral("middle"), "home/.bashrc"),
             usersHomeAfter
                     + QStringList{QStringLiteral("middle link home/.bashrc"),
                                   QStringLiteral("morlixstrings.txt link middle")}},
            {"own link into a folder not synced yet",
             true,
             Save::Strings,
             "Overwrite",
             [] {
                 // The link's owner is no obstacle here, only the missing target. Nothing is said
                 // at start-up; the save then refuses, and does not create the file in Sync.
                 return folderOwned(QStringLiteral("Sync"), nobody)
                         && linkOwned("Sync/morlixstrings.txt", stringsFileName, nobody);
             },
             {cannotOpen(QStringLiteral("%F/morlixstrings.txt is a link to Sync/morlixstrings.txt, "
                                        "which does not exist"))},
             {QStringLiteral("Sync dir 0755 65534:65534"),
              QStringLiteral("morlixstrings.txt link Sync/morlixstrings.txt")}},
            {"own link to a synced folder",
             true,
             Save::Strings,
             "Cancel",
             [] { return syncedStrings(nobody); },
             {savedBox},
             syncedStringsSaved},
            {"root's link followed by a user",
             true,
             Save::Strings,
             "Cancel",
             [] { return syncedStrings(0); },
             {savedBox},
             syncedStringsSaved},
            {"a user's link to root's file, saved by root",
             false,
             Save::Strings,
             "Overwrite",
             [] {
                 // The reverse of root's link followed by a user: root could write the target, but
                 // the link was made by someone else. Both the link and the 0600 file must stay as
                 // they were.
                 return writeOwned(QStringLiteral("shadow"), "root:x:0\n", 0600)
                         && linkOwned("shadow", stringsFileName, nobody);
             },
             refusedStringsLink(stringsFileName, "shadow"),
             {QStringLiteral("morlixstrings.txt link shadow"),
              QStringLiteral("shadow file 0600 0:0 root:x:0\\n")}},
            {"another user's link for morlix.ini",
             true,
             Save::Settings,
             "Overwrite",
             [] { return usersHome() && linkOwned("home/.bashrc", settingsFileName, planter); },
             {boxLine(MessageBoxes::settingsNotReadWhole(foreignLink(settingsFileName, "home/.bashrc"))),
              cannotWrite(settingsFileName, foreignLink(settingsFileName, "home/.bashrc"))},
             usersHomeAfter + QStringList{QStringLiteral("morlix.ini link home/.bashrc")}},
            {"held lock",
             false,
             Save::Strings,
             "Cancel",
             plainStrings,
             {cannotOpen(
                     QStringLiteral("The file is locked by process %P, tst_hostile, which is not Morlix"))},
             {oldStrings, QStringLiteral("morlixstrings.txt.lock file 0600 0:0 ")}},
            {"stray lines in morlix.ini",
             false,
             Save::Settings,
             "Cancel",
             [] { return writeOwned(settingsFileName, strayIni, 0640); },
             {settingsSavedBox},
             {QStringLiteral("morlix.ini file 0640 0:0 ")
                      + visible("[General]\n" + defaultLinesAfterTheIndex()
                                + strayIni.sliced(10).replace("=2", "=5")),
              QStringLiteral("morlix.ini.~1~ file 0640 0:0 ") + visible(strayIni)}},
            {"read-only morlix.ini",
             true,
             Save::Settings,
             "Overwrite",
             [] { return writeOwned(settingsFileName, "[General]\n", 0444, nobody); },
             {cannotWrite(settingsFileName, QStringLiteral("Permission denied"))},
             {QStringLiteral("morlix.ini file 0444 65534:65534 [General]\\n")}},
            {"malformed morlix.ini, Cancel",
             false,
             Save::Settings,
             "Cancel",
             [] { return writeOwned(settingsFileName, malformedIni, 0644); },
             {boxLine(MessageBoxes::settingsNotReadWhole(
                      QStringLiteral("Malformed values, which take their defaults: SelectedHashfunction."))),
              boxLine(MessageBoxes::overwriteUnreadSettings(
                      QStringLiteral("Malformed values: SelectedHashfunction")))},
             {QStringLiteral("morlix.ini file 0644 0:0 ") + visible(malformedIni)}},
    };
    return rows;
}

} // namespace

// Qt Test calls each _data slot ahead of the test it is named after and then runs the test once
// per row.
class TestHostile : public PortableFolderTest
{
    Q_OBJECT

private slots:
    void longestInputsOfEveryKind();
    void fiftyMegabyteStringsFile();
    void tenMegabyteLabel();
    void garbageInEverySettingsKey();
    void hostileFolders_data();
    void hostileFolders();
    void cliListDoesNotWaitOnAFifo();
    void malformedSettingsReadAlikeInWindowAndCli_data();
    void malformedSettingsReadAlikeInWindowAndCli();
};

void TestHostile::longestInputsOfEveryKind()
{
    const MainWindow window;
    auto *tree = widget<QTreeView>(window, "qtwStrings");
    // There has to be a row before a label can be set. It is addressed as (0, 0) from here on.
    QVERIFY(tree->model()->insertRows(0, 1));
    // A label holding what the strings file cannot is refused; one of everything it can hold is
    // kept as the file will give it back.
    QVERIFY(!tree->model()->setData(tree->model()->index(0, 0), everyKindOfCodeUnit(32767)));
    // What remains is 19278 units: ten kinds in each of the 1927 full rounds, and eight more.
    QString storable = everyKindOfCodeUnit(32767);
    storable.removeIf([](QChar c) { return c.unicode() > 0xFF; });
    QVERIFY(tree->model()->setData(tree->model()->index(0, 0), storable));
    tree->setCurrentIndex(tree->model()->index(0, 0));
    // Read back from the model, because the derivation below must start from the label as it was
    // kept. The bound of 16000 allows for one kind of unit being dropped, about 17350 left, but
    // not for two, about 15420.
    const QString publicString = tree->model()->index(0, 0).data().toString();
    QVERIFY(publicString.size() > 16000);

    auto *password = widget<QLineEdit>(window, "qlePassword");
    password->setText(everyKindOfCodeUnit(40000));
    QCOMPARE(password->text().size(), 32767); // the line edit's limit

    CharacterSettingsState custom;
    // "All" has to be switched off for the custom set to take effect.
    custom.characterAllSelected = false;
    custom.charactersCustomSelected = true;
    custom.customCharacterSet = everyKindOfCodeUnit(32767);
    window.findChild<CharacterSetSettings *>()->setState(custom);

    // The inputs stay the same for all hash functions, so a slow or refusing one stands out by
    // itself.
    for (int hash = 0; hash < Derivation::hashCount; ++hash) {
        widget<QComboBox>(window, "qcbHashAlgo")->setCurrentIndex(hash);
        const CpuTimer timer;
        const SeenBox box = closeMessageBoxOf([&] { widget<QPushButton>(window, "qpbMakeMorlix")->click(); });
        QVERIFY(timer.elapsed() < secondMs);
        QVERIFY(!box.shown);
        const QString result = widget<QPlainTextEdit>(window, "qteHashPassword")->toPlainText();
        QCOMPARE(result.size(), Derivation::digestLength(hash));
        // Derived again from the values the window holds, using the field's text after the cut to
        // 32767 units and not the 40000 that were put in.
        QCOMPARE(result, Derivation::derive(publicString, password->text(), hash, custom).password);
    }
}

void TestHostile::fiftyMegabyteStringsFile()
{
    // Long lines, deep nesting, TABs, CRs, Latin-1 bytes and blank lines.
    QByteArray file;
    // A little above the 50 MB at which the loop stops. It ends with the first line past that
    // size, and a line is at most a little over 2 KB.
    file.reserve(52 * 1024 * 1024);
    QByteArray line;
    for (int i = 0; file.size() < 50 * 1024 * 1024; ++i) {
        line = QByteArray(i % 97, ' ') + "item\xE9\xFF\t" + QByteArray::number(i);
        if (i % 50 == 0)
            line += QByteArray(2000, 'x');
        line += i % 3 ? "\n" : "\r\n\n";
        file += line;
    }
    QVERIFY(writePortableFile(stringsFileName, file));

    // Processor time, so other programs on a busy machine do not push the test over its limit.
    CpuTimer timer;
    MainWindow window;
    window.show();
    // Waiting for the window to appear brings its first showing into the measured time, not just
    // the reading of the file.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const qint64 startMs = timer.elapsed();
    qInfo("start-up with a 50 MB strings file: %lld ms of processor time", startMs);
    QVERIFY2(startMs < 5 * secondMs, qPrintable(QString::number(startMs)));
    QVERIFY(widget<QTreeView>(window, "qtwStrings")->model()->rowCount() > 0);

    // Started afresh, so the save has its own limit and does not inherit the time spent on
    // start-up.
    timer.start();
    const SeenBox box = closeMessageBoxOf([&] { widget<QAction>(window, "saveStringsAction")->trigger(); });
    QCOMPARE(describe(box), describe(MessageBoxes::stringsSaved()));
    QVERIFY2(timer.elapsed() < 5 * secondMs, qPrintable(QString::number(timer.elapsed())));
}

// One label of 10 MB: the window starts quickly and draws its start only, and its editor still
// holds it whole, so opening and closing it changes nothing.
void TestHostile::tenMegabyteLabel()
{
    const QByteArray label(10 * 1024 * 1024, 'y');
    QVERIFY(writePortableFile(stringsFileName, "short\n" + label + "\nafter\n"));
    const CpuTimer timer;
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const qint64 startMs = timer.elapsed();
    qInfo("start-up with a 10 MB label: %lld ms of processor time", startMs);
    QVERIFY2(startMs < secondMs, qPrintable(QString::number(startMs)));

    auto *tree = widget<QTreeView>(window, "qtwStrings");
    // Row 1, since "short" is row 0.
    const QModelIndex index = tree->model()->index(1, 0);
    auto *delegate = qobject_cast<QStyledItemDelegate *>(tree->itemDelegate());
    QVERIFY(delegate);
    // Asked of the delegate directly, so the cut can be checked without painting: 2000 characters
    // and an ellipsis out of 10485760.
    const QString drawn = delegate->displayText(index.data(), QLocale());
    QCOMPARE(drawn, QString(2000, QLatin1Char('y')) + QChar(0x2026));

    const QRect row = tree->visualRect(index);
    // Carries the same point twice, in the viewport's coordinates and the screen's. sendEvent()
    // delivers it before returning, so the tooltip's text can be read on the next line.
    QHelpEvent tip(QEvent::ToolTip, row.center(), tree->viewport()->mapToGlobal(row.center()));
    QCoreApplication::sendEvent(tree->viewport(), &tip);
    // The tooltip has to break the label into lines, the first of exactly 100 characters: without
    // breaks there would be no newline at that place.
    QVERIFY(QToolTip::text().startsWith(QString(100, QLatin1Char('y')) + QLatin1Char('\n')));
    QVERIFY(QToolTip::text().endsWith(QStringLiteral("(10485760 characters in all; the editor holds the "
                                                     "whole label)")));
    QToolTip::hideText();

    tree->setCurrentIndex(index);
    tree->edit(index);
    auto *editor = qobject_cast<QLineEdit *>(tree->indexWidget(index));
    QVERIFY(editor);
    // A line edit left at its default limit would hold 32767 characters, as the password field
    // does, and committing it would shorten the label.
    QCOMPARE(editor->text().size(), label.size());
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!tree->indexWidget(index)); // the view commits and closes it queued
    QCOMPARE(tree->model()->index(1, 0).data().toString().size(), label.size());
    // Return commits the text even though nothing was typed. Setting an equal label must not count
    // as a change.
    QVERIFY(!window.isWindowModified());
}

void TestHostile::garbageInEverySettingsKey()
{
    QByteArray ini("[General]\n");
    for (const char *key :
         {"SelectedHashfunction", "CharacterAllSelected", "CharacterGroupedSelected",
          "CharactersHexLowercaseSelected", "CharactersHexUppercaseSelected", "CharactersCustomSelected",
          "GroupAlphaLowercaseSelected", "GroupAlphaUppercaseSelected", "GroupNumSelected",
          "GroupSpecial1Selected", "GroupSpecial2Selected", "GroupSpecial3Selected", "GroupSpecial4Selected",
          "CustomCharacterSet"}) {
        // The same bad value for each key, with an unclosed @Variant, raw high bytes, a control
        // character and a stray quote, so no key is left out of the trial.
        ini += QByteArray(key) + "=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\xff\xff\xfe)\x01\"\\x\n";
    }
    // Broken lines rather than broken values: a section header without its bracket, an equals sign
    // with nothing on either side, and bare backslashes.
    ini += "[General\n=\n\\\\\\\n";
    QVERIFY(writePortableFile(settingsFileName, ini));

    const MainWindow window;
    QVERIFY(widget<QLabel>(window, "qlCurrentCharacterSet")
                    ->text()
                    .startsWith(QStringLiteral("Current Character Set: ")));
    auto *tree = widget<QTreeView>(window, "qtwStrings");
    // Label and password are ordinary, so the outcome depends on what the settings were read as.
    QVERIFY(tree->model()->insertRows(0, 1));
    QVERIFY(tree->model()->setData(tree->model()->index(0, 0), QStringLiteral("site")));
    tree->setCurrentIndex(tree->model()->index(0, 0));
    widget<QLineEdit>(window, "qlePassword")->setText(QStringLiteral("pw"));
    const SeenBox box = closeMessageBoxOf([&] { widget<QPushButton>(window, "qpbMakeMorlix")->click(); });
    const QString result = widget<QPlainTextEdit>(window, "qteHashPassword")->toPlainText();
    // Either a password or one of the refusal boxes, with the result box then empty.
    if (box.shown) {
        using R = Derivation::Refusal;
        QVERIFY(describe(box) == describe(MessageBoxes::refusal(R::UnknownHash))
                || describe(box) == describe(MessageBoxes::refusal(R::EmptyCharacterSet))
                || describe(box) == describe(MessageBoxes::refusal(R::EmptyPublicString)));
        QVERIFY(result.isEmpty());
    } else {
        QVERIFY(!result.isEmpty());
    }
}

void TestHostile::hostileFolders_data()
{
    // Just the index travels through the test data; the test looks the row up again, since a
    // HostileRow holds a function and is no registered type.
    QTest::addColumn<int>("row");
    for (int row = 0; row < hostileRows().size(); ++row)
        QTest::newRow(hostileRows()[row].name) << row;
}

// Each row: a folder set up as an attacker or a careless user leaves it, the window started on it
// (as root, or as an unprivileged user where permissions matter), one save, and then every box the
// user saw and the state of every file. The window runs in a child with a deadline, so a save that
// waits on a FIFO fails its row instead of hanging the suite.
void TestHostile::hostileFolders()
{
    QFETCH(int, row);
    const HostileRow &hostile = hostileRows()[row];
    if (::geteuid() != 0)
        QSKIP("needs root, to set up files of other owners and to drop to another user");
    // Also done at the start, because files from an earlier test would show up in the listing.
    clearPortableFolder();
    // Runs on a skip or a failed check too. The folder goes back to root, as an asNobody row gave
    // it away, and the link to the full disk is removed before the disk itself.
    const auto cleanUp = qScopeGuard([] {
        ::chown(QFile::encodeName(portableFolder()), 0, 0);
        clearPortableFolder();
        fullDisk.unmount();
    });
    // Fixed so that the modes in the expected listings do not depend on the caller's umask; the
    // child inherits it.
    const mode_t oldMask = ::umask(022);
    if (!hostile.setUp())
        QSKIP("this row cannot be set up here (mounting a tmpfs is not allowed)");
    // Stays open in the parent until the child has ended, as closing it would release the lock.
    int heldLock = -1;
    if (QByteArrayView(hostile.name) == "held lock") {
        // The lock belongs to this opening of the file. The window opens the file anew and so
        // meets the lock, even though the child inherits this descriptor. O_CLOEXEC takes effect
        // at exec, not at fork.
        heldLock = ::open(path(QStringLiteral("morlixstrings.txt.lock")), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(heldLock >= 0 && ::flock(heldLock, LOCK_EX) == 0);
    }
    // The folder alone changes owner, so the unprivileged child can create and rename files in it
    // while the row's files keep their owners.
    if (hostile.asNobody)
        QCOMPARE(::chown(QFile::encodeName(portableFolder()), nobody, nobody), 0);

    // Made before the fork, so both processes share it: the child writes to one end and the parent
    // reads from the other.
    int report[2];
    QVERIFY(::pipe(report) == 0);
    const pid_t child = ::fork();
    // The child sets an alarm of 30 seconds. If a call blocks past that, the signal ends it, its
    // end of the pipe closes and the parent can go on to fail the row.
    if (child == 0) {
        ::close(report[0]);
        ::alarm(30);
        // The user id goes last: once it is given up, the process may no longer change its groups.
        // Real, effective and saved ids are all set, so root cannot be taken back. A failure exits
        // with 3, which fails the row.
        if (hostile.asNobody
            && (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0
                || ::setresuid(nobody, nobody, nobody) != 0))
            ::_exit(3);
        // Asked after the drop, since access() goes by the real user id. A parent folder closed to
        // this user would spoil the row for reasons unrelated to it, so 4 is turned into a skip.
        if (hostile.asNobody && ::access(QFile::encodeName(portableFolder()).constData(), W_OK | X_OK) != 0)
            ::_exit(4);
        // The signal is ignored so that a write past the limit returns "File too large" instead of
        // ending the process. The limit concerns files and not pipes, so the report below still
        // gets through.
        if (hostile.fileSizeLimit != RLIM_INFINITY) {
            std::signal(SIGXFSZ, SIG_IGN); // as both programs' main() does
            const rlimit limit{hostile.fileSizeLimit, hostile.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // Declared outside the block, so the list outlives the window. The window is destroyed
        // before the report is sent, and a crash while it closes fails the row too.
        QStringList seen;
        {
            // Has to exist before the window, because the start-up warnings need an answerer as
            // well.
            BoxAnswerer answerer(QLatin1String(hostile.answer));
            MainWindow window;
            window.show();
            QTest::qWait(50); // the start-up warnings
            if (hostile.save == Save::Settings) {
                widget<QComboBox>(window, "qcbHashAlgo")->setCurrentIndex(5);
                widget<QAction>(window, "actionSaveSettings")->trigger();
            } else {
                // Without a new entry the saved text would equal the old, and the listing could
                // not tell a save from a refusal.
                widget<QAction>(window, "insertChildAction")->trigger();
                widget<QAction>(window, "saveStringsAction")->trigger();
            }
            seen = answerer.seen;
        }
        // Joined by the ASCII record separator, at which the parent splits again. The child then
        // leaves through _exit(), so it runs neither the rest of the test nor the exit handlers
        // copied from the parent.
        const QByteArray bytes = seen.join(QChar(0x1E)).toUtf8();
        ::write(report[1], bytes.constData(), size_t(bytes.size()));
        ::_exit(0);
    }
    ::close(report[1]);
    QByteArray bytes;
    char buffer[4096];
    // Ends when no process holds the writing end, which is why the parent closes its own copy
    // first. Reading comes before waitpid(), or a report larger than the pipe's buffer would leave
    // both waiting for each other.
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, got);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (heldLock >= 0)
        ::close(heldLock);
    ::umask(oldMask);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 4)
        QSKIP("the portable folder cannot be reached by an unprivileged user from here");
    // Catches an end by the alarm or a crash, where WIFEXITED is false, and an exit code such as
    // 3.
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0,
             qPrintable(QStringLiteral("the window hung or died (status %1)").arg(status)));

    const QString folder = portableFolder();
    QStringList expectedBoxes;
    // Works on a copy, as the table is const and shared. %P is this process, the parent, which
    // took the lock. %T becomes empty when no disk is mounted, and those rows do not use it.
    for (const QString &box : hostile.boxes)
        expectedBoxes << QString(box)
                                 .replace(QStringLiteral("%F"), folder)
                                 .replace(QStringLiteral("%T"), QString::fromLocal8Bit(fullDisk.mountPoint))
                                 .replace(QStringLiteral("%P"), QString::number(::getpid()));
    // SkipEmptyParts turns an empty report into an empty list; a plain split would give a list
    // with one empty string.
    QCOMPARE(QString::fromUtf8(bytes).split(QChar(0x1E), Qt::SkipEmptyParts), expectedBoxes);

    // Taken by the parent, still root, so files with mode 0000 or 0200 can be read and compared
    // too.
    QStringList after = describe(folder);
    if (!fullDisk.mountPoint.isEmpty()) {
        const QString mountPoint = QString::fromLocal8Bit(fullDisk.mountPoint);
        // The lookahead drops the line of the filler, whose size is of no interest: "%T/filler
        // file ..." goes, "%T/morlixstrings.txt file ..." stays.
        after << describe(mountPoint, QStringLiteral("%T/"))
                         .filter(QRegularExpression(QStringLiteral("^%T/(?!filler )")));
        // Puts the placeholder into the link's target as well, which describe() printed with the
        // random name.
        after.replaceInStrings(mountPoint, QStringLiteral("%T"));
    }
    // Covers the whole folder, so a leftover .saving, backup or lock file fails a row that does
    // not list it.
    QCOMPARE(after, hostile.after);
}

void TestHostile::cliListDoesNotWaitOnAFifo()
{
    // mkfifo() fails when the name is taken, so no strings file may be left in the folder at this
    // point.
    QVERIFY(::mkfifo(path(stringsFileName), 0644) == 0);
    QProcess cli;
    cli.start(QStringLiteral(MORLIX_CLI),
              {QStringLiteral("--strings"), portableFile(stringsFileName), QStringLiteral("list")});
    // Opening a FIFO for reading waits for a writer, and there is none: a program that did so
    // would still be running at this limit.
    QVERIFY(cli.waitForFinished(10 * secondMs));
    QCOMPARE(cli.exitCode(), 66); // EX_NOINPUT
    QCOMPARE(cli.readAllStandardOutput(), QByteArray());
    QCOMPARE(cli.readAllStandardError(),
             "morlix-cli: cannot read " + QFile::encodeName(portableFile(stringsFileName))
                     + ": Not a regular file\n");
}

void TestHostile::malformedSettingsReadAlikeInWindowAndCli_data()
{
    QTest::addColumn<int>("row");
    // One run per malformed value, named after it, so a failure says which value the programs read
    // differently.
    for (int row = 0; row < malformedValues().size(); ++row)
        QTest::newRow(malformedValues()[row].name) << row;
}

// The window and morlix-cli read a malformed morlix.ini to the same state: the same password, or
// the same refusal, for the same public string and master password.
void TestHostile::malformedSettingsReadAlikeInWindowAndCli()
{
    QFETCH(int, row);
    const MalformedValue &malformed = malformedValues()[row];
    QVERIFY(writePortableFile(settingsFileName, malformedFile(malformed)));
    QVERIFY(writePortableFile(stringsFileName, "site\n"));
    // The state the file should be read to, worked out by the test helpers and not by either
    // program. Window and command line are both held to this, so agreeing with each other on a
    // wrong reading is not enough.
    const SettingsFile::Settings expected = malformedExpected(malformed);
    const Derivation::Result fromCore = Derivation::derive(QStringLiteral("site"), QStringLiteral("pw"),
                                                           expected.hashIndex, expected.characterSet);

    const MainWindow window;
    auto *tree = widget<QTreeView>(window, "qtwStrings");
    tree->setCurrentIndex(tree->model()->index(0, 0));
    widget<QLineEdit>(window, "qlePassword")->setText(QStringLiteral("pw"));
    const SeenBox box = closeMessageBoxOf([&] { widget<QPushButton>(window, "qpbMakeMorlix")->click(); });
    // One string for both outcomes, so the same comparison works whether a password or a refusal
    // is due.
    const QString windowSays
            = box.shown ? box.text : widget<QPlainTextEdit>(window, "qteHashPassword")->toPlainText();

    QProcess cli;
    cli.start(QStringLiteral(MORLIX_CLI),
              {QStringLiteral("--settings"), portableFile(settingsFileName), QStringLiteral("--strings"),
               portableFile(stringsFileName), QStringLiteral("--password-stdin"), QStringLiteral("make"),
               QStringLiteral("site")});
    // The password goes in by standard input, and closing the channel marks its end.
    cli.write("pw\n");
    cli.closeWriteChannel();
    QVERIFY(cli.waitForFinished(10 * secondMs));
    // The derivation called directly decides which outcome is due, and both programs must then
    // show that one.
    if (fromCore.refusal == Derivation::Refusal::None) {
        QCOMPARE(windowSays, fromCore.password);
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()), fromCore.password + QLatin1Char('\n'));
    } else {
        QCOMPARE(windowSays, MessageBoxes::refusal(fromCore.refusal).text);
        QCOMPARE(cli.exitCode(), 2); // refused, in its own words
        // On a refusal nothing may appear where a password would, so a caller reading standard
        // output gets no text to mistake for one.
        QCOMPARE(cli.readAllStandardOutput(), QByteArray());
    }
}

// Supplies main() with the application object that the windows need. The .moc file is included
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
