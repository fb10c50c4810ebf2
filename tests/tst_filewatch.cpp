#include "io/filewatch.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// As sync tools write: a new file beside it, renamed over it.
bool replaceByRename(const QString &path, const QByteArray &bytes)
{
    const QString temporary = path + QStringLiteral(".synctmp");
    return writeFile(temporary, bytes)
            && std::rename(QFile::encodeName(temporary), QFile::encodeName(path)) == 0;
}

QByteArray bytesOf(const QSignalSpy &spy, int i)
{
    return spy.at(i).at(0).value<FileContents>().bytes;
}

} // namespace

class TestFileWatch : public QObject
{
    Q_OBJECT

private slots:
    void tellsEachNewContentOnce();
    void waitsUntilTheFileIsWhole();
};

void TestFileWatch::tellsEachNewContentOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("morlixstrings.txt"));
    QVERIFY(writeFile(path, "a\n"));
    FileWatch watch(path);
    watch.setKnown(FileVersion::of("a\n"));
    QSignalSpy changed(&watch, &FileWatch::changed);

    // The same bytes written again, and another file in the folder, are no change.
    QVERIFY(writeFile(path, "a\n"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("other.txt")), "x"));
    QTest::qWait(400);
    QCOMPARE(changed.size(), 0);

    QVERIFY(replaceByRename(path, "b\n"));
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 2000);
    QCOMPARE(bytesOf(changed, 0), QByteArray("b\n"));
    // Told once, also when the folder changes again; the next rename is followed too.
    watch.checkNow();
    QCOMPARE(changed.size(), 1);
    QVERIFY(replaceByRename(path, "c\n"));
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 2, 2000);
    QCOMPARE(bytesOf(changed, 1), QByteArray("c\n"));

    // Taken in by the window: then only other bytes are news, also the ones told before.
    watch.setKnown(FileVersion::of("c\n"));
    QVERIFY(writeFile(path, "b\n"));
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 3, 2000);
    QCOMPARE(bytesOf(changed, 2), QByteArray("b\n"));

    // A file that goes away is not an empty tree.
    QVERIFY(QFile::remove(path));
    QTest::qWait(400);
    watch.checkNow();
    QCOMPARE(changed.size(), 3);
}

void TestFileWatch::waitsUntilTheFileIsWhole()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("morlixstrings.txt"));
    QVERIFY(writeFile(path, "a\n"));
    FileWatch watch(path);
    watch.setKnown(FileVersion::of("a\n"));
    QSignalSpy changed(&watch, &FileWatch::changed);

    QVERIFY(replaceByRename(path, QByteArray("b\n\0\0\0", 5)));
    QTest::qWait(800);
    QCOMPARE(changed.size(), 0);
    // Mended: read whole, it is told.
    QVERIFY(writeFile(path, "b\nc\n"));
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 2000);
    QCOMPARE(bytesOf(changed, 0), QByteArray("b\nc\n"));
}

QTEST_GUILESS_MAIN(TestFileWatch)
#include "tst_filewatch.moc"
