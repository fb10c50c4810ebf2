#include "io/backups.h"
#include "io/portablefolder.h"
#include "strings/stringsfile.h"
#include "strings/treemodel.h"

#include "files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The indentation cycles through 0, 4, 8, 12, 16 and 20 spaces, so item 7 gets 4 spaces and item 6
// is back at the top level.
QString bigTree(const QString &label, int items)
{
    QString text;
    for (int i = 0; i < items; ++i)
        text += QString(4 * (i % 6), QLatin1Char(' ')) + label + QString::number(i) + QLatin1Char('\n');
    return text;
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void killedSaveLeavesTheOldOrTheNewTree();
};

void TestCrashSafety::killedSaveLeavesTheOldOrTheNewTree()
{
    const QStringList headers{QStringLiteral("Strings")};
    const TreeModel first(headers, StringsFile::parse(bigTree(QStringLiteral("first tree item "), 25000)));
    const TreeModel second(headers, StringsFile::parse(bigTree(QStringLiteral("second "), 20000)));
    const QByteArray firstBytes = StringsFile::bytesOf(first);
    const QByteArray secondBytes = StringsFile::bytesOf(second);
    QVERIFY(firstBytes.size() > 500000);

    QTemporaryDir dir;
    const QString fileName = dir.filePath(stringsFileName);
    // Kill within a few saves' time, however fast this machine or build is.
    QElapsedTimer timer;
    timer.start();
    QVERIFY(StringsFile::save(fileName, second, std::nullopt).saved());
    QVERIFY(StringsFile::save(fileName, first, std::nullopt).saved());
    const int saveMicroseconds = int(qMax<qint64>(timer.nsecsElapsed() / 2000, 100));

    QRandomGenerator random(4242);
    int kills = 0;
    int sawSecond = 0;
    for (int round = 0; round < 200; ++round) {
        const pid_t child = fork();
        if (child == 0) {
            // Every save backs up what it replaces, as the window's first save of a session does.
            for (int i = 0;; ++i)
                StringsFile::save(fileName, i % 2 ? first : second, std::nullopt, BackUp::Yes);
        }
        QVERIFY(child > 0);
        usleep(useconds_t(random.bounded(saveMicroseconds / 4, 4 * saveMicroseconds)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        QVERIFY(WIFSIGNALED(status));
        ++kills;

        const QByteArray now = readFile(fileName);
        QVERIFY2(now == firstBytes || now == secondBytes,
                 qPrintable(QStringLiteral("round %1: %2 bytes").arg(round).arg(now.size())));
        sawSecond += now == secondBytes;
        // Every backup is one of the two trees whole, and no more than the newest ten are kept.
        const QList<Backups::Backup> backups = Backups::of(fileName);
        QVERIFY(backups.size() <= Backups::kept);
        for (const Backups::Backup &backup : backups) {
            const QByteArray kept = readFile(backup.path);
            QVERIFY2(kept == firstBytes || kept == secondBytes,
                     qPrintable(QStringLiteral("round %1: %2 has %3 bytes")
                                        .arg(round)
                                        .arg(backup.path)
                                        .arg(kept.size())));
        }
        // A killed save may leave its temporary files and its lock file behind: the next save
        // removes the temporaries and takes the lock, which died with its holder.
        QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        for (const char *leftover : {".saving", ".backing-up", ".lock"})
            files.removeOne(stringsFileName + QLatin1String(leftover));
        for (const Backups::Backup &backup : backups)
            files.removeOne(QFileInfo(backup.path).fileName());
        QCOMPARE(files.join(QLatin1Char(' ')), stringsFileName);
    }
    QCOMPARE(kills, 200);
    QVERIFY(sawSecond > 0); // the saves did run between the kills
    const SaveOutcome last = replaceFile(fileName, firstBytes);
    QVERIFY2(last.saved(),
             last.saved() ? "" : qPrintable(last.error->message + QLatin1Char(' ') + last.error->path));
    QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const Backups::Backup &backup : Backups::of(fileName))
        files.removeOne(QFileInfo(backup.path).fileName());
    QCOMPARE(files.join(QLatin1Char(' ')), stringsFileName);
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
