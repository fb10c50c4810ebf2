/*
 * Runs the tree commands of a real MainWindow and checks what they leave in the model, the
 * selection, the message boxes and the strings file. A test that needs items writes the file into
 * the portable folder before it constructs the window, as the window's tree starts from it. The
 * test then makes an item current, triggers an action by name and compares the whole tree through
 * dumpTree, where leading dots give the depth. Each test builds its own window, so no tree state
 * passes from one to the next.
 */
#include "app/window/mainwindow.h"

#include "actions.h"
#include "boxdescription.h"
#include "filesizelimit.h"
#include "modalbox.h"
#include "portablefoldertest.h"
#include "treedump.h"
#include "widgetlookup.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeView>

// The tree commands: insert, remove, shortcuts, the context menu, Save Strings.

namespace {

QTreeView *tree(const MainWindow &window)
{
    return widget<QTreeView>(window, "qtwStrings");
}

QModelIndex current(const MainWindow &window)
{
    return tree(window)->selectionModel()->currentIndex();
}

void makeCurrent(const MainWindow &window, const QModelIndex &index)
{
    tree(window)->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

// The item reached by taking these rows from the top, one level each.
QModelIndex indexAt(const QAbstractItemModel &model, const QList<int> &path)
{
    // The invalid index stands for the root, so the first row is looked up at the top level: {0,
    // 1, 0} leads from Mail to b.example to deep. Paths must name existing rows, because a miss
    // gives an invalid index again and the next step would restart at the top.
    QModelIndex index;
    for (int row : path)
        index = model.index(row, 0, index);
    return index;
}

} // namespace

class TestTreeCommands : public PortableFolderTest
{
    Q_OBJECT

private slots:
    void rowCommandsNeedACurrentItem();
    void insertChildWithoutCurrentAddsAFirstTopLevelItem();
    void insertChildGoesBeforeExistingChildren();
    void insertRowAddsTheNextSibling_data();
    void insertRowAddsTheNextSibling();
    void removeRowAsksOnlyForASubtree_data();
    void removeRowAsksOnlyForASubtree();
    void shortcutsTriggerTheTreeCommands();
    void contextMenuOpensAtTheCursor();
    void saveStringsWritesTheFile();
    void saveStringsReportsAFileThatCannotBeOpened();
    void saveStringsKeepsOldFileWhenWriteFails();
};

void TestTreeCommands::rowCommandsNeedACurrentItem()
{
    QVERIFY(writePortableFile(stringsFileName, "a\nb\n"));
    const MainWindow window;
    // The row commands act on or beside the current item, so they are off without one. Insert
    // Child stays on, since it can still add at the top level.
    QVERIFY(!action(window, "insertRowAction")->isEnabled());
    QVERIFY(!action(window, "removeRowAction")->isEnabled());
    QVERIFY(action(window, "insertChildAction")->isEnabled());
    QVERIFY(action(window, "saveStringsAction")->isEnabled());

    makeCurrent(window, tree(window)->model()->index(1, 0));
    QVERIFY(action(window, "insertRowAction")->isEnabled());
    QVERIFY(action(window, "removeRowAction")->isEnabled());

    // Removing the last item leaves no current index: the menu's opening brings the state back.
    action(window, "removeRowAction")->trigger();
    // This second trigger needs no makeCurrent: once b is gone, a has become current and is
    // removed here.
    action(window, "removeRowAction")->trigger();
    QCOMPARE(tree(window)->model()->rowCount(), 0);
    QMetaObject::invokeMethod(widget<QMenu>(window, "actionsMenu"), "aboutToShow");
    QVERIFY(!action(window, "insertRowAction")->isEnabled());
    QVERIFY(!action(window, "removeRowAction")->isEnabled());
}

void TestTreeCommands::insertChildWithoutCurrentAddsAFirstTopLevelItem()
{
    QVERIFY(writePortableFile(stringsFileName, "a\n"));
    const MainWindow window;
    action(window, "insertChildAction")->trigger();
    QCOMPARE(dumpTree(*tree(window)->model()), QStringLiteral("[No data]\na\n"));
    QCOMPARE(current(window), tree(window)->model()->index(0, 0));
    QCOMPARE(tree(window)->selectionModel()->selectedIndexes(), QModelIndexList{current(window)});
    QVERIFY(action(window, "insertRowAction")->isEnabled());
    QVERIFY(action(window, "removeRowAction")->isEnabled());
    QCOMPARE(tree(window)->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Strings"));
}

void TestTreeCommands::insertChildGoesBeforeExistingChildren()
{
    QVERIFY(writePortableFile(stringsFileName, "a\n    a1\n    a2\n"));
    const MainWindow window;
    const QModelIndex a = tree(window)->model()->index(0, 0);
    makeCurrent(window, a);
    action(window, "insertChildAction")->trigger();
    QCOMPARE(dumpTree(*tree(window)->model()), QStringLiteral("a\n.[No data]\n.a1\n.a2\n"));
    QCOMPARE(current(window), tree(window)->model()->index(0, 0, a));
}

void TestTreeCommands::insertRowAddsTheNextSibling_data()
{
    QTest::addColumn<QList<int>>("path");
    QTest::addColumn<QString>("tree");
    // {0, 1} is a2, so the new item becomes row 2 under a. In the next case {0} is a itself, and
    // the new top-level row 1 follows a's whole subtree in the dump.
    QTest::newRow("after the last child")
            << QList<int>{0, 1} << QStringLiteral("a\n.a1\n.a2\n.[No data]\nb\n");
    QTest::newRow("below a top-level item") << QList<int>{0} << QStringLiteral("a\n.a1\n.a2\n[No data]\nb\n");
}

void TestTreeCommands::insertRowAddsTheNextSibling()
{
    QFETCH(QList<int>, path);
    QFETCH(QString, tree);
    QVERIFY(writePortableFile(stringsFileName, "a\n    a1\n    a2\nb\n"));
    const MainWindow window;
    // The fetched QString named tree hides the helper function, hence the :: here and below.
    QAbstractItemModel *model = ::tree(window)->model();
    const QModelIndex index = indexAt(*model, path);
    makeCurrent(window, index);
    action(window, "insertRowAction")->trigger();
    QCOMPARE(dumpTree(*model), tree);
    // index can still be used after the insertion: the new row goes below it, so its own row and
    // parent stay the same.
    QCOMPARE(current(window), index.siblingAtRow(index.row() + 1)); // the new item, open for its label
    QVERIFY(::tree(window)->indexWidget(current(window)));
}

void TestTreeCommands::removeRowAsksOnlyForASubtree_data()
{
    QTest::addColumn<QList<int>>("path");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("question"); // empty: removed without a question
    QTest::addColumn<QString>("tree");

    const QString all = QStringLiteral("Mail\n.a.example\n.b.example\n..deep\nBank\n");
    // The number in the question counts every level: Mail has two children, but deep below
    // b.example makes it three strings.
    const QString mailQuestion = describe(MessageBoxes::removeRow(QStringLiteral("Mail"), 3));
    QTest::newRow("top-level leaf") << QList<int>{1} << QString() << QString()
                                    << QStringLiteral("Mail\n.a.example\n.b.example\n..deep\n");
    QTest::newRow("nested leaf") << QList<int>{0, 1, 0} << QString() << QString()
                                 << QStringLiteral("Mail\n.a.example\n.b.example\nBank\n");
    QTest::newRow("subtree, Remove") << QList<int>{0} << "Remove" << mailQuestion << QStringLiteral("Bank\n");
    QTest::newRow("subtree, Cancel") << QList<int>{0} << "Cancel" << mailQuestion << all;
    QTest::newRow("subtree, Escape") << QList<int>{0} << "Escape" << mailQuestion << all;
    QTest::newRow("one string below") << QList<int>{0, 1} << "Remove"
                                      << describe(MessageBoxes::removeRow(QStringLiteral("b.example"), 1))
                                      << QStringLiteral("Mail\n.a.example\nBank\n");
}

void TestTreeCommands::removeRowAsksOnlyForASubtree()
{
    QFETCH(QList<int>, path);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(QString, tree);

    QVERIFY(writePortableFile(stringsFileName, "Mail\n    a.example\n    b.example\n        deep\nBank\n"));
    const MainWindow window;
    QAbstractItemModel *model = ::tree(window)->model();
    const QModelIndex index = indexAt(*model, path);
    makeCurrent(window, index);

    const QList<SeenBox> boxes
            = answerMessageBoxesOf([&] { action(window, "removeRowAction")->trigger(); }, {answer});
    if (question.isEmpty()) {
        QCOMPARE(boxes.size(), 0);
    } else {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(describe(boxes[0]), question);
    }
    QCOMPARE(dumpTree(*model), tree);
}

void TestTreeCommands::shortcutsTriggerTheTreeCommands()
{
    MainWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QAbstractItemModel *model = tree(window)->model();

    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier); // Insert Child, one stroke
    QCOMPARE(dumpTree(*model), QStringLiteral("[No data]\n"));

    QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier); // Insert Row needs its second stroke
    QCOMPARE(model->rowCount(), 1);
    QTest::keyClick(&window, Qt::Key_R);
    QCOMPARE(model->rowCount(), 2);

    // The counts between the strokes show that Ctrl+R alone removes nothing. The removed row has
    // no children, so no question interrupts the test.
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier); // Remove Row, then R
    QCOMPARE(model->rowCount(), 2);
    QTest::keyClick(&window, Qt::Key_R);
    QCOMPARE(model->rowCount(), 1);
}

void TestTreeCommands::contextMenuOpensAtTheCursor()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QMenu *popup = nullptr;
    // A QMenu is a top-level widget even when it has a parent, so menus owned by other widgets
    // turn up here too. The popup is the one that holds Insert Row and has no parent.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *menu = qobject_cast<QMenu *>(top);
        if (menu && menu->actions().contains(action(window, "insertRowAction")) && !menu->parent())
            popup = menu;
    }
    QVERIFY(popup);
    // The cursor is put away from the point sent with the signal, so the position check below can
    // tell a menu opened at the cursor from one opened at the signal's point.
    QCursor::setPos(window.mapToGlobal(QPoint(100, 200)));
    // A right click in the empty area below the items.
    emit tree(window)->customContextMenuRequested(QPoint(5, 190));
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(popup->pos(), QCursor::pos());
    QVERIFY(!action(window, "removeRowAction")->isEnabled());
    popup->close();
}

void TestTreeCommands::saveStringsWritesTheFile()
{
    QVERIFY(writePortableFile(stringsFileName, "a\r\n    b\r\n  \nc\n"));
    const MainWindow window;
    SeenBox box = trigger(window, "saveStringsAction");
    QCOMPARE(describe(box), describe(MessageBoxes::stringsSaved()));
    QCOMPARE(readPortableFile(stringsFileName), QByteArray("a\n    b\nc\n"));

    // Rows 0 and 1 are a, with b below it, and c. An empty tree is saved as a file of zero bytes;
    // the file is not removed.
    QVERIFY(tree(window)->model()->removeRows(0, 2));
    box = trigger(window, "saveStringsAction");
    QCOMPARE(describe(box), describe(MessageBoxes::stringsSaved()));
    QVERIFY(QFile::exists(portableFile(stringsFileName)));
    QCOMPARE(readPortableFile(stringsFileName), QByteArray());
}

void TestTreeCommands::saveStringsReportsAFileThatCannotBeOpened()
{
    const MainWindow window;
    // A folder under the file's name cannot be opened for writing by any user, while missing
    // permissions would not stop root. It is made after the window, which therefore starts without
    // a strings file.
    QVERIFY(QDir(portableFolder()).mkdir(stringsFileName));
    const SeenBox box = trigger(window, "saveStringsAction");
    // The wording of the reason is not fixed here, so the box's own text goes into the expected
    // box and the comparison covers the rest.
    QCOMPARE(describe(box), describe(MessageBoxes::stringsNotOpened(box.informativeText)));
    QVERIFY(!box.informativeText.isEmpty()); // and says why
    QVERIFY(QFileInfo(portableFile(stringsFileName)).isDir());
}

void TestTreeCommands::saveStringsKeepsOldFileWhenWriteFails()
{
    const QByteArray original("kept\n    as it was\n");
    QVERIFY(writePortableFile(stringsFileName, original));
    const MainWindow window;
    QAbstractItemModel *model = tree(window)->model();
    // Fifty labels of 22 characters, each with a line end, make 1150 bytes, far above the limit of
    // 100. The old file's 19 bytes would have fitted.
    QVERIFY(model->insertRows(0, 50));
    for (int row = 0; row < 50; ++row)
        QVERIFY(model->setData(model->index(row, 0), QStringLiteral("a longer public string")));
    // The limited run hands back only an int, so the box's text is judged inside it and 0 stands
    // for the expected message.
    const int status = runWithFileSizeLimit(100, [&] {
        const SeenBox box = trigger(window, "saveStringsAction");
        return box.text == QLatin1String("The file morlixstrings.txt could not be written!") ? 0 : 1;
    });
    QCOMPARE(status, 0);
    QCOMPARE(readPortableFile(stringsFileName), original);
}

QTEST_MAIN(TestTreeCommands)
#include "tst_treecommands.moc"
