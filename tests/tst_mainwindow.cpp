/*
 * Builds the main window and compares what a user meets there with written-out values: widgets,
 * title, fonts, editing in the tree, actions, menus and the strings read at start. Each test makes
 * a MainWindow of its own, so a strings file has to be in the portable folder before the window is
 * constructed, which is when it is read. Functions ending in _data fill the rows over which the
 * test of the same name runs. Widgets and actions are looked up by object name, so renaming one in
 * the window makes its test fail here.
 */
#include "app/window/mainwindow.h"
#include "app/window/windowtitle.h"
#include "derive/derivation.h"
#include "version.h"

#include "portablefoldertest.h"
#include "shown.h"
#include "treedump.h"
#include "widgetlookup.h"
#include "workdialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

// Qt Test runs the private slots in the order they are declared, and a slot with a _data partner
// once for each row. A new test must be declared in this section to be run at all.
class TestMainWindow : public PortableFolderTest
{
    Q_OBJECT

private slots:
    void formWidgets_data();
    void formWidgets();
    void windowIsTitledResizableAndHasTheIcon();
    void titleIsWholeOrJustTheName_data();
    void titleIsWholeOrJustTheName();
    void resultBoxShowsAMonospacedWrappingText();
    void treeEditsInPlaceButNeverDragsOrDoubleClicks();
    void hashFunctionsAreListedInIndexOrder();
    void actions_data();
    void actions();
    void menusAndTheirEntries();
    void contextMenuSharesTheStringsActions();
    void startsWithoutStringsFile();
    void readsStringsFile_data();
    void readsStringsFile();
    void exitQuits();
};

// Each row is one direct child of the central widget. An empty text stands both for a widget that
// shows nothing yet and for one that has no text property, such as the tree and the combo box.
void TestMainWindow::formWidgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");

    // The literals are read as Latin-1, so they must stay within ASCII here. actions_data() reads
    // its texts as UTF-8 because some of them hold an ellipsis.
    auto row = [](const char *name, const char *className, const char *text, const char *toolTip) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(className)
                            << QString::fromLatin1(text) << QString::fromLatin1(toolTip);
    };
    // In creation order; the texts as shown. Where each widget is depends on the font: tst_layout.
    row("qlPassword", "QLabel", "Password:", "");
    row("qlePassword", "QLineEdit", "",
        "Type your master password here\nThe symbols after \"Fingerprint:\" are the fingerprint of the\n"
        "master password: the same password always shows the same\nsymbols, so unfamiliar ones mean a "
        "typing error.");
    row("qtwStrings", "QTreeView", "", "Choose a public string here");
    row("qcbHide", "QCheckBox", "Hide", "Hide/Unhide the password input");
    row("qteHashPassword", "QPlainTextEdit", "", "");
    row("qpbMakeMorlix", "QPushButton", "Make Morlix", "Create your Morlix here");
    row("qlCurrentHashfunction", "QLabel", "Hashfunction:", "");
    row("qlCurrentCharacterSet", "QLabel", "Current Character Set: 94 characters in use", "");
    row("qcbHashAlgo", "QComboBox", "", "");
    row("qlCharacterSelected", "QLabel", "Characters Selected: 0", "");
    row("qpbCopy", "QPushButton", "Copy",
        "Copy the selected characters to clipboard and clear the password display, if nothing is "
        "selected then copy everything to clipboard");
    row("qpbCopy8", "QPushButton", "Copy first 8 Chars",
        "Copy the first eight characters to clipboard and clear the password display");
    row("qlCurrentHashPassword", "QLabel", "Current Hash Password:", "");
}

// Runs once per row with a fresh window that is never shown, so it checks what the constructor
// alone sets up.
void TestMainWindow::formWidgets()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);

    const MainWindow window;
    auto *central = widget<QWidget>(window, "centralwidget");
    QVERIFY(central);
    QCOMPARE(window.centralWidget(), central);
    // From this line on the local variable hides the widget<>() lookup helper, so the central
    // widget has to be fetched before it. Only direct children count: a widget moved into a nested
    // container is not found.
    auto *widget = central->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
    QVERIFY(widget);
    // A subclass passes as well, since inherits() walks up the class chain: the row names the
    // least the widget must be. On failure the message gives the class it really has.
    QVERIFY2(widget->inherits(qPrintable(className)), widget->metaObject()->className());
    // The result box keeps its content in plainText, the others in text. Where a class has
    // neither, property() returns an invalid QVariant, whose toString() is empty and so matches
    // the empty text in the row.
    const QVariant shown = widget->property(qobject_cast<QPlainTextEdit *>(widget) ? "plainText" : "text");
    QCOMPARE(shownText(shown.toString()), text);
    QCOMPARE(widget->toolTip(), toolTip);
    // The result box has a font of its own, which resultBoxShowsAMonospacedWrappingText() checks
    // with its family and size.
    if (name != QLatin1String("qteHashPassword"))
        QCOMPARE(widget->font().pointSize(), 9);
}

void TestMainWindow::windowIsTitledResizableAndHasTheIcon()
{
    MainWindow window;
    // The window has to be shown first: windowHandle() is null until the native window exists, and
    // the size is only settled then.
    window.show();
    QCOMPARE(window.objectName(), QStringLiteral("MainWindow"));
    // As the window system shows it: the modified marker "[*]" appears only for unsaved changes.
    QCOMPARE(window.windowHandle()->title(),
             QStringLiteral("Morlix " MORLIX_VERSION " - strong unique passwords"));
    // 330 x 427 where the texts fit it (tst_layout), larger where they need more: the default and
    // the smallest size; larger is the user's choice (tst_windowfit).
    const QSize fitted = window.size();
    QVERIFY(fitted.width() >= 330 && fitted.height() >= 427);
    QCOMPARE(window.minimumSize(), fitted);
    // Larger than the minimum, the size is taken as given; this holds as long as the fitted size
    // stays below 600 both ways. The 100 x 100 asked for next lies under the minimum, so the
    // window ends at the fitted size again.
    window.resize(600, 600);
    QCOMPARE(window.size(), QSize(600, 600));
    window.resize(100, 100);
    QCOMPARE(window.size(), fitted);
    QCOMPARE(window.sizePolicy(), QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    QCOMPARE(window.font().pointSize(), 9);
    QCOMPARE(window.menuBar()->objectName(), QStringLiteral("menubar"));

    const QImage icon(QStringLiteral(":/icon.png"));
    QCOMPARE(icon.size(), QSize(48, 48));
    QVERIFY(icon.hasAlphaChannel());
    // One size only: the window icon is made from this single image, so other sizes are scaled
    // from 48 x 48.
    QCOMPARE(window.windowIcon().availableSizes(), QList<QSize>{QSize(48, 48)});
}

// The widths are derived from the measured title rather than fixed, because the font differs
// between systems. The rows put the limit somewhere between 20 and 200 pixels beyond the text.
void TestMainWindow::titleIsWholeOrJustTheName_data()
{
    QTest::addColumn<int>("frameWidth");
    QTest::addColumn<bool>("whole");
    // Qt's own title bar (Wayland) at 14 pixels: the title, with the icon and the buttons beside it.
    QFont font = QGuiApplication::font();
    font.setPixelSize(14);
    // The star is measured too, since the title needs room for the mark of unsaved changes even
    // while there are none.
    const int text = QFontMetrics(font).horizontalAdvance(
            QStringLiteral("Morlix " MORLIX_VERSION " - strong unique passwords*"));
    QTest::newRow("room for the icon and buttons") << text + 200 << true;
    QTest::newRow("the fitted window") << 336 << false;
    // Room for the text is not enough: 20 pixels more do not hold the icon and the buttons, so the
    // short name is due.
    QTest::newRow("the text alone fits") << text + 20 << false;
}

// Both forms keep the "[*]" placeholder, without which Qt could not mark unsaved changes in the
// title.
void TestMainWindow::titleIsWholeOrJustTheName()
{
    QFETCH(int, frameWidth);
    QFETCH(bool, whole);
    const QString title = QStringLiteral("Morlix " MORLIX_VERSION " - strong unique passwords[*]");
    // Never the title cut off in a word: the whole of it, or the name alone.
    QCOMPARE(readableTitle(title, frameWidth), whole ? title : QStringLiteral("Morlix[*]"));
    // Where the window system draws the title bar, the title is always whole.
    const MainWindow window;
    // windowTitle() returns the text as it was set, placeholder included, whereas
    // windowHandle()->title() in the test above has it resolved.
    QCOMPARE(window.windowTitle(), title);
}

void TestMainWindow::resultBoxShowsAMonospacedWrappingText()
{
    const MainWindow window;
    auto *box = widget<QPlainTextEdit>(window, "qteHashPassword");
    // family() gives the family asked for, not the one found, so this holds on systems without
    // Monaco too. The metrics below are those of the face really used.
    QCOMPARE(box->font().family(), QStringLiteral("Monaco"));
    QCOMPARE(box->font().pointSize(), 9);
    QCOMPARE(box->font().styleHint(), QFont::TypeWriter);
    // Whatever face stands in for Monaco has one width for all: 0/O and 1/l/I stay apart.
    const QFontMetricsF metrics(box->font());
    // A narrow and a wide letter: in a proportional font their advances differ, in a monospaced
    // one they are equal.
    QCOMPARE(metrics.horizontalAdvance(QLatin1Char('l')), metrics.horizontalAdvance(QLatin1Char('W')));
    QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // A password has no spaces to break at, so a line may end after any character instead of
    // running out of the box.
    QCOMPARE(box->wordWrapMode(), QTextOption::WrapAnywhere);
    // The flags are compared as a whole, so an added one, such as clickable links, fails here too.
    QCOMPARE(box->textInteractionFlags(),
             Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable);
    QVERIFY(!box->isReadOnly());
}

void TestMainWindow::treeEditsInPlaceButNeverDragsOrDoubleClicks()
{
    // Written before the window is made, so that the tree starts with two rows: alpha at row 0 and
    // beta at row 1.
    QVERIFY(writePortableFile(stringsFileName, "alpha\nbeta\n"));
    MainWindow window;
    window.show();
    // The clicks below are aimed at positions from visualRect(), which needs the window laid out
    // and on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *tree = widget<QTreeView>(window, "qtwStrings");
    QCOMPARE(tree->editTriggers(), QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    QCOMPARE(tree->contextMenuPolicy(), Qt::CustomContextMenu);
    QVERIFY(!tree->dragEnabled());
    QVERIFY(!tree->dragDropOverwriteMode());
    QCOMPARE(tree->dragDropMode(), QAbstractItemView::NoDragDrop);
    QVERIFY(tree->alternatingRowColors());
    QVERIFY(tree->isAnimated());
    QVERIFY(tree->isHeaderHidden());

    // The index and its centre are used to the end of the test. They stay right because a rename
    // changes the row's text, not its place.
    const QModelIndex beta = tree->model()->index(1, 0);
    const QPoint centre = tree->visualRect(beta).center();
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, centre);
    // Two ways to find an editor: the widget the view keeps for this item, and a line edit
    // anywhere below the tree.
    QVERIFY(!tree->indexWidget(beta));
    QVERIFY(!tree->findChild<QLineEdit *>());

    tree->setCurrentIndex(beta);
    // Made before the edit begins and alive until the test returns, so the question about the
    // changed password is answered when the rename is committed.
    const DialogAnswerer renames(QStringLiteral("PasswordChangeDialog"),
                                 QStringLiteral("Use the New Password"));
    QTest::keyClick(tree, Qt::Key_F2);
    auto *editor = tree->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("gamma"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(beta.data().toString(), QStringLiteral("gamma")); // committed from a queued call
    // The view deletes a closed editor later, from the event loop. Without this wait the last
    // check could find the old editor and pass for the wrong reason.
    QTRY_VERIFY(!tree->findChild<QLineEdit *>());

    // A single click on the item that is already selected edits it too.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // The view holds back an edit begun by a click on a selected item until the double-click
    // interval is over, since a second click could still follow; hence the polling check after it.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centre);
    QTRY_VERIFY(tree->findChild<QLineEdit *>());
}

// The position in the combo box must be the position in Derivation::hashNames(). Both are compared
// with the same list, so an entry added to only one of them, or a changed order, fails here.
void TestMainWindow::hashFunctionsAreListedInIndexOrder()
{
    const MainWindow window;
    auto *combo = widget<QComboBox>(window, "qcbHashAlgo");
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    QCOMPARE(texts,
             (QStringList{"MD2", "MD4", "MD5", "RIPEMD-128", "RIPEMD-160", "RIPEMD-256", "RIPEMD-320",
                          "SHA-1", "SHA-224", "SHA-256", "SHA-384", "SHA-512", "Tiger", "WHIRLPOOL"}));
    QCOMPARE(texts, Derivation::hashNames());
    // More than the 14 entries, so the whole list opens without a scroll bar.
    QCOMPARE(combo->maxVisibleItems(), 15);
    QCOMPARE(combo->currentIndex(), 0);
}

void TestMainWindow::actions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<QString>("toolTip");

    // PortableText keeps the key names independent of the user's language. An empty shortcut
    // string gives an empty QKeySequence, which equals the shortcut() of an action that has none.
    auto row = [](const char *name, const char *text, const char *shortcut, const char *toolTip) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(text)
                            << QKeySequence(QString::fromLatin1(shortcut), QKeySequence::PortableText)
                            << QString::fromLatin1(toolTip);
    };
    // An action without a tool tip of its own shows its text without the mnemonic.
    row("exitAction", "E&xit", "Ctrl+Q", "Exit");
    row("insertRowAction", "Insert Row", "Ctrl+I, R", "Insert Row");
    row("removeRowAction", "Remove Row", "Ctrl+R, R", "Remove Row");
    row("insertChildAction", "Insert Child", "Ctrl+N", "Insert Child");
    row("saveStringsAction", "&Save Strings", "Ctrl+S", "Save the strings");
    row("characterSetOptionsAction", "Character Set Settings", "Ctrl+O",
        "Set up the character set for the hash password");
    row("actionAbout", "&About", "", "About");
    row("actionHelp", "&Help", "", "Help");
    row("actionSaveSettings", "Save Se&ttings", "",
        "Save the character settings and the currently chosen Hashfunction");
    row("renameAction", "Rename", "F2", "Rename");
    row("siteSettingsAction", "Site Settings…", "Ctrl+E",
        "This site's own hash function, character set, length and counter");
    row("newSitePasswordAction", "New Password for This Site…", "Ctrl+Shift+N",
        "Raise this site's counter by one, to change its password at the site");
    row("undoAction", "Undo", "Ctrl+Z", "Undo"); // nothing to undo yet: the plain word
    row("redoAction", "Redo", "Ctrl+Shift+Z", "Redo"); // and Ctrl+Y, below
    row("copyResultAction", "Copy Password", "Ctrl+Shift+C",
        "Copy the whole password, as the Copy button does");
    row("clearClipboardAction", "Clear Clipboard After 10 Seconds", "",
        "Empty the clipboard 10 seconds after a copy and at exit, unless another program copied something "
        "since");
    row("forgetWhenUnusedAction", "After 5 Minutes Without Use", "",
        "Empty the master password, the password shown and its copy on the clipboard when no key, click or "
        "wheel reaches Morlix for 5 minutes");
}

void TestMainWindow::actions()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QKeySequence, shortcut);
    QFETCH(QString, toolTip);

    const MainWindow window;
    auto *action = window.findChild<QAction *>(name);
    QVERIFY(action);
    // The window itself owns the action, not one of the menus that show it, so menu bar and
    // context menu can share it.
    QCOMPARE(action->parent(), &window);
    QCOMPARE(action->text(), text);
    QCOMPARE(action->shortcut(), shortcut);
    QCOMPARE(action->toolTip(), toolTip);
    QVERIFY(action->icon().isNull());
    // shortcut() returns just the first of an action's shortcuts. Redo has a second one, so its
    // whole list is compared, in order.
    if (name == QLatin1String("redoAction"))
        QCOMPARE(action->shortcuts(),
                 (QList<QKeySequence>{shortcut, QKeySequence(QStringLiteral("Ctrl+Y"))}));
}

namespace {
// The Strings menu and the tree's context menu, entry by entry ("|" a separator).
const QStringList stringsEntries{"insertRowAction",
                                 "insertChildAction",
                                 "|",
                                 "removeRowAction",
                                 "|",
                                 "renameAction",
                                 "siteSettingsAction",
                                 "newSitePasswordAction",
                                 "moveToStretchedAction",
                                 "pinSettingsAction",
                                 "|",
                                 "findAction",
                                 "|",
                                 "undoAction",
                                 "redoAction"};
// The list above without pinSettingsAction, findAction and one separator: 12 entries where the
// Strings menu has 15. An action put into both menus has to be added to both lists.
const QStringList contextEntries{"insertRowAction",
                                 "insertChildAction",
                                 "|",
                                 "removeRowAction",
                                 "|",
                                 "renameAction",
                                 "siteSettingsAction",
                                 "newSitePasswordAction",
                                 "moveToStretchedAction",
                                 "|",
                                 "undoAction",
                                 "redoAction"};
} // namespace

// Compares each menu entry by entry, so an action that is added, moved or dropped must be followed
// here.
void TestMainWindow::menusAndTheirEntries()
{
    const MainWindow window;
    QStringList bar;
    // Gives strings such as "fileMenu=&File". Each entry of the bar has to carry a menu, because
    // its object name is read.
    for (QAction *entry : window.menuBar()->actions())
        bar << entry->menu()->objectName() + QLatin1Char('=') + entry->text();
    QCOMPARE(bar,
             (QStringList{"fileMenu=&File", "actionsMenu=&Strings", "menuOptions=&Options",
                          "menuHelp=&Help"}));

    // A submenu is listed under the name of its menu, not of the action that opens it; that is how
    // menuForgetMasterPassword comes into the Options list.
    auto entries = [&](const char *menu) {
        QStringList names;
        for (QAction *entry : widget<QMenu>(window, menu)->actions())
            names << (entry->isSeparator()    ? QStringLiteral("|")
                              : entry->menu() ? entry->menu()->objectName()
                                              : entry->objectName());
        return names;
    };
    QCOMPARE(entries("fileMenu"),
             (QStringList{"saveStringsAction", "actionSaveSettings", "|", "restoreSiteSettingsAction",
                          "importSitesAction", "|", "exitAction"}));
    QCOMPARE(entries("actionsMenu"), stringsEntries);
    QCOMPARE(entries("menuOptions"),
             (QStringList{"characterSetOptionsAction", "|", "clearClipboardAction",
                          "backupBeforeSavingAction", "menuForgetMasterPassword"}));
    QVERIFY(widget<QAction>(window, "backupBeforeSavingAction")->isCheckable());
    QVERIFY(widget<QAction>(window, "backupBeforeSavingAction")->isChecked()); // on unless morlix.ini says no
    QCOMPARE(widget<QMenu>(window, "menuForgetMasterPassword")->title(),
             QStringLiteral("Forget Master Password"));
    QCOMPARE(entries("menuForgetMasterPassword"),
             (QStringList{"forgetOnLockAction", "forgetWhenUnusedAction"}));
    QVERIFY(widget<QAction>(window, "clearClipboardAction")->isCheckable());
    QVERIFY(!widget<QAction>(window, "clearClipboardAction")->isChecked()); // the clipboard keeps copies
    QCOMPARE(entries("menuHelp"), (QStringList{"actionHelp", "actionAbout"}));
    // Right to left belongs to the Help menu alone; the File menu shows that the direction was not
    // set for the menu bar as a whole.
    QCOMPARE(widget<QMenu>(window, "menuHelp")->layoutDirection(), Qt::RightToLeft);
    QCOMPARE(widget<QMenu>(window, "fileMenu")->layoutDirection(), Qt::LeftToRight);
}

void TestMainWindow::contextMenuSharesTheStringsActions()
{
    const MainWindow window;
    QMenu *popup = nullptr;
    // The window gives no access to its context menu, so it is searched among all top-level
    // widgets. The menus of the menu bar are top-level too, but have a parent; this window's own
    // Insert Row action tells its popup from that of another window.
    for (QWidget *topLevel : QApplication::topLevelWidgets()) {
        auto *menu = qobject_cast<QMenu *>(topLevel);
        if (menu && !menu->parent() && menu->actions().contains(widget<QAction>(window, "insertRowAction")))
            popup = menu;
    }
    QVERIFY(popup);
    QStringList entries;
    for (const QAction *entry : popup->actions()) {
        entries << (entry->isSeparator() ? QStringLiteral("|") : entry->objectName());
        // Compares pointers, not only names: the popup must show the very same QAction, so that
        // its enabled state, text and shortcut cannot differ from those in the Strings menu.
        if (!entry->isSeparator())
            QCOMPARE(entry, widget<QAction>(window, qPrintable(entry->objectName())));
    }
    QCOMPARE(entries, contextEntries);
}

void TestMainWindow::startsWithoutStringsFile()
{
    // An earlier test wrote a strings file, so this makes sure that the folder starts empty again.
    QVERIFY(!QFile::exists(portableFile(stringsFileName)));
    const MainWindow window;
    // A first start without the file is normal, not an error: no warning may be open.
    QVERIFY(!QApplication::activeModalWidget());
    auto *tree = widget<QTreeView>(window, "qtwStrings");
    QCOMPARE(tree->model()->rowCount(), 0);
    QCOMPARE(tree->model()->columnCount(), 1);
    QCOMPARE(tree->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Strings"));
    // Without a row there is nothing to insert beside or to remove. Insert Child stays enabled, as
    // does saving.
    QVERIFY(!widget<QAction>(window, "insertRowAction")->isEnabled());
    QVERIFY(!widget<QAction>(window, "removeRowAction")->isEnabled());
    QVERIFY(widget<QAction>(window, "insertChildAction")->isEnabled());
    QVERIFY(widget<QAction>(window, "saveStringsAction")->isEnabled());
    // The check box and the echo mode have to agree from the start: Hide is checked and the
    // password is masked.
    QVERIFY(widget<QCheckBox>(window, "qcbHide")->isChecked());
    QCOMPARE(widget<QLineEdit>(window, "qlePassword")->echoMode(), QLineEdit::Password);
}

void TestMainWindow::readsStringsFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("tree");

    // Four spaces of indentation are one level, which the dump shows as one dot.
    QTest::newRow("nested") << QByteArray("mail\n    example.org\nbank\n")
                            << QStringLiteral("mail\n.example.org\nbank\n");
    // The length is given because a plain literal would end at the zero byte. The reader keeps
    // "tw" from the line in which that byte stands and drops the "o" and "three" after it.
    QTest::newRow("zero byte ends it")
            << QByteArray("one\ntw\0o\nthree\n", 14) << QStringLiteral("one\ntw\n");
    QByteArray latin1;
    QString expected;
    // Eight lines, each with the first and the last byte of a block of sixteen: 0x80 and 0x8F,
    // then 0x90 and 0x9F, up to 0xF0 and 0xFF. Each byte must come back as the code point of the
    // same number.
    for (int c = 0x80; c <= 0xFF; c += 0x10) {
        // Not at the ends of a line: U+00A0 is white space there, and trimmed.
        latin1 += 'x';
        latin1 += char(c);
        latin1 += char(c + 0x0F);
        latin1 += "x\n";
        expected += QLatin1Char('x') + QChar(c) + QChar(c + 0x0F) + QStringLiteral("x\n");
    }
    QTest::newRow("bytes 0x80 to 0xFF are Latin-1") << latin1 << expected;
}

// Compares the model behind the tree, not the painted rows, so the window need not be shown.
void TestMainWindow::readsStringsFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, tree);
    QVERIFY(writePortableFile(stringsFileName, file));
    const MainWindow window;
    QCOMPARE(dumpTree(*widget<QTreeView>(window, "qtwStrings")->model()), tree);
}

void TestMainWindow::exitQuits()
{
    // Exit closes the window, and the application quits with its last window.
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Queued, because a quit before exec() runs would have no effect; the timer fires once the
    // event loop has started.
    QTimer::singleShot(0, widget<QAction>(window, "exitAction"), &QAction::trigger);
    // Ends the loop with 1 if the window did not quit, so that the test fails after five seconds
    // instead of hanging.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
