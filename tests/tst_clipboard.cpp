/*
 * Follows a copied password from the copy to its clearing: the mark on the clipboard data, the
 * countdown, the clearing after the delay and the clearing at exit. The first tests drive
 * SecretClipboard alone, the later ones go through MainWindow's buttons, option and tool tips, and
 * through ClipboardStatus, the line that takes the place of the character count. They all share
 * the application's one clipboard, so init() puts a known text there before each test. The waits
 * run the event loop, which the timers need, and the time limits leave room for a slow machine.
 */
#include "app/secret/clipboardstatus.h"
#include "app/secret/secretclipboard.h"
#include "app/window/mainwindow.h"

#include "portablefoldertest.h"
#include "widgetlookup.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Reads the ordinary clipboard, not the mouse selection that X11 keeps beside it.
QString clipboardText()
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

// Another program copying: clipboard data that Morlix did not make.
void otherProgramCopies(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

// Both tool tips as they stand without a countdown; the tests append the countdown line to them.
const QString copyToolTip = QStringLiteral(
        "Copy the selected characters to clipboard and clear the password display, if nothing is selected "
        "then copy everything to clipboard");
const QString copy8ToolTip
        = QStringLiteral("Copy the first eight characters to clipboard and clear the password display");

// setPlainText() leaves nothing selected, so the button copies the whole password.
void copyFromWindow(const MainWindow &window, const QString &password)
{
    widget<QPlainTextEdit>(window, "qteHashPassword")->setPlainText(password);
    widget<QPushButton>(window, "qpbCopy")->click();
}

} // namespace

class TestClipboard : public PortableFolderTest
{
    Q_OBJECT

private slots:
    // This init() stands in for the base class's, so it has to call that one itself. The text
    // "before" keeps a password or an empty clipboard left by one test from satisfying the next.
    void init()
    {
        PortableFolderTest::init();
        otherProgramCopies(QStringLiteral("before"));
    }

    void clearedOnceTheDelayIsOver();
    void keptWhenClearingIsOff();
    void keptWhenAnotherProgramCopiedMeanwhile();
    void aNewerCopyRestartsTheCount();
    void theSameCopyOfferedAgainKeepsItsDeadline();
    void switchingOnCountsFromThenAndOffCallsItOff();
    void countdownIsAnnouncedEverySecond();
    void atExitOnlyOwnCopiesAndOnlyWhenOn();
    void atQuitTheEmptyTextIsLeftWhileTheLoopCanRun();

    void windowOptionSetsTheCountShownInTheCopyToolTips();
    void resultBoxCopiesAreMarkedAndCounted();
    void windowClearsAtExitWhenTheOptionIsOn_data();
    void windowClearsAtExitWhenTheOptionIsOn();

    void lineSaysWhatBecameOfTheCopy_data();
    void lineSaysWhatBecameOfTheCopy();
    void windowLineStandsWhereTheCountIs();
};

void TestClipboard::clearedOnceTheDelayIsOver()
{
    SecretClipboard clipboard;
    clipboard.setClearDelay(300ms);
    QElapsedTimer sinceCopy;
    clipboard.copy(QStringLiteral("pw"));
    // Started after copy() returns, so the time the copy itself takes cannot help the lower bound
    // below to pass.
    sinceCopy.start();
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(copied->text(), QStringLiteral("pw"));
    // The mark by which KDE's clipboard manager knows a password and keeps it out of its history.
    QCOMPARE(copied->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    // The wait keeps the event loop running; the clearing timer could not fire without it.
    QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), QString(), 5000);
    QVERIFY(sinceCopy.elapsed() >= 300);
    QCOMPARE(clipboard.secondsLeft(), 0);
}

void TestClipboard::keptWhenClearingIsOff()
{
    SecretClipboard clipboard;
    // A delay of zero is the default and means that nothing is cleared, so no seconds are counted
    // either.
    QCOMPARE(clipboard.clearDelay(), 0ms);
    clipboard.copy(QStringLiteral("pw"));
    QCOMPARE(clipboard.secondsLeft(), 0);
    QTest::qWait(400);
    QCOMPARE(clipboardText(), QStringLiteral("pw"));
}

void TestClipboard::keptWhenAnotherProgramCopiedMeanwhile()
{
    SecretClipboard clipboard;
    clipboard.setClearDelay(300ms);
    clipboard.copy(QStringLiteral("pw"));
    otherProgramCopies(QStringLiteral("pw")); // even the very same text: it is not ours any more
    QCOMPARE(clipboard.secondsLeft(), 0); // and no count is shown for it
    // Well past the 300 ms of our own copy: a clearing that went by the text alone would have
    // emptied the clipboard by now.
    QTest::qWait(500);
    QCOMPARE(clipboardText(), QStringLiteral("pw"));
    // A further foreign copy, with a different text, is left alone too.
    otherProgramCopies(QStringLiteral("other"));
    QTest::qWait(400);
    QCOMPARE(clipboardText(), QStringLiteral("other"));
}

void TestClipboard::aNewerCopyRestartsTheCount()
{
    SecretClipboard clipboard;
    clipboard.setClearDelay(1000ms);
    clipboard.copy(QStringLiteral("first"));
    QTest::qWait(500);
    QElapsedTimer sinceSecond;
    clipboard.copy(QStringLiteral("second"));
    sinceSecond.start();
    // The check falls 500 + 600 = 1100 ms after the first copy, whose deadline was 1000 ms, and
    // about 400 ms before the second one's.
    QTest::qWait(600); // past the first copy's second, with room for a busy machine
    QCOMPARE(clipboardText(), QStringLiteral("second"));
    QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), QString(), 5000);
    QVERIFY(sinceSecond.elapsed() >= 1000);
}

void TestClipboard::theSameCopyOfferedAgainKeepsItsDeadline()
{
    // A Wayland compositor offers the selection again whenever the window gets the keyboard focus
    // back, and Qt reports that as a change of the clipboard: the same copy, not a new one.
    SecretClipboard clipboard;
    clipboard.setClearDelay(2000ms);
    // Counts how often a copy is reported, which must stay at one for a selection that is merely
    // offered again.
    QSignalSpy copied(&clipboard, &SecretClipboard::copied);
    QElapsedTimer sinceCopy;
    clipboard.copy(QStringLiteral("pw"));
    sinceCopy.start();
    QCOMPARE(copied.size(), 1);
    // At 1100 ms of 2000 there are 900 ms left, which count as 1 second. A count started afresh
    // here would show 2.
    QTest::qWait(1100);
    // The signal is sent by hand while the clipboard data stays the same, which is what an offer
    // of the same copy looks like to SecretClipboard.
    emit QGuiApplication::clipboard()->changed(QClipboard::Clipboard);
    QCOMPARE(copied.size(), 1); // not said again
    QCOMPARE(clipboard.secondsLeft(), 1); // not 2: the time still runs from the copy
    QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), QString(), 5000);
    QVERIFY(sinceCopy.elapsed() >= 2000);
    // A deadline restarted at 1100 ms would fall at about 3100 ms, so the bound of 2900 tells the
    // two apart.
    QVERIFY2(sinceCopy.elapsed() < 2900, qPrintable(QString::number(sinceCopy.elapsed())));
}

void TestClipboard::switchingOnCountsFromThenAndOffCallsItOff()
{
    SecretClipboard clipboard;
    clipboard.copy(QStringLiteral("pw"));
    QTest::qWait(100);
    // The password was copied while clearing was off. Switching it on must take up that copy and
    // count 300 ms from here.
    clipboard.setClearDelay(300ms); // with a password of ours already there
    QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), QString(), 5000);

    // Connected only after the first copy has been cleared, so the list holds the second copy's
    // announcements alone.
    QList<int> announced;
    connect(&clipboard, &SecretClipboard::secondsLeftChanged, this,
            [&](int seconds) { announced << seconds; });
    clipboard.copy(QStringLiteral("pw"));
    clipboard.setClearDelay(0ms);
    // The 300 ms delay is announced as 1 second, rounded up, and calling it off is announced as 0.
    QCOMPARE(announced, (QList<int>{1, 0}));
    QTest::qWait(500);
    QCOMPARE(clipboardText(), QStringLiteral("pw"));
}

void TestClipboard::countdownIsAnnouncedEverySecond()
{
    SecretClipboard clipboard;
    clipboard.setClearDelay(2000ms);
    QList<int> announced;
    // Repeats of the same number are dropped: the test is about the order of the seconds, not
    // about how often each is sent.
    connect(&clipboard, &SecretClipboard::secondsLeftChanged, this, [&](int seconds) {
        if (announced.isEmpty() || announced.last() != seconds)
            announced << seconds;
    });
    clipboard.copy(QStringLiteral("pw"));
    QCOMPARE(clipboard.secondsLeft(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(announced, (QList<int>{2, 1, 0}), 5000);
    QCOMPARE(clipboardText(), QString());
}

void TestClipboard::atExitOnlyOwnCopiesAndOnlyWhenOn()
{
    // Held by pointer so that reset() runs the destructor at a chosen moment, as at the program's
    // exit. The 10 s delay cannot run out meanwhile, so an empty clipboard here is the
    // destructor's work.
    auto clipboard = std::make_unique<SecretClipboard>();
    clipboard->setClearDelay(10s);
    clipboard->copy(QStringLiteral("pw"));
    clipboard.reset();
    QCOMPARE(clipboardText(), QString());

    // With the delay left at zero the destructor must not touch the copy.
    clipboard = std::make_unique<SecretClipboard>();
    clipboard->copy(QStringLiteral("pw"));
    clipboard.reset();
    QCOMPARE(clipboardText(), QStringLiteral("pw"));

    // Clearing is on, but the clipboard belongs to another program by the time the destructor
    // runs.
    clipboard = std::make_unique<SecretClipboard>();
    clipboard->setClearDelay(10s);
    clipboard->copy(QStringLiteral("pw"));
    otherProgramCopies(QStringLiteral("other"));
    clipboard.reset();
    QCOMPARE(clipboardText(), QStringLiteral("other"));
}

void TestClipboard::atQuitTheEmptyTextIsLeftWhileTheLoopCanRun()
{
    // On Wayland the clearing reaches the compositor only while events are still processed: it
    // happens as the event loop ends, not when the window is destroyed afterwards. The quit waits
    // until a reader that keeps copies (weston, a clipboard manager) has taken the empty text, and
    // for about a second at most where there is none. Qt's Wayland clipboard reads the text itself
    // while taking it: that read is nobody's copy, and the quit must not stop waiting for it.
    enum class Reader { Later, None, WhileTaking };
    // Later reads 50 ms after the change, None never reads, and WhileTaking reads inside the
    // change signal itself. Only the first may shorten the wait.
    for (const Reader reader : {Reader::Later, Reader::None, Reader::WhileTaking}) {
        SecretClipboard clipboard;
        clipboard.setClearDelay(10s);
        clipboard.copy(QStringLiteral("pw"));
        // Starts with a text of its own, so that a reader that never ran is not mistaken for one
        // that read the empty text.
        QString taken = QStringLiteral("nothing");
        QMetaObject::Connection reading;
        // Connected after the copy, so that the change it answers is the clearing and not the
        // copy.
        if (reader == Reader::Later)
            reading = connect(QGuiApplication::clipboard(), &QClipboard::changed, this,
                              [&taken] { QTimer::singleShot(50, [&taken] { taken = clipboardText(); }); });
        else if (reader == Reader::WhileTaking)
            reading = connect(QGuiApplication::clipboard(), &QClipboard::changed, this,
                              [&taken] { taken = clipboardText(); });
        // Queued, because quit() has no effect before exec() has started the loop.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QElapsedTimer quitting;
        quitting.start();
        QCoreApplication::exec();
        // The handlers refer to this round's local text, so they must be gone before the next
        // round changes the clipboard again.
        disconnect(reading);
        const qint64 waited = quitting.elapsed();
        QCOMPARE(clipboardText(), QString());
        // The read after 50 ms lets the quit go on early, so it must stay clear of the full wait
        // of about a second.
        if (reader == Reader::Later) {
            QCOMPARE(taken, QString());
            QVERIFY2(waited < 900, qPrintable(QString::number(waited)));
        } else {
            // In both remaining cases nobody counts as having taken the text, so the quit waits
            // out the whole bound. The upper limit of 3000 ms shows that it still ends.
            if (reader == Reader::WhileTaking)
                QCOMPARE(taken, QString());
            QVERIFY2(waited >= SecretClipboard::exitFlushBound.count() && waited < 3000,
                     qPrintable(QString::number(waited)));
        }
    }
}

void TestClipboard::windowOptionSetsTheCountShownInTheCopyToolTips()
{
    const MainWindow window;
    auto *option = widget<QAction>(window, "clearClipboardAction");
    auto *copy = widget<QPushButton>(window, "qpbCopy");
    auto *copy8 = widget<QPushButton>(window, "qpbCopy8");
    // trigger() acts like a click in the menu and flips the option; the check after it makes sure
    // that the flip switched it on.
    option->trigger();
    QVERIFY(option->isChecked());
    QCOMPARE(copy->toolTip(), copyToolTip); // nothing of ours on the clipboard yet

    copyFromWindow(window, QStringLiteral("password"));
    const QString countdown = QStringLiteral("\nThe clipboard will be cleared in 10 seconds.");
    QCOMPARE(copy->toolTip(), copyToolTip + countdown);
    QCOMPARE(copy8->toolTip(), copy8ToolTip + countdown);
    // The tool tip has to follow the countdown by itself, without another copy or a touch of the
    // option.
    QTRY_COMPARE_WITH_TIMEOUT(copy->toolTip(),
                              copyToolTip + QStringLiteral("\nThe clipboard will be cleared in 9 seconds."),
                              3000);

    // Switching the option off takes the countdown out of both tool tips and leaves the password
    // on the clipboard.
    option->trigger();
    QCOMPARE(copy->toolTip(), copyToolTip);
    QCOMPARE(copy8->toolTip(), copy8ToolTip);
    QCOMPARE(clipboardText(), QStringLiteral("password"));
}

void TestClipboard::resultBoxCopiesAreMarkedAndCounted()
{
    MainWindow window;
    // setChecked() sends toggled() but not triggered(), so the window has to take up the option
    // from the state change and not from a click.
    widget<QAction>(window, "clearClipboardAction")->setChecked(true);
    auto *box = widget<QPlainTextEdit>(window, "qteHashPassword");
    box->setPlainText(QStringLiteral("0123456789abcdef"));
    QTextCursor cursor = box->textCursor();
    // The anchor goes to 3 and the cursor to 8, which selects the five characters 3 to 7, "34567".
    cursor.setPosition(3);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
    box->copy(); // Ctrl+C and the box's own context menu
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(copied->text(), QStringLiteral("34567"));
    QCOMPARE(copied->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    QVERIFY(widget<QPushButton>(window, "qpbCopy")
                    ->toolTip()
                    .endsWith(QStringLiteral("cleared in 10 seconds.")));
}

void TestClipboard::windowClearsAtExitWhenTheOptionIsOn_data()
{
    // A row says whether the option is on, whether another program copies after the window did,
    // and what the clipboard must hold once the window is gone.
    QTest::addColumn<bool>("optionOn");
    QTest::addColumn<bool>("otherProgramCopied");
    QTest::addColumn<QString>("leftOnTheClipboard");
    QTest::newRow("on") << true << false << QString();
    QTest::newRow("off") << false << false << QStringLiteral("password");
    QTest::newRow("on, another program copied since") << true << true << QStringLiteral("other");
}

void TestClipboard::windowClearsAtExitWhenTheOptionIsOn()
{
    QFETCH(bool, optionOn);
    QFETCH(bool, otherProgramCopied);
    QFETCH(QString, leftOnTheClipboard);
    {
        // The window lives in a block of its own, so its destructor has run before the clipboard
        // is read below.
        const MainWindow window;
        widget<QAction>(window, "clearClipboardAction")->setChecked(optionOn);
        copyFromWindow(window, QStringLiteral("password"));
        if (otherProgramCopied)
            otherProgramCopies(QStringLiteral("other"));
    }
    QCOMPARE(clipboardText(), leftOnTheClipboard);
}

void TestClipboard::lineSaysWhatBecameOfTheCopy_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("otherProgramCopies");
    QTest::addColumn<QStringList>("texts"); // at the copy, a second on, once it ended, 2 s after that

    // A delay of 2000 ms shows 2 s at the copy and 1 s a second later, then says that the
    // clipboard was cleared, and at last gives the place back to the count.
    QTest::newRow("cleared") << 2000 << false
                             << QStringList{QStringLiteral("Copied \u00B7 clearing in 2 s"),
                                            QStringLiteral("Copied \u00B7 clearing in 1 s"),
                                            QStringLiteral("Clipboard cleared"), QString()};
    QTest::newRow("another program's copy")
            << 2000 << true
            << QStringList{QStringLiteral("Copied \u00B7 clearing in 2 s"), QString(), QString(), QString()};
    // Without a delay there are no seconds to show: "Copied" stands for a while and then goes,
    // with no word of clearing.
    QTest::newRow("clearing off") << 0 << false
                                  << QStringList{QStringLiteral("Copied"), QStringLiteral("Copied"),
                                                 QString(), QString()};
}

void TestClipboard::lineSaysWhatBecameOfTheCopy()
{
    QFETCH(int, delayMs);
    QFETCH(bool, otherProgramCopies);
    QFETCH(QStringList, texts);

    // The parent is declared first, so the widgets on the stack are destroyed before it. The other
    // way round it would delete them as its children, and they would be destroyed twice.
    QWidget window;
    QPlainTextEdit result(&window);
    QLabel count(QStringLiteral("Characters Selected: 0"), &window);
    SecretClipboard clipboard;
    clipboard.setClearDelay(std::chrono::milliseconds(delayMs));
    ClipboardStatus line(&clipboard, &result, &count, &window);
    // A child of a hidden window never counts as visible, so without this the checks below would
    // see neither the line nor the count.
    window.show();
    auto *bar = line.findChild<QWidget *>(QStringLiteral("qprClipboardClearing"));
    QVERIFY(bar);
    // What the user and a screen reader are told; nothing while the count stands there.
    auto told = [&] {
        // Exactly one of the two may be visible. Any other state comes back as a text that no row
        // expects, so the comparison fails and names the reason.
        if (line.isVisible() == count.isVisible())
            return QStringLiteral("both or neither shown");
        if (!line.isVisible())
            return QString();
        // The accessible name is read the way a screen reader gets it, so a text that changes on
        // screen only is noticed.
        const QString read = QAccessible::queryAccessibleInterface(&line)->text(QAccessible::Name);
        return read == line.text() ? line.text() : QStringLiteral("screen reader differs");
    };
    QCOMPARE(told(), QString());

    QElapsedTimer sinceCopy;
    clipboard.copy(QStringLiteral("pw"));
    sinceCopy.start();
    QCOMPARE(told(), texts[0]);
    QCOMPARE(bar->isVisible(), delayMs > 0);
    // The bool fetched above hides the helper function of the same name, hence the :: in the call.
    // The change must show at once, so nothing is waited for.
    if (otherProgramCopies) {
        ::otherProgramCopies(QStringLiteral("other"));
        QCOMPARE(told(), texts[1]);
        QVERIFY(count.isVisible());
        return;
    }
    // A second on, and before the next second's tick (a busy machine may run a tick late).
    QTest::qWait(1000 - int(sinceCopy.elapsed()) + 100);
    // The wait ends about 1100 ms after the copy, and 700 ms more still lie before the 2000 ms at
    // which the line would say that it was cleared.
    QTRY_COMPARE_WITH_TIMEOUT(told(), texts[1], 700);
    // Twice the time a message is shown leaves room for the rest of the countdown and for a late
    // timer.
    QTRY_COMPARE_WITH_TIMEOUT(told(), texts[2], 2 * ClipboardStatus::shownMilliseconds);
    QVERIFY(!bar->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(told(), texts[3], 2 * ClipboardStatus::shownMilliseconds);
}

void TestClipboard::windowLineStandsWhereTheCountIs()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    widget<QAction>(window, "clearClipboardAction")->setChecked(true);
    auto *count = widget<QLabel>(window, "qlCharacterSelected");
    auto *line = widget<QLabel>(window, "qlClipboardState");
    copyFromWindow(window, QStringLiteral("password"));
    QVERIFY(line->isVisible());
    QVERIFY(!count->isVisible());
    QCOMPARE(line->text(), QStringLiteral("Copied \u00B7 clearing in 10 s"));
    // Beside the copy buttons, in the count's place, its text whole.
    QWidget *status = line->parentWidget();
    // geometry() counts from a widget's own parent, so these comparisons hold only while the
    // line's parent, the count and the button sit in the same one.
    QCOMPARE(status->geometry().topLeft(), count->geometry().topLeft());
    QVERIFY(status->geometry().right() < widget(window, "qpbCopy8")->geometry().left());
    // A label narrower than its size hint would cut its text off.
    QVERIFY(line->width() >= line->sizeHint().width());

    // A new password brings the count back.
    widget<QPlainTextEdit>(window, "qteHashPassword")->setPlainText(QStringLiteral("new"));
    // Checked without waiting: the change of text itself has to bring the count back.
    QVERIFY(count->isVisible());
    QVERIFY(!line->isVisible());
}

QTEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"
