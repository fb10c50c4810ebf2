/*
 * Drives the main window through the stretched scheme with real files, dialogs and clipboard. A
 * Window opens on the strings and settings files of a portable folder; the tests select a site,
 * enter a master password, press Make and wait for the result to arrive through the event loop.
 * Expected passwords come from the core on the test's thread, from shared vectors or from the
 * command-line tool. Other tests cover changes made while a password is pending, the move of a
 * fast site to the stretched scheme, and the question mark sign.
 */
#include "app/window/mainwindow.h"
#include "derive/clipboardtext.h"
#include "derive/siterecord.h"
#include "derive/stretched.h"
#include "io/portablefolder.h"
#include "settings/settingsfile.h"
#include "strings/treemodel.h"

#include "charsetstate.h"
#include "cliprocess.h"
#include "modalbox.h"
#include "portablefoldertest.h"
#include "settingsfiles.h"
#include "sitevectors.h"
#include "widgetlookup.h"
#include "workdialogs.h"

#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeView>

#include <limits>

namespace {

// Rows are addressed by position in the tests: at(0, 0) is fast.example, at(1, 0) is
// stretched.example and at(1) is other.example. A tab separates a label from its record, and
// fast.example has none, so it follows the window's settings.
const QByteArray strings = "Bank\n"
                           "    fast.example\n"
                           "    stretched.example\tmorlix/1 set=grouped:1111000 len=20 scheme=a1\n"
                           "other.example\tmorlix/1 set=all len=16 counter=3 scheme=a1\n";

// What the core makes for a record over the window's MD5 and all printable characters.
QString madeByTheCore(const QString &label, const QString &record, const QString &master)
{
    // The 2 must match the settingsBytes(2) that the test class writes, or fast sites would be
    // computed with another hash than the window's.
    const SiteRecord::Effect effect = SiteRecord::effectOf(SiteRecord::read(record), 2, {});
    return SiteRecord::derive(label, master, effect.settings).password;
}

// The fastest of two runs on this thread: what the GUI thread would lose if it waited.
qint64 stretchedMilliseconds()
{
    // Starts at the largest value so that the first run replaces it.
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 2; ++i) {
        QElapsedTimer timer;
        timer.start();
        madeByTheCore(QStringLiteral("timing"), QStringLiteral("morlix/1 set=all len=20 scheme=a1"),
                      QStringLiteral("pw"));
        best = qMin(best, timer.elapsed());
    }
    return best;
}

// What the old/new view's new side holds the moment the view shows.
class NewSideAtOpen : public QObject
{
public:
    // Filters the events of the whole application, because the dialog is created inside the action
    // and cannot be reached beforehand. Qt drops the filter when this object is destroyed.
    NewSideAtOpen() { qApp->installEventFilter(this); }
    QString text;
    QString placeholder;

protected:
    // Each opening overwrites both texts, so they describe the latest one. Returning false lets
    // the event go on to the dialog.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("PasswordChangeDialog")) {
            const auto *line = watched->findChild<QLineEdit *>(QStringLiteral("qleNewPassword"));
            text = line->text();
            placeholder = line->placeholderText();
        }
        return false;
    }
};

// A fresh main window with the widgets the tests use. The order of members matters: they are
// initialised from top to bottom, so window must come first and tree before model.
struct Window
{
    MainWindow window;
    QTreeView *tree = widget<QTreeView>(window, "qtwStrings");
    QAbstractItemModel *model = tree->model();
    QPushButton *makeButton = widget<QPushButton>(window, "qpbMakeMorlix");
    QLineEdit *password = widget<QLineEdit>(window, "qlePassword");

    // Without parentRow the row is one at the top level; otherwise it is a child of that top-level
    // row.
    QModelIndex at(int row, int parentRow = -1) const
    {
        return model->index(row, 0, parentRow < 0 ? QModelIndex() : model->index(parentRow, 0));
    }
    QString result() const { return widget<QPlainTextEdit>(window, "qteHashPassword")->toPlainText(); }
    // Read from the Make button, which is disabled while a password is being made.
    bool working() const { return !makeButton->isEnabled(); }
};

} // namespace

// The base class gets the starting contents of both files; the window and the command-line tool
// are then pointed at the same folder.
class TestStretchedWindow : public PortableFolderTest
{
    Q_OBJECT

public:
    TestStretchedWindow()
        : PortableFolderTest({{stringsFileName, strings}, {settingsFileName, settingsBytes(2)}})
    { }

private slots:
    void sharedStretchedVectorsThroughTheWindow();
    void makeRunsOffTheGuiThread();
    void aChangeDropsThePendingPassword_data();
    void aChangeDropsThePendingPassword();
    void moveToStretchedShowsOldAndNew();
    void aStretchedSiteOpensAsItIs();
    void questionMarkSignOnlyForFastSites();
    void windowAndCliMakeTheSamePassword();
};

void TestStretchedWindow::sharedStretchedVectorsThroughTheWindow()
{
    const QList<SiteVector> vectors = loadSharedSiteVectors(QStringLiteral("a1"));
    // An empty or shortened vector list would let the loop pass without testing much.
    QCOMPARE(vectors.size(), 20);
    for (const SiteVector &v : vectors) {
        // The vector's site follows the line "Other", which is why row 1 is selected below.
        QVERIFY(writePortableFile(stringsFileName,
                                  "Other\n" + v.label.toLatin1() + '\t' + v.record.toLatin1() + '\n'));
        QVERIFY(writePortableFile(settingsFileName, settingsBytes(v.globalHash, v.globalChoice)));
        // Built after both files are written and anew for each vector, so it shows that vector's
        // record, hash and character set, with no result left from the one before.
        Window w;
        w.tree->setCurrentIndex(w.at(1));
        w.password->setText(v.master);
        // Catches a message box the click may open, which would otherwise block the test; whether
        // one was shown is checked below for both kinds of vector.
        const SeenBox box = closeMessageBoxOf([&] { w.makeButton->click(); });
        if (v.refused()) {
            // A damaged record is refused at once, before any work.
            QVERIFY2(box.shown && box.title == QLatin1String("Site Settings"), qPrintable(v.id));
            QVERIFY2(!w.working() && w.result().isEmpty(), qPrintable(v.id));
            continue;
        }
        QVERIFY2(!box.shown, qPrintable(v.id + box.text));
        QTRY_VERIFY2_WITH_TIMEOUT(!w.result().isEmpty(), qPrintable(v.id), 10000);
        // Checks the result as the user gets it: through the Copy button, with the expected
        // password put through the same clipboardText().
        widget<QPushButton>(w.window, "qpbCopy")->click();
        Derivation::Result expected;
        expected.password = v.expected;
        QVERIFY2(QGuiApplication::clipboard()->text() == clipboardText(expected), qPrintable(v.id));
    }
}

void TestStretchedWindow::makeRunsOffTheGuiThread()
{
    Window w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    const QString makeText = w.makeButton->text();
    // The yardstick for the pause measured below, taken on the same machine so that no fixed
    // number of milliseconds is needed.
    const qint64 stretched = stretchedMilliseconds();
    qInfo("one stretched password on this thread: %lld ms", stretched);

    // A GUI thread that made the password itself would miss the timer for all of it, three times. A
    // busy machine can stall any thread once, so the best of three attempts counts.
    qint64 bestLongestGap = std::numeric_limits<qint64>::max();
    for (int attempt = 0; attempt < 3; ++attempt) {
        qint64 longestGap = 0;
        // Each master differs from the one before, also from one attempt to the next. So setText
        // is a real change, and the previous result is gone before the click.
        for (const char *master : {"pw", "correct horse", "tbxrbw456&"}) {
            w.tree->setCurrentIndex(w.at(1, 0));
            w.password->setText(QLatin1String(master));
            QElapsedTimer sinceTick;
            QTimer ticker;
            ticker.setTimerType(Qt::PreciseTimer);
            // Ticks come every 2 ms while the event loop is free, so a much longer gap means that
            // something held up this thread.
            ticker.setInterval(2);
            // restart() returns the time since the last tick and begins the next measurement; the
            // largest such gap is kept.
            connect(&ticker, &QTimer::timeout, this,
                    [&] { longestGap = qMax(longestGap, sinceTick.restart()); });
            sinceTick.start();
            ticker.start();
            w.makeButton->click();
            // The button says so while it works, and takes no second click.
            QVERIFY(w.working());
            QCOMPARE(w.makeButton->text(), QStringLiteral("Making…"));
            QVERIFY(w.result().isEmpty());
            // Waits by running the event loop, which also lets the ticker fire.
            QTRY_VERIFY_WITH_TIMEOUT(!w.result().isEmpty(), 10000);
            ticker.stop();
            QCOMPARE(w.result(),
                     madeByTheCore(QStringLiteral("stretched.example"),
                                   QStringLiteral("morlix/1 set=grouped:1111000 len=20 scheme=a1"),
                                   QLatin1String(master)));
            QVERIFY(!w.working());
            QCOMPARE(w.makeButton->text(), makeText);
        }
        // Longest gaps of 30, 4 and 5 ms would count as 4 ms: one smooth attempt shows that the
        // work does not block.
        bestLongestGap = qMin(bestLongestGap, longestGap);
    }
    qInfo("longest pause of the event loop while stretched passwords were made: %lld ms", bestLongestGap);
    QVERIFY2(bestLongestGap < stretched, qPrintable(QString::number(bestLongestGap)));
}

void TestStretchedWindow::aChangeDropsThePendingPassword_data()
{
    // The numbers select a branch in the test body, so both must be kept in step.
    QTest::addColumn<int>("change");
    QTest::newRow("the master password") << 0;
    QTest::newRow("the item") << 1;
    QTest::newRow("the item's record") << 2;
    // Though the stretched scheme uses none: the rule is the one that empties a password shown.
    QTest::newRow("the hash function") << 3;
}

void TestStretchedWindow::aChangeDropsThePendingPassword()
{
    QFETCH(int, change);
    Window w;
    const QModelIndex site = w.at(1, 0);
    w.tree->setCurrentIndex(site);
    w.password->setText(QStringLiteral("pw"));
    w.makeButton->click();
    // Makes sure the change below comes while the password is still pending; otherwise the test
    // would prove nothing.
    QVERIFY(w.working());
    // Each branch changes one thing the pending password depends on in the window. The record gets
    // length 21 instead of 20, so its new password differs from the old one.
    if (change == 0)
        w.password->setText(QStringLiteral("pw2"));
    else if (change == 1)
        w.tree->setCurrentIndex(w.at(0, 0));
    else if (change == 2)
        w.model->setData(site, QStringLiteral("morlix/1 set=grouped:1111000 len=21 scheme=a1"),
                         TreeModel::ExtraTextRole);
    else
        widget<QComboBox>(w.window, "qcbHashAlgo")->setCurrentIndex(3);
    // At once the button is free again, and no result arrives later for what is no longer shown.
    QVERIFY(!w.working());
    // Long enough for the dropped work to finish and deliver: at 100 ms a password this waits 600
    // ms.
    QTest::qWait(int(3 * stretchedMilliseconds()) + 300);
    QCOMPARE(w.result(), QString());

    // Make again gives the password of what the window shows now.
    w.tree->setCurrentIndex(site);
    w.makeButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.result().isEmpty(), 10000);
    // Record and master are read back from the window, so one check serves each row, such as
    // length 21 for the changed record and pw2 for the changed master. The new hash function is
    // not passed on, as it must not matter.
    QCOMPARE(w.result(),
             madeByTheCore(QStringLiteral("stretched.example"),
                           w.model->data(site, TreeModel::ExtraTextRole).toString(), w.password->text()));
}

void TestStretchedWindow::moveToStretchedShowsOldAndNew()
{
    Window w;
    const QModelIndex site = w.at(0, 0); // fast.example: the window's MD5, all printable
    w.tree->setCurrentIndex(site);
    w.password->setText(QStringLiteral("pw"));
    // An empty record stands for a site on the window's own settings, the state before the move.
    const QString oldPassword = madeByTheCore(QStringLiteral("fast.example"), {}, QStringLiteral("pw"));
    const QString newRecord = QStringLiteral("morlix/1 set=grouped:1111000 len=20 scheme=a1");
    const QString newPassword
            = madeByTheCore(QStringLiteral("fast.example"), newRecord, QStringLiteral("pw"));
    QCOMPARE(newPassword.size(), 20);

    QString shownOld, shownNew;
    // Must be installed before the first dialog opens.
    NewSideAtOpen atOpen;
    // Triggers the action and answers its two dialogs in turn: accepts the site settings, then
    // reads both sides of the old/new view and presses the given button. Returns the titles of the
    // dialogs seen.
    const auto move = [&](const QString &answer, bool waitForNew = true) {
        return workDialogs([&] { widget<QAction>(w.window, "moveToStretchedAction")->trigger(); },
                           {[&](QDialog *d) {
                                // Stretched, from its starting values; the hash function is not its.
                                QCOMPARE(widget<QComboBox>(*d, "qcbSiteScheme")->currentText(),
                                         QStringLiteral("Stretched (Argon2id, about 0.1 s)"));
                                QCOMPARE(widget<QSpinBox>(*d, "qsbSiteLength")->value(), 20);
                                QCOMPARE(widget<QLabel>(*d, "qlSiteCharacterSet")->text(),
                                         QStringLiteral("Groups, 72 characters"));
                                QVERIFY(!widget<QComboBox>(*d, "qcbSiteHash")->isEnabled());
                                d->accept();
                            },
                            [&](QDialog *d) {
                                // The stretched side arrives while the view is open.
                                auto *newSide = widget<QLineEdit>(*d, "qleNewPassword");
                                // By default waits until the new password is there; with
                                // waitForNew false the view is closed while that is still being
                                // made.
                                if (waitForNew)
                                    QTRY_VERIFY_WITH_TIMEOUT(!newSide->text().isEmpty(), 10000);
                                shownOld = widget<QLineEdit>(*d, "qleOldPassword")->text();
                                shownNew = newSide->text();
                                pressButton(d, answer);
                            }});
    };
    // Closed before its stretched side arrives: nothing reaches the view once it is gone.
    QCOMPARE(move(QStringLiteral("Cancel"), false),
             (QStringList{"Site Settings: fast.example", "Site Password Changes"}));
    // Lets the password of the closed view finish, so that a delivery to the destroyed dialog
    // would happen here. The record must still be empty after it.
    QTest::qWait(int(3 * stretchedMilliseconds()) + 300);
    QCOMPARE(site.data(TreeModel::ExtraTextRole).toString(), QString());

    // Nothing moves by itself: Cancel in the side-by-side view keeps the fast password.
    QCOMPARE(move(QStringLiteral("Cancel")),
             (QStringList{"Site Settings: fast.example", "Site Password Changes"}));
    QCOMPARE(shownOld, oldPassword);
    QCOMPARE(shownNew, newPassword);
    // It opened at once: the fast side made, the stretched one still being made.
    QCOMPARE(atOpen.text, QString());
    // atOpen holds the second opening here, since it is overwritten each time the view shows.
    QCOMPARE(atOpen.placeholder, QStringLiteral("Making…"));
    QCOMPARE(site.data(TreeModel::ExtraTextRole).toString(), QString());

    move(QStringLiteral("Keep the new password"));
    // Accepting writes the full record into the item, including the starting values shown in the
    // dialog.
    QCOMPARE(site.data(TreeModel::ExtraTextRole).toString(), newRecord);
    // The main window must then make the very password that the view offered.
    w.makeButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.result().isEmpty(), 10000);
    QCOMPARE(w.result(), newPassword);
}

void TestStretchedWindow::aStretchedSiteOpensAsItIs()
{
    Window w;
    const QModelIndex site = w.at(1); // other.example: all printable, 16 long, counter 3
    w.tree->setCurrentIndex(site);
    const QString record = site.data(TreeModel::ExtraTextRole).toString();
    // For a site already on the stretched scheme both actions open the same dialog on its own
    // values.
    for (const char *action : {"siteSettingsAction", "moveToStretchedAction"}) {
        const QStringList seen
                = workDialogs([&] { widget<QAction>(w.window, action)->trigger(); }, {[&](QDialog *d) {
                                  QCOMPARE(widget<QComboBox>(*d, "qcbSiteScheme")->currentIndex(), 1);
                                  // The length is the site's 16, not the 20 that a fast site
                                  // starts from when it is moved.
                                  QCOMPARE(widget<QSpinBox>(*d, "qsbSiteLength")->value(), 16);
                                  d->accept();
                              }});
        // OK without a change: no side-by-side view, and the line stays as it is.
        QCOMPARE(seen, QStringList{QStringLiteral("Site Settings: other.example")});
        QCOMPARE(site.data(TreeModel::ExtraTextRole).toString(), record);
    }
}

void TestStretchedWindow::questionMarkSignOnlyForFastSites()
{
    Window w;
    // isVisible() is the action's own property, so the window need not be shown.
    const QAction *sign = widget<QAction>(w.window, "questionMarksAction");
    // Cyrillic letters, for which the fast scheme shows the sign.
    w.password->setText(QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c"));
    w.tree->setCurrentIndex(w.at(0, 0)); // fast.example
    QVERIFY(sign->isVisible());
    // The stretched scheme takes the Cyrillic letters as they are.
    w.tree->setCurrentIndex(w.at(1, 0));
    QVERIFY(!sign->isVisible());
    // Typing must not bring the sign back while a stretched site is selected; selecting the fast
    // one again must, without new typing.
    w.password->setText(QStringLiteral("\u0441\u0435\u043a\u0440\u0435\u0442"));
    QVERIFY(!sign->isVisible());
    w.tree->setCurrentIndex(w.at(0, 0));
    QVERIFY(sign->isVisible());
}

void TestStretchedWindow::windowAndCliMakeTheSamePassword()
{
    Window w;
    w.tree->setCurrentIndex(w.at(1)); // other.example: all printable, counter 3
    w.password->setText(QStringLiteral("correct horse"));
    w.makeButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.result().isEmpty(), 10000);
    widget<QPushButton>(w.window, "qpbCopy")->click();
    const QString copied = QGuiApplication::clipboard()->text();
    // The record's len=16; this also rules out an empty clipboard, or one with added text.
    QCOMPARE(copied.size(), 16);

    // Runs the tool on the files the window was opened with. The master password goes in through
    // standard input, ended by a newline.
    const Run cli = runCli({QStringLiteral("--strings"), portableFile(stringsFileName),
                            QStringLiteral("--settings"), portableFile(settingsFileName),
                            QStringLiteral("--password-stdin"), QStringLiteral("make"),
                            QStringLiteral("other.example")},
                           "correct horse\n");
    QCOMPARE(cli.status, 0);
    // The tool prints the password and a newline, nothing else, so the two outputs can be compared
    // byte for byte.
    QCOMPARE(QString::fromUtf8(cli.out), copied + QLatin1Char('\n'));
}

QTEST_MAIN(TestStretchedWindow)
#include "tst_stretchedwindow.moc"
