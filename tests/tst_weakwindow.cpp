#include "app/secret/clipboardstatus.h"
#include "app/tree/stringsview.h"
#include "app/widgets/messageboxes.h"
#include "app/window/mainwindow.h"
#include "app/window/masterpasswordguard.h"
#include "derive/siterecord.h"
#include "strings/treemodel.h"

#include "actions.h"
#include "boxdescription.h"
#include "charsetstate.h"
#include "files.h"
#include "portablefoldertest.h"
#include "settingsfiles.h"
#include "widgetlookup.h"
#include "windowmake.h"
#include "workdialogs.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>

namespace {

const QByteArray start = "Mail\n    bank.example\tmorlix/1 counter=1\n    mail.example\nshop.example\n";

QLabel *warningOf(const MainWindow &window)
{
    return widget<QLabel>(window, "qlMadeWarning");
}

QPlainTextEdit *resultOf(const MainWindow &window)
{
    return widget<QPlainTextEdit>(window, "qteHashPassword");
}

QString weakWords(int bits)
{
    return QStringLiteral("Weak: about %1 bits — this password depends little on your master password")
            .arg(bits);
}

// Make as the user does it, by the button or by Ctrl+Return; a stretched site's password comes from
// its worker a moment later. Returns the box Make showed, if any.
SeenBox make(MainWindow &window, const QString &master, bool byKeyboard = false)
{
    widget<QLineEdit>(window, "qlePassword")->setText(master);
    SeenBox box = closeMessageBoxOf([&] {
        if (byKeyboard)
            QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
        else
            widget<QPushButton>(window, "qpbMakeMorlix")->click();
    });
    if (!box.shown)
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!resultOf(window)->toPlainText().isEmpty(), 10000); }();
    return box;
}

// The password the core makes for a site with this line over MD2 and all printable characters.
QString passwordFor(const QString &label, const QString &extra, const QString &master)
{
    const SiteRecord::Effect effect
            = SiteRecord::effectOf(SiteRecord::read(extra), 0, CharacterSettingsState());
    return SiteRecord::derive(label, master, effect.settings).password;
}

// As a sync tool writes: a new file beside the old one, renamed over it.
bool replaceByRename(const QByteArray &bytes, const QString &name = stringsFileName)
{
    const QString temporary = portableFile(name + QStringLiteral(".synctmp"));
    return writeFile(temporary, bytes)
            && std::rename(QFile::encodeName(temporary), QFile::encodeName(portableFile(name))) == 0;
}

QByteArray shownStrings(const MainWindow &window)
{
    return StringsFile::bytesOf(*widget<StringsView>(window, "qtwStrings")->treeModel());
}

} // namespace

class TestWeakWindow : public PortableFolderTest
{
    Q_OBJECT

public:
    TestWeakWindow() : PortableFolderTest({{stringsFileName, start}}) { }

private slots:
    void makeWarnsAboveTheResult_data();
    void makeWarnsAboveTheResult();
    void warningGoesWithThePassword();
    void reloadThatWeakensSitesAsksOnceBeforeMakingEach();
    void undoingTheReloadAsksNothingUntilRedo();
    void reloadThatStrengthensASiteAsksNothing();
    void mergeNamesTheWeakerSiteBeforeItChanges();
    void settingsReloadAsksForTheSitesThatFollowTheWindow();
};

void TestWeakWindow::makeWarnsAboveTheResult_data()
{
    QTest::addColumn<QByteArray>("line"); // the site's line after its label
    QTest::addColumn<QString>("windowSet");
    QTest::addColumn<int>("bits"); // rounded down; -1: no warning
    QTest::addColumn<bool>("byKeyboard");

    const QString all = QStringLiteral("all");
    QTest::newRow("one character, len=1")
            << QByteArray("\tmorlix/1 set=custom:%0041 len=1") << all << 0 << false;
    QTest::newRow("one character, full") << QByteArray("\tmorlix/1 set=custom:A") << all << 0 << true;
    QTest::newRow("two characters, MD5 len=6")
            << QByteArray("\tmorlix/1 hash=MD5 set=custom:%0030%0031 len=6") << all << 6 << false;
    QTest::newRow("two characters, SHA-512 len=39")
            << QByteArray("\tmorlix/1 hash=SHA-512 set=custom:01 len=39") << all << 39 << false;
    QTest::newRow("hex, len=4") << QByteArray("\tmorlix/1 set=hexl len=4") << all << 16 << true;
    QTest::newRow("a1, one-character custom set")
            << QByteArray("\tmorlix/1 set=custom:A len=16 scheme=a1") << all << 0 << false;
    // The peers' schemes count their own rules: 5 × log2(94) for LessPass, 10^4 PINs for Spectre.
    QTest::newRow("lp2, five characters")
            << QByteArray("\tmorlix/1 scheme=lp2 login= rules=1111 len=5 counter=1") << all << 32 << false;
    QTest::newRow("mpw, a PIN") << QByteArray("\tmorlix/1 scheme=mpw name=J type=pin algo=3 counter=1") << all
                                << 13 << true;
    QTest::newRow("the window's own one-character set") << QByteArray() << "custom:x" << 0 << false;
    QTest::newRow("the window's own two characters, a record's len=8")
            << QByteArray("\tmorlix/1 len=8") << "custom:ab" << 8 << false;
    // Strong: 16 × log2(94) on MD2; 40 two-character digits; 10 hex digits; 16 on a1.
    QTest::newRow("strong: the window's defaults") << QByteArray() << all << -1 << false;
    QTest::newRow("strong: two characters, len=40")
            << QByteArray("\tmorlix/1 hash=SHA-512 set=custom:01 len=40") << all << -1 << true;
    QTest::newRow("strong: hex, len=10") << QByteArray("\tmorlix/1 set=hexl len=10") << all << -1 << false;
    QTest::newRow("strong: a1, len=16")
            << QByteArray("\tmorlix/1 set=all len=16 scheme=a1") << all << -1 << false;
}

// Weak settings are said with the password they made, above the box, in full at the window's
// smallest size, and to screen readers; the box does not move for it.
void TestWeakWindow::makeWarnsAboveTheResult()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, windowSet);
    QFETCH(int, bits);
    QFETCH(bool, byKeyboard);
    QVERIFY(writePortableFile(stringsFileName, "site.example" + line + "\n"));
    QVERIFY(writePortableFile(settingsFileName, settingsBytes(0, charsetState(windowSet))));

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), window.minimumSize());
    const QRect boxBefore = resultOf(window)->geometry();
    QVERIFY(selectPublicString(window, QStringLiteral("site.example")));
    QAccessible::setActive(true);
    const SeenBox box = make(window, QStringLiteral("master"), byKeyboard);
    QVERIFY2(!box.shown, qPrintable(box.text));

    QLabel *warning = warningOf(window);
    const QString description = resultOf(window)->accessibleDescription();
    if (bits < 0) {
        QVERIFY(!warning->isVisible());
        QVERIFY(!description.contains(QStringLiteral("Weak")));
        return;
    }
    QVERIFY(warning->isVisible());
    QCOMPARE(warning->text(), QStringLiteral("⚠ ") + weakWords(bits));
    QCOMPARE(warning->accessibleName(), weakWords(bits));
    QVERIFY2(description.endsWith(QStringLiteral(". ") + weakWords(bits)), qPrintable(description));
    // Whole and in sight: inside the window, tall enough for its wrapped lines, above the box.
    const QRect shown = warning->geometry();
    QVERIFY(QRect(QPoint(), warning->parentWidget()->size()).contains(shown));
    QVERIFY(shown.height() >= warning->heightForWidth(shown.width()));
    QCOMPARE(resultOf(window)->geometry(), boxBefore);
    QVERIFY(shown.bottom() < boxBefore.top());
    QVERIFY(!shown.intersects(widget<QPushButton>(window, "qpbMakeMorlix")->geometry()));
    const QRect caption = widget<QLabel>(window, "qlCurrentHashPassword")->geometry();
    QVERIFY(!shown.intersects(caption));
    // The label the password was made for stays on the caption's line, clear of the warning.
    const QLabel *madeFor = widget<QLabel>(window, "qlMadeFor");
    QCOMPARE(madeFor->text(), QStringLiteral("site.example"));
    QCOMPARE(madeFor->y(), caption.y());
    QVERIFY(!madeFor->geometry().intersects(shown));
    QCOMPARE(window.size(), window.minimumSize());
}

// The warning belongs to the password shown: it goes when the box is emptied by a copy, by forgetting
// the master password, or by a new Make with strong settings.
void TestWeakWindow::warningGoesWithThePassword()
{
    QVERIFY(writePortableFile(stringsFileName, "weak.example\tmorlix/1 set=hexl len=4\nstrong.example\n"));
    MainWindow window;
    window.show();
    QLabel *warning = warningOf(window);
    const auto madeWeak = [&] {
        QVERIFY(selectPublicString(window, QStringLiteral("weak.example")));
        QVERIFY(!make(window, QStringLiteral("master")).shown);
        QVERIFY(warning->isVisible());
    };

    madeWeak();
    widget<QPushButton>(window, "qpbCopy")->click();
    QVERIFY(resultOf(window)->toPlainText().isEmpty());
    QVERIFY(!warning->isVisible());

    madeWeak();
    window.findChild<MasterPasswordGuard *>()->forget(MasterPasswordGuard::Reason::ScreenLocked);
    QVERIFY(resultOf(window)->toPlainText().isEmpty());
    QVERIFY(!warning->isVisible());

    madeWeak();
    const int treeWithWarning = widget<QWidget>(window, "qtwStrings")->height();
    QVERIFY(selectPublicString(window, QStringLiteral("strong.example")));
    QVERIFY(!make(window, QStringLiteral("master")).shown);
    QVERIFY(!warning->isVisible());
    // The tree lent the warning its room and has it back.
    QVERIFY(widget<QWidget>(window, "qtwStrings")->height() > treeWithWarning);
}

// A reload that leaves two sites weaker names them in its notice; Make on each asks once, Cancel
// makes nothing, and the next Make goes on with the warning above the password.
void TestWeakWindow::reloadThatWeakensSitesAsksOnceBeforeMakingEach()
{
    MainWindow window;
    window.show();
    QVERIFY(selectPublicString(window, QStringLiteral("bank.example")));

    const QByteArray tampered = "Mail\n    bank.example\tmorlix/1 set=custom:%0030%0031 len=6 counter=1\n"
                                "    mail.example\tmorlix/1 set=hexl len=4\nshop.example\n";
    QVERIFY(replaceByRename(tampered));
    QTRY_COMPARE_WITH_TIMEOUT(shownStrings(window), tampered, 5000);
    QCOMPARE(window.findChild<ClipboardStatus *>()->text(),
             QStringLiteral("morlixstrings.txt changed on disk: reloaded. Weaker settings: bank.example, "
                            "mail.example"));
    // The line is narrower than that: it ends in "…" and holds the whole text in its tooltip. Above
    // the empty result box the names stand whole until a password is made.
    const auto *notice = widget<QLabel>(window, "qlClipboardState");
    QVERIFY(notice->fontMetrics().horizontalAdvance(notice->text()) <= notice->width());
    QVERIFY(notice->text().endsWith(QChar(0x2026)));
    QCOMPARE(notice->toolTip(), window.findChild<ClipboardStatus *>()->text());
    QVERIFY(warningOf(window)->isVisible());
    QCOMPARE(warningOf(window)->accessibleName(),
             QStringLiteral("Weaker settings from a change on disk: bank.example, mail.example. Make Morlix "
                            "asks before it uses them."));

    // 16 × log2(94) = 104.9 bits on MD2 with all printable characters, before.
    const MessageBoxes::Box asked
            = MessageBoxes::weakerSiteBeforeMaking(QStringLiteral("bank.example"), 104, 6);
    QVERIFY(selectPublicString(window, QStringLiteral("bank.example")));
    widget<QLineEdit>(window, "qlePassword")->setText(QStringLiteral("master"));
    const QList<SeenBox> cancelled = answerMessageBoxesOf(
            [&] { widget<QPushButton>(window, "qpbMakeMorlix")->click(); }, {QStringLiteral("Cancel")});
    QCOMPARE(cancelled.size(), 1);
    QCOMPARE(describe(cancelled.first()), describe(asked));
    QVERIFY(resultOf(window)->toPlainText().isEmpty());
    QVERIFY(!warningOf(window)->isVisible());

    // Seen once: the next Make makes, with the warning.
    QVERIFY(!make(window, QStringLiteral("master")).shown);
    QCOMPARE(resultOf(window)->toPlainText(),
             passwordFor(QStringLiteral("bank.example"),
                         QStringLiteral("morlix/1 set=custom:%0030%0031 len=6 counter=1"),
                         QStringLiteral("master")));
    QCOMPARE(warningOf(window)->accessibleName(), weakWords(6));

    // The other site asks too, and Make Anyway makes its password at once.
    QVERIFY(selectPublicString(window, QStringLiteral("mail.example")));
    widget<QLineEdit>(window, "qlePassword")->setText(QStringLiteral("master"));
    const QList<SeenBox> madeAnyway = answerMessageBoxesOf(
            [&] { widget<QPushButton>(window, "qpbMakeMorlix")->click(); }, {QStringLiteral("Make Anyway")});
    QCOMPARE(madeAnyway.size(), 1);
    QCOMPARE(describe(madeAnyway.first()),
             describe(MessageBoxes::weakerSiteBeforeMaking(QStringLiteral("mail.example"), 104, 16)));
    QCOMPARE(resultOf(window)->toPlainText(),
             passwordFor(QStringLiteral("mail.example"), QStringLiteral("morlix/1 set=hexl len=4"),
                         QStringLiteral("master")));

    // A site the change did not touch never asks.
    QVERIFY(selectPublicString(window, QStringLiteral("shop.example")));
    QVERIFY(!make(window, QStringLiteral("master")).shown);
}

// Undo brings the site's own record back, which asks nothing; Redo brings the weaker one back, and
// with it the question it was never asked.
void TestWeakWindow::undoingTheReloadAsksNothingUntilRedo()
{
    MainWindow window;
    window.show();
    const QByteArray tampered
            = "Mail\n    bank.example\tmorlix/1 set=hexl len=4 counter=1\n    mail.example\n"
              "shop.example\n";
    QVERIFY(replaceByRename(tampered));
    QTRY_COMPARE_WITH_TIMEOUT(shownStrings(window), tampered, 5000);

    QVERIFY(!trigger(window, "undoAction").shown);
    QCOMPARE(shownStrings(window), start);
    QVERIFY(selectPublicString(window, QStringLiteral("bank.example")));
    QVERIFY(!make(window, QStringLiteral("master")).shown);
    QVERIFY(!warningOf(window)->isVisible());

    QVERIFY(!trigger(window, "redoAction").shown);
    QCOMPARE(shownStrings(window), tampered);
    QVERIFY(selectPublicString(window, QStringLiteral("bank.example")));
    QCOMPARE(describe(make(window, QStringLiteral("master"))),
             describe(MessageBoxes::weakerSiteBeforeMaking(QStringLiteral("bank.example"), 104, 16)));
}

// Settings that got stronger, or stayed as weak as they were, are nothing new to warn about.
void TestWeakWindow::reloadThatStrengthensASiteAsksNothing()
{
    const QByteArray weak = "Mail\n    bank.example\tmorlix/1 set=hexl len=4\n    mail.example\tmorlix/1 "
                            "set=custom:01 len=6\nshop.example\n";
    QVERIFY(writePortableFile(stringsFileName, weak));
    MainWindow window;
    window.show();

    // bank.example 16 → 40 bits; mail.example 6 → 12, still weak but stronger; shop.example's note.
    const QByteArray stronger
            = "Mail\n    bank.example\tmorlix/1 set=hexl len=10\n    mail.example\tmorlix/1 "
              "set=custom:01 len=12\nshop.example\tnote=moved\n";
    QVERIFY(replaceByRename(stronger));
    QTRY_COMPARE_WITH_TIMEOUT(shownStrings(window), stronger, 5000);
    QCOMPARE(window.findChild<ClipboardStatus *>()->text(),
             QStringLiteral("morlixstrings.txt changed on disk: reloaded"));
    for (const QString &site :
         {QStringLiteral("bank.example"), QStringLiteral("mail.example"), QStringLiteral("shop.example")}) {
        QVERIFY(selectPublicString(window, site));
        const SeenBox box = make(window, QStringLiteral("master"));
        QVERIFY2(!box.shown, qPrintable(site + QStringLiteral(": ") + box.text));
    }
}

// With unsaved edits the file's change is merged: the preview names the site it leaves weaker, with
// both numbers, before anything changes; after OK, Make asks about it.
void TestWeakWindow::mergeNamesTheWeakerSiteBeforeItChanges()
{
    MainWindow window;
    window.show();
    const TreeModel *model = widget<StringsView>(window, "qtwStrings")->treeModel();
    QVERIFY(selectPublicString(window, QStringLiteral("shop.example")));
    const_cast<TreeModel *>(model)->setData(widget<StringsView>(window, "qtwStrings")->currentItem(),
                                            QStringLiteral("morlix/1 len=12"), TreeModel::ExtraTextRole);
    QTRY_VERIFY(window.isWindowModified());

    const QByteArray tampered = "Mail\n    bank.example\tmorlix/1 set=custom:A counter=1\n    mail.example\n"
                                "shop.example\n";
    QStringList listed;
    const QStringList seen = workDialogs(
            [&] {
                QVERIFY(replaceByRename(tampered));
                QTRY_VERIFY_WITH_TIMEOUT(shownStrings(window).contains("set=custom:A"), 5000);
            },
            {[](QDialog *dialog) { pressButton(dialog, QStringLiteral("Merge")); },
             [&listed](QDialog *dialog) {
                 if (auto *list = dialog->findChild<QListWidget *>(QStringLiteral("qlwMergeChanges"))) {
                     for (int row = 0; row < list->count(); ++row)
                         listed << list->item(row)->text();
                 }
                 dialog->accept();
             }});
    QCOMPARE(seen, QStringList({QStringLiteral("File Changed"), QStringLiteral("Merge")}));
    QVERIFY2(listed.contains(QStringLiteral("Weaker settings for bank.example: about 0 bits, was about 104")),
             qPrintable(listed.join(QLatin1Char('\n'))));

    QVERIFY(selectPublicString(window, QStringLiteral("bank.example")));
    QCOMPARE(describe(make(window, QStringLiteral("master"))),
             describe(MessageBoxes::weakerSiteBeforeMaking(QStringLiteral("bank.example"), 104, 0)));
}

// morlix.ini reloaded with a two-character set: every site that takes the window's set is weaker
// (MD2's 16 characters: 104 → 16 bits). Make asks once per such site; a site that pins both its hash
// function and its set, or settings the user chose since, ask nothing.
void TestWeakWindow::settingsReloadAsksForTheSitesThatFollowTheWindow()
{
    QVERIFY(writePortableFile(stringsFileName,
                              "bank.example\tmorlix/1 counter=1\nshort.example\tmorlix/1 "
                              "len=4\npinned.example\tmorlix/1 hash=SHA-256 set=all\n"
                              "other.example\n"));
    MainWindow window;
    window.show();
    QVERIFY(replaceByRename(settingsBytes(0, charsetState(QStringLiteral("custom:01"))), settingsFileName));
    QTRY_COMPARE_WITH_TIMEOUT(window.findChild<ClipboardStatus *>()->text(),
                              QStringLiteral("morlix.ini changed on disk: reloaded. Weaker window settings: "
                                             "about 16 bits, was about 104"),
                              5000);
    QCOMPARE(warningOf(window)->accessibleName(),
             QStringLiteral(
                     "Weaker window settings from morlix.ini: about 16 bits, was about 104. Make Morlix "
                     "asks before it uses them for a site."));

    // len=4: 4 × log2(94) = 26 bits before, 4 now.
    const QList<std::pair<QString, MessageBoxes::Box>> asking{
            {QStringLiteral("bank.example"),
             MessageBoxes::weakerWindowSettingsBeforeMaking(QStringLiteral("bank.example"), 104, 16)},
            {QStringLiteral("short.example"),
             MessageBoxes::weakerWindowSettingsBeforeMaking(QStringLiteral("short.example"), 26, 4)}};
    for (const auto &[site, box] : asking) {
        QVERIFY(selectPublicString(window, site));
        QCOMPARE(describe(make(window, QStringLiteral("master"))), describe(box));
        resultOf(window)->clear();
        QVERIFY2(!make(window, QStringLiteral("master")).shown, qPrintable(site));
        QCOMPARE(warningOf(window)->isVisible(), true);
    }
    QVERIFY(selectPublicString(window, QStringLiteral("pinned.example")));
    QVERIFY(!make(window, QStringLiteral("master")).shown);

    // The user picks the hash function: what follows is theirs, and the site line already says it.
    widget<QComboBox>(window, "qcbHashAlgo")->setCurrentIndex(2);
    QVERIFY(selectPublicString(window, QStringLiteral("other.example")));
    QVERIFY(!make(window, QStringLiteral("master")).shown);
    QCOMPARE(warningOf(window)->accessibleName(), weakWords(16));
}

QTEST_MAIN(TestWeakWindow)
#include "tst_weakwindow.moc"
