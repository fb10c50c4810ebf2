/*
 * Checks, on real files in a temporary folder, which conflict copies are listed for a given file
 * and when one may be deleted. Each test builds its own folder, asks conflictCopiesOf for the
 * copies and compares names, order and times, or hands a listed copy to removeConflictCopy after
 * changing what lies at its path. Modification times are set by hand, since the listing is sorted
 * by them.
 */
#include "io/conflictcopies.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The flush has to come before the time is set: bytes still buffered would be written on close and
// move the modification time to now. A short write counts as failure.
bool writeFile(const QString &path, const QByteArray &bytes, qint64 modifiedSecs)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    return file.setFileTime(QDateTime::fromSecsSinceEpoch(modifiedSecs), QFileDevice::FileModificationTime);
}

} // namespace

class TestConflictCopies : public QObject
{
    Q_OBJECT

private slots:
    void findsOnlyThisUsersRegularCopies();
    void removesOnlyWhatIsStillACopy();
};

void TestConflictCopies::findsOnlyThisUsersRegularCopies()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strings = dir.filePath(QStringLiteral("morlixstrings.txt"));
    QVERIFY(writeFile(strings, "a\n", 1000));
    // Offered, newest first.
    QVERIFY(writeFile(dir.filePath("morlixstrings.sync-conflict-20260101-223000-ABCDEFG.txt"), "b\n", 3000));
    QVERIFY(writeFile(dir.filePath("morlixstrings (laptop's conflicted copy 2026-01-01).txt"), "c\n", 2000));
    QVERIFY(writeFile(dir.filePath("morlixstrings.CONFLICT.txt"), "d\n", 1500));
    // Not copies of the strings file.
    QVERIFY(writeFile(dir.filePath("morlixstrings.sync-conflict-1.txt.tmp"), "", 3000));
    QVERIFY(writeFile(dir.filePath("notes.sync-conflict-1.txt"), "", 3000));
    QVERIFY(writeFile(dir.filePath("morlixstrings.txt.~1~"), "", 3000));
    QVERIFY(writeFile(dir.filePath("morlix.sync-conflict-1.ini"), "", 3000)); // the settings file's
    QVERIFY(writeFile(dir.filePath("morlixstrings.conflict-moved.txt"), "", 3000));
    // Never offered: a link (to a copy or elsewhere), a folder, a FIFO, another user's file.
    QVERIFY(QFile::link(dir.filePath("morlixstrings.CONFLICT.txt"),
                        dir.filePath("morlixstrings.conflict-link.txt")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("morlixstrings.conflict-folder.txt")));
    QCOMPARE(mkfifo(QFile::encodeName(dir.filePath("morlixstrings.conflict-fifo.txt")).constData(), 0600), 0);
    const QString others = dir.filePath("morlixstrings.conflict-others.txt");
    QVERIFY(writeFile(others, "", 3000));
    // Only root may give a file away, so for anyone else the call must fail with -1 and the file
    // stays the user's own, which changes the list expected below.
    QCOMPARE(chown(QFile::encodeName(others).constData(), 65534, 65534), geteuid() == 0 ? 0 : -1);
    QVERIFY(QFile::remove(dir.filePath("morlixstrings.conflict-moved.txt")));

    QStringList names;
    for (const ConflictCopy &copy : conflictCopiesOf(strings)) {
        names << copy.name;
        QCOMPARE(copy.path, dir.filePath(copy.name));
    }
    QStringList expected{QStringLiteral("morlixstrings.sync-conflict-20260101-223000-ABCDEFG.txt"),
                         QStringLiteral("morlixstrings (laptop's conflicted copy 2026-01-01).txt"),
                         QStringLiteral("morlixstrings.CONFLICT.txt")};
    // This file and the sync-conflict copy both carry time 3000, so the newest-first order alone
    // does not decide between them; the test expects "conflict-others" ahead of "sync-conflict".
    if (geteuid() != 0)
        expected.insert(0, QStringLiteral("morlixstrings.conflict-others.txt")); // could not give it away
    QCOMPARE(names, expected);
    QCOMPARE(conflictCopiesOf(strings).first().modified, QDateTime::fromSecsSinceEpoch(3000));

    // Same folder, other base file: the morlixstrings copies must not turn up here, although their
    // names also begin with "morlix".
    const QList<ConflictCopy> settings = conflictCopiesOf(dir.filePath(QStringLiteral("morlix.ini")));
    QCOMPARE(settings.size(), 1);
    QCOMPARE(settings.first().name, QStringLiteral("morlix.sync-conflict-1.ini"));
    QVERIFY(conflictCopiesOf(dir.filePath(QStringLiteral("missing/morlixstrings.txt"))).isEmpty());
}

void TestConflictCopies::removesOnlyWhatIsStillACopy()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copyPath = dir.filePath(QStringLiteral("morlixstrings.sync-conflict-1.txt"));
    QVERIFY(writeFile(copyPath, "b\n", 3000));
    // The strings file itself is never created here, so its copies must be found without it. If
    // none were, value(0) gives a default entry and the comparison below fails cleanly.
    const ConflictCopy copy = conflictCopiesOf(dir.filePath(QStringLiteral("morlixstrings.txt"))).value(0);
    QCOMPARE(copy.path, copyPath);

    // Replaced by a link since it was offered: the link and what it points at stay.
    const QString target = dir.filePath(QStringLiteral("target"));
    QVERIFY(writeFile(target, "keep\n", 3000));
    QVERIFY(QFile::rename(copyPath, dir.filePath(QStringLiteral("moved"))));
    // The target is a regular file, so a check that followed the link would accept it; NotRegular
    // shows that the link itself is judged.
    QVERIFY(QFile::link(target, copyPath));
    const std::optional<FileError> refused = removeConflictCopy(copy);
    QVERIFY(refused);
    QCOMPARE(refused->code, FileError::Code::NotRegular);
    QVERIFY(QFileInfo(copyPath).isSymLink());
    QVERIFY(QFile::exists(target));

    QVERIFY(QFile::remove(copyPath));
    // The original file returns to its path, so the entry listed before the swap is valid again.
    // An empty result means the copy was removed.
    QVERIFY(QFile::rename(dir.filePath(QStringLiteral("moved")), copyPath));
    QVERIFY(!removeConflictCopy(copy));
    QVERIFY(!QFileInfo::exists(copyPath));
    QCOMPARE(removeConflictCopy(copy)->code, FileError::Code::Missing);
}

QTEST_GUILESS_MAIN(TestConflictCopies)
#include "tst_conflictcopies.moc"
