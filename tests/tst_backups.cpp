/*
 * Checks how a save keeps numbered copies of the file it replaces: which names count as backups,
 * what each copy holds, which are removed, and what happens when no copy can be made. Tests that
 * touch the disk work in a QTemporaryDir of their own and save through saveBackingUp or plain
 * replaceFile. They then mostly compare entries(), the folder as sorted text lines, with an
 * expected list, so a stray or missing file fails as surely as wrong bytes. Two tests give files
 * to another user, which needs root, and one of them saves in a forked child that can give up
 * root.
 */
#include "io/backups.h"
#include "io/replacefile.h"

#include "files.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Used as user and as group id alike, straight as a number, so no account of that name has to be
// looked up.
constexpr uid_t nobody = 65534;

// Gives the permission bits with setuid, setgid and sticky, of a link itself rather than its
// target. A failed lstat gives 0, so a missing file fails a comparison with 0640.
mode_t modeOf(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The folder's entries, each with what it is: a backup's number and bytes, a link's target.
QStringList entries(const QString &folder)
{
    QStringList lines;
    // System is in the filter because without it QDir leaves out broken links and special files,
    // and a leftover of that kind would go unseen.
    for (const QFileInfo &entry : QDir(folder).entryInfoList(
                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        // Links are asked about first, since isDir() follows a link and would list one to a folder
        // as a folder.
        if (entry.isSymLink())
            lines << entry.fileName() + QStringLiteral(" -> ") + entry.symLinkTarget().section('/', -1);
        else if (entry.isDir())
            lines << entry.fileName() + QStringLiteral(" dir");
        else
            lines << entry.fileName() + QLatin1Char(' ') + QString::fromLatin1(readFile(entry.filePath()));
    }
    // Sorts whole lines by character code, so that an expected list put through the same sort()
    // matches: "~10~" comes before "~2~", and the plain file name, followed by a space, before the
    // same name followed by a dot.
    lines.sort();
    return lines;
}

SaveOutcome saveBackingUp(const QString &fileName, const QByteArray &bytes)
{
    return replaceFile(fileName, bytes, BackUp::Yes);
}

} // namespace

class TestBackups : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data to fill the table for the slot of the same name, which
    // then runs once per row.
    void onlyExactNumberedNamesAreBackups_data();
    void onlyExactNumberedNamesAreBackups();
    void eachBackupHoldsWhatItsSaveReplaced();
    void keepsTheNewestTen();
    void aCopyOfWhatWasSavedIsKeptOncePerSession();
    void plantedNamesAreNeverFollowedOrRemoved();
    void backupLiesBesideALinksTarget();
    void failingBackupStopsTheSave_data();
    void failingBackupStopsTheSave();
};

// A result of 0 means "not a backup", so 0 itself cannot be a backup's number. A leading zero is
// refused too, or "~04~" and "~4~" would both be number 4.
void TestBackups::onlyExactNumberedNamesAreBackups_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint64>("number");
    QTest::newRow("first") << "morlixstrings.txt.~1~" << quint64(1);
    QTest::newRow("many digits") << "morlixstrings.txt.~1234~" << quint64(1234);
    QTest::newRow("the file") << "morlixstrings.txt" << quint64(0);
    QTest::newRow("no number") << "morlixstrings.txt.~~" << quint64(0);
    QTest::newRow("zero") << "morlixstrings.txt.~0~" << quint64(0);
    QTest::newRow("leading zero") << "morlixstrings.txt.~04~" << quint64(0);
    QTest::newRow("sign") << "morlixstrings.txt.~+4~" << quint64(0);
    QTest::newRow("letters") << "morlixstrings.txt.~4a~" << quint64(0);
    QTest::newRow("Emacs single") << "morlixstrings.txt~" << quint64(0);
    QTest::newRow("another file") << "morlixstrings.txtx.~4~" << quint64(0);
    QTest::newRow("suffix after") << "morlixstrings.txt.~4~.bak" << quint64(0);
    // Twenty nines are above the largest quint64, 18446744073709551615, and must give 0 rather
    // than a wrapped number.
    QTest::newRow("beyond 64 bits") << "morlixstrings.txt.~99999999999999999999~" << quint64(0);
}

void TestBackups::onlyExactNumberedNamesAreBackups()
{
    QFETCH(QString, name);
    QFETCH(quint64, number);
    QCOMPARE(Backups::numberIn(name, QStringLiteral("morlixstrings.txt")), number);
}

// Follows one file through five saves. The backup is the content just before the save, whoever
// wrote it: "three" was saved without a backup, so "two" is in no copy and ~2~ holds "three".
void TestBackups::eachBackupHoldsWhatItsSaveReplaced()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("morlixstrings.txt"));

    // Nothing to keep before the first file exists.
    SaveOutcome outcome = saveBackingUp(file, "one\n");
    QVERIFY(outcome.saved());
    QCOMPARE(outcome.backup, QString());
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0640), 0);

    outcome = saveBackingUp(file, "two\n");
    QVERIFY(outcome.saved());
    QCOMPARE(outcome.backup, file + QStringLiteral(".~1~"));
    QVERIFY(replaceFile(file, QByteArray("three\n")).saved()); // no backup asked for
    // The length is given because a zero byte would end the text early. It counts the 22 bytes
    // written plus the literal's closing zero; the 45 below is that 23 after the 22 characters of
    // "morlixstrings.txt.~3~ ".
    outcome = saveBackingUp(file, QByteArray("four\n\0zero byte kept\r\n", 23));
    QVERIFY(outcome.saved());
    QCOMPARE(outcome.backup, file + QStringLiteral(".~2~"));
    outcome = saveBackingUp(file, "five\n");
    QVERIFY(outcome.saved());

    QCOMPARE(entries(dir.path()),
             QStringList({QStringLiteral("morlixstrings.txt five\n"),
                          QStringLiteral("morlixstrings.txt.~1~ one\n"),
                          QStringLiteral("morlixstrings.txt.~2~ three\n"),
                          QString::fromLatin1("morlixstrings.txt.~3~ four\n\0zero byte kept\r\n", 45)}));
    QCOMPARE(modeOf(file + QStringLiteral(".~1~")), mode_t(0640));
    // The mode was set once, before the second save, so finding it here shows that it outlives the
    // replacements as well as the copying.
    QCOMPARE(modeOf(file + QStringLiteral(".~3~")), mode_t(0640));

    const QList<Backups::Backup> backups = Backups::of(file);
    QCOMPARE(backups.size(), 3);
    // The list runs from the newest to the oldest, by number.
    QCOMPARE(backups.first().number, quint64(3));
    QCOMPARE(backups.last().path, file + QStringLiteral(".~1~"));
    QVERIFY(qAbs(backups.first().written.secsTo(QDateTime::currentDateTime())) < 60);
}

// Backup n holds v(n-1), as numbering starts at 1 and the first file is v0. Ten saves leave ~1~ to
// ~10~; the eleventh adds ~11~ with v10 and drops ~1~. The literal numbers below rest on
// Backups::kept being ten.
void TestBackups::keepsTheNewestTen()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("morlix.ini"));
    QVERIFY(writeFile(file, "v0"));
    for (int save = 1; save <= Backups::kept; ++save)
        QVERIFY(saveBackingUp(file, "v" + QByteArray::number(save)).saved());
    QCOMPARE(Backups::of(file).size(), Backups::kept);
    QCOMPARE(readFile(file + QStringLiteral(".~1~")), QByteArray("v0"));

    // The eleventh removes the oldest, and only it.
    QVERIFY(saveBackingUp(file, "v11").saved());
    QStringList expected{QStringLiteral("morlix.ini v11")};
    for (int number = 2; number <= 11; ++number)
        expected << QStringLiteral("morlix.ini.~%1~ v%2").arg(number).arg(number - 1);
    expected.sort();
    QCOMPARE(entries(dir.path()), expected);
}

void TestBackups::aCopyOfWhatWasSavedIsKeptOncePerSession()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("morlixstrings.txt"));
    QVERIFY(writeFile(file, "old\n"));
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    QVERIFY(saveBackingUp(file, "first\n").saved());
    // keepSaved returns either the copy's path or a FileError. The last argument is the session's
    // earlier copy, empty when there is none yet; std::get throws, and so fails the test, if an
    // error came back.
    const auto kept = Backups::keepSaved(file, "first\n", {});
    QCOMPARE(std::get<QString>(kept), file + QStringLiteral(".~2~"));
    QCOMPARE(modeOf(file + QStringLiteral(".~2~")), mode_t(0640));

    // A later save of the session replaces that copy; an older backup stays.
    QVERIFY(replaceFile(file, QByteArray("second\n")).saved());
    // Handing back the path of the first copy reuses number 2, so a session with many saves
    // doesn't push older backups out of the ten.
    QCOMPARE(std::get<QString>(Backups::keepSaved(file, "second\n", file + QStringLiteral(".~2~"))),
             file + QStringLiteral(".~2~"));
    // Bytes the file no longer holds are not kept as if saved.
    QVERIFY(std::holds_alternative<FileError>(Backups::keepSaved(file, "first\n", {})));
    // The next session's first save finds its file in the newest backup already: no second copy.
    const SaveOutcome next = saveBackingUp(file, "third\n");
    QVERIFY(next.saved());
    // The outcome still names a backup though none was added: ~2~ already holds "second", the
    // bytes this save replaces.
    QCOMPARE(next.backup, file + QStringLiteral(".~2~"));
    QCOMPARE(entries(dir.path()),
             QStringList({QStringLiteral("morlixstrings.txt third\n"),
                          QStringLiteral("morlixstrings.txt.~1~ old\n"),
                          QStringLiteral("morlixstrings.txt.~2~ second\n")}));
}

void TestBackups::plantedNamesAreNeverFollowedOrRemoved()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("morlixstrings.txt"));
    const auto at = [&](const char *name) { return QFile::encodeName(dir.filePath(QLatin1String(name))); };
    QVERIFY(writeFile(dir.filePath(QStringLiteral("victim")), "victim"));
    QVERIFY(writeFile(file, "old"));
    for (int number = 1; number <= 12; ++number)
        QVERIFY(writeFile(file + QStringLiteral(".~%1~").arg(number), "b" + QByteArray::number(number)));
    // A link and a folder with backups' names, and another user's file: none is a backup of ours.
    QCOMPARE(::unlink(at("morlixstrings.txt.~4~")), 0);
    QCOMPARE(::symlink("victim", at("morlixstrings.txt.~4~")), 0);
    QCOMPARE(::unlink(at("morlixstrings.txt.~5~")), 0);
    QCOMPARE(::mkdir(at("morlixstrings.txt.~5~"), 0755), 0);
    // Only root may give a file away, so the test needs to run as root.
    QCOMPARE(::chown(at("morlixstrings.txt.~6~"), nobody, nobody), 0);
    // The highest name of all is a link: the new backup goes above it, not through it.
    QCOMPARE(::symlink("victim", at("morlixstrings.txt.~20~")), 0);
    QVERIFY(writeFile(dir.filePath(QStringLiteral("morlixstrings.txt.~04~")), "not a backup"));

    // This save makes ~21~, which brings our own backups to exactly ten: 1, 2, 3, 7 to 12 and 21.
    // Nothing goes until the next save makes ~22~, the eleventh, and ~1~ is removed.
    QVERIFY(saveBackingUp(file, "new").saved());
    QVERIFY(saveBackingUp(file, "newer").saved());

    // Of ours, 1, 2, 3, 7 to 12, 21 and 22: the oldest goes; everything else stays as it was.
    QStringList expected{QStringLiteral("morlixstrings.txt newer"),
                         QStringLiteral("morlixstrings.txt.~04~ not a backup"),
                         QStringLiteral("morlixstrings.txt.~2~ b2"),
                         QStringLiteral("morlixstrings.txt.~3~ b3"),
                         QStringLiteral("morlixstrings.txt.~4~ -> victim"),
                         QStringLiteral("morlixstrings.txt.~5~ dir"),
                         QStringLiteral("morlixstrings.txt.~6~ b6"),
                         QStringLiteral("morlixstrings.txt.~20~ -> victim"),
                         QStringLiteral("morlixstrings.txt.~21~ old"),
                         QStringLiteral("morlixstrings.txt.~22~ new"),
                         QStringLiteral("victim victim")};
    for (int number = 7; number <= 12; ++number)
        expected << QStringLiteral("morlixstrings.txt.~%1~ b%1").arg(number);
    expected.sort();
    QCOMPARE(entries(dir.path()), expected);
}

void TestBackups::backupLiesBesideALinksTarget()
{
    // The backup is of the file the save replaces: the link stays a link, its target's folder gets it.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Sync")));
    const QString target = dir.filePath(QStringLiteral("Sync/strings.txt"));
    const QString link = dir.filePath(QStringLiteral("morlixstrings.txt"));
    QVERIFY(writeFile(target, "old"));
    // The link is relative, so it has to be resolved from its own folder, not from the working
    // directory.
    QVERIFY(QFile::link(QStringLiteral("Sync/strings.txt"), link));
    const SaveOutcome outcome = saveBackingUp(link, "new");
    QVERIFY(outcome.saved());
    QCOMPARE(outcome.backup, target + QStringLiteral(".~1~"));
    QCOMPARE(entries(dir.filePath(QStringLiteral("Sync"))),
             QStringList({QStringLiteral("strings.txt new"), QStringLiteral("strings.txt.~1~ old")}));
    QVERIFY(QFileInfo(link).isSymLink());
}

// Each message is the system's error text expected after the "not backed up: " prefix that the
// child writes.
void TestBackups::failingBackupStopsTheSave_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<QString>("message");
    // A read-only folder in which a lock file is already there: the save gets its lock, the backup
    // has nowhere to go.
    QTest::newRow("read-only folder") << "read-only folder" << true << "Permission denied";
    QTest::newRow("unreadable file") << "unreadable file" << true << "Permission denied";
    QTest::newRow("folder in the way") << "folder in the way" << false << "Is a directory";
}

// Root passes over permission bits, so the save runs in a child that becomes nobody where the row
// asks for it. The parent stays root, to read the result and look at the folder afterwards.
void TestBackups::failingBackupStopsTheSave()
{
    QFETCH(QString, situation);
    QFETCH(bool, asNobody);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("morlixstrings.txt"));
    const QByteArray folder = QFile::encodeName(dir.path());
    QVERIFY(writeFile(file, "old\n"));
    QVERIFY(writeFile(file + QStringLiteral(".lock"), ""));
    // Declared after dir and so run before it is destroyed, also when a check returns early: the
    // folder is writable again when QTemporaryDir removes it.
    const auto restore = qScopeGuard([&] { ::chmod(folder.constData(), 0700); });
    for (const QString &name : {file, file + QStringLiteral(".lock")})
        QCOMPARE(::chown(QFile::encodeName(name).constData(), nobody, nobody), 0);
    // The saving user owns the folder and both files, so in the first two rows only the mode bits
    // set below can refuse it.
    QCOMPARE(::chown(folder.constData(), nobody, nobody), 0);
    if (situation == QLatin1String("read-only folder"))
        QCOMPARE(::chmod(folder.constData(), 0555), 0);
    if (situation == QLatin1String("unreadable file"))
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0200), 0);
    if (situation == QLatin1String("folder in the way"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("morlixstrings.txt.backing-up")));

    int report[2];
    QVERIFY(::pipe(report) == 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        // Groups go first and the user last, because once the user id is dropped the process may
        // no longer change its groups. Exit code 3 tells the parent that this failed.
        if (asNobody
            && (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0
                || ::setresuid(nobody, nobody, nobody) != 0))
            ::_exit(3);
        const SaveOutcome outcome = saveBackingUp(file, "new\n");
        // The prefix keeps the cases apart: a save that failed for another reason with the same
        // system message doesn't pass.
        const QByteArray seen = outcome.saved() ? QByteArray("saved")
                : outcome.error->code == FileError::Code::NotBackedUp
                ? ("not backed up: " + outcome.error->message).toUtf8()
                : ("other failure: " + outcome.error->message).toUtf8();
        ::write(report[1], seen.constData(), size_t(seen.size()));
        ::_exit(0);
    }
    ::close(report[1]);
    QByteArray seen;
    char buffer[512];
    // Ends when the last writing end closes, which is why the parent closed its own. Reading
    // before waitpid also means the child can't hang on a full pipe.
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        seen.append(buffer, got);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that crashed or couldn't change user is caught here, before its report is compared.
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    QCOMPARE(QString::fromUtf8(seen), QStringLiteral("not backed up: ") + message);
    ::chmod(folder.constData(), 0700);
    ::chmod(QFile::encodeName(file).constData(), 0600);
    // The old file must be whole, with neither a backup nor a half-written ".saving" file left
    // beside it.
    QCOMPARE(readFile(file), QByteArray("old\n"));
    QVERIFY(Backups::of(file).isEmpty());
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".saving")));
}

// No window or display is needed, so this runs with a QCoreApplication only.
QTEST_GUILESS_MAIN(TestBackups)
#include "tst_backups.moc"
