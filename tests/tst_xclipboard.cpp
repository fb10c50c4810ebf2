/*
 * Drives the real main window against a private X server and reads its clipboard through the
 * external program xclip, so the text compared is what another X client would receive. Two
 * data-driven tests set the window's copied password beside the output of morlix-cli run from the
 * same folder, then beside a derivation made directly in the test. A third test tries to get the
 * master password out of its field and expects the clipboard and the primary selection to stay
 * free of it. The X server must be up before the application object exists, since Qt picks its
 * display from the environment at that point.
 */
#include "app/window/mainwindow.h"
#include "derive/clipboardtext.h"
#include "io/utf8.h"
#include "settings/effectivesettings.h"

#include "portablefoldertest.h"
#include "settingstable.h"
#include "widgetlookup.h"
#include "windowmake.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <csignal>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An X server of this test's own: Xvfb picks a free display and writes its number to a pipe
// (-displayfd), so parallel runs never collide. It ends with the test, however the test ends.
class XServer
{
public:
    // Blocks until the child has reported its display number or can no longer do so. On failure
    // the name stays empty, which is what running() reports.
    XServer()
    {
        int display[2];
        if (pipe(display) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            // The kernel delivers this signal when the parent dies, and the setting survives the
            // exec, so a crashed test that never runs its destructor still takes the server down.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(display[0]);
            const QByteArray fd = QByteArray::number(display[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1024x768x24", "-nolisten",
                   "tcp", static_cast<char *>(nullptr));
            // Reached only when exec fails. _exit skips the exit handlers and stdio buffers
            // inherited from the parent, which must not run or flush twice.
            _exit(127);
        }
        // With the parent's copy of the write end closed, a child that dies early produces end of
        // file: poll returns, read gives 0 and the loop ends without waiting out its timeout.
        close(display[1]);
        QByteArray number;
        pollfd ready{display[0], POLLIN, 0};
        char c = 0;
        // Reads one byte at a time up to the newline, waiting at most 20 seconds for each. A
        // failed fork leaves pid at -1 and skips the loop.
        while (pid > 0 && !number.endsWith('\n') && poll(&ready, 1, 20000) == 1
               && read(display[0], &c, 1) == 1)
            number += c;
        close(display[0]);
        if (number.trimmed().isEmpty())
            return;
        // The pipe carries a bare number and a newline, so "99\n" becomes ":99", the form DISPLAY
        // expects.
        name = ':' + number.trimmed();
        qputenv("DISPLAY", name);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    ~XServer()
    {
        // The guard matters: after a failed pipe or fork pid is -1, and kill(-1, ...) would signal
        // every process this user may signal. waitpid then reaps the child so that no zombie
        // remains.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    bool running() const { return !name.isEmpty(); }

private:
    pid_t pid = -1;
    QByteArray name;
};

struct Output
{
    // Stays -1 on a timeout or a crash, so it cannot be mistaken for an exit code.
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program while this process keeps answering X requests: the clipboard's owner is the window.
Output runWhileServing(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    // Gives the program end of file on its standard input once the pending input has been written.
    process.closeWriteChannel();
    Output output;
    // qWaitFor keeps the event loop turning. A plain waitForFinished would block it, and xclip
    // would wait for clipboard data that this same process has to supply.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000)) {
        process.kill();
        process.waitForFinished();
        return output;
    }
    output.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    output.out = process.readAllStandardOutput();
    output.err = process.readAllStandardError();
    return output;
}

} // namespace

// The window's Copy, read back from a real X clipboard, is byte for byte what morlix-cli prints
// (without its newline), for every settings file of the table, from the same portable folder.
class TestXClipboard : public PortableFolderTest
{
    Q_OBJECT

public:
    TestXClipboard() : PortableFolderTest({{stringsFileName, inputsStringsFile}}) { }

private slots:
    void initTestCase()
    {
        cli = QCoreApplication::applicationDirPath() + QStringLiteral("/morlix-cli");
        // QFile::copy refuses to overwrite, so a copy left by an interrupted run has to go first.
        QFile::remove(cli);
        QVERIFY(QFile::copy(QStringLiteral(MORLIX_CLI), cli));
    }
    void cleanupTestCase()
    {
        // This slot hides the base class's slot of the same name, so the base cleanup runs only
        // because it is called here.
        PortableFolderTest::cleanupTestCase();
        QFile::remove(cli);
    }

    void windowCopyEqualsCommandLine_data();
    void windowCopyEqualsCommandLine();
    void siteRecordsCopyEqualsCommandLine_data();
    void siteRecordsCopyEqualsCommandLine();
    void passwordFieldOffersNothing_data();
    void passwordFieldOffersNothing();

private:
    QString cli;
};

void TestXClipboard::windowCopyEqualsCommandLine_data()
{
    QTest::addColumn<int>("row");
    const QList<SettingsRow> rows = settingsTable();
    // Only the index travels as test data; the test function calls settingsTable() again and looks
    // the row up, so the table must come back in the same order each time.
    for (int row = 0; row < rows.size(); ++row)
        QTest::newRow(rows[row].name) << row;
}

void TestXClipboard::windowCopyEqualsCommandLine()
{
    QFETCH(int, row);
    const QString file = portableFile(settingsFileName);
    QVERIFY(writeSettingsRow(file, settingsTable()[row]));
    MainWindow window; // reads the settings file, as at start-up
    for (const MakeInput &input : makeInputs()) {
        const Output made = runWhileServing(
                cli, {QStringLiteral("--password-stdin"), QStringLiteral("make"), input.publicString},
                input.masterPassword.toUtf8() + '\n');
        QVERIFY(selectPublicString(window, input.publicString));
        // Copy of the whole box, then of all of it selected: the same text either way.
        Output clipboard;
        // When the box is shown on the first pass, the loop ends before xclip runs and clipboard
        // keeps its initial status of -1, which the check after the loop takes as a refusal.
        for (const bool selectAll : {false, true}) {
            const SeenBox box = makeAndCopy(window, input.masterPassword, selectAll);
            if (box.shown)
                break;
            clipboard = runWhileServing(
                    QStringLiteral("xclip"),
                    {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
            QCOMPARE(clipboard.status, 0);
            QVERIFY(made.out.endsWith('\n'));
            // The command line ends its output with a newline that the clipboard lacks: "abc\n" is
            // compared as "abc". The message names the pass that failed.
            QVERIFY2(clipboard.out == made.out.chopped(1), selectAll ? "selection" : "whole");
        }
        if (clipboard.status != 0) { // refused: the box was shown
            // A refusal has to agree on both sides: where the window shows its box, the command
            // line exits with 2 and prints nothing to standard output.
            QCOMPARE(made.status, 2);
            QVERIFY(made.out.isEmpty());
            continue;
        }
        QVERIFY2(made.status == 0, made.err.constData());

        // The core's text explains both, and the command line says when UTF-8 could not carry it.
        const SettingsFile::Settings settings = effectiveSettings(SettingsFile::read(file).settings);
        const QString expected = clipboardText(Derivation::derive(input.publicString, input.masterPassword,
                                                                  settings.hashIndex, settings.characterSet));
        QCOMPARE(clipboard.out, expected.toUtf8());
        // The warning must appear exactly when the derived text holds a lone surrogate, so both a
        // missing and a needless warning fail.
        QCOMPARE(made.err.contains("UTF-8 cannot carry"), hasLoneSurrogate(expected));
    }
}

// Each line is a label, a tab and then either a "morlix/1" record with key=value settings or free
// text. The label is repeated in its own column because the tests select the site by it.
void TestXClipboard::siteRecordsCopyEqualsCommandLine_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("counter") << "old.example" << QByteArray("old.example\tmorlix/1 counter=2");
    QTest::newRow("hash, set and length")
            << "bank.example" << QByteArray("bank.example\tmorlix/1 hash=SHA-256 set=grouped:1110000 len=12");
    QTest::newRow("custom set") << "odd.example"
                                << QByteArray("odd.example\tmorlix/1 set=custom:ab%0020%00E9 len=10");
    QTest::newRow("hex") << "hex.example" << QByteArray("hex.example\tmorlix/1 hash=MD5 set=hexu counter=7");
    QTest::newRow("a note") << "noted.example" << QByteArray("noted.example\tsome note");
    QTest::newRow("stretched") << "slow.example"
                               << QByteArray("slow.example\tmorlix/1 set=grouped:1111000 len=20 scheme=a1");
}

// A site's own settings give the same password in the window, read back from the X clipboard, as
// morlix-cli prints for it, from the same folder.
void TestXClipboard::siteRecordsCopyEqualsCommandLine()
{
    QFETCH(QString, label);
    QFETCH(QByteArray, line);
    // The site line is indented under "Sites", while plain.example stands at the outer level. The
    // file is written before either the command line or the window reads it.
    QVERIFY(writePortableFile(stringsFileName, "Sites\n    " + line + "\nplain.example\n"));
    const QString master = QStringLiteral("correct horse");
    const Output made = runWhileServing(
            cli, {QStringLiteral("--password-stdin"), QStringLiteral("make"), label}, master.toUtf8() + '\n');
    QVERIFY2(made.status == 0, made.err.constData());
    QVERIFY(made.out.endsWith('\n'));

    MainWindow window;
    QVERIFY(selectPublicString(window, label));
    widget<QLineEdit>(window, "qlePassword")->setText(master);
    widget<QPushButton>(window, "qpbMakeMorlix")->click();
    auto *result = widget<QPlainTextEdit>(window, "qteHashPassword");
    // The result may arrive after the click returns, so this spins the event loop until text
    // appears; Copy is pressed only then.
    QTRY_VERIFY_WITH_TIMEOUT(!result->toPlainText().isEmpty(), 10000); // a stretched site takes a moment
    widget<QPushButton>(window, "qpbCopy")->click();
    const Output clipboard = runWhileServing(
            QStringLiteral("xclip"),
            {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    QCOMPARE(clipboard.status, 0);
    QCOMPARE(clipboard.out, made.out.chopped(1));
    // A note leaves the window's settings in force; a record does not.
    const SettingsFile::Settings settings
            = effectiveSettings(SettingsFile::read(portableFile(settingsFileName)).settings);
    const QString global
            = clipboardText(Derivation::derive(label, master, settings.hashIndex, settings.characterSet));
    // Agreement between window and command line would also hold if both ignored the record.
    // Comparing with the password from the global settings rules that out: it must match for
    // noted.example and differ for the other five rows.
    QCOMPARE(clipboard.out == global.toUtf8(), label == QLatin1String("noted.example"));
}

void TestXClipboard::passwordFieldOffersNothing_data()
{
    QTest::addColumn<bool>("hide");
    QTest::addColumn<QString>("how");
    // Two Hide states times five ways of selecting give ten rows, named like "Ctrl+A, Hide on".
    for (const bool hide : {true, false}) {
        for (const char *how : {"Ctrl+A", "Shift+Home", "mouse drag", "double click", "context menu"})
            QTest::addRow("%s, Hide %s", how, hide ? "on" : "off") << hide << QString::fromLatin1(how);
    }
}

// The master password never leaves its field, with Hide on or off: selecting it offers it to no
// other program's middle click, and Copy and Cut, by key or menu, put nothing on the clipboard.
void TestXClipboard::passwordFieldOffersNothing()
{
    QFETCH(bool, hide);
    QFETCH(QString, how);
    const QByteArray master("correct horse battery");
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    auto *hideBox = widget<QCheckBox>(window, "qcbHide");
    // setChecked signals only a real change. Going through the opposite state first guarantees
    // that the last call is a change, whatever state the window started in.
    hideBox->setChecked(!hide);
    hideBox->setChecked(hide);
    auto *field = widget<QLineEdit>(window, "qlePassword");
    field->setFocus();
    QTest::keyClicks(field, QString::fromLatin1(master));
    // A known marker: if it is still there at the end, neither Copy nor Cut replaced or cleared
    // the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"), QClipboard::Clipboard);

    const QPoint left(4, field->height() / 2);
    const QPoint right(field->width() - 4, field->height() / 2);
    if (how == QLatin1String("Ctrl+A")) {
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    } else if (how == QLatin1String("Shift+Home")) {
        QTest::keyClick(field, Qt::Key_Home, Qt::ShiftModifier);
    } else if (how == QLatin1String("mouse drag")) {
        QTest::mousePress(field, Qt::LeftButton, {}, right);
        QTest::mouseMove(field, left);
        QTest::mouseRelease(field, Qt::LeftButton, {}, left);
    } else if (how == QLatin1String("double click")) {
        QTest::mouseDClick(field, Qt::LeftButton, {}, left);
    } else {
        // The "context menu" row selects in code; the menu itself is opened further down for every
        // row.
        field->selectAll();
    }
    // Without a selection there would be nothing to leak, and the checks below would pass without
    // proving anything.
    QVERIFY(field->hasSelectedText());
    QCoreApplication::processEvents();
    const Output primary = runWhileServing(
            QStringLiteral("xclip"),
            {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary")});
    // Looks for the first seven characters, "correct", rather than the whole password, so a double
    // click that takes just the first word is caught too. The exit status is left unchecked
    // because a selection without an owner gives xclip nothing to print.
    QVERIFY2(!primary.out.contains(master.left(7)), primary.out.constData());

    // Every way to copy: Ctrl+C, Ctrl+X, the context menu's Copy and Cut (shown, but disabled).
    const auto readSelection = [](const char *selection) {
        return runWhileServing(QStringLiteral("xclip"),
                               {QStringLiteral("-o"), QStringLiteral("-selection"), QLatin1String(selection)})
                .out;
    };
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(field->text().toUtf8(), master); // Ctrl+X removes nothing either
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, left, field->mapToGlobal(left));
    QCoreApplication::sendEvent(field, &menuEvent);
    QMenu *menu = nullptr;
    // The popup may not be active as soon as sendEvent returns, so the wait also captures the
    // pointer the loop below needs.
    QVERIFY(QTest::qWaitFor([&] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu != nullptr;
    }));
    int offered = 0;
    for (QAction *action : menu->actions()) {
        // Matches by prefix because Qt can append the shortcut to the label after a tab.
        if (action->text().startsWith(QLatin1String("&Copy"))
            || action->text().startsWith(QLatin1String("Cu&t"))) {
            ++offered;
            QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
            // Triggered in spite of being disabled; the comparisons after the loop then confirm
            // that field and clipboard are unchanged.
            action->trigger();
        }
    }
    // Proves that both entries were found; if neither label matched, the loop would have checked
    // nothing.
    QCOMPARE(offered, 2);
    menu->close();
    QCOMPARE(field->text().toUtf8(), master);
    QCOMPARE(readSelection("clipboard"), QByteArray("before"));
    QVERIFY(!readSelection("primary").contains(master.left(7)));

    // Pasting still works.
    QGuiApplication::clipboard()->setText(QStringLiteral(" staple"), QClipboard::Clipboard);
    // Moves the cursor to the end and drops the selection, so the paste appends to the password
    // and does not replace it.
    field->end(false);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field->text().toUtf8(), master + " staple");
    // Switching Hide while the field holds text must not publish that text as the primary
    // selection either.
    hideBox->setChecked(!hide);
    QVERIFY(!readSelection("primary").contains(master.left(7)));
}

int main(int argc, char *argv[])
{
    // Declared first so that DISPLAY and the platform name are set before QApplication reads them,
    // and so that it is destroyed last, after the application has closed its connection.
    const XServer server;
    if (!server.running()) {
        std::fputs("tst_xclipboard: Xvfb did not start (scripts/deps.sh test installs it)\n", stderr);
        return 1;
    }
    QApplication application(argc, argv);
    TestXClipboard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xclipboard.moc"
