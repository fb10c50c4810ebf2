/*
 * Drives the main window with key presses and menu actions on a small strings file, and checks
 * what Find does to the tree. Most tests open a FindWindow, type a query and compare a text dump
 * of the rows shown and the path of the current item. Further tests cover the place of the
 * no-match hint, stepping and closing by key, and keyboard search in the tree. The last one edits,
 * undoes and redoes under a filter, then closes Find to compare the whole tree.
 */
#include "app/widgets/messageboxes.h"
#include "app/window/mainwindow.h"
#include "derive/derivation.h"

#include "boxdescription.h"
#include "modalbox.h"
#include "portablefoldertest.h"
#include "treedump.h"
#include "widgetlookup.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

// Find above the tree: what it shows, which item is current, its keys, and edits made while it
// shows part of the tree.

namespace {

// The bytes are Latin-1. The literal is split after \xDF because the following "e" is a hex digit
// too and would be read as part of the escape. Tests address the top level by row: Mail 0,
// Shopping 1, Banks 2, Google 3, HFPTW3042 4.
const QByteArray fixture = "Mail\n"
                           "    mail.google.com\n"
                           "    posteo.de\n"
                           "Shopping\n"
                           "    amazon.de\n"
                           "    gog.com\n"
                           "    stra\xDF"
                           "e.example\n"
                           "Banks\n"
                           "    My Bank\n"
                           "    caf\xE9\n"
                           "Google\n"
                           "    drive\n"
                           "HFPTW3042\n";

// The main window with short ways to the widgets that the tests read. Widgets and model are looked
// up at each call, so the answers fit the state of that moment.
struct FindWindow
{
    MainWindow main;

    FindWindow()
    {
        main.show();
        main.activateWindow();
        // Key presses go to the focus widget, which exists only once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&main));
    }
    QTreeView *tree() { return widget<QTreeView>(main, "qtwStrings"); }
    QLineEdit *find() { return widget<QLineEdit>(main, "qleFind"); }
    QString current() { return pathOf(tree()->currentIndex()); }
    QString shown() { return dumpTree(*tree()->model()); }
    // Ctrl+F, then the query typed into the field.
    void type(const QString &query)
    {
        // Sent to whichever widget has the focus, as a user's key press would be. The wait comes
        // before the query so that no letter is typed ahead of the field taking the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(find()->hasFocus());
        QTest::keyClicks(find(), query);
    }
    bool saysNoMatch() { return widget<QLabel>(main, "qlFindNoMatch")->isVisible(); }
};

} // namespace

class TestFind : public PortableFolderTest
{
    Q_OBJECT

public:
    TestFind() : PortableFolderTest({{stringsFileName, fixture}}) { }

private slots:
    void findIsInTheStringsMenuAndHiddenUntilAsked();
    void showsMatchesAndMakesTheFirstCurrent_data();
    void showsMatchesAndMakesTheFirstCurrent();
    void noMatchLeavesNothingForMake();
    void noMatchHintStaysClearOfTheClearButton_data();
    void noMatchHintStaysClearOfTheClearButton();
    void keysStepReturnAndClose();
    void typingInTheTreeReachesOnlyWhatFindShows();
    void editsWhileFilteredChangeTheRealTree();
};

void TestFind::findIsInTheStringsMenuAndHiddenUntilAsked()
{
    FindWindow window;
    auto *action = widget<QAction>(window.main, "findAction");
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("Find\u2026"));
    QCOMPARE(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    QVERIFY(widget<QMenu>(window.main, "actionsMenu")->actions().contains(action));
    QVERIFY(!window.find()->isVisible());
    // Taken while Find is still hidden, as the measure for the room the field takes from the tree.
    const QRect treeBefore = window.tree()->geometry();

    action->trigger();
    QTRY_VERIFY(window.find()->isVisible());
    QVERIFY(window.find()->hasFocus());
    // Above the tree, which gives up the room; the window keeps its size.
    QTRY_VERIFY(window.find()->geometry().bottom() < window.tree()->geometry().top());
    // The field starts where the tree started and the tree still ends where it ended, so the
    // field's height came out of the tree alone.
    QCOMPARE(window.find()->geometry().top(), treeBefore.top());
    QCOMPARE(window.tree()->geometry().bottom(), treeBefore.bottom());
}

// The column "shown" is the dump of the filtered tree: one line for each item, with a dot in front
// of an item inside a folder. "current" is the path of the item that Find should select, empty
// when nothing matches.
void TestFind::showsMatchesAndMakesTheFirstCurrent_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("current");

    QTest::newRow("prefix") << "amaz"
                            << "Shopping\n.amazon.de\n"
                            << "Shopping/amazon.de";
    // The folder Google matches too and shows what it holds.
    QTest::newRow("middle") << "google"
                            << "Mail\n.mail.google.com\nGoogle\n.drive\n"
                            << "Mail/mail.google.com";
    QTest::newRow("case") << "GOG"
                          << "Shopping\n.gog.com\n"
                          << "Shopping/gog.com";
    // Neither case nor accent counts: "CAFE" finds the item with the small accented letter, and
    // the next row finds it by an accented capital.
    QTest::newRow("Latin-1, typed plain") << "CAFE"
                                          << "Banks\n.caf\u00E9\n"
                                          << QStringLiteral("Banks/caf\u00E9");
    QTest::newRow("Latin-1, typed with its accent") << QStringLiteral("f\u00C9") << "Banks\n.caf\u00E9\n"
                                                    << QStringLiteral("Banks/caf\u00E9");
    // The sharp s compares as "ss", so a query one letter longer than the item's own spelling
    // still matches.
    QTest::newRow("Latin-1, written out") << "STRASSE"
                                          << "Shopping\n.stra\u00DFe.example\n"
                                          << QStringLiteral("Shopping/stra\u00DFe.example");
    // The folder matches first, but Find selects the first site, so that Make makes a site's password.
    QTest::newRow("folder name") << "bank"
                                 << "Banks\n.My Bank\n.caf\u00E9\n"
                                 << "Banks/My Bank";
    // An item at the top level with nothing in it is a match to select itself, unlike the folder
    // in the row above.
    QTest::newRow("top level item") << "3042"
                                    << "HFPTW3042\n"
                                    << "HFPTW3042";
    QTest::newRow("no match") << "xyzzy"
                              << ""
                              << "";
}

void TestFind::showsMatchesAndMakesTheFirstCurrent()
{
    QFETCH(QString, query);
    QFETCH(QString, shown);
    QFETCH(QString, current);

    FindWindow window;
    // Starts on the last top level item, so that in the other rows the current item has to move,
    // or go away, because of the query.
    window.tree()->setCurrentIndex(window.tree()->model()->index(4, 0)); // HFPTW3042
    window.type(query);
    QCOMPARE(window.shown(), shown);
    QCOMPARE(window.current(), current);
    QCOMPARE(window.saysNoMatch(), shown.isEmpty());
    // The loop below follows indexBelow, which visits only rows in view. A closed folder is itself
    // visited and fails the check, so its hidden children cannot slip through unnoticed.
    if (!current.isEmpty()) {
        QCOMPARE(window.tree()->selectionModel()->selectedIndexes(),
                 QModelIndexList{window.tree()->currentIndex()});
        // Every shown folder is open, so every match is in view.
        for (QModelIndex at = window.tree()->model()->index(0, 0); at.isValid();
             at = window.tree()->indexBelow(at))
            QVERIFY(!window.tree()->model()->hasChildren(at) || window.tree()->isExpanded(at));
    }
}

void TestFind::noMatchLeavesNothingForMake()
{
    FindWindow window;
    // With an item current beforehand, the invalid index checked below can only come from the
    // query that matches nothing.
    window.tree()->setCurrentIndex(window.tree()->model()->index(4, 0));
    // With a password filled in, the site is the one thing missing when Make is clicked.
    widget<QLineEdit>(window.main, "qlePassword")->setText(QStringLiteral("correct horse"));
    window.type(QStringLiteral("xyzzy"));
    QVERIFY(!window.tree()->currentIndex().isValid());
    QVERIFY(window.saysNoMatch());
    QCOMPARE(window.find()->accessibleDescription(), QStringLiteral("No site matches"));
    // The click is passed in as a callback, and what the message box showed comes back for
    // comparison with the refusal for an empty public string.
    const SeenBox box
            = closeMessageBoxOf([&] { widget<QPushButton>(window.main, "qpbMakeMorlix")->click(); });
    QCOMPARE(describe(box), describe(MessageBoxes::refusal(Derivation::Refusal::EmptyPublicString)));
    // The refusal must also leave the output empty, so that no password appears for an item the
    // user cannot see.
    QVERIFY(widget<QPlainTextEdit>(window.main, "qteHashPassword")->toPlainText().isEmpty());

    // One key less that matches again: the first match is current, the message goes.
    QTest::keyClick(window.find(), Qt::Key_Backspace);
    // The five Backspaces empty the field. After the fourth, "x" is left, which is found in
    // "example"; after the fifth nothing is left, and "posteo" starts from an empty field.
    QTest::keyClick(window.find(), Qt::Key_Backspace);
    QTest::keyClick(window.find(), Qt::Key_Backspace);
    QTest::keyClick(window.find(), Qt::Key_Backspace); // "x"
    QTest::keyClick(window.find(), Qt::Key_Backspace);
    QTest::keyClicks(window.find(), QStringLiteral("posteo"));
    QVERIFY(!window.saysNoMatch());
    QCOMPARE(window.current(), QStringLiteral("Mail/posteo.de"));
    // The description for screen readers has to go together with the visible hint, or they would
    // go on announcing that nothing matches.
    QVERIFY(window.find()->accessibleDescription().isEmpty());
}

void TestFind::noMatchHintStaysClearOfTheClearButton_data()
{
    QTest::addColumn<int>("windowPoints"); // 0: the desktop's font
    QTest::addColumn<int>("fieldPoints"); // 0: the window's
    QTest::addColumn<Qt::LayoutDirection>("direction");
    // Whether the hint is expected to be shortened, which also decides if it needs a tool tip.
    QTest::addColumn<bool>("elided");

    QTest::newRow("desktop font") << 0 << 0 << Qt::LeftToRight << false;
    QTest::newRow("right to left") << 0 << 0 << Qt::RightToLeft << false;
    QTest::newRow("large font") << 20 << 0 << Qt::LeftToRight << false;
    // A field too narrow for the hint at half its room: the hint gives way, whole in its tool tip.
    QTest::newRow("narrow field") << 0 << 30 << Qt::LeftToRight << true;
    // Mirrored, the clear button is at the left end of the field, so the hint and the reserved
    // margin have to change sides as well.
    QTest::newRow("narrow field, right to left") << 0 << 30 << Qt::RightToLeft << true;
}

void TestFind::noMatchHintStaysClearOfTheClearButton()
{
    QFETCH(int, windowPoints);
    QFETCH(int, fieldPoints);
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(bool, elided);

    FindWindow window;
    window.main.setLayoutDirection(direction);
    // The window's font is set before the field's own. A size of 0 leaves that widget's font
    // alone, so the narrow rows enlarge the field's font without setting the window's.
    for (auto [points, widget] :
         {std::pair<int, QWidget *>{windowPoints, &window.main}, {fieldPoints, window.find()}}) {
        if (points > 0) {
            QFont font = widget->font();
            font.setPointSize(points);
            widget->setFont(font);
        }
    }
    window.type(QStringLiteral("xyzzy"));
    QVERIFY(window.saysNoMatch());
    auto *hint = widget<QLabel>(window.main, "qlFindNoMatch");
    const QList<QToolButton *> buttons = window.find()->findChildren<QToolButton *>();
    // The clear button is expected to be the only tool button in the field; a second one would
    // make first() ambiguous.
    QCOMPARE(buttons.size(), 1);
    const QToolButton *clear = buttons.first();
    QTRY_VERIFY(clear->isVisible());
    QTRY_VERIFY2(!hint->geometry().intersects(clear->geometry()),
                 qPrintable(QStringLiteral("hint %1,%2 %3 wide, clear button %4,%5 %6 wide")
                                    .arg(hint->x())
                                    .arg(hint->y())
                                    .arg(hint->width())
                                    .arg(clear->x())
                                    .arg(clear->y())
                                    .arg(clear->width())));
    // Inside the field, its whole text drawn, just before the clear button.
    QVERIFY(window.find()->rect().contains(hint->geometry()));
    // text() is what the label really holds, so in the narrow rows this measures the shortened
    // text.
    QVERIFY(hint->width() >= hint->fontMetrics().horizontalAdvance(hint->text()));
    // QRect::right() is x + width - 1. A hint at 100 that is 80 wide ends at 179, and a button
    // starting at 180 gives a gap of 1, so any gap above 0 means they do not overlap.
    const int gap = direction == Qt::LeftToRight ? clear->x() - hint->geometry().right()
                                                 : hint->x() - clear->geometry().right();
    QVERIFY2(gap > 0 && gap <= hint->fontMetrics().averageCharWidth() + 4, qPrintable(QString::number(gap)));
    const QMargins margins = window.find()->textMargins();
    // The field's text margin on the hint's side is at least as wide as the hint, which keeps the
    // typed text from running beneath it.
    QVERIFY((direction == Qt::LeftToRight ? margins.right() : margins.left()) >= hint->width());
    QCOMPARE(hint->text() != QStringLiteral("No site matches"), elided);
    QCOMPARE(hint->toolTip(), elided ? QStringLiteral("No site matches") : QString());
    // The accessible description holds the full sentence even where the visible hint is shortened.
    QCOMPARE(window.find()->accessibleDescription(), QStringLiteral("No site matches"));

    // A match takes the hint and its room away.
    window.find()->setText(QStringLiteral("gog"));
    QVERIFY(!window.saysNoMatch());
    // Default margins are all zero: the room is given back to the typed text.
    QCOMPARE(window.find()->textMargins(), QMargins());
}

void TestFind::keysStepReturnAndClose()
{
    FindWindow window;
    // Puts the folders into a known state with only Banks open, for the comparison after Find
    // closes.
    window.tree()->collapseAll();
    window.tree()->expand(window.tree()->model()->index(2, 0)); // Banks open before Find
    window.type(QStringLiteral(".de"));
    // The query has two matches, posteo.de and amazon.de, in different folders, so stepping has to
    // cross from Mail to Shopping.
    QCOMPARE(window.current(), QStringLiteral("Mail/posteo.de"));
    QTest::keyClick(window.find(), Qt::Key_Down);
    QCOMPARE(window.current(), QStringLiteral("Shopping/amazon.de"));
    QTest::keyClick(window.find(), Qt::Key_Down); // the last match: stays
    QCOMPARE(window.current(), QStringLiteral("Shopping/amazon.de"));
    QTest::keyClick(window.find(), Qt::Key_Up);
    QCOMPARE(window.current(), QStringLiteral("Mail/posteo.de"));
    // Leaves the second match current. If Return or Escape went back to the first match, the
    // checks below would see posteo.de.
    QTest::keyClick(window.find(), Qt::Key_Down);

    // Return: to the tree, on the match, still filtered.
    QTest::keyClick(window.find(), Qt::Key_Return);
    QTRY_VERIFY(window.tree()->hasFocus());
    QVERIFY(window.find()->isVisible());
    QCOMPARE(window.current(), QStringLiteral("Shopping/amazon.de"));

    // Ctrl+F again goes back to the field with its text selected; Escape closes Find.
    QTest::keyClick(window.tree(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(window.find()->hasFocus());
    // With the old query selected, typing replaces it instead of adding to it.
    QCOMPARE(window.find()->selectedText(), QStringLiteral(".de"));
    QTest::keyClick(window.find(), Qt::Key_Escape);
    QVERIFY(!window.find()->isVisible());
    QTRY_VERIFY(window.tree()->hasFocus());
    QCOMPARE(window.shown(), dumpTree(*window.tree()->model()));
    // All five top level items are back, where the filter had left only Mail and Shopping.
    QCOMPARE(window.tree()->model()->rowCount(), 5);
    QCOMPARE(window.current(), QStringLiteral("Shopping/amazon.de"));
    // The folders as they were, and the way to the item found.
    QAbstractItemModel *model = window.tree()->model();
    // Mail was open while its match was shown, and closes again because it was closed before Find
    // and the current item is elsewhere.
    QVERIFY(!window.tree()->isExpanded(model->index(0, 0))); // Mail
    QVERIFY(window.tree()->isExpanded(model->index(1, 0))); // Shopping, where the item is
    QVERIFY(window.tree()->isExpanded(model->index(2, 0))); // Banks, open before
    QVERIFY(!window.tree()->isExpanded(model->index(3, 0))); // Google

    // Escape in the tree closes Find too.
    window.type(QStringLiteral("drive"));
    QTest::keyClick(window.find(), Qt::Key_Return);
    QTest::keyClick(window.tree(), Qt::Key_Escape);
    QVERIFY(!window.find()->isVisible());
    // The current item is kept on this way out too, although Google was closed before this search.
    QCOMPARE(window.current(), QStringLiteral("Google/drive"));
}

void TestFind::typingInTheTreeReachesOnlyWhatFindShows()
{
    FindWindow window;
    window.type(QStringLiteral(".de"));
    QTest::keyClick(window.find(), Qt::Key_Down);
    QTest::keyClick(window.find(), Qt::Key_Return);
    QTRY_VERIFY(window.tree()->hasFocus());
    QCOMPARE(window.current(), QStringLiteral("Shopping/amazon.de"));
    // My Bank and mail.google.com are in the tree but not shown: the search passes them by.
    QTest::keyClick(window.tree(), Qt::Key_M);
    // The search goes on from amazon.de and wraps round to Mail. In the full tree, My Bank comes
    // after amazon.de and would have been reached first.
    QCOMPARE(window.current(), QStringLiteral("Mail"));
    // Letters typed within the interval join into one search. Without the pause the tree would
    // look for "mpo".
    QTest::qWait(QApplication::keyboardInputInterval() + 100); // a new search
    QTest::keyClicks(window.tree(), QStringLiteral("po"));
    QCOMPARE(window.current(), QStringLiteral("Mail/posteo.de"));
    // The letters went to the tree's own search and left the query as it was.
    QCOMPARE(window.find()->text(), QStringLiteral(".de"));
}

void TestFind::editsWhileFilteredChangeTheRealTree()
{
    FindWindow window;
    window.type(QStringLiteral("gog"));
    QCOMPARE(window.current(), QStringLiteral("Shopping/gog.com"));

    // Insert Row puts the new item right after the current one in the tree, not after the rows
    // Find hides, and shows it.
    widget<QAction>(window.main, "insertRowAction")->trigger();
    // The new item does not contain "gog", yet it is shown: an item just inserted stays in view
    // despite the filter.
    QCOMPARE(window.shown(), QStringLiteral("Shopping\n.gog.com\n.[No data]\n"));
    QTRY_VERIFY(window.main.isWindowModified());

    // Insert Child on the folder puts the item first in it.
    window.tree()->setCurrentIndex(window.tree()->model()->index(0, 0));
    // The first place in the real folder is before amazon.de, which is hidden here. The dump taken
    // after Find closes confirms that position.
    widget<QAction>(window.main, "insertChildAction")->trigger();
    QCOMPARE(window.current(), QStringLiteral("Shopping/[No data]"));
    QCOMPARE(window.shown(), QStringLiteral("Shopping\n.[No data]\n.gog.com\n.[No data]\n"));

    // A rename in the tree's editor.
    window.tree()->edit(window.tree()->currentIndex());
    // The tree's editor and the Find field are both line edits, so the check below makes sure that
    // the keys do not go into the query.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor && editor != window.find());
    // The new name has to replace the old text, not follow it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("steam"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Committed from a queued call.
    QTRY_COMPARE(window.shown(), QStringLiteral("Shopping\n.steam\n.gog.com\n.[No data]\n"));
    // Remove Row removes exactly the shown item.
    QAbstractItemModel *shownModel = window.tree()->model();
    // Row 1 of the shown folder is gog.com, but row 1 of the real folder is the hidden amazon.de.
    // A row number used without mapping would remove the wrong item.
    window.tree()->setCurrentIndex(shownModel->index(1, 0, shownModel->index(0, 0))); // gog.com
    widget<QAction>(window.main, "removeRowAction")->trigger();
    QCOMPARE(window.shown(), QStringLiteral("Shopping\n.steam\n.[No data]\n"));

    // Undo and Redo while Find shows part of the tree: each step in the tree itself, and in view.
    auto *undo = widget<QAction>(window.main, "undoAction");
    auto *redo = widget<QAction>(window.main, "redoAction");
    // What each undo should show, newest edit first: the removal, the rename, the inserted child
    // and the inserted row. Renamed, unnamed and restored items all stay in view.
    const QStringList steps{QStringLiteral("Shopping\n.steam\n.gog.com\n.[No data]\n"),
                            QStringLiteral("Shopping\n.[No data]\n.gog.com\n.[No data]\n"),
                            QStringLiteral("Shopping\n.gog.com\n.[No data]\n"),
                            QStringLiteral("Shopping\n.gog.com\n")};
    for (const QString &step : steps) {
        undo->trigger();
        QCOMPARE(window.shown(), step);
    }
    QCOMPARE(window.current(), QStringLiteral("Shopping/gog.com"));
    // Four edits and four undos lead back to the starting state, so the window no longer counts as
    // modified.
    QTRY_VERIFY(!window.main.isWindowModified());
    // One redo for each of the four undos brings back the state from before the first undo.
    for (int i = 0; i < 4; ++i)
        redo->trigger();
    QCOMPARE(window.shown(), QStringLiteral("Shopping\n.steam\n.[No data]\n"));

    QTest::keyClick(window.find(), Qt::Key_Escape);
    // Only the full tree shows where the edits landed: steam is first, amazon.de is untouched, and
    // the unnamed item stands between it and the next site, where gog.com was removed.
    QCOMPARE(
            dumpTree(*window.tree()->model()),
            QStringLiteral("Mail\n.mail.google.com\n.posteo.de\nShopping\n.steam\n.amazon.de\n.[No data]\n"
                           ".stra\u00DFe.example\nBanks\n.My Bank\n.caf\u00E9\nGoogle\n.drive\nHFPTW3042\n"));
    // The redone edits differ from the starting state again, and closing Find does not clear that.
    QTRY_VERIFY(window.main.isWindowModified());
}

QTEST_MAIN(TestFind)
#include "tst_find.moc"
