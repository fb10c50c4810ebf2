#include "app/window/mainwindow.h"
#include "strings/treemodel.h"

#include "app/tree/stringsview.h"

#include "actions.h"
#include "modalbox.h"
#include "portablefoldertest.h"
#include "treedump.h"
#include "widgetlookup.h"
#include "workdialogs.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

#include <functional>

// Undo and Redo of every tree edit, new items open for typing, and a click that does not rename.

namespace {

// The same tree in two notations, which must be changed together: the file indents by four spaces
// a level, the dump by one dot.
const QByteArray original("Mail\n    a.example\n    b.example\nBank\n");
const QString originalTree = QStringLiteral("Mail\n.a.example\n.b.example\nBank\n");

QTreeView *tree(const MainWindow &window)
{
    return widget<QTreeView>(window, "qtwStrings");
}

// The current item as its labels from the top ("Mail/a.example"); empty when there is none.
QString currentPath(const MainWindow &window)
{
    QStringList labels;
    for (QModelIndex at = tree(window)->currentIndex(); at.isValid(); at = at.parent())
        labels.prepend(at.data().toString());
    return labels.join(QLatin1Char('/'));
}

// Searches the model the view shows at the moment, so the index can be handed back to the view.
// While Find is open that is a proxy, and its indexes must not be mixed with those of the source
// model. No match gives an invalid index.
QModelIndex find(const MainWindow &window, const QString &label)
{
    const QAbstractItemModel *model = tree(window)->model();
    const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, label, 1,
                                               Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

void makeCurrent(const MainWindow &window, const QString &label)
{
    // Clearing the selection model drops the current index as well as the selection, which is the
    // state of having no current item.
    if (label.isEmpty())
        tree(window)->selectionModel()->clear();
    else
        tree(window)->setCurrentIndex(find(window, label));
}

// Shortcuts and keyboard focus depend on the window being active, so tests check this result
// before they send keys.
bool showActive(MainWindow &window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

// The unsaved marker, once the window has compared the tree with the file.
bool marked(MainWindow &window)
{
    QCoreApplication::processEvents();
    return window.isWindowModified();
}

QLineEdit *openEditor(const MainWindow &window)
{
    // The view returns an open editor as the index widget of its item. The result is null when the
    // current item has none; an editor on another item would not be noticed.
    return qobject_cast<QLineEdit *>(tree(window)->indexWidget(tree(window)->currentIndex()));
}

// Typed into the editor the command opened, then Return, as a user does.
void typeLabel(MainWindow &window, const QString &label)
{
    QLineEdit *editor = openEditor(window);
    QVERIFY(editor);
    QTest::keyClicks(editor, label);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!openEditor(window)); // the view commits after the key, from its event loop
    // A read site's rename shows the old/new view first (answered by the test's DialogAnswerer).
    QTRY_VERIFY(find(window, label).isValid());
}

// The strings file of a dumped tree: four spaces for each level's dot.
QByteArray fileOf(const QString &dump)
{
    QByteArray file;
    for (const QString &line : dump.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The depth is the number of dots at the start of the line, taken as the difference in
        // length once they are removed. For ".a.example" that is 10 - 9 = 1, which gives four
        // spaces and "a.example"; the anchor keeps the dot inside the label. A copy is used
        // because remove() changes its string.
        const qsizetype depth
                = line.size() - QString(line).remove(QRegularExpression(QStringLiteral("^\\.+"))).size();
        file += QByteArray(4 * depth, ' ') + line.mid(depth).toLatin1() + '\n';
    }
    return file;
}

using Edit = std::function<void(MainWindow &)>;

} // namespace

// Lets a function travel through a test data column and QFETCH. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Edit)

class TestTreeUndo : public PortableFolderTest
{
    Q_OBJECT

public:
    TestTreeUndo() : PortableFolderTest({{stringsFileName, original}}) { }

private:
    // Renames of read sites take the new label's password: these tests are about the tree.
    const DialogAnswerer renames{QStringLiteral("PasswordChangeDialog"),
                                 QStringLiteral("Use the New Password")};

public:
private slots:
    void initTestCase() { QApplication::setKeyboardInputInterval(1500); }
    void editsAreUndoneAndRedone_data();
    void editsAreUndoneAndRedone();
    void undoStepsBackThroughSeveralEdits();
    void undoWorksWhileFindShowsPartOfTheTree();
    void newItemsOpenForTyping_data();
    void newItemsOpenForTyping();
    void escapeKeepsTheNewItemsText();
    void renameOpensTheEditor();
    void aClickedRenameGivesWayToTyping();
    void aClickedRenameTakesWorkInTheEditor();
    void anEditorClosedWithoutTypingIsNoEdit_data();
    void anEditorClosedWithoutTypingIsNoEdit();
    void anEditThatChangesNothingKeepsRedo();
    void aNewItemAlwaysOpensForTyping();
    void aLabelBeingTypedWhenTheWindowGoes();
};

void TestTreeUndo::editsAreUndoneAndRedone_data()
{
    QTest::addColumn<QString>("before"); // the current item before the edit
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("edited"); // the tree after it
    QTest::addColumn<QString>("currentAfter"); // "*": as the view chooses
    QTest::addColumn<QString>("command"); // as Undo names it
    QTest::addColumn<QString>("currentUndone");
    QTest::addColumn<bool>("savedEdited"); // Save Strings between the edit and Undo
    QTest::addColumn<bool>("writtenAtOnce"); // a read site's rename: its answer is on disk at once

    const auto trigger
            = [](const char *name) { return Edit([name](MainWindow &w) { action(w, name)->trigger(); }); };
    const Edit rename = [](MainWindow &w) {
        action(w, "renameAction")->trigger();
        QLineEdit *editor = openEditor(w);
        QVERIFY(editor);
        editor->selectAll();
        typeLabel(w, QStringLiteral("ma"));
    };
    const Edit removeSubtree = [](MainWindow &w) {
        const QList<SeenBox> boxes = answerMessageBoxesOf([&] { action(w, "removeRowAction")->trigger(); },
                                                          {QStringLiteral("Remove")});
        QCOMPARE(boxes.size(), 1);
    };

    for (const bool saved : {false, true}) {
        const char *when = saved ? "saved after the edit" : "unsaved";
        QTest::addRow("rename, %s", when) << "Bank" << rename << "Mail\n.a.example\n.b.example\nma\n"
                                          << "ma"
                                          << "Rename “Bank”"
                                          << "Bank" << saved << true;
        QTest::addRow("insert row, %s", when) << "a.example" << trigger("insertRowAction")
                                              << "Mail\n.a.example\n.[No data]\n.b.example\nBank\n"
                                              << "Mail/[No data]"
                                              << "Insert Row"
                                              << "Mail/a.example" << saved << false;
        QTest::addRow("insert child, %s", when) << "Mail" << trigger("insertChildAction")
                                                << "Mail\n.[No data]\n.a.example\n.b.example\nBank\n"
                                                << "Mail/[No data]"
                                                << "Insert Child"
                                                << "Mail" << saved << false;
        QTest::addRow("insert child at the top, %s", when)
                << "" << trigger("insertChildAction") << "[No data]\nMail\n.a.example\n.b.example\nBank\n"
                << "[No data]"
                << "Insert Child"
                << "" << saved << false;
        QTest::addRow("remove a single site, %s", when)
                << "b.example" << trigger("removeRowAction") << "Mail\n.a.example\nBank\n"
                << "*"
                << "Remove Row “b.example”"
                << "Mail/b.example" << saved << false;
        QTest::addRow("remove a subtree, %s", when) << "Mail" << removeSubtree << "Bank\n"
                                                    << "*"
                                                    << "Remove Row “Mail”"
                                                    << "Mail" << saved << false;
    }
}

void TestTreeUndo::editsAreUndoneAndRedone()
{
    QFETCH(QString, before);
    QFETCH(Edit, edit);
    QFETCH(QString, edited);
    QFETCH(QString, currentAfter);
    QFETCH(QString, command);
    QFETCH(QString, currentUndone);
    QFETCH(bool, savedEdited);
    QFETCH(bool, writtenAtOnce);

    MainWindow window;
    QVERIFY(showActive(window));
    QAbstractItemModel *model = tree(window)->model();
    QAction *undo = action(window, "undoAction");
    QAction *redo = action(window, "redoAction");
    QVERIFY(!undo->isEnabled());
    makeCurrent(window, before);

    edit(window);
    QCOMPARE(dumpTree(*model), edited);
    if (currentAfter != QLatin1String("*"))
        QCOMPARE(currentPath(window), currentAfter);
    QCOMPARE(undo->text(), QStringLiteral("Undo ") + command);
    QVERIFY(undo->isEnabled());
    QVERIFY(!redo->isEnabled());
    QCOMPARE(marked(window), !writtenAtOnce);
    // Nothing else is saved on its own.
    QCOMPARE(readPortableFile(stringsFileName), writtenAtOnce ? fileOf(edited) : original);
    if (QLineEdit *editor = openEditor(window))
        QTest::keyClick(editor, Qt::Key_Escape); // a new item's editor: keep "[No data]"

    QByteArray onDisk = readPortableFile(stringsFileName);
    if (savedEdited) {
        QVERIFY(trigger(window, "saveStringsAction").shown);
        onDisk = readPortableFile(stringsFileName);
        QVERIFY(onDisk != original);
        QVERIFY(!marked(window));
    }
    savedEdited = savedEdited || writtenAtOnce; // the file holds the edit either way

    undo->trigger();
    QCOMPARE(dumpTree(*model), originalTree);
    QCOMPARE(currentPath(window), currentUndone);
    QCOMPARE(marked(window), savedEdited); // back at what the file holds, or away from it
    QCOMPARE(redo->text(), QStringLiteral("Redo ") + command);
    QVERIFY(!undo->isEnabled());
    QCOMPARE(readPortableFile(stringsFileName), onDisk);

    redo->trigger();
    QCOMPARE(dumpTree(*model), edited);
    if (currentAfter != QLatin1String("*"))
        QCOMPARE(currentPath(window), currentAfter);
    QCOMPARE(marked(window), !savedEdited);
    QCOMPARE(undo->text(), QStringLiteral("Undo ") + command);
    QCOMPARE(readPortableFile(stringsFileName), onDisk);

    // What was done again is what a save writes.
    QVERIFY(trigger(window, "saveStringsAction").shown);
    QCOMPARE(readPortableFile(stringsFileName), fileOf(edited));
    QVERIFY(!marked(window));
}

void TestTreeUndo::undoStepsBackThroughSeveralEdits()
{
    MainWindow window;
    QVERIFY(showActive(window));
    QAbstractItemModel *model = tree(window)->model();

    // A new site with its label, a second one, then its parent folder removed: each step back in turn.
    makeCurrent(window, QStringLiteral("b.example"));
    action(window, "insertRowAction")->trigger();
    typeLabel(window, QStringLiteral("c.example"));
    // The site just typed is still current, so the second one goes in after c.example.
    action(window, "insertRowAction")->trigger();
    typeLabel(window, QStringLiteral("d.example"));
    makeCurrent(window, QStringLiteral("Mail"));
    answerMessageBoxesOf([&] { action(window, "removeRowAction")->trigger(); }, {QStringLiteral("Remove")});
    QCOMPARE(dumpTree(*model), QStringLiteral("Bank\n"));

    QStringList undone;
    // The text is read before the trigger, because undoing changes it to the name of the next
    // step.
    while (action(window, "undoAction")->isEnabled()) {
        undone << action(window, "undoAction")->text();
        action(window, "undoAction")->trigger();
    }
    // Newest first: inserting and typing a label are two steps for each site, and the removal of
    // the folder with its four sites is one, which makes five. A rename is named after the old
    // label, hence "[No data]".
    QCOMPARE(undone,
             (QStringList{"Undo Remove Row “Mail”", "Undo Rename “[No data]”", "Undo Insert Row",
                          "Undo Rename “[No data]”", "Undo Insert Row"}));
    QCOMPARE(dumpTree(*model), originalTree);
    QVERIFY(!marked(window));

    // Ctrl+Y and Ctrl+Shift+Z both redo, from the tree.
    tree(window)->setFocus();
    // Two steps are redone, the insertion and its rename, which together bring back c.example. The
    // single Ctrl+Z after them takes back just the rename, so the row stays with "[No data]".
    QTest::keyClick(tree(window), Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(tree(window), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(dumpTree(*model), QStringLiteral("Mail\n.a.example\n.b.example\n.c.example\nBank\n"));
    QTest::keyClick(tree(window), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(dumpTree(*model), QStringLiteral("Mail\n.a.example\n.b.example\n.[No data]\nBank\n"));

    // In the master password field Ctrl+Z is the field's own.
    auto *password = widget<QLineEdit>(window, "qlePassword");
    password->setFocus();
    QTest::keyClicks(password, QStringLiteral("pw"));
    QTest::keyClick(password, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(password->text(), QString());
    // Had the window taken the key, the inserted row would have gone from the tree.
    QCOMPARE(dumpTree(*model), QStringLiteral("Mail\n.a.example\n.b.example\n.[No data]\nBank\n"));
}

void TestTreeUndo::undoWorksWhileFindShowsPartOfTheTree()
{
    MainWindow window;
    QVERIFY(showActive(window));
    TreeModel *model = nullptr;
    action(window, "findAction")->trigger();
    auto *find = widget<QLineEdit>(window, "qleFind");
    QVERIFY(find);
    find->setText(QStringLiteral("b.example"));
    QCOMPARE(currentPath(window), QStringLiteral("Mail/b.example")); // the one match
    // While Find is open the view has a proxy as its model, so this must come after the action.
    // Dumping the source model shows the rows that the view hides as well.
    model = qobject_cast<TreeModel *>(
            qobject_cast<QAbstractProxyModel *>(tree(window)->model())->sourceModel());
    QVERIFY(model);

    // The view shows one site of the folder; the edits work on the tree's own rows all the same.
    action(window, "insertRowAction")->trigger();
    // The new label does not contain the query, yet the item has to be in the view, because the
    // editor is looked up through the view's current index.
    QTRY_VERIFY(openEditor(window));
    QTest::keyClick(openEditor(window), Qt::Key_Escape);
    QCOMPARE(dumpTree(*model), QStringLiteral("Mail\n.a.example\n.b.example\n.[No data]\nBank\n"));
    action(window, "undoAction")->trigger();
    QCOMPARE(dumpTree(*model), originalTree);
    QCOMPARE(currentPath(window), QStringLiteral("Mail/b.example"));

    // In the view b.example is the first row under Mail, in the tree's own model the second. Using
    // the view's row number there would remove a.example instead.
    action(window, "removeRowAction")->trigger();
    QCOMPARE(dumpTree(*model), QStringLiteral("Mail\n.a.example\nBank\n"));
    action(window, "undoAction")->trigger();
    QCOMPARE(dumpTree(*model), originalTree);
    QCOMPARE(currentPath(window), QStringLiteral("Mail/b.example"));
    QVERIFY(!marked(window));
}

void TestTreeUndo::newItemsOpenForTyping_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QByteArray>("file");
    // Two commands in three ways give six rows that start with a.example as the current item; the
    // row after the loop starts with no strings file and so with no item.
    for (const char *command : {"insertChildAction", "insertRowAction"}) {
        for (const char *way : {"menu", "shortcut", "context menu"})
            QTest::addRow("%s from the %s", command, way) << command << way << original;
    }
    // The Help's quick start by keyboard: the label goes into the tree, not the masked password.
    QTest::newRow("first start, Ctrl+N") << "insertChildAction"
                                         << "shortcut" << QByteArray();
}

void TestTreeUndo::newItemsOpenForTyping()
{
    QFETCH(QString, command);
    QFETCH(QString, way);
    QFETCH(QByteArray, file);
    // Has to come before the window is made. An empty file column means that no strings file is
    // written at all.
    removePortableFiles();
    if (!file.isEmpty())
        QVERIFY(writePortableFile(stringsFileName, file));

    MainWindow window;
    QVERIFY(showActive(window));
    if (!file.isEmpty())
        makeCurrent(window, QStringLiteral("a.example"));
    auto *password = widget<QLineEdit>(window, "qlePassword");
    // The hardest place to start from: if the new editor did not take the focus, the label would
    // end up in this field.
    password->setFocus(); // where the window starts
    QAction *wanted = action(window, qPrintable(command));

    if (way == QLatin1String("shortcut")) {
        if (command == QLatin1String("insertChildAction")) {
            QTest::keyClick(password, Qt::Key_N, Qt::ControlModifier);
        } else {
            QTest::keyClick(password, Qt::Key_I, Qt::ControlModifier);
            QTest::keyClick(password, Qt::Key_R);
        }
    } else {
        QMenu *menu = nullptr;
        if (way == QLatin1String("menu")) {
            menu = widget<QMenu>(window, "actionsMenu");
            menu->popup(window.mapToGlobal(QPoint(20, 20)));
        } else {
            // Stands in for a right click. The handler has to return while its menu is still open,
            // or the lines that choose from the menu would not be reached.
            emit tree(window)->customContextMenuRequested(QPoint(5, 5));
            // The assignment is repeated at every poll, so menu holds the popup as soon as one is
            // active and stays null until then.
            QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        }
        QTRY_VERIFY(menu->isVisible());
        // Return triggers the highlighted action, so the wanted one is highlighted first, wherever
        // it stands in the menu.
        menu->setActiveAction(wanted);
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY(!menu->isVisible());
    }

    QLineEdit *editor = nullptr;
    QTRY_VERIFY((editor = openEditor(window)));
    QCOMPARE(tree(window)->currentIndex().data().toString(), QStringLiteral("[No data]"));
    // An open editor is not enough; the keyboard has to be in it as well.
    QTRY_COMPARE(QApplication::focusWidget(), editor);
    QCOMPARE(editor->text(), QStringLiteral("[No data]"));
    // With the whole text selected, the first key typed replaces "[No data]" instead of adding to
    // it.
    QCOMPARE(editor->selectedText(), QStringLiteral("[No data]"));

    // Sent to whichever widget has the focus and not to the editor directly, so that keys going
    // astray would show up in the password field.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("example.org"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!openEditor(window));
    QVERIFY(password->text().isEmpty());
    QVERIFY(find(window, QStringLiteral("example.org")).isValid());
    // The last part of the path fits every row: "Mail/a.example/example.org" for a child,
    // "Mail/example.org" for a new row and plain "example.org" at the first start.
    QCOMPARE(currentPath(window).section(QLatin1Char('/'), -1), QStringLiteral("example.org"));
    QVERIFY(!find(window, QStringLiteral("[No data]")).isValid());
}

void TestTreeUndo::escapeKeepsTheNewItemsText()
{
    MainWindow window;
    QVERIFY(showActive(window));
    makeCurrent(window, QStringLiteral("Bank"));
    action(window, "insertRowAction")->trigger();
    QLineEdit *editor = openEditor(window);
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(!openEditor(window));
    // Bank is the last item, so the new row is the last line of the dump. Escape closes the editor
    // but does not take back the insertion.
    QCOMPARE(dumpTree(*tree(window)->model()), originalTree + QStringLiteral("[No data]\n"));
    QCOMPARE(currentPath(window), QStringLiteral("[No data]"));
}

void TestTreeUndo::renameOpensTheEditor()
{
    MainWindow window;
    QVERIFY(showActive(window));
    QAction *rename = action(window, "renameAction");
    QVERIFY(!rename->isEnabled()); // no current item yet
    makeCurrent(window, QStringLiteral("a.example"));
    QVERIFY(rename->isEnabled());

    // F2 from the password field renames the selected site, in the tree.
    auto *password = widget<QLineEdit>(window, "qlePassword");
    password->setFocus();
    QTest::keyClick(password, Qt::Key_F2);
    QLineEdit *editor = openEditor(window);
    QVERIFY(editor);
    QCOMPARE(QApplication::focusWidget(), editor);
    editor->selectAll();
    typeLabel(window, QStringLiteral("a.example.org"));
    QCOMPARE(find(window, QStringLiteral("a.example.org")).parent().data().toString(),
             QStringLiteral("Mail"));
    QCOMPARE(action(window, "undoAction")->text(), QStringLiteral("Undo Rename “a.example”"));

    // Committed by moving on: the rename is undoable all the same, and the click is not undone.
    makeCurrent(window, QStringLiteral("Bank"));
    action(window, "renameAction")->trigger();
    QTest::keyClick(openEditor(window), Qt::Key_End);
    QTest::keyClicks(openEditor(window), QStringLiteral("ing"));
    makeCurrent(window, QStringLiteral("Mail"));
    QTRY_VERIFY(find(window, QStringLiteral("Banking")).isValid());
    QCOMPARE(currentPath(window), QStringLiteral("Mail"));
    QCOMPARE(action(window, "undoAction")->text(), QStringLiteral("Undo Rename “Bank”"));
}

void TestTreeUndo::aClickedRenameGivesWayToTyping()
{
    MainWindow window;
    QVERIFY(showActive(window));
    QTreeView *view = tree(window);
    // An item in a closed folder has no rectangle in the view, so the tree is opened before the
    // position is taken. The position is used for both clicks, which works because the tree does
    // not change in between.
    view->expandAll();
    makeCurrent(window, QStringLiteral("a.example"));
    view->setFocus();
    const QRect item = view->visualRect(find(window, QStringLiteral("a.example")));

    // The slow second click opens the editor, as it should.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    // The view first waits to see whether a double click follows, so the editor comes up some time
    // after the click.
    QTRY_VERIFY_WITH_TIMEOUT(openEditor(window), 3000);

    // Typing to find a site closes it and finds the site; the label stays.
    for (const char key : {'b', 'a'}) // each to where the keyboard is, as a user's keys go
        QTest::keyClick(QApplication::focusWidget(), key);
    QTRY_VERIFY(!openEditor(window));
    // Both b.example and Bank begin with b, so reaching Bank shows that the two keys counted as
    // one search, although the first was typed with the editor open.
    QCOMPARE(currentPath(window), QStringLiteral("Bank"));
    QCOMPARE(dumpTree(*view->model()), originalTree);
    QVERIFY(!action(window, "undoAction")->isEnabled());

    // Typed before the editor came up, the search wins as well, and no editor opens afterwards.
    QTest::qWait(QApplication::keyboardInputInterval() + 100); // a new search
    makeCurrent(window, QStringLiteral("a.example"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    QTest::keyClicks(view, QStringLiteral("b."));
    // Waits beyond the time after which the click would have opened an editor; checking sooner
    // would prove nothing.
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    QVERIFY(!openEditor(window));
    QCOMPARE(currentPath(window), QStringLiteral("Mail/b.example"));
    QCOMPARE(dumpTree(*view->model()), originalTree);
}

void TestTreeUndo::aClickedRenameTakesWorkInTheEditor()
{
    MainWindow window;
    QVERIFY(showActive(window));
    QTreeView *view = tree(window);
    // The click has to land on the item that is already current to count as a request to rename.
    // Bank is at the top level, so no folder needs opening first.
    makeCurrent(window, QStringLiteral("Bank"));
    view->setFocus();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(find(window, QStringLiteral("Bank"))).center());
    QTRY_VERIFY_WITH_TIMEOUT(openEditor(window), 3000);

    // A key that works in the editor (here End) says the user means to rename: typing then edits.
    QLineEdit *editor = openEditor(window);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, QStringLiteral("ing"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The commit comes from the event loop after Return, so the new label is polled for. It also
    // shows that "ing" went into the label and not into a search.
    QTRY_VERIFY(find(window, QStringLiteral("Banking")).isValid());
}

void TestTreeUndo::anEditorClosedWithoutTypingIsNoEdit_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("typed"); // typed and taken back before Return
    const QByteArray space("bank.example \tmorlix/1 counter=2\nMail\n    a.example\n");
    const QByteArray control("ctl\001label\tlogin: alice\nMail\n    a.example\n");
    QTest::newRow("a space before the TAB") << space << QStringLiteral("bank.example ") << QString();
    QTest::newRow("a control character") << control << QStringLiteral("ctl\001label") << QString();
    QTest::newRow("typed and taken back") << space << QStringLiteral("bank.example ") << QStringLiteral("xy");
}

// F2 and Return with nothing typed (or what was typed taken back) change nothing: the label keeps
// its exact text, the file its bytes, no undo step, no unsaved marker.
void TestTreeUndo::anEditorClosedWithoutTypingIsNoEdit()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, label);
    QFETCH(QString, typed);
    QVERIFY(writePortableFile(stringsFileName, file));
    MainWindow window;
    QVERIFY(showActive(window));
    makeCurrent(window, label);
    QCOMPARE(tree(window)->currentIndex().data().toString(), label);
    tree(window)->setFocus();
    QTest::keyClick(tree(window), Qt::Key_F2);
    QLineEdit *editor = nullptr;
    QTRY_VERIFY((editor = openEditor(window)));
    if (!typed.isEmpty()) {
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, typed);
        for (qsizetype i = 0; i < typed.size(); ++i)
            QTest::keyClick(editor, Qt::Key_Backspace);
    }
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!openEditor(window));
    QCOMPARE(tree(window)->currentIndex().data().toString(), label);
    QVERIFY(!action(window, "undoAction")->isEnabled());
    QVERIFY(!marked(window));
    trigger(window, "saveStringsAction");
    QCOMPARE(readPortableFile(stringsFileName), file);
}

// After an Undo, a rename that changes nothing leaves the Redo history: Redo still redoes.
void TestTreeUndo::anEditThatChangesNothingKeepsRedo()
{
    MainWindow window;
    QVERIFY(showActive(window));
    makeCurrent(window, QStringLiteral("a.example"));
    action(window, "renameAction")->trigger();
    QTRY_VERIFY(openEditor(window));
    openEditor(window)->selectAll();
    typeLabel(window, QStringLiteral("x.example"));
    action(window, "undoAction")->trigger();
    QCOMPARE(currentPath(window), QStringLiteral("Mail/a.example"));
    QAction *redo = action(window, "redoAction");
    QVERIFY(redo->isEnabled());
    const QString redoText = redo->text();

    for (const bool retype : {false, true}) {
        action(window, "renameAction")->trigger();
        QTRY_VERIFY(openEditor(window));
        if (retype) {
            openEditor(window)->selectAll();
            typeLabel(window, QStringLiteral("a.example")); // the same label, typed again
        } else {
            QTest::keyClick(openEditor(window), Qt::Key_Return);
            QTRY_VERIFY(!openEditor(window));
        }
        QVERIFY(redo->isEnabled());
        QCOMPARE(redo->text(), redoText);
    }
    redo->trigger();
    QCOMPARE(currentPath(window), QStringLiteral("Mail/x.example"));
    QVERIFY(!redo->isEnabled());
    QCOMPARE(redo->text(), QStringLiteral("Redo"));
}

// 500 random sequences of edits, undo steps, folders opened and closed and Find's filter, each
// ending with Insert Child or Insert Row: every new item is shown, in open folders, with its
// editor open and focused.
void TestTreeUndo::aNewItemAlwaysOpensForTyping()
{
    MainWindow window;
    QVERIFY(showActive(window));
    auto *view = qobject_cast<StringsView *>(tree(window));
    QVERIFY(view);
    QRandomGenerator random(20270102);
    const auto closeEditor = [&] {
        if (QLineEdit *editor = openEditor(window)) {
            if (random.bounded(2) == 0)
                QTest::keyClicks(editor, QStringLiteral("s%1").arg(random.bounded(100)));
            QTest::keyClick(editor, random.bounded(3) == 0 ? Qt::Key_Escape : Qt::Key_Return);
            QTRY_VERIFY(!openEditor(window));
        }
    };
    const auto randomItem = [&] {
        QList<QModelIndex> all;
        QList<QModelIndex> pending{QModelIndex()};
        while (!pending.isEmpty()) {
            const QModelIndex folder = pending.takeLast();
            for (int row = 0; row < view->model()->rowCount(folder); ++row) {
                all << view->model()->index(row, 0, folder);
                pending << all.last();
            }
        }
        return all.isEmpty() ? QModelIndex() : all[random.bounded(int(all.size()))];
    };
    // Five levels at most: deeper, a label starts past the right edge of a window this narrow.
    const auto childFitsHere = [&] {
        int depth = 0;
        for (QModelIndex at = view->currentIndex(); at.isValid(); at = at.parent())
            ++depth;
        return !view->currentIndex().isValid() || (depth < 5 && random.bounded(2) == 0);
    };
    for (int sequence = 0; sequence < 500; ++sequence) {
        const int steps = random.bounded(6);
        for (int step = 0; step < steps; ++step) {
            switch (random.bounded(7)) {
            case 0:
                action(window, "undoAction")->trigger();
                break;
            case 1:
                action(window, "redoAction")->trigger();
                break;
            case 2:
                view->collapseAll();
                break;
            case 3:
                view->setFindQuery(random.bounded(2) ? QStringLiteral("a") : QString());
                break;
            case 4:
                view->setCurrentIndex(randomItem());
                break;
            default:
                action(window, childFitsHere() ? "insertChildAction" : "insertRowAction")->trigger();
                closeEditor();
                break;
            }
        }
        if (!view->currentIndex().isValid())
            view->setCurrentIndex(randomItem());
        action(window, childFitsHere() ? "insertChildAction" : "insertRowAction")->trigger();
        const QString where = QStringLiteral("sequence %1").arg(sequence);
        QLineEdit *editor = openEditor(window);
        QVERIFY2(editor && editor->isVisible(), qPrintable(where));
        QCOMPARE(view->currentIndex().data().toString(), QStringLiteral("[No data]"));
        for (QModelIndex folder = view->currentIndex().parent(); folder.isValid(); folder = folder.parent())
            QVERIFY2(view->isExpanded(folder), qPrintable(where));
        QVERIFY2(view->viewport()->rect().intersects(view->visualRect(view->currentIndex())),
                 qPrintable(where));
        QTRY_COMPARE(QApplication::focusWidget(), editor);
        closeEditor();
    }
}

// The window can go while a label is being typed (the session ends, say): the edit is committed on
// the way out, while nothing it reaches is gone yet (the sanitizer suite checks the "yet").
void TestTreeUndo::aLabelBeingTypedWhenTheWindowGoes()
{
    auto *window = new MainWindow;
    QVERIFY(showActive(*window));
    auto *model = qobject_cast<TreeModel *>(
            qobject_cast<QAbstractProxyModel *>(tree(*window)->model())->sourceModel());
    makeCurrent(*window, QStringLiteral("Bank"));
    action(*window, "renameAction")->trigger();
    QLineEdit *editor = openEditor(*window);
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("Banking"));
    delete window;
    QCOMPARE(dumpTree(*model), QStringLiteral("Mail\n.a.example\n.b.example\nBanking\n"));
    delete model; // the window leaves its model to the process
}

QTEST_MAIN(TestTreeUndo)
#include "tst_treeundo.moc"
