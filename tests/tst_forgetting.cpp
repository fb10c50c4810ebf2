#include "app/secret/clipboardstatus.h"
#include "app/secret/fingerprintstrip.h"
#include "app/secret/screenlockwatcher.h"
#include "app/window/mainwindow.h"
#include "app/window/masterpasswordguard.h"
#include "io/portablefolder.h"
#include "secure/wipe.h"
#include "strings/treemodel.h"

#include "heapscan.h"
#include "portablefoldertest.h"
#include "privatebus.h"
#include "widgetlookup.h"
#include "windowmake.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <array>
#include <memory>

using namespace std::chrono_literals;

namespace {

const QString login1 = QStringLiteral("org.freedesktop.login1");

// logind as far as the window asks it: this session's object, by id or by process.
class StandInLogind : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    // Holds only the latest lookup, since each call overwrites it. init() clears it, so a test
    // reads what its own window asked.
    QString askedFor;

public slots:
    // The id becomes the last part of the path: "c7" gives /org/freedesktop/login1/session/c7. A
    // test can therefore tell from the path which session the window should listen to.
    QDBusObjectPath GetSession(const QString &id)
    {
        askedFor = QStringLiteral("GetSession ") + id;
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/") + id);
    }
    // The process id is only recorded. The path returned is the same for any process, and equals
    // byPidPath.
    QDBusObjectPath GetSessionByPID(uint pid)
    {
        askedFor = QStringLiteral("GetSessionByPID %1").arg(pid);
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/by_pid"));
    }
};

// A signal sent after the one under test, on the same bus: once it is heard, so was the other.
class Ping : public QObject
{
    Q_OBJECT

public:
    // Counts pings from both buses over the whole run and is never reset, so a waiter has to
    // compare it with a value read earlier.
    int heard = 0;

public slots:
    void handle() { ++heard; }
};

enum class Bus { Session, System };

// The parts of a D-Bus signal that emitAndWait() hands to QDBusMessage, plus the bus to send it
// on. Being plain data, it can stand in a test's data table.
struct Signal
{
    Bus bus;
    QString path;
    QString interface;
    QString name;
    QVariantList arguments;
};

const QString byPidPath = QStringLiteral("/org/freedesktop/login1/session/by_pid");

PasswordField *field(const MainWindow &window)
{
    return widget<PasswordField>(window, "qlePassword");
}

QPlainTextEdit *result(const MainWindow &window)
{
    return widget<QPlainTextEdit>(window, "qteHashPassword");
}

MasterPasswordGuard *guard(const MainWindow &window)
{
    return window.findChild<MasterPasswordGuard *>();
}

} // namespace

// Lets Signal be a column type in addColumn() and QFETCH(). The macro specialises a Qt template,
// so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Signal)

class TestForgetting : public PortableFolderTest
{
    Q_OBJECT

public:
    // The strings that the tests select by name: example.org at the top level, and mail.example
    // indented under Mail.
    TestForgetting() : PortableFolderTest({{stringsFileName, "example.org\nMail\n    mail.example\n"}}) { }

private slots:
    void initTestCase();
    void init();
    void heardSignalsForgetAndOthersDoNot_data();
    void heardSignalsForgetAndOthersDoNot();
    void findsTheSessionByIdOrByProcess_data();
    void findsTheSessionByIdOrByProcess();
    void optionsAreSavedAndRead();
    void forgettingClosesSiteSettingsAndTheOldNewViewAsCancel();
    void forgettingKeepsTheTreesEditsAndRestoresNothing();
    void unusedWindowForgetsAfterItsLength();
    void keysArrivingKeepIt();
    void stretchedMakeInProgressCountsAsUse();
    void noCopyOfTheMasterPasswordInTheHeapAfterForgetting();

private:
    // A window that shows a password made, one copied, and the fingerprint, with its lock
    // watcher ready to hear.
    std::unique_ptr<MainWindow> preparedWindow(const QString &password = QStringLiteral("correct horse"));
    void emitAndWait(const Signal &signal);
    // Waits until the bus has taken in everything the window's shared connection sent so far,
    // subscriptions included. Without it a signal could be sent before the bus knows that the
    // window wants it.
    static void flush(Bus bus);

    PrivateBus sessionBus;
    PrivateBus systemBus;
    // QDBusConnection has no default constructor, so both start out unconnected. initTestCase()
    // assigns the real connections once the daemons have addresses.
    QDBusConnection sessionStandIn{QString()};
    QDBusConnection systemStandIn{QString()};
    StandInLogind logind;
    Ping ping;
};

void TestForgetting::initTestCase()
{
    // Before the first use of either bus, which Qt D-Bus then finds at these addresses.
    QVERIFY2(sessionBus.start() && systemBus.start(), "dbus-daemon did not start");
    qputenv("DBUS_SESSION_BUS_ADDRESS", sessionBus.address().toUtf8());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", systemBus.address().toUtf8());

    // Named connections of their own, apart from the shared ones that sessionBus() and systemBus()
    // return. The signals thus come from another bus client and pass through the daemon, as real
    // ones would.
    sessionStandIn = QDBusConnection::connectToBus(sessionBus.address(), QStringLiteral("standin-session"));
    systemStandIn = QDBusConnection::connectToBus(systemBus.address(), QStringLiteral("standin-system"));
    QVERIFY(sessionStandIn.isConnected() && systemStandIn.isConnected());
    // flush() later asks for org.gnome.ScreenSaver and expects to find it registered, so these
    // names must stay owned for the whole run.
    for (const char *saver : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver", "org.xfce.ScreenSaver"})
        QVERIFY(sessionStandIn.registerService(QLatin1String(saver)));
    QVERIFY(systemStandIn.registerService(login1));
    // The slots are not marked scriptable, so ExportAllSlots is needed to make them callable. They
    // appear under the interface named in the class info, not under the C++ class name.
    QVERIFY(systemStandIn.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                         QDBusConnection::ExportAllSlots));

    // The window's own connections hear the pings.
    for (QDBusConnection bus : {QDBusConnection::sessionBus(), QDBusConnection::systemBus()}) {
        QVERIFY(bus.isConnected());
        // The empty service name accepts a ping from any sender. Both buses lead to the same
        // handler.
        QVERIFY(bus.connect(QString(), QStringLiteral("/ping"), QStringLiteral("org.morlix.Test"),
                            QStringLiteral("Ping"), &ping, SLOT(handle())));
    }
}

void TestForgetting::init()
{
    PortableFolderTest::init();
    // One row of findsTheSessionByIdOrByProcess() sets this variable for the process. Unset here,
    // it cannot reach the next test, and a window then asks for its session by process id.
    qunsetenv("XDG_SESSION_ID");
    logind.askedFor.clear();
    // preparedWindow() takes a filled clipboard as proof that copying worked, so text left by an
    // earlier test must go first.
    QGuiApplication::clipboard()->clear();
}

void TestForgetting::flush(Bus bus)
{
    // A call on the window's connection returns after the bus has handled what it sent before,
    // the signals it asked to hear included.
    QDBusConnection connection
            = bus == Bus::Session ? QDBusConnection::sessionBus() : QDBusConnection::systemBus();
    // Both names were registered in initTestCase(), so the answer must be true. The reply's
    // arrival is what matters here, more than its value.
    QVERIFY(connection.interface()->isServiceRegistered(
            bus == Bus::Session ? QStringLiteral("org.gnome.ScreenSaver") : login1));
}

std::unique_ptr<MainWindow> TestForgetting::preparedWindow(const QString &password)
{
    auto window = std::make_unique<MainWindow>();
    auto *watcher = window->findChild<ScreenLockWatcher *>();
    // The spy is in place before show() and before the event loop runs, so a change reported from
    // then on is not missed.
    QSignalSpy sessionFound(watcher, &ScreenLockWatcher::unheardChanged);
    window->show();
    // QVERIFY and QCOMPARE leave the function with a plain return, which does not compile in one
    // that returns a pointer. The lambda gives them a void function. A failed check ends only the
    // lambda: the window is still returned, and the test is already marked as failed.
    [&] {
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QVERIFY(sessionFound.wait(10000));
        QCOMPARE(watcher->unheard(), QStringList());
        // The watcher has nothing left unheard on its own account; flushing both buses makes sure
        // that the daemons have handled its requests too.
        flush(Bus::Session);
        flush(Bus::System);

        QVERIFY(selectPublicString(*window, QStringLiteral("example.org")));
        QVERIFY(!makeAndCopy(*window, password).shown);
        QVERIFY(QGuiApplication::clipboard()->text() != QString());
        widget<QPushButton>(*window, "qpbMakeMorlix")->click();
        QVERIFY(!result(*window)->toPlainText().isEmpty());
        // The fingerprint is computed in the background after a pause in typing, so it is waited
        // for, while the password made can be read at once.
        QTRY_VERIFY(!field(*window)->findChild<FingerprintStrip *>()->names().isEmpty());
        // Moves the focus away from the password field, so that finding it there after the signal
        // shows that forgetting put it back.
        widget<QWidget>(*window, "qtwStrings")->setFocus();
    }();
    return window;
}

// Sends the signal, then a ping, on the same connection. The bus keeps the order of one sender's
// messages, so the wait is exact and needs no fixed delay, even when the expected outcome is that
// nothing happens.
void TestForgetting::emitAndWait(const Signal &signal)
{
    QDBusConnection &standIn = signal.bus == Bus::Session ? sessionStandIn : systemStandIn;
    QDBusMessage message = QDBusMessage::createSignal(signal.path, signal.interface, signal.name);
    message.setArguments(signal.arguments);
    QVERIFY(standIn.send(message));
    // Read before the ping is sent. The ping is only delivered when the event loop runs, which is
    // in the wait below, so it cannot be counted too early.
    const int before = ping.heard;
    QVERIFY(standIn.send(QDBusMessage::createSignal(
            QStringLiteral("/ping"), QStringLiteral("org.morlix.Test"), QStringLiteral("Ping"))));
    QTRY_VERIFY(ping.heard > before);
}

// Each row is a signal, the state of the option, and the words expected in the result field. Rows
// with an empty line cover both the signals that mean the opposite, such as unlocking, and the
// locking ones with the option off.
void TestForgetting::heardSignalsForgetAndOthersDoNot_data()
{
    QTest::addColumn<Signal>("signal");
    QTest::addColumn<bool>("optionOn");
    QTest::addColumn<QString>("line"); // empty: nothing is forgotten

    const QString locked = QStringLiteral("Master password forgotten (screen locked)");
    const QString sleeping = QStringLiteral("Master password forgotten (computer sleeping)");
    // The object path is derived from the service name: "org.gnome.ScreenSaver" becomes
    // "/org/gnome/ScreenSaver". The interface has the same name as the service. The replacement
    // works on a copy, as name is still needed unchanged.
    auto saver = [](const char *service, bool active) {
        const QString name = QLatin1String(service);
        return Signal{Bus::Session,
                      QLatin1Char('/') + QString(name).replace(QLatin1Char('.'), QLatin1Char('/')),
                      name,
                      QStringLiteral("ActiveChanged"),
                      {active}};
    };
    // logind sends the same signal before sleeping, with true, and after waking, with false. Only
    // the argument separates this row from the wake one.
    const Signal sleep{Bus::System,
                       QStringLiteral("/org/freedesktop/login1"),
                       QStringLiteral("org.freedesktop.login1.Manager"),
                       QStringLiteral("PrepareForSleep"),
                       {true}};
    const Signal wake{Bus::System,
                      QStringLiteral("/org/freedesktop/login1"),
                      QStringLiteral("org.freedesktop.login1.Manager"),
                      QStringLiteral("PrepareForSleep"),
                      {false}};
    // Uses byPidPath because init() unset XDG_SESSION_ID, so the window was given that path by
    // GetSessionByPID().
    auto session = [](const char *name) {
        return Signal{Bus::System,
                      byPidPath,
                      QStringLiteral("org.freedesktop.login1.Session"),
                      QLatin1String(name),
                      {}};
    };
    // The arguments follow the standard PropertiesChanged signal: the interface whose properties
    // changed, the new values, and the names of properties whose values were invalidated without
    // being sent.
    auto lockedHint = [](bool value) {
        return Signal{Bus::System,
                      byPidPath,
                      QStringLiteral("org.freedesktop.DBus.Properties"),
                      QStringLiteral("PropertiesChanged"),
                      {QStringLiteral("org.freedesktop.login1.Session"),
                       QVariantMap{{QStringLiteral("LockedHint"), value}}, QStringList()}};
    };

    QTest::newRow("freedesktop screen saver on")
            << saver("org.freedesktop.ScreenSaver", true) << true << locked;
    QTest::newRow("GNOME screen saver on") << saver("org.gnome.ScreenSaver", true) << true << locked;
    QTest::newRow("Xfce screen saver on") << saver("org.xfce.ScreenSaver", true) << true << locked;
    QTest::newRow("screen saver off") << saver("org.freedesktop.ScreenSaver", false) << true << QString();
    QTest::newRow("going to sleep") << sleep << true << sleeping;
    QTest::newRow("waking up") << wake << true << QString();
    QTest::newRow("session locked") << session("Lock") << true << locked;
    QTest::newRow("session unlocked") << session("Unlock") << true << QString();
    QTest::newRow("LockedHint true") << lockedHint(true) << true << locked;
    QTest::newRow("LockedHint false") << lockedHint(false) << true << QString();
    // These three rows repeat signals that do forget in the rows above, so the option alone
    // accounts for the difference.
    QTest::newRow("option off: screen saver on")
            << saver("org.gnome.ScreenSaver", true) << false << QString();
    QTest::newRow("option off: going to sleep") << sleep << false << QString();
    QTest::newRow("option off: session locked") << session("Lock") << false << QString();
}

void TestForgetting::heardSignalsForgetAndOthersDoNot()
{
    QFETCH(Signal, signal);
    QFETCH(bool, optionOn);
    QFETCH(QString, line);
    const std::unique_ptr<MainWindow> window = preparedWindow();
    // Set after the window has its session and subscriptions, so the rows with the option off also
    // check that switching it later takes effect.
    widget<QAction>(*window, "forgetOnLockAction")->setChecked(optionOn);
    const QString shown = result(*window)->toPlainText();

    emitAndWait(signal);
    auto *strip = field(*window)->findChild<FingerprintStrip *>();
    // By now the window's connection has received the signal, so unchanged widgets mean that it
    // was ignored and not that it is still on its way.
    if (line.isEmpty()) {
        QCOMPARE(field(*window)->text(), QStringLiteral("correct horse"));
        QCOMPARE(result(*window)->toPlainText(), shown);
        QVERIFY(!strip->names().isEmpty());
        QVERIFY(QGuiApplication::clipboard()->text() != QString());
        QCOMPARE(result(*window)->placeholderText(), QString());
        return;
    }
    QCOMPARE(field(*window)->text(), QString());
    // An empty text alone would not do: an undo step could bring the password back.
    QVERIFY(!field(*window)->isUndoAvailable());
    QCOMPARE(result(*window)->toPlainText(), QString());
    QCOMPARE(strip->names(), QStringList());
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    QCOMPARE(result(*window)->placeholderText(), line);
    QCOMPARE(window->findChild<ClipboardStatus *>()->text(), QStringLiteral("Clipboard cleared"));
    // The placeholder is only seen, so the same words must also reach a screen reader, as the
    // description of the result field.
    QCOMPARE(QAccessible::queryAccessibleInterface(result(*window))->text(QAccessible::Description), line);
    QCOMPARE(QApplication::focusWidget(), field(*window));

    // With SHOT set in the environment, the window is saved as a picture just after forgetting.
    // Each forgetting row overwrites the one before.
    if (qEnvironmentVariableIsSet("SHOT"))
        window->grab().save(QStringLiteral("/tmp/forgot.png"));
    // Typing again ends the words: they spoke of the password that was forgotten.
    QTest::keyClicks(field(*window), QStringLiteral("x"));
    QCOMPARE(result(*window)->placeholderText(), QString());
}

void TestForgetting::findsTheSessionByIdOrByProcess_data()
{
    QTest::addColumn<QByteArray>("sessionId");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("path");
    QTest::newRow("XDG_SESSION_ID") << QByteArray("c7") << QStringLiteral("GetSession c7")
                                    << QStringLiteral("/org/freedesktop/login1/session/c7");
    // An empty id leaves the variable unset, and the lookup then has to carry this test's own
    // process id.
    QTest::newRow("no XDG_SESSION_ID")
            << QByteArray() << QStringLiteral("GetSessionByPID %1").arg(QCoreApplication::applicationPid())
            << byPidPath;
}

void TestForgetting::findsTheSessionByIdOrByProcess()
{
    QFETCH(QByteArray, sessionId);
    QFETCH(QString, asked);
    QFETCH(QString, path);
    if (!sessionId.isEmpty())
        qputenv("XDG_SESSION_ID", sessionId);
    const std::unique_ptr<MainWindow> window = preparedWindow();
    QCOMPARE(logind.askedFor, asked);
    // Another session's lock is not this one's.
    const QString other
            = path == byPidPath ? QStringLiteral("/org/freedesktop/login1/session/c7") : byPidPath;
    // The foreign lock goes first, while there is still a password to lose. After the window's own
    // lock this check could not fail.
    emitAndWait({Bus::System,
                 other,
                 QStringLiteral("org.freedesktop.login1.Session"),
                 QStringLiteral("Lock"),
                 {}});
    QCOMPARE(field(*window)->text(), QStringLiteral("correct horse"));
    emitAndWait({Bus::System,
                 path,
                 QStringLiteral("org.freedesktop.login1.Session"),
                 QStringLiteral("Lock"),
                 {}});
    QCOMPARE(field(*window)->text(), QString());
}

// Saves both options from one window and reads them in a second one. The inner block destroys the
// first window before the file is read and changed.
void TestForgetting::optionsAreSavedAndRead()
{
    {
        MainWindow window;
        auto *onLock = widget<QAction>(window, "forgetOnLockAction");
        auto *whenUnused = widget<QAction>(window, "forgetWhenUnusedAction");
        QVERIFY(onLock->isCheckable() && onLock->isChecked()); // on by default
        QVERIFY(whenUnused->isCheckable() && !whenUnused->isChecked());
        QCOMPARE(whenUnused->text(), QStringLiteral("After 5 Minutes Without Use"));
        onLock->setChecked(false);
        whenUnused->setChecked(true);
        QTRY_VERIFY(window.isWindowModified());
        // Created before the trigger, because a modal box would keep trigger() from returning and
        // leave no chance to answer it.
        BoxAnswerer answerer(QStringLiteral("OK"));
        widget<QAction>(window, "actionSaveSettings")->trigger();
    }
    const QByteArray file = readPortableFile(settingsFileName);
    QVERIFY(file.contains("ForgetMasterPasswordOnLock=false\n"));
    QVERIFY(file.contains("ForgetMasterPasswordAfterMinutes=5\n"));

    // A number of minutes written by hand is honoured, and named as it is.
    QVERIFY(writePortableFile(settingsFileName,
                              QByteArray(file).replace("AfterMinutes=5", "AfterMinutes=30")));
    MainWindow window;
    QVERIFY(!widget<QAction>(window, "forgetOnLockAction")->isChecked());
    auto *whenUnused = widget<QAction>(window, "forgetWhenUnusedAction");
    QVERIFY(whenUnused->isChecked());
    QCOMPARE(whenUnused->text(), QStringLiteral("After 30 Minutes Without Use"));
    // The minutes are an argument of the text, so a length written by hand is named here too, and
    // not the usual 5.
    QCOMPARE(MasterPasswordGuard::forgottenText(MasterPasswordGuard::Reason::Unused, 30),
             QStringLiteral("Master password forgotten (30 minutes without use)"));
}

// trigger() blocks in the dialog's own event loop, so a timer does the work from inside it. In the
// nested case the first tick that finds Site Settings opens the character set dialog over it, and
// a later tick finds that second dialog and forgets. In the other cases the first dialog found
// leads straight to forget(). trigger() can only return once the dialogs are closed.
void TestForgetting::forgettingClosesSiteSettingsAndTheOldNewViewAsCancel()
{
    // The command, and whether Site Settings' own character set dialog is open over it.
    const QList<std::pair<const char *, bool>> cases{
            {"siteSettingsAction", false}, {"newSitePasswordAction", false}, {"siteSettingsAction", true}};
    for (const auto &[command, nested] : cases) {
        const std::unique_ptr<MainWindow> window = preparedWindow();
        auto *tree = widget<QTreeView>(*window, "qtwStrings");
        const QModelIndex site = tree->currentIndex();
        const QString record = site.data(TreeModel::ExtraTextRole).toString();
        // QPointer turns null when its dialog is deleted, so the list can still be checked after
        // trigger() returns, whether a dialog was destroyed or only hidden.
        QList<QPointer<QDialog>> seen;
        QTimer poll;
        // Runs at the end of every case, also when a failed check returns early, so that no modal
        // dialog stays open into the next test.
        const auto closeAll = qScopeGuard([&] {
            while (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        // The init-capture is needed because nested is a structured binding, which C++17 does not
        // let a lambda capture by name. The timer keeps ticking while a dialog is open, and the
        // check against seen makes each dialog be handled once.
        connect(&poll, &QTimer::timeout, this, [&, nested = nested] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || seen.contains(dialog))
                return;
            seen << dialog;
            if (nested && seen.size() == 1) {
                // Queued: its dialog's loop must not run inside this timer's slot, which would stop it.
                widget<QCheckBox>(*dialog, "qcbOwnSettings")->setChecked(true);
                QMetaObject::invokeMethod(widget<QPushButton>(*dialog, "qpbSiteCharacterSet"),
                                          &QPushButton::click, Qt::QueuedConnection);
            } else {
                guard(*window)->forget(MasterPasswordGuard::Reason::ScreenLocked);
            }
        });
        poll.start(20);
        widget<QAction>(*window, command)->trigger(); // returns once its dialog has closed
        poll.stop();
        QCOMPARE(seen.size(), nested ? 2 : 1);
        for (const QPointer<QDialog> &dialog : std::as_const(seen))
            QVERIFY2(dialog.isNull() || !dialog->isVisible(), command);
        QVERIFY2(!QApplication::activeModalWidget(), command);
        // In the nested case the own-settings box was ticked before forgetting. An unchanged
        // record therefore shows that the dialog closed as if cancelled, and the unmodified window
        // agrees.
        QCOMPARE(site.data(TreeModel::ExtraTextRole).toString(), record);
        QCOMPARE(field(*window)->text(), QString());
        QVERIFY(!window->isWindowModified());
    }
}

void TestForgetting::forgettingKeepsTheTreesEditsAndRestoresNothing()
{
    const std::unique_ptr<MainWindow> window = preparedWindow();
    auto *tree = widget<QTreeView>(*window, "qtwStrings");
    // An edit that has not been saved. Forgetting must leave it alone, unlike the contents of an
    // open dialog.
    tree->model()->setData(tree->currentIndex(), QStringLiteral("renamed.example"));
    emitAndWait({Bus::Session,
                 QStringLiteral("/org/gnome/ScreenSaver"),
                 QStringLiteral("org.gnome.ScreenSaver"),
                 QStringLiteral("ActiveChanged"),
                 {true}});
    QCOMPARE(field(*window)->text(), QString());
    // The screen saver ending must not bring anything back: the password stays gone until it is
    // typed again.
    emitAndWait({Bus::Session,
                 QStringLiteral("/org/gnome/ScreenSaver"),
                 QStringLiteral("org.gnome.ScreenSaver"),
                 QStringLiteral("ActiveChanged"),
                 {false}});
    QCOMPARE(field(*window)->text(), QString());
    QCOMPARE(result(*window)->toPlainText(), QString());
    QCOMPARE(tree->currentIndex().data().toString(), QStringLiteral("renamed.example"));
    QTRY_VERIFY(window->isWindowModified());
}

void TestForgetting::unusedWindowForgetsAfterItsLength()
{
    const std::unique_ptr<MainWindow> window = preparedWindow();
    widget<QAction>(*window, "forgetWhenUnusedAction")->setChecked(true);
    // Started before the length is set, so the time measured can only be longer than the guard's
    // own count, and the check for at least 400 ms holds without a margin.
    QElapsedTimer since;
    since.start();
    guard(*window)->setUnusedLength(400ms);
    QTRY_COMPARE_WITH_TIMEOUT(field(*window)->text(), QString(), 10000);
    QVERIFY(since.elapsed() >= 400);
    // The words name the 5 minutes of the option, although setUnusedLength() shortened the real
    // wait to 400 ms.
    QCOMPARE(result(*window)->placeholderText(),
             QStringLiteral("Master password forgotten (5 minutes without use)"));
    QCOMPARE(result(*window)->toPlainText(), QString());

    // Off, the window keeps the password however long it waits.
    widget<QAction>(*window, "forgetWhenUnusedAction")->setChecked(false);
    field(*window)->setText(QStringLiteral("again"));
    // Twice the shortened length, so a count still running would have ended by now.
    QTest::qWait(800);
    QCOMPARE(field(*window)->text(), QStringLiteral("again"));
}

void TestForgetting::keysArrivingKeepIt()
{
    const std::unique_ptr<MainWindow> window = preparedWindow();
    widget<QAction>(*window, "forgetWhenUnusedAction")->setChecked(true);
    guard(*window)->setUnusedLength(1500ms);
    auto *tree = widget<QTreeView>(*window, "qtwStrings");
    QElapsedTimer typing;
    typing.start();
    // The typing lasts 3.5 s against a length of 1.5 s, so the password would go during the loop
    // if keys did not restart the count. Shift is used since it counts as a key but types nothing
    // and leaves the selection alone.
    while (typing.elapsed() < 3500) {
        QTest::keyClick(tree, Qt::Key_Shift);
        QTest::qWait(100);
        QCOMPARE(field(*window)->text(), QStringLiteral("correct horse"));
    }
    // Once the keys stop, the password must still go. This shows that they postponed the
    // forgetting and did not switch it off.
    QTRY_COMPARE_WITH_TIMEOUT(field(*window)->text(), QString(), 10000);
}

void TestForgetting::stretchedMakeInProgressCountsAsUse()
{
    // Written before the window is built, so that it starts with this record. The window is not
    // taken from preparedWindow(), which makes passwords of its own.
    QVERIFY(writePortableFile(stringsFileName, "example.org\tmorlix/1 set=all len=16 scheme=a1\n"));
    const auto window = std::make_unique<MainWindow>();
    QVERIFY(selectPublicString(*window, QStringLiteral("example.org")));
    field(*window)->setText(QStringLiteral("correct horse"));
    widget<QAction>(*window, "forgetWhenUnusedAction")->setChecked(true);
    auto *make = widget<QPushButton>(*window, "qpbMakeMorlix");
    // Argon2id takes about 0.1 s of processor time: several lengths pass while it is at work.
    guard(*window)->setUnusedLength(20ms);
    make->click();
    // The button is disabled while the work runs in the background, and the wait below takes its
    // return to enabled as the end of the work.
    QVERIFY(!make->isEnabled());
    QString atTheEnd;
    connect(result(*window), &QPlainTextEdit::textChanged, this, [&] {
        if (atTheEnd.isEmpty()) // the password arriving, not the forgetting after it
            atTheEnd = field(*window)->text() + QLatin1Char('|') + result(*window)->toPlainText();
    });
    QTRY_VERIFY_WITH_TIMEOUT(make->isEnabled(), 20000);
    // "correct horse|" is 14 characters long, so a longer text means that the password made was
    // not empty. The start shows that the master password was still in its field when the result
    // came.
    QVERIFY2(atTheEnd.startsWith(QStringLiteral("correct horse|")) && atTheEnd.size() > 14,
             qPrintable(atTheEnd));
    // The count starts when the work ends.
    QTRY_COMPARE_WITH_TIMEOUT(field(*window)->text(), QString(), 10000);
}

// Types a password that the heap should hold nowhere else, forgets it, then searches for its bytes
// in the three encodings a copy could have. Building the search patterns on the stack keeps the
// test from finding its own copies.
void TestForgetting::noCopyOfTheMasterPasswordInTheHeapAfterForgetting()
{
#ifdef MORLIX_SANITIZED
    QSKIP("The sanitizers' shadow memory and allocator are terabytes of anonymous mappings to read");
#endif
    // The password lives on this stack only, and each form is built here, never in the heap.
    constexpr std::array<char16_t, 18> typed{u'Z', u'q', u'8', u'#', u'v', u'W', u'\u00e9', u'-', u'l',
                                             u'o', u'c', u'k', u'-', u'4', u'7', u'9',      u'1', u'!'};
    // The window is prepared with another password, so any copy found later comes from the typing
    // below.
    const std::unique_ptr<MainWindow> window = preparedWindow(QStringLiteral("unrelated"));
    QVERIFY(selectPublicString(*window, QStringLiteral("mail.example")));
    field(*window)->clear();
    for (char16_t unit : typed) // one unit a key, as typing gives them
        QTest::sendKeyEvent(QTest::Click, field(*window), Qt::Key_unknown, QString(QChar(unit)),
                            Qt::NoModifier);
    // Only the length is compared. Comparing the text would need a QString of the whole password,
    // which is itself a copy in the heap.
    QCOMPARE(field(*window)->text().size(), qsizetype(typed.size()));
    QTRY_VERIFY(!field(*window)->findChild<FingerprintStrip *>()->names().isEmpty());
    widget<QPushButton>(*window, "qpbMakeMorlix")->click();
    QVERIFY(!result(*window)->toPlainText().isEmpty());

    char utf16[sizeof(typed)];
    std::memcpy(utf16, typed.data(), sizeof(typed));
    // The scan sees the field's own copy while it is there.
    QVERIFY(!heapCopiesOf(QByteArrayView(utf16, sizeof(utf16))).isEmpty());
    guard(*window)->forget(MasterPasswordGuard::Reason::ScreenLocked);
    QCOMPARE(field(*window)->text(), QString());

    std::array<char, 20> utf8{};
    std::array<char, 18> latin1{};
    int at = 0;
    for (size_t i = 0; i < typed.size(); ++i) {
        // Every unit is below 0x100, so cutting it to one byte gives its Latin-1 code.
        latin1[i] = char(typed[i]);
        if (typed[i] < 0x80) {
            utf8[size_t(at++)] = char(typed[i]);
        } else {
            // The two-byte form of UTF-8, enough for units up to 0x7FF. For 0xE9 the first byte is
            // 0xC0 | 3 = 0xC3 and the second is 0x80 | 0x29 = 0xA9.
            utf8[size_t(at++)] = char(0xC0 | (typed[i] >> 6));
            utf8[size_t(at++)] = char(0x80 | (typed[i] & 0x3F));
        }
    }
    const QStringList inUtf16 = heapCopiesOf(QByteArrayView(utf16, sizeof(utf16)));
    const QStringList inUtf8 = heapCopiesOf(QByteArrayView(utf8.data(), at));
    const QStringList inLatin1 = heapCopiesOf(QByteArrayView(latin1.data(), latin1.size()));
    // The results are kept in lists and the patterns wiped before the checks, since a failing
    // QVERIFY2 returns at once and would skip the wiping. explicit_bzero is used because a
    // compiler may drop a plain memset of memory that is not read again.
    explicit_bzero(utf16, sizeof(utf16));
    explicit_bzero(utf8.data(), utf8.size());
    explicit_bzero(latin1.data(), latin1.size());
    QVERIFY2(inUtf16.isEmpty(),
             qPrintable(QStringLiteral("UTF-16 at ") + inUtf16.join(QStringLiteral(", "))));
    QVERIFY2(inUtf8.isEmpty(), qPrintable(QStringLiteral("UTF-8 at ") + inUtf8.join(QStringLiteral(", "))));
    QVERIFY2(inLatin1.isEmpty(),
             qPrintable(QStringLiteral("Latin-1 at ") + inLatin1.join(QStringLiteral(", "))));
}

// Supplies main() with the application object that the widgets need. The .moc file is included
// below because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestForgetting)
#include "tst_forgetting.moc"
