/*
 * Checks the permission bits that saving leaves on the strings file and the settings file. Each
 * data row names one of the two files, a umask and the mode of an existing file, if there is one.
 * The test prepares that state in a temporary folder, saves under that umask and compares the
 * resulting mode.
 */
#include "settings/settingsfile.h"
#include "strings/stringsfile.h"
#include "strings/treemodel.h"

#include "files.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Keeps the permission bits with setuid, setgid and sticky, and drops the file type. A failed stat
// gives 0, which no row expects, so a file that was not written fails the comparison.
mode_t modeOf(const QString &path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

} // namespace

// Which sites a user has and their records are the user's own: a file the program creates is the
// owner's alone, whatever the umask; one that exists keeps the mode its user gave it.
class TestFileModes : public QObject
{
    Q_OBJECT

private slots:
    void savesCreateFilesForTheOwnerAlone_data();
    void savesCreateFilesForTheOwnerAlone();
};

void TestFileModes::savesCreateFilesForTheOwnerAlone_data()
{
    QTest::addColumn<bool>("strings"); // the strings file, or the settings file
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("existingMode"); // 0: no file yet
    QTest::addColumn<int>("mode");
    for (const bool strings : {true, false}) {
        const char *file = strings ? "strings" : "settings";
        QTest::addRow("new %s file, umask 022", file) << strings << 022 << 0 << 0600;
        QTest::addRow("new %s file, umask 000", file) << strings << 0 << 0 << 0600;
        QTest::addRow("new %s file, umask 077", file) << strings << 077 << 0 << 0600;
        // The umask of 077 matters here: a file created anew under it could not get 0644, since
        // 0644 & ~077 is 0600.
        QTest::addRow("%s file of 0644", file) << strings << 077 << 0644 << 0644;
        QTest::addRow("%s file of 0640", file) << strings << 022 << 0640 << 0640;
        QTest::addRow("%s file of 0600", file) << strings << 0 << 0600 << 0600;
    }
}

void TestFileModes::savesCreateFilesForTheOwnerAlone()
{
    QFETCH(bool, strings);
    QFETCH(int, umask);
    QFETCH(int, existingMode);
    QFETCH(int, mode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path
            = dir.filePath(strings ? QStringLiteral("morlixstrings.txt") : QStringLiteral("morlix.ini"));
    if (existingMode != 0) {
        QVERIFY(writeFile(path, strings ? "a\n" : "[General]\n"));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(existingMode)), 0);
    }
    // The umask belongs to the whole process. It is set only after the existing file is ready, and
    // the guard puts it back even when a failing check returns early.
    const mode_t before = ::umask(mode_t(umask));
    const auto restore = qScopeGuard([before] { ::umask(before); });
    const TreeModel model(QStringList{QStringLiteral("Strings")}, StringsFile::parse(QStringLiteral("b\n")));
    const SaveOutcome outcome = strings
            ? StringsFile::save(path, model, std::nullopt)
            : SettingsFile::save(path, SettingsFile::Settings(), SettingsFile::IfUnread::Replace);
    QVERIFY(!outcome.error);
    QCOMPARE(modeOf(path), mode_t(mode));
    QVERIFY(!readFile(path).isEmpty());
}

QTEST_GUILESS_MAIN(TestFileModes)
#include "tst_filemodes.moc"
