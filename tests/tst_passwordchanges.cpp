// A site's password changes only when the user has seen the old and the new one: what Save Settings
// and Pin Window Settings pin, renames, the old/new view's buttons, and notes.

#include "app/tree/stringsitemdelegate.h"
#include "app/tree/stringsview.h"
#include "app/widgets/charactersetsettings.h"
#include "app/widgets/messageboxes.h"
#include "app/window/mainwindow.h"
#include "derive/siterecord.h"
#include "io/portablefolder.h"
#include "strings/treemodel.h"

#include "boxdescription.h"
#include "characterdialog.h"
#include "modalbox.h"
#include "portablefoldertest.h"
#include "settingsfiles.h"
#include "shown.h"
#include "widgetlookup.h"
#include "windowmake.h"
#include "workdialogs.h"

#include "cliprocess.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>

namespace {

// Typed into the window, given to Derivation::derive and sent to the terminal program, so the
// passwords of all three can be compared as plain text. The last test uses its own "pw" instead.
const QString master = QStringLiteral("correct horse");

TreeModel *treeModelOf(const MainWindow &window)
{
    return widget<StringsView>(window, "qtwStrings")->treeModel();
}

// Searches the whole tree from its first top-level row and stops at the first hit, so labels have
// to be unique in a test's tree. An unknown label gives an invalid index, whose data() reads as an
// empty string; a test that needs the item to exist checks isValid().
QModelIndex find(const MainWindow &window, const QString &label)
{
    const TreeModel *model = treeModelOf(window);
    const QModelIndexList found
            = model->match(model->index(0, 0), Qt::DisplayRole, label, 1,
                           Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchCaseSensitive);
    return found.value(0);
}

// Makes the password of label as the user does, and answers what the clipboard received.
QString makeAndCopyAt(MainWindow &window, const QString &label)
{
    // The label reaches makeAndCopy() only through the selection, so the item has to be current
    // before the call.
    widget<StringsView>(window, "qtwStrings")->setCurrentItem(find(window, label));
    makeAndCopy(window, master);
    return QGuiApplication::clipboard()->text();
}

// The password of the fast scheme with these settings, made without the window.
QString fastPassword(const QString &label, int hashIndex, const CharacterSettingsState &choice = {})
{
    // hashIndex counts as the window's hash box does: 0 is MD2, 9 is SHA-256 and 11 is SHA-512 in
    // the tests below. The default choice stands for the 94 characters that the message boxes
    // name.
    return Derivation::derive(label, master, hashIndex, choice).password;
}

// The same choice as a click on qrbHexL in the character set dialog. The flag for all characters
// is turned off as well, so that the two are not set together.
CharacterSettingsState hexLower()
{
    CharacterSettingsState state;
    state.characterAllSelected = false;
    state.charactersHexLowercaseSelected = true;
    return state;
}

// Puts the labels under parent in the order given. The new rows go in at 0, so children that
// parent already had would end up below them.
void addItems(TreeModel *model, const QModelIndex &parent, const QStringList &labels)
{
    model->insertRows(0, int(labels.size()), parent);
    for (int row = 0; row < labels.size(); ++row)
        model->setData(model->index(row, 0, parent), labels[row]);
}

// Opens the editor on label's item as F2 does, types text over it and presses Return.
void renameAsTheUserDoes(MainWindow &window, const QString &label, const QString &text)
{
    auto *view = widget<StringsView>(window, "qtwStrings");
    view->setCurrentItem(find(window, label));
    widget<QAction>(window, "renameAction")->trigger();
    // The inline editor is the index widget of the current item while it is being edited. If there
    // is none, QVERIFY leaves only this helper: the test is marked as failed, but its body runs
    // on.
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(view->currentIndex()));
    QVERIFY(editor);
    // Without this the typed text could be added to the old label instead of replacing it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    // The new label or a question may appear only after events have been processed, which is why
    // callers wait with the QTRY_ macros before they look at the result.
    QTest::keyClick(editor, Qt::Key_Return);
}

// Keyboard tests need the active window, since QApplication::focusWidget() and the inline editor
// depend on the focus. Answers false when the window does not become active in time, so callers
// wrap it in QVERIFY.
bool showActive(MainWindow &window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

// The count equals the number of labels given, so the expected box describes exactly these sites.
MessageBoxes::SiteNames names(const QStringList &labels)
{
    return {labels, labels.size()};
}

} // namespace

// Each test writes the strings and settings files it needs before it creates a MainWindow, then
// works the window through its actions, fields and dialogs, which it looks up by object name.
// Results are checked against a source outside the window: a password derived directly, the bytes
// of the file on disk, or the output of the terminal program. Qt Test runs the private slots in
// the order declared, and runs a slot once for each row of its _data partner.
class TestPasswordChanges : public PortableFolderTest
{
    Q_OBJECT

private slots:
    void firstStartKeepsTheCopiedPasswords();
    void aSiteThatKeepsItsPasswordIsNotPinned();
    void pinWindowSettingsAsksAndPinsWhatMorlixIniMakes_data();
    void pinWindowSettingsAsksAndPinsWhatMorlixIniMakes();
    void renamingAReadSiteAsks_data();
    void renamingAReadSiteAsks();
    void newItemsAndFoldersRenameFreely();
    void oldNewViewKeepsNothingByReflex();
    void notesAreSeenAndKept();
    void findSelectsASiteAndTheResultNamesIt();
    void aPasswordThatBreaksItsRuleIsSaidSo_data();
    void aPasswordThatBreaksItsRuleIsSaidSo();
};

// The clipboard text of every password made in the first window is kept in copied, and a second
// window, started from the saved files alone, has to make the same texts.
void TestPasswordChanges::firstStartKeepsTheCopiedPasswords()
{
    // A first start: no files. The user types in two folders of sites, makes and copies the
    // passwords of gamma.example and of the folder Work with the defaults, then picks SHA-256 and
    // lowercase hex, makes and copies those of beta.example and delta.example (and sets all four at
    // the sites), and saves the settings.
    QHash<QString, QString> copied;
    {
        // The braces end this window before the second one is created, so the second can take its
        // settings only from disk.
        MainWindow window;
        TreeModel *model = treeModelOf(window);
        addItems(model, {}, {QStringLiteral("Mail"), QStringLiteral("Work")});
        // Row 0 is Mail and row 1 is Work, as the call above inserted them.
        addItems(model, model->index(0, 0),
                 {QStringLiteral("alpha.example"), QStringLiteral("beta.example"),
                  QStringLiteral("gamma.example"), QStringLiteral("delta.example")});
        addItems(model, model->index(1, 0), {QStringLiteral("w.example")});
        for (const QString &label : {QStringLiteral("gamma.example"), QStringLiteral("Work")})
            copied[label] = makeAndCopyAt(window, label);
        // The order matters: gamma.example and Work were made before this change, with MD2 and all
        // characters, while beta.example and delta.example are made after it. Index 9 is SHA-256.
        widget<QComboBox>(window, "qcbHashAlgo")->setCurrentIndex(9);
        runDialog(window, [](CharacterSetSettings *dialog) {
            widget<QRadioButton>(*dialog, "qrbHexL")->click();
            dialog->accept();
        });
        for (const QString &label : {QStringLiteral("beta.example"), QStringLiteral("delta.example")})
            copied[label] = makeAndCopyAt(window, label);
        // Shows that both changes reached the window before anything is saved; otherwise the
        // comparisons after the restart could agree on passwords made with the defaults.
        QCOMPARE(copied[QStringLiteral("beta.example")],
                 fastPassword(QStringLiteral("beta.example"), 9, hexLower()));

        // beta and delta were made with what is saved: they are not counted. gamma and Work keep
        // what they were made with, alpha and w.example what morlix.ini makes (here the defaults);
        // the folder Mail, never made, is no site.
        const QList<SeenBox> boxes = answerMessageBoxesOf(
                [&] { widget<QAction>(window, "actionSaveSettings")->trigger(); },
                {QStringLiteral("Pin and Save"), QStringLiteral("OK"), QStringLiteral("OK")});
        // The question comes first and is answered with Pin and Save; the two OKs answer the boxes
        // that follow it.
        QCOMPARE(boxes.size(), 3);
        // The first list holds the sites made in this window whose passwords the new settings
        // would change, the second those not made here. The text in the last argument describes
        // the settings that applied before the save.
        QCOMPARE(describe(boxes[0]),
                 describe(MessageBoxes::pinBeforeSavingSettings(
                         names({QStringLiteral("gamma.example"), QStringLiteral("Work")}),
                         names({QStringLiteral("alpha.example"), QStringLiteral("w.example")}),
                         QStringLiteral("MD2 · 94 characters"))));
        // Written out in full, because the comparison above builds its expected box with the same
        // function as the window and would not notice a wrong wording in it.
        QCOMPARE(boxes[0].informativeText,
                 QStringLiteral("gamma.example and Work keep the passwords made a moment ago; alpha.example "
                                "and w.example keep theirs (MD2 · 94 characters). Pin and Save gives them "
                                "those settings as their own, and saves the strings and the settings."));
        QVERIFY(!window.isWindowModified());
    }
    // Four spaces indent a child and a tab separates the label from its record. beta.example and
    // delta.example stay bare because the saved settings already make their passwords. Work is a
    // folder but gets a record, since a password was made from its label.
    QCOMPARE(readPortableFile(stringsFileName),
             QByteArray("Mail\n"
                        "    alpha.example\tmorlix/1 hash=MD2 set=all\n"
                        "    beta.example\n"
                        "    gamma.example\tmorlix/1 hash=MD2 set=all\n"
                        "    delta.example\n"
                        "Work\tmorlix/1 hash=MD2 set=all\n"
                        "    w.example\tmorlix/1 hash=MD2 set=all\n"));

    // The next start makes every password that was set at a site.
    MainWindow window;
    // Two routes are covered: gamma.example and Work are made from their own records, beta.example
    // and delta.example from the saved window settings.
    for (auto it = copied.cbegin(); it != copied.cend(); ++it)
        QCOMPARE(makeAndCopyAt(window, it.key()), it.value());
    // alpha.example was not made in the first window. Its record still gives the MD2 password,
    // index 0, although the window now starts with SHA-256 and lowercase hex.
    QCOMPARE(makeAndCopyAt(window, QStringLiteral("alpha.example")),
             fastPassword(QStringLiteral("alpha.example"), 0));
}

void TestPasswordChanges::aSiteThatKeepsItsPasswordIsNotPinned()
{
    // two.example has its own hash function and takes only the character set from the window: a new
    // hash function leaves its password as it is, so the question neither counts nor pins it, made
    // in this window or not.
    const QByteArray two = "two.example\tmorlix/1 hash=SHA-256\n";
    // No settings file is written, so the window starts with the defaults, MD2 and 94 characters,
    // and these are what one.example has to keep.
    writePortableFile(stringsFileName, "one.example\n" + two);
    MainWindow window;
    // Any index other than 0 would do: it changes the password of one.example, while two.example
    // names its own hash.
    widget<QComboBox>(window, "qcbHashAlgo")->setCurrentIndex(3);
    const QList<SeenBox> boxes = answerMessageBoxesOf(
            [&] { widget<QAction>(window, "actionSaveSettings")->trigger(); },
            {QStringLiteral("Pin and Save"), QStringLiteral("OK"), QStringLiteral("OK")});
    QVERIFY(!boxes.isEmpty());
    // The first list is empty because no password has been made in this window yet.
    QCOMPARE(describe(boxes[0]),
             describe(MessageBoxes::pinBeforeSavingSettings({}, names({QStringLiteral("one.example")}),
                                                            QStringLiteral("MD2 · 94 characters"))));
    // one.example gets a complete record, while the line of two.example must come back byte for
    // byte, without a set= added to it.
    QCOMPARE(readPortableFile(stringsFileName), "one.example\tmorlix/1 hash=MD2 set=all\n" + two);
    // Index 9, not the 3 in the hash box: the hash in the site's record wins over the window's.
    QCOMPARE(makeAndCopyAt(window, QStringLiteral("two.example")),
             fastPassword(QStringLiteral("two.example"), 9));
}

void TestPasswordChanges::pinWindowSettingsAsksAndPinsWhatMorlixIniMakes_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("pin") << QStringLiteral("Pin");
    QTest::newRow("cancel") << QStringLiteral("Cancel");
}

// The window's hash box and morlix.ini disagree here, so the test can tell which of the two a site
// is pinned to: a site made in this window keeps what it was made with, the others get what
// morlix.ini makes.
void TestPasswordChanges::pinWindowSettingsAsksAndPinsWhatMorlixIniMakes()
{
    QFETCH(QString, answer);
    // One site of each kind: a.example has nothing of its own, b.example a plain note, c.example a
    // record without hash and set, and d.example both, so that nothing of the window's reaches it.
    const QByteArray strings = "Mail\n"
                               "    a.example\n"
                               "    b.example\tnote b\n"
                               "    c.example\tmorlix/1 counter=2\n"
                               "    d.example\tmorlix/1 hash=MD5 set=all\n";
    QVERIFY(writePortableFile(stringsFileName, strings));
    QVERIFY(writePortableFile(settingsFileName, settingsBytes(9)));
    MainWindow window;
    // The hash box says SHA-512, unsaved; b.example was made with it.
    widget<QComboBox>(window, "qcbHashAlgo")->setCurrentIndex(11);
    // Kept until the end of the test, where the pinned site has to make the same text under
    // another window setting.
    const QString madeB = makeAndCopyAt(window, QStringLiteral("b.example"));

    const QList<SeenBox> boxes = answerMessageBoxesOf(
            [&] { widget<QAction>(window, "pinSettingsAction")->trigger(); }, {answer});
    QCOMPARE(boxes.size(), 1);
    // b.example stands alone in the first list as the only site made here. The settings named are
    // SHA-256 from morlix.ini, not the SHA-512 that the hash box shows.
    QCOMPARE(describe(boxes[0]),
             describe(MessageBoxes::pinWindowSettings(
                     names({QStringLiteral("b.example")}),
                     names({QStringLiteral("a.example"), QStringLiteral("c.example")}),
                     QStringLiteral("SHA-256 · 94 characters"))));
    // The 3 are a.example, b.example and c.example; d.example is left out because it already has
    // its own hash and set.
    QCOMPARE(boxes[0].text,
             QStringLiteral("Pin the settings of morlix.ini (SHA-256 · 94 characters) to the 3 "
                            "sites that use the window's settings?"));
    const auto extra = [&](const char *label) {
        return find(window, QString::fromLatin1(label)).data(TreeModel::ExtraTextRole).toString();
    };
    // Cancel must leave the tree as it was: no record at a.example, and the note of b.example
    // still plain text.
    if (answer == QLatin1String("Cancel")) {
        QCOMPARE(extra("a.example"), QString());
        QCOMPARE(extra("b.example"), QStringLiteral("note b"));
        return;
    }
    QCOMPARE(extra("Mail"), QString());
    QCOMPARE(extra("a.example"), QStringLiteral("morlix/1 hash=SHA-256 set=all"));
    // Pinned to SHA-512, with which it was made. The plain note moves into the record as note=,
    // where a space is written as % and four hex digits: "note b" becomes note%0020b.
    QCOMPARE(extra("b.example"), QStringLiteral("morlix/1 hash=SHA-512 set=all note=note%0020b"));
    // Hash and set are added in front and the existing counter survives; losing counter=2 would
    // change the password.
    QCOMPARE(extra("c.example"), QStringLiteral("morlix/1 hash=SHA-256 set=all counter=2"));
    QCOMPARE(extra("d.example"), QStringLiteral("morlix/1 hash=MD5 set=all"));
    // What was made stays made, whatever the window's settings now are.
    widget<QComboBox>(window, "qcbHashAlgo")->setCurrentIndex(0);
    // Index 0 is neither the SHA-512 of b.example nor the SHA-256 of a.example, so both results
    // can come only from the pinned records.
    QCOMPARE(makeAndCopyAt(window, QStringLiteral("b.example")), madeB);
    QCOMPARE(makeAndCopyAt(window, QStringLiteral("a.example")),
             fastPassword(QStringLiteral("a.example"), 9));
}

// Keeping the old password gives the item its new label, with public= holding the text the
// password is still made from, and the note moves into that record. Using the new password needs
// no record, so the note stays plain. Cancel leaves label and note alone.
void TestPasswordChanges::renamingAReadSiteAsks_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("label"); // afterwards
    QTest::addColumn<QString>("extraText");
    QTest::addColumn<QString>("madeFrom"); // the text the password is made from afterwards

    QTest::newRow("keep the old password") << "Keep the Old Password"
                                           << "posteo.net"
                                           << "morlix/1 public=posteo.de note=mail"
                                           << "posteo.de";
    QTest::newRow("use the new password") << "Use the New Password"
                                          << "posteo.net"
                                          << "mail"
                                          << "posteo.net";
    QTest::newRow("cancel") << "Cancel"
                            << "posteo.de"
                            << "mail"
                            << "posteo.de";
}

// Renames a saved site through the inline editor, answers the old/new view with the row's button,
// and then checks the outcome in the tree, on disk, in the terminal program and after an undo.
void TestPasswordChanges::renamingAReadSiteAsks()
{
    QFETCH(QString, button);
    QFETCH(QString, label);
    QFETCH(QString, extraText);
    QFETCH(QString, madeFrom);
    QVERIFY(writePortableFile(stringsFileName, "Mail\n    posteo.de\tmail\n"));
    QVERIFY(writePortableFile(settingsFileName, settingsBytes(9)));
    MainWindow window;
    QVERIFY(showActive(window));
    // Made before the rename, as this is the text the view has to show as the old password.
    const QString before = makeAndCopyAt(window, QStringLiteral("posteo.de"));
    QCOMPARE(before, fastPassword(QStringLiteral("posteo.de"), 9));

    // Filled while the dialog is open and compared after it has closed, so the checks below do not
    // touch the dialog itself.
    QString shownText;
    QString shownOld;
    QString shownNew;
    bool answered = false;
    workDialogs(
            [&] {
                // The question may open only after this call has returned, so the wait below keeps
                // the work going until the handler has set answered.
                renameAsTheUserDoes(window, QStringLiteral("posteo.de"), QStringLiteral("posteo.net"));
                QTRY_VERIFY(answered);
            },
            {[&](QDialog *dialog) {
                shownText = widget<QLabel>(*dialog, "qlPasswordChange")->text();
                shownOld = widget<QLineEdit>(*dialog, "qleOldPassword")->text();
                // For the strength label checked next, 32 × log2(94) is about 209.75, so the
                // expected 209 is cut off and not rounded.
                shownNew = widget<QLineEdit>(*dialog, "qleNewPassword")->text();
                // 32 characters of 94: 32 × log2(94), below the 256 bits of SHA-256.
                QCOMPARE(widget<QLabel>(*dialog, "qlNewStrength")->text(), QStringLiteral("≈ 209 bits"));
                // Set before the button is pressed, so that the wait above can end once the dialog
                // closes.
                answered = true;
                pressButton(dialog, button);
            }});
    QVERIFY(shownText.startsWith(QStringLiteral("Renaming changes the password of “posteo.de”.")));
    QCOMPARE(shownOld, before);
    QCOMPARE(shownNew, fastPassword(QStringLiteral("posteo.net"), 9));

    const QModelIndex site = find(window, label);
    QVERIFY(site.isValid());
    QCOMPARE(site.data(TreeModel::ExtraTextRole).toString(), extraText);
    // For "Keep the Old Password" the item is called posteo.net but must still make the password
    // of posteo.de.
    QCOMPARE(makeAndCopyAt(window, label), fastPassword(madeFrom, 9));
    // A cancelled rename has changed nothing, so there is no undo step and no new file content to
    // check.
    if (button == QLatin1String("Cancel"))
        return;
    // The undo step names the old label, whichever of the two passwords was chosen.
    QCOMPARE(widget<QAction>(window, "undoAction")->text(), QStringLiteral("Undo Rename “posteo.de”"));
    // The answer is on disk at once, as a kept password is.
    QCOMPARE(readPortableFile(stringsFileName), ("Mail\n    " + label + '\t' + extraText + '\n').toLatin1());

    // Saved, the new label makes the same password in the terminal.
    answerMessageBoxesOf([&] { widget<QAction>(window, "saveStringsAction")->trigger(); },
                         {QStringLiteral("OK")});
    // The program is asked for the new label and reads both files itself. With the old password
    // kept, it has to follow public= to posteo.de just as the window does.
    const Run run = runCli({QStringLiteral("--strings"), portableFilePath(stringsFileName),
                            QStringLiteral("--settings"), portableFilePath(settingsFileName),
                            QStringLiteral("--password-stdin"), QStringLiteral("make"), label},
                           master.toUtf8() + '\n');
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, fastPassword(madeFrom, 9).toUtf8() + '\n');

    // One step back gives the old label its own password again.
    widget<QAction>(window, "undoAction")->trigger();
    // A single undo has to take back the label together with the extra text: after "Keep the Old
    // Password" the record goes and "mail" is a plain note again.
    QCOMPARE(find(window, QStringLiteral("posteo.de")).data(TreeModel::ExtraTextRole).toString(),
             QStringLiteral("mail"));
}

void TestPasswordChanges::newItemsAndFoldersRenameFreely()
{
    QVERIFY(writePortableFile(stringsFileName, "Mail\n    posteo.de\n"));
    MainWindow window;
    QVERIFY(showActive(window));
    // Stays in place for the whole test, cancels any old/new view that opens and counts it in
    // answered. The count must be 0 after the free renames and 1 after the last.
    const DialogAnswerer unexpected(QStringLiteral("PasswordChangeDialog"), QStringLiteral("Cancel"));

    // A folder's label makes no password anyone kept; nor does an item typed in this session.
    renameAsTheUserDoes(window, QStringLiteral("Mail"), QStringLiteral("Post"));
    QTRY_VERIFY(find(window, QStringLiteral("Post")).isValid());
    widget<StringsView>(window, "qtwStrings")->setCurrentItem(find(window, QStringLiteral("posteo.de")));
    widget<QAction>(window, "insertRowAction")->trigger();
    // After insertRowAction the focus is in the editor of the new item, so the keys go there. The
    // misspelled label is intended: correcting it is the rename under test.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typo.exmaple"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(find(window, QStringLiteral("typo.exmaple")).isValid());
    renameAsTheUserDoes(window, QStringLiteral("typo.exmaple"), QStringLiteral("typo.example"));
    QTRY_VERIFY(find(window, QStringLiteral("typo.example")).isValid());
    // Checked only after the waits above have seen both new labels, so the renames are complete
    // and a question would already have been counted.
    QCOMPARE(unexpected.answered, 0);

    // Once saved, it is a site like any other.
    answerMessageBoxesOf([&] { widget<QAction>(window, "saveStringsAction")->trigger(); },
                         {QStringLiteral("OK")});
    renameAsTheUserDoes(window, QStringLiteral("typo.example"), QStringLiteral("typo.example.org"));
    QTRY_COMPARE(unexpected.answered, 1);
    // The question was answered with Cancel, so the site still has its old label.
    QVERIFY(find(window, QStringLiteral("typo.example")).isValid());
}

// Opens the old/new view three times on the same site. Each entry pairs what the user does in the
// dialog with the extra text the site must have afterwards.
void TestPasswordChanges::oldNewViewKeepsNothingByReflex()
{
    QVERIFY(writePortableFile(stringsFileName, "posteo.de\n"));
    MainWindow window;
    QVERIFY(showActive(window));
    widget<StringsView>(window, "qtwStrings")->setCurrentItem(find(window, QStringLiteral("posteo.de")));
    widget<QLineEdit>(window, "qlePassword")->setText(master);

    // Return before the new password was seen keeps nothing and closes nothing; Escape cancels.
    // Once it was shown (or copied), Return keeps it.
    const QList<std::pair<QString, std::function<void(QDialog *)>>> ways{
            {QString(),
             [](QDialog *dialog) {
                 // Return must leave the dialog open. Escape then closes it, so that the action
                 // that opened it can return.
                 QTest::keyClick(dialog, Qt::Key_Return);
                 QVERIFY(dialog->isVisible());
                 QTest::keyClick(dialog, Qt::Key_Escape);
             }},
            {QStringLiteral("morlix/1 hash=MD2 set=all counter=1"),
             [](QDialog *dialog) {
                 widget<QCheckBox>(*dialog, "qcbShowNew")->setChecked(true);
                 // Showing the new password has to make its button the default one; that is what
                 // lets the Return below keep it.
                 QVERIFY(widget<QPushButton>(*dialog, "qpbKeepNewPassword")->isDefault());
                 QTest::keyClick(dialog, Qt::Key_Return);
             }},
            {QStringLiteral("morlix/1 hash=MD2 set=all counter=2"),
             [](QDialog *dialog) {
                 // Copying counts as having seen the password, so it is not shown here before
                 // Return is pressed.
                 widget<QPushButton>(*dialog, "qpbCopyNew")->click();
                 QTest::keyClick(dialog, Qt::Key_Return);
             }},
    };
    // The order of the entries is part of the test: the passes share one window, so the first
    // leaves the site without a record, the second gives it counter=1 and the third raises that to
    // counter=2.
    for (const auto &[extraText, act] : ways) {
        const QStringList seen
                = workDialogs([&] { widget<QAction>(window, "newSitePasswordAction")->trigger(); }, {act});
        // Exactly one dialog per pass; a second one, or none, would change this list of titles.
        QCOMPARE(seen, QStringList{QStringLiteral("Site Password Changes")});
        QCOMPARE(find(window, QStringLiteral("posteo.de")).data(TreeModel::ExtraTextRole).toString(),
                 extraText);
    }
}

void TestPasswordChanges::notesAreSeenAndKept()
{
    QVERIFY(writePortableFile(stringsFileName, "posteo.de\tlogin: alice\n"));
    QVERIFY(writePortableFile(settingsFileName, settingsBytes(2)));
    MainWindow window;
    QVERIFY(showActive(window));
    auto *view = widget<StringsView>(window, "qtwStrings");
    // The index can be kept for the whole test because no rows are added, removed or moved here;
    // extra() reads the current text through it each time.
    const QModelIndex site = find(window, QStringLiteral("posteo.de"));
    view->setCurrentItem(site);
    widget<QLineEdit>(window, "qlePassword")->setText(master);
    const auto extra = [&] { return site.data(TreeModel::ExtraTextRole).toString(); };
    // Answers the old/new view wherever a step below changes the password.
    const Act keepNew = [](QDialog *dialog) { pressButton(dialog, QStringLiteral("Keep the new password")); };

    // The tree's tool tip shows the note, as plain text.
    QCOMPARE(view->labelDelegate()->toolTip(view->currentIndex()),
             Qt::convertFromPlainText(QStringLiteral("Note: login: alice")));

    // Own settings and an edited note: the note stays beside the record.
    QStringList seen = workDialogs([&] { widget<QAction>(window, "siteSettingsAction")->trigger(); },
                                   {[](QDialog *dialog) {
                                        auto *note = widget<QLineEdit>(*dialog, "qleSiteNote");
                                        QCOMPARE(note->text(), QStringLiteral("login: alice"));
                                        note->setText(QStringLiteral("login: alice · 2FA"));
                                        widget<QCheckBox>(*dialog, "qcbOwnSettings")->setChecked(true);
                                        widget<QComboBox>(*dialog, "qcbSiteHash")->setCurrentIndex(9);
                                        dialog->accept();
                                    },
                                    keepNew});
    QCOMPARE(seen.size(), 2);
    // A space becomes %0020 and the middle dot %00B7, while the colon stays. The escape has a
    // fixed length of four digits, so "%00202FA" reads as a space followed by "2FA".
    const QString note = QStringLiteral("note=login:%0020alice%0020%00B7%00202FA");
    QCOMPARE(extra(), QStringLiteral("morlix/1 hash=SHA-256 set=all ") + note);

    // A new password keeps it; so does a change of the note alone, which needs no old/new view.
    workDialogs([&] { widget<QAction>(window, "newSitePasswordAction")->trigger(); }, {keepNew});
    QCOMPARE(extra(), QStringLiteral("morlix/1 hash=SHA-256 set=all counter=1 ") + note);
    // Only one handler is given, since a changed note leaves the password alone; the size check
    // below confirms that no second dialog came up.
    seen = workDialogs([&] { widget<QAction>(window, "siteSettingsAction")->trigger(); },
                       {[](QDialog *dialog) {
                           widget<QLineEdit>(*dialog, "qleSiteNote")->setText(QStringLiteral("login: bob"));
                           dialog->accept();
                       }});
    QCOMPARE(seen.size(), 1);
    // Only the note differs from the text before. The counter has to stay, as without it the site
    // would make its earlier password again.
    QCOMPARE(extra(), QStringLiteral("morlix/1 hash=SHA-256 set=all counter=1 note=login:%0020bob"));
    QCOMPARE(widget<QAction>(window, "undoAction")->text(), QStringLiteral("Undo Site Settings “posteo.de”"));

    // Back to the window's settings: the plain note again, and the file holds it byte for byte.
    workDialogs([&] { widget<QAction>(window, "siteSettingsAction")->trigger(); },
                {[](QDialog *dialog) {
                     // Dropping the own settings replaces SHA-256 by the window's hash and removes
                     // the counter. The password changes, so keepNew has to answer a second
                     // dialog.
                     widget<QCheckBox>(*dialog, "qcbOwnSettings")->setChecked(false);
                     widget<QLineEdit>(*dialog, "qleSiteNote")->setText(QStringLiteral("login: alice · 2FA"));
                     dialog->accept();
                 },
                 keepNew});
    QCOMPARE(extra(), QStringLiteral("login: alice · 2FA"));
    answerMessageBoxesOf([&] { widget<QAction>(window, "saveStringsAction")->trigger(); },
                         {QStringLiteral("OK")});
    // The middle dot is the single Latin-1 byte B7, where UTF-8 would need two. In the literal,
    // the space after \xb7 also ends the hex escape, which would otherwise take in the digits that
    // follow.
    QCOMPARE(readPortableFile(stringsFileName), QByteArray("posteo.de\tlogin: alice \xb7 2FA\n"));
}

void TestPasswordChanges::findSelectsASiteAndTheResultNamesIt()
{
    QVERIFY(writePortableFile(stringsFileName, "Mail\n    mail.example\n    posteo.de\n"));
    MainWindow window;
    QVERIFY(showActive(window));
    // "mail" matches the folder first: Find selects the site, and Up/Down still reach the folder.
    widget<QAction>(window, "findAction")->trigger();
    // Typed into the widget that findAction has focused. The search follows the typing, so there
    // is no Return before the selection is checked.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("mail"));
    auto *view = widget<StringsView>(window, "qtwStrings");
    QCOMPARE(view->currentItem().data().toString(), QStringLiteral("mail.example"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(view->currentItem().data().toString(), QStringLiteral("Mail"));
    // Back to mail.example, whose password is made next.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);

    // The result says whose password it is, until it goes.
    auto *caption = widget<QLabel>(window, "qlCurrentHashPassword");
    auto *madeFor = widget<QLabel>(window, "qlMadeFor");
    // No password has been made yet, so there is no site to name.
    QVERIFY(!madeFor->isVisible());
    widget<QLineEdit>(window, "qlePassword")->setText(master);
    // Setting the field's text does not move the focus, so Ctrl+Return goes to the widget that had
    // it after the search and must make the password from there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(widget<QPlainTextEdit>(window, "qteHashPassword")->toPlainText(),
             fastPassword(QStringLiteral("mail.example"), 0));
    QCOMPARE(shownText(caption->text()), QStringLiteral("Current Hash Password:")); // "&": Alt+C
    QVERIFY(madeFor->isVisible());
    QCOMPARE(madeFor->text(), QStringLiteral("mail.example"));
    QCOMPARE(madeFor->toolTip(), QStringLiteral("mail.example"));
    // The site's name has to begin to the right of the space the caption needs, so that the two
    // texts do not overlap.
    QVERIFY(madeFor->geometry().left() > caption->geometry().left() + caption->sizeHint().width());
    // Copying takes the result away, and the name must go with it.
    widget<QPushButton>(window, "qpbCopy")->click();
    QVERIFY(!madeFor->isVisible());
}

void TestPasswordChanges::aPasswordThatBreaksItsRuleIsSaidSo_data()
{
    QTest::addColumn<QByteArray>("counter");
    QTest::addColumn<bool>("breaks");
    // rules.tsv: counter 2 is the first whose password holds one of !@#$.
    QTest::newRow("counter 0, edited by hand") << QByteArray() << true;
    QTest::newRow("counter 2, as found") << QByteArray(" counter=2") << false;
}

// Both rows expect a password from the window and from the terminal program; breaking the rule
// adds only a warning. Each check compares with breaks, so a warning that is missing and one that
// should not be there both fail.
void TestPasswordChanges::aPasswordThatBreaksItsRuleIsSaidSo()
{
    QFETCH(QByteArray, counter);
    QFETCH(bool, breaks);
    // The set has 26 letters, 10 digits and 4 signs, 40 characters in all. A password of 10 can
    // therefore come out without any of the 4 signs, and that is what require=one-of forbids.
    const QByteArray record
            = "morlix/1 hash=SHA-256 set=custom:abcdefghijklmnopqrstuvwxyz0123456789!@#$ len=10" + counter
            + " require=one-of:!@#$";
    QVERIFY(writePortableFile(stringsFileName, "site0.example\t" + record + '\n'));
    // The record names its own hash and set; 0 and {} are the default hash and character choice.
    const SiteRecord::Effect effect = SiteRecord::effectOf(QString::fromLatin1(record), 0, {});
    const QString password
            = SiteRecord::derive(QStringLiteral("site0.example"), QStringLiteral("pw"), effect.settings)
                      .password;

    // The terminal makes the recorded counter's password, and warns when it fails the rule.
    const Run run = runCli({QStringLiteral("--strings"), portableFilePath(stringsFileName),
                            QStringLiteral("--password-stdin"), QStringLiteral("make"),
                            QStringLiteral("site0.example")},
                           "pw\n");
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, password.toUtf8() + '\n');
    // The warning goes to the error output and the status stays 0, so what a script reads from the
    // standard output is still the password alone.
    QCOMPARE(run.err.contains("does not meet the site's rule (require=one-of:!@#$)"), breaks);

    // The window makes it too, with a warning sign in the site line.
    MainWindow window;
    widget<StringsView>(window, "qtwStrings")->setCurrentItem(find(window, QStringLiteral("site0.example")));
    widget<QLineEdit>(window, "qlePassword")->setText(QStringLiteral("pw"));
    widget<QPushButton>(window, "qpbMakeMorlix")->click();
    // The result must be the same text the terminal printed, whether it breaks the rule or not.
    QCOMPARE(widget<QPlainTextEdit>(window, "qteHashPassword")->toPlainText(), password);
    auto *siteLine = widget<QLabel>(window, "qlSiteSettings");
    QCOMPARE(siteLine->text().startsWith(QStringLiteral("⚠")), breaks);
    // The sign goes with the password.
    widget<QPushButton>(window, "qpbCopy")->click();
    // Copying clears the result, so a warning about it must not stay behind in the site line.
    QVERIFY(!siteLine->text().startsWith(QStringLiteral("⚠")));
}

// Supplies main() with a QApplication, which the windows need. The class with Q_OBJECT is declared
// in a .cpp, so its moc file has to be included after it.
QTEST_MAIN(TestPasswordChanges)
#include "tst_passwordchanges.moc"
