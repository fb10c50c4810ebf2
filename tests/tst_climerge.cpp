/*
 * Runs the command-line program's merge command on three small strings files, base, ours and
 * theirs, and checks its exit status, both output streams and the files it leaves behind. The
 * tests share one temporary folder pointer, and init() fills a new folder before each test, so a
 * test may overwrite or remove an input without upsetting the next. Fixed cases cover a merge
 * without conflicts, a conflict, unreadable inputs and links as output. Forty random cases are
 * compared byte for byte with what DistantEdits::gitMerge returns.
 */
#include "cliprocess.h"
#include "distantedits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// False when the file cannot be opened or fewer bytes were taken than given. An existing file is
// cut to nothing first, and the QFile closes on return, so the bytes are out before a program is
// started on them.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The marker text keeps a file that cannot be opened apart from one that is empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

class TestCliMerge : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and, for a test with data, before each row.
    void init();
    void writesTheMergeToOutputOrFile();
    void conflictsWriteNothing();
    void unreadableFilesAreNamed_data();
    void unreadableFilesAreNamed();
    void outputGoesOnlyWhereASaveWould();
    void equalsGitMergeFileForDistantEdits();

private:
    QString path(const char *name) const { return dir->filePath(QLatin1String(name)); }
    // A pointer, so that init() can put a new folder in its place; the old one is deleted with its
    // contents.
    std::unique_ptr<QTemporaryDir> dir;
};

void TestCliMerge::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // Ours changes only gmail.com, theirs changes only bank.example and adds new.example, so no
    // item is changed on both sides.
    QVERIFY(writeFile(path("base"), "Mail\n    gmail.com\n    bank.example\tmorlix/1 counter=1\n"));
    QVERIFY(writeFile(path("ours"),
                      "Mail\n    gmail.com\tmorlix/1 counter=2\n    bank.example\tmorlix/1 counter=1\n"));
    QVERIFY(writeFile(path("theirs"),
                      "Mail\n    gmail.com\n    bank.example\tmorlix/1 len=12 counter=1\n    new.example\n"));
}

void TestCliMerge::writesTheMergeToOutputOrFile()
{
    // counter=2 comes from ours, len=12 and new.example from theirs.
    const QByteArray merged = "Mail\n    gmail.com\tmorlix/1 counter=2\n    bank.example\tmorlix/1 len=12 "
                              "counter=1\n    new.example\n";
    const Run printed = runCli({QStringLiteral("merge"), path("base"), path("ours"), path("theirs")});
    QCOMPARE(printed.status, 0);
    QCOMPARE(printed.out, merged);
    QCOMPARE(printed.err, QByteArray());

    const Run written = runCli({QStringLiteral("merge"), path("base"), path("ours"), path("theirs"),
                                QStringLiteral("--output"), path("out")});
    QCOMPARE(written.status, 0);
    QCOMPARE(written.out, QByteArray());
    QCOMPARE(readFile(path("out")), merged);
    // Into one of its own inputs, as a user merging into the file they keep.
    const Run inPlace = runCli({QStringLiteral("--output"), path("ours"), QStringLiteral("merge"),
                                path("base"), path("ours"), path("theirs")});
    QCOMPARE(inPlace.status, 0);
    QCOMPARE(readFile(path("ours")), merged);

    // Status 64 answers a wrong command line: --output with a command that does not take it, and
    // below, a merge with two files instead of three.
    const Run misplaced = runCli({QStringLiteral("--output"), path("x"), QStringLiteral("fingerprint")});
    QCOMPARE(misplaced.status, 64);
    QVERIFY(misplaced.err.startsWith("morlix-cli: --output is for import and merge\n"));
    QCOMPARE(runCli({QStringLiteral("merge"), path("base"), path("ours")}).status, 64);
}

void TestCliMerge::conflictsWriteNothing()
{
    // The base has no record for gmail.com and each side adds one, with counter 2 and counter 3,
    // so neither side can be taken as unchanged.
    QVERIFY(writeFile(path("theirs"), "Mail\n    gmail.com\tmorlix/1 counter=3\n"));
    QVERIFY(writeFile(path("base"), "Mail\n    gmail.com\n"));
    QVERIFY(writeFile(path("ours"), "Mail\n    gmail.com\tmorlix/1 counter=2\n"));
    // Earlier content in the output file shows that a conflict does not even empty it.
    QVERIFY(writeFile(path("out"), "kept\n"));
    const Run run = runCli({QStringLiteral("merge"), path("base"), path("ours"), path("theirs"),
                            QStringLiteral("--output"), path("out")});
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(QString::fromUtf8(run.err),
             QStringLiteral("morlix-cli: conflict at 'Mail/gmail.com': counter is '2' in %1 and '3' in %2\n"
                            "morlix-cli: nothing written: 1 item changed both ways\n")
                     .arg(path("ours"), path("theirs")));
    QCOMPARE(readFile(path("out")), QByteArray("kept\n"));
}

void TestCliMerge::unreadableFilesAreNamed_data()
{
    QTest::addColumn<QString>("broken"); // which of the three
    QTest::addColumn<QString>("how");
    // Three files times three kinds of damage make nine rows, named like "ours folder".
    for (const char *which : {"base", "ours", "theirs"}) {
        for (const char *how : {"missing", "folder", "zero byte"})
            QTest::addRow("%s %s", which, how) << QString::fromLatin1(which) << QString::fromLatin1(how);
    }
}

void TestCliMerge::unreadableFilesAreNamed()
{
    QFETCH(QString, broken);
    QFETCH(QString, how);
    const QString file = dir->filePath(broken);
    // init() has just written all three files, so there is one to remove. The "missing" row needs
    // nothing more.
    QVERIFY(QFile::remove(file));
    // The length 11 is given because the text holds a zero byte: 5 bytes for "Mail\n", 1 for the
    // zero, 5 for "lost\n". Without it the array would end at the zero and the file would be a
    // plain "Mail".
    if (how == QLatin1String("folder"))
        QVERIFY(QDir(dir->path()).mkdir(broken));
    else if (how == QLatin1String("zero byte"))
        QVERIFY(writeFile(file, QByteArray("Mail\n\0lost\n", 11)));
    const Run run = runCli({QStringLiteral("merge"), path("base"), path("ours"), path("theirs"),
                            QStringLiteral("--output"), path("out")});
    QCOMPARE(run.status, 66);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.startsWith("morlix-cli: cannot read " + file.toUtf8() + ": "), run.err.constData());
    // The output file was not there before, so a failed read must not create it either.
    QVERIFY(!QFileInfo::exists(path("out")));
}

void TestCliMerge::outputGoesOnlyWhereASaveWould()
{
    // A link that leads nowhere is not created through, as Save Strings would not.
    QVERIFY(QFile::link(path("nowhere"), path("dangling")));
    const Run run = runCli({QStringLiteral("merge"), path("base"), path("ours"), path("theirs"),
                            QStringLiteral("--output"), path("dangling")});
    QCOMPARE(run.status, 74);
    QVERIFY2(run.err.startsWith("morlix-cli: cannot write " + path("dangling").toUtf8() + ": "),
             run.err.constData());
    QVERIFY(!QFileInfo::exists(path("nowhere")));
    // exists() follows links and is false for a dangling one, so the link itself is checked with
    // isSymLink().
    QVERIFY(QFileInfo(path("dangling")).isSymLink());

    // A link of one's own to a file is followed, and stays a link.
    QVERIFY(writeFile(path("target"), "old\n"));
    QVERIFY(QFile::link(path("target"), path("link")));
    QCOMPARE(runCli({QStringLiteral("merge"), path("base"), path("ours"), path("theirs"),
                     QStringLiteral("--output"), path("link")})
                     .status,
             0);
    QVERIFY(QFileInfo(path("link")).isSymLink());
    QVERIFY(readFile(path("target")).endsWith("new.example\n"));
}

void TestCliMerge::equalsGitMergeFileForDistantEdits()
{
    // The fixed seed gives the same forty cases on every run, so the round number in a warning is
    // enough to find a case again.
    QRandomGenerator random(2901);
    for (int round = 0; round < 40; ++round) {
        const DistantEdits::Files files = DistantEdits::make(random);
        // This has to come before the run: the program reads base, ours and theirs from this
        // folder, and gitMerge() is the call that gets both the folder and the round's files.
        const std::optional<QByteArray> expected = DistantEdits::gitMerge(*dir, files);
        QVERIFY(expected);
        const Run run = runCli({QStringLiteral("merge"), path("base"), path("ours"), path("theirs")});
        // Printed before the comparisons, because a failing QCOMPARE leaves the function at once.
        if (run.out != *expected)
            qWarning().noquote() << "round" << round << '\n' << DistantEdits::describe(files);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, *expected);
    }
}

QTEST_GUILESS_MAIN(TestCliMerge)
#include "tst_climerge.moc"
