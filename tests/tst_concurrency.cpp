#include "app/window/mainwindow.h"
#include "io/replacefile.h"
#include "settings/settingsfile.h"

#include "modalbox.h"
#include "portablefoldertest.h"
#include "widgetlookup.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>
#include <QTreeView>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a window reports back in its exit status.
enum Seen {
    StringsSaved = 1,
    StringsChangedQuestion = 2,
    SettingsSaved = 4,
    SettingsChangedQuestion = 8,
    AnyOtherBox = 16
};

const QByteArray baseStrings("base\n");
const QByteArray baseSettings("[General]\nSelectedHashfunction=0\nnote of the user's\n[Other]\nx=1\n");

QString label(int side)
{
    return side == 0 ? QStringLiteral("left") : QStringLiteral("right");
}

int hashIndex(int side)
{
    return side == 0 ? 3 : 9;
}

// One window: reads the files, changes its tree and hash function, waits for the start signal
// (so that both windows save at the same instant), saves both files and reports the boxes it saw.
int runWindow(int side, int readyFd, int goFd)
{
    // The sites follow the window, so Save Settings asks first whether to pin them: it saves as asked.
    BoxAnswerer answerer(QStringLiteral("Cancel"),
                         {{QStringLiteral("The passwords of the"), QStringLiteral("Save")}});
    MainWindow window;
    QAbstractItemModel *model = widget<QTreeView>(window, "qtwStrings")->model();
    model->insertRows(0, 1);
    model->setData(model->index(0, 0), label(side));
    widget<QComboBox>(window, "qcbHashAlgo")->setCurrentIndex(hashIndex(side));
    char token = 0;
    if (::write(readyFd, &token, 1) != 1 || ::read(goFd, &token, 1) != 1)
        return AnyOtherBox;
    widget<QAction>(window, "saveStringsAction")->trigger();
    widget<QAction>(window, "actionSaveSettings")->trigger();
    int seen = 0;
    for (const QString &box : answerer.seen) {
        if (box.startsWith(QLatin1String("Save Settings | The passwords of the")))
            continue;
        if (box.startsWith(QLatin1String("Strings saved |")))
            seen |= StringsSaved;
        else if (box.startsWith(QLatin1String("Save Strings | The file morlixstrings.txt has changed")))
            seen |= StringsChangedQuestion;
        else if (box.startsWith(QLatin1String("Settings Saved |")))
            seen |= SettingsSaved;
        else if (box.startsWith(QLatin1String("Save Settings | The file morlix.ini has changed")))
            seen |= SettingsChangedQuestion;
        else
            seen |= AnyOtherBox;
    }
    return seen;
}

QByteArray settingsOf(int side)
{
    SettingsFile::Settings settings;
    settings.hashIndex = hashIndex(side);
    return SettingsFile::withSettings(baseSettings, settings);
}

} // namespace

class TestConcurrency : public PortableFolderTest
{
    Q_OBJECT

private slots:
    void twoWindowsSavingAtOnce();
    void stoppedSaverIsNamed();
};

// Two processes with the real window save the same files at the same instant, round after round.
// Each file is always exactly one window's, and only that window was told "saved"; the other was
// asked before replacing what it had not read.
void TestConcurrency::twoWindowsSavingAtOnce()
{
    QElapsedTimer timer;
    timer.start();
    const int rounds = 100;
    for (int round = 0; round < rounds; ++round) {
        QVERIFY(writePortableFile(stringsFileName, baseStrings));
        QVERIFY(writePortableFile(settingsFileName, baseSettings));
        int ready[2];
        int go[2];
        QVERIFY(::pipe(ready) == 0 && ::pipe(go) == 0);
        pid_t children[2];
        for (int side = 0; side < 2; ++side) {
            children[side] = ::fork();
            if (children[side] == 0) {
                ::alarm(30);
                ::_exit(runWindow(side, ready[1], go[0]));
            }
            QVERIFY(children[side] > 0);
        }
        char bothReady[2];
        for (int got = 0; got < 2;) {
            const ssize_t n = ::read(ready[0], bothReady, size_t(2 - got));
            QVERIFY(n > 0);
            got += int(n);
        }
        QCOMPARE(::write(go[1], "gg", 2), 2);
        int seen[2];
        for (int side = 0; side < 2; ++side) {
            int status = 0;
            ::waitpid(children[side], &status, 0);
            QVERIFY2(WIFEXITED(status), qPrintable(QStringLiteral("round %1: a window died").arg(round)));
            seen[side] = WEXITSTATUS(status);
        }
        for (int fd : {ready[0], ready[1], go[0], go[1]})
            ::close(fd);

        const QByteArray strings = readPortableFile(stringsFileName);
        const int winner = strings == label(1).toLatin1() + '\n' + baseStrings ? 1 : 0;
        const QString context = QStringLiteral("round %1: %2 / %3, file %4")
                                        .arg(round)
                                        .arg(seen[0])
                                        .arg(seen[1])
                                        .arg(QString::fromLatin1(strings));
        QVERIFY2(strings == label(winner).toLatin1() + '\n' + baseStrings, qPrintable(context));
        QVERIFY2((seen[winner] & (StringsSaved | StringsChangedQuestion)) == StringsSaved,
                 qPrintable(context));
        QVERIFY2((seen[1 - winner] & (StringsSaved | StringsChangedQuestion)) == StringsChangedQuestion,
                 qPrintable(context));
        // The settings likewise, though another window may win them: the file is the one window's
        // that was told "saved", and the other was asked (and cancelled) instead.
        const int settingsWinner = seen[1] & SettingsSaved ? 1 : 0;
        QVERIFY2((seen[settingsWinner] & (SettingsSaved | SettingsChangedQuestion)) == SettingsSaved,
                 qPrintable(context));
        QVERIFY2((seen[1 - settingsWinner] & (SettingsSaved | SettingsChangedQuestion))
                         == SettingsChangedQuestion,
                 qPrintable(context));
        QVERIFY2(!((seen[0] | seen[1]) & AnyOtherBox), qPrintable(context));
        QVERIFY2(readPortableFile(settingsFileName) == settingsOf(settingsWinner), qPrintable(context));
    }
    qInfo("%d rounds of two windows saving at once: %lld ms", rounds, timer.elapsed());
}

// A save stopped while it holds the lock (SIGSTOP, a debugger) makes others wait, then fail naming
// it, so the user knows which process to continue or end; once it is gone, saving works again.
void TestConcurrency::stoppedSaverIsNamed()
{
    const QString file = portableFile(stringsFileName);
    QVERIFY(writePortableFile(stringsFileName, baseStrings));
    const pid_t saver = ::fork();
    if (saver == 0) {
        ::alarm(30);
        replaceFile(file, [](const FileContents &) -> std::variant<QByteArray, FileError> {
            ::raise(SIGSTOP);
            return QByteArray("never\n");
        });
        ::_exit(0);
    }
    QVERIFY(saver > 0);
    int status = 0;
    QCOMPARE(::waitpid(saver, &status, WUNTRACED), saver);
    QVERIFY(WIFSTOPPED(status));

    const SaveOutcome blocked = replaceFile(file, QByteArray("mine\n"));
    ::kill(saver, SIGKILL);
    ::waitpid(saver, &status, 0);
    QVERIFY(blocked.error);
    QCOMPARE(blocked.error->code, FileError::Code::Busy);
    QCOMPARE(blocked.error->message,
             QStringLiteral("Another Morlix is saving this file (held by process %1, tst_concurrency)")
                     .arg(saver));
    QCOMPARE(readPortableFile(stringsFileName), baseStrings);

    QVERIFY(replaceFile(file, QByteArray("mine\n")).saved());
    QCOMPARE(readPortableFile(stringsFileName), QByteArray("mine\n"));
}

QTEST_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
