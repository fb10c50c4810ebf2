/*
 * Runs the main window over a small strings file and checks what happens to sites that carry their
 * own settings record. Site Settings, New Password, pinning, saving and undo are triggered as
 * actions, and the dialogs or message boxes they open are answered by callbacks. Results are read
 * from the tree's extra text, the result box, the clipboard and the files on disk, and compared
 * with passwords that SiteRecord derives directly. Further tests paint rows and labels into images
 * to check the record's mark and the warning line. The tests share the starting files but build
 * their own window.
 */
#include "app/tree/stringsitemdelegate.h"
#include "app/widgets/messageboxes.h"
#include "app/window/mainwindow.h"
#include "derive/clipboardtext.h"
#include "derive/siterecord.h"
#include "io/portablefolder.h"
#include "settings/settingsfile.h"
#include "strings/treemodel.h"

#include "modalbox.h"
#include "portablefoldertest.h"
#include "settingsfiles.h"
#include "sitevectors.h"
#include "widgetlookup.h"
#include "workdialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeView>

#include <functional>

namespace {

// The tests address sites by position: row 0 is the folder Bank with mybank.example and
// old.example as its children 0 and 1, and rows 1 to 3 are newer, long and noted. Four spaces make
// a child, and a tab parts the label from its extra text. Moving a line breaks those positions.
const QByteArray strings = "Bank\n"
                           "    mybank.example\n"
                           "    old.example\tmorlix/1 counter=2\n"
                           "newer.example\tmorlix/2 counter=1\n"
                           "long.example\tmorlix/1 len=20\n"
                           "noted.example\tmy note\n";

// The password expected from the core, with the master password "pw" that the tests type into the
// window. The hash index stands for the window's choice and matters when the record names no hash:
// an empty record with 2 gives the MD5 password.
QString made(const QString &label, const QString &record, int hash, const CharacterSettingsState &choice = {})
{
    const SiteRecord::Effect effect = SiteRecord::effectOf(SiteRecord::read(record), hash, choice);
    return SiteRecord::derive(label, QStringLiteral("pw"), effect.settings).password;
}

} // namespace

// The tests rely on both files being back to these bytes at their start: newPasswordShowsOldAndNew
// leaves old.example at counter 3, and siteEditsAreUndoneAndRedone begins from 2.
class TestSiteWindow : public PortableFolderTest
{
    Q_OBJECT

public:
    // Index 2 is MD5, the window's saved hash function. Elsewhere in these tests 7 is SHA-1, 9 is
    // SHA-256 and 11 is SHA-512, all positions in the hash box.
    TestSiteWindow() : PortableFolderTest({{stringsFileName, strings}, {settingsFileName, settingsBytes(2)}})
    { }

private slots:
    void siteSettingsCreatesChangesAndRemovesARecord();
    void okWithoutAChangeKeepsTheLine();
    void newPasswordShowsOldAndNew();
    void sitesWhoseSettingsMakeNoPasswordAreRefused_data();
    void sitesWhoseSettingsMakeNoPasswordAreRefused();
    void saveSettingsAsksToPinFirst_data();
    void saveSettingsAsksToPinFirst();
    void pinCommandPinsTheWindowSettings();
    void siteEditsAreUndoneAndRedone();
    void delegateMarksItemsWithRecords();
    void theMarkCallsDamagedWhatMakeRefuses();
    void weakSettingsAreSaidInTheWindow_data();
    void weakSettingsAreSaidInTheWindow();
    void sharedFastVectorsThroughTheWindow();

private:
    struct Window
    {
        MainWindow window;
        // Members are initialised in the order they are declared, so the window must stay before
        // the tree and the tree before its model.
        QTreeView *tree = widget<QTreeView>(window, "qtwStrings");
        QAbstractItemModel *model = tree->model();
        // With one argument this is a top-level row; at(1, 0) is the second child of the first
        // row. The index is not persistent: the tests hold it across edits that change a site's
        // record and leave the rows in place.
        QModelIndex at(int row, int parentRow = -1) const
        {
            return model->index(row, 0, parentRow < 0 ? QModelIndex() : model->index(parentRow, 0));
        }
        void choose(const QModelIndex &index) const { tree->setCurrentIndex(index); }
        QString result() const { return widget<QPlainTextEdit>(window, "qteHashPassword")->toPlainText(); }
        // The tests read result() straight after this call without waiting, so it suits sites
        // whose password is ready when click() returns.
        void make() const { widget<QPushButton>(window, "qpbMakeMorlix")->click(); }
        // The text as the tree holds it now, which can differ from the file while an edit is
        // unsaved.
        QString extra(const QModelIndex &index) const
        {
            return index.data(TreeModel::ExtraTextRole).toString();
        }
    };
};

void TestSiteWindow::siteSettingsCreatesChangesAndRemovesARecord()
{
    Window w;
    // A child of a window that is not shown reports itself as not visible, so the checks on the
    // site line need the window on screen.
    w.window.show();
    const QModelIndex bank = w.at(0, 0);
    w.choose(bank);
    widget<QLineEdit>(w.window, "qlePassword")->setText(QStringLiteral("pw"));
    auto *siteLine = widget<QLabel>(w.window, "qlSiteSettings");
    QVERIFY(!siteLine->isVisible());
    const QString original = made(QStringLiteral("mybank.example"), {}, 2);

    // Own settings: SHA-256, 12 long. The password changes, so both are shown before it is kept.
    QString shownOld;
    QString shownNew;
    // The acts are used in the order the dialogs open: the first gets Site Settings, and accepting
    // that brings up the old/new view for the second. The size checked afterwards proves that both
    // appeared.
    QStringList seen
            = workDialogs([&] { widget<QAction>(w.window, "siteSettingsAction")->trigger(); },
                          {[](QDialog *d) {
                               auto *own = widget<QCheckBox>(*d, "qcbOwnSettings");
                               QVERIFY(!own->isChecked());
                               // Without a record the dialog starts from the window's own hash
                               // function.
                               QCOMPARE(widget<QComboBox>(*d, "qcbSiteHash")->currentIndex(), 2);
                               own->setChecked(true);
                               widget<QComboBox>(*d, "qcbSiteHash")->setCurrentIndex(9);
                               widget<QSpinBox>(*d, "qsbSiteLength")->setValue(12);
                               // SHA-256 gives 32 bytes, one character each. Twelve characters
                               // from a set of 94 come to 12 × log2(94), about 78.7 bits, and the
                               // summary shows the whole part, 78.
                               QCOMPARE(widget<QLabel>(*d, "qlSiteSummary")->text(),
                                        QStringLiteral("32 characters from 94 · 12 long · ≈ 78 bits"));
                               d->accept();
                           },
                           [&](QDialog *d) {
                               auto *oldField = widget<QLineEdit>(*d, "qleOldPassword");
                               // The old password starts hidden, and ticking the box has to reveal
                               // it. text() gives the real characters in either mode, so the echo
                               // mode is checked on its own.
                               QCOMPARE(oldField->echoMode(), QLineEdit::Password);
                               widget<QCheckBox>(*d, "qcbShowOld")->setChecked(true);
                               QCOMPARE(oldField->echoMode(), QLineEdit::Normal);
                               shownOld = oldField->text();
                               shownNew = widget<QLineEdit>(*d, "qleNewPassword")->text();
                               pressButton(d, QStringLiteral("Keep the new password"));
                           }});
    QCOMPARE(seen.size(), 2);
    QCOMPARE(shownOld, original);
    // The record names the character set too, although the dialog's set was not touched: own
    // settings fix hash and set together.
    const QString record = QStringLiteral("morlix/1 hash=SHA-256 set=all len=12");
    // The record names its hash, so the 2 passed here has no effect on the password.
    QCOMPARE(shownNew, made(QStringLiteral("mybank.example"), record, 2));
    QCOMPARE(w.extra(bank), record);
    // Kept means written: the file holds the new line at once.
    QVERIFY(readPortableFile(stringsFileName).contains("    mybank.example\t" + record.toLatin1() + '\n'));
    // Pending events run first, so that a modified mark set late would be caught as well.
    QCoreApplication::processEvents();
    QVERIFY(!w.window.isWindowModified());

    // Make uses it; the window's own choice and the settings file stay as they were.
    w.make();
    QCOMPARE(w.result(), shownNew);
    // The site's SHA-256 must not leak into the window's own hash box, which still shows MD5.
    QCOMPARE(widget<QComboBox>(w.window, "qcbHashAlgo")->currentIndex(), 2);
    QCOMPARE(readPortableFile(settingsFileName), settingsBytes(2));
    QTRY_VERIFY(siteLine->isVisible());
    QCOMPARE(siteLine->text(), QStringLiteral("Site: SHA-256 · 94 chars · 12 long · ≈ 78 bits"));

    // A change the user does not keep leaves the record as it was, and so does Cancel.
    seen = workDialogs([&] { widget<QAction>(w.window, "siteSettingsAction")->trigger(); },
                       {[](QDialog *d) {
                            QVERIFY(widget<QCheckBox>(*d, "qcbOwnSettings")->isChecked());
                            QCOMPARE(widget<QSpinBox>(*d, "qsbSiteLength")->value(), 12);
                            // A counter of 1 in place of none gives another password, so the
                            // old/new view opens and can be rejected.
                            widget<QDoubleSpinBox>(*d, "qsbSiteCounter")->setValue(1);
                            d->accept();
                        },
                        [](QDialog *d) { d->reject(); }});
    QCOMPARE(seen.size(), 2);
    QCOMPARE(w.extra(bank), record);
    QCOMPARE(w.result(), shownNew); // nothing changed, so the result stands

    // Unticked, the site follows the window again: the record goes, and the result box empties.
    seen = workDialogs([&] { widget<QAction>(w.window, "siteSettingsAction")->trigger(); },
                       {[](QDialog *d) {
                            widget<QCheckBox>(*d, "qcbOwnSettings")->setChecked(false);
                            d->accept();
                        },
                        [](QDialog *d) { pressButton(d, QStringLiteral("Keep the new password")); }});
    QCOMPARE(w.extra(bank), QString());
    // The shown password was made with settings the site no longer has, so it must not stay in the
    // box.
    QCOMPARE(w.result(), QString());
    QVERIFY(!siteLine->isVisible());
    QTRY_VERIFY(!w.window.isWindowModified()); // the strings are what the file holds again
    w.make();
    // Back on the window's MD5, the site gives the very password it had before its own settings.
    QCOMPARE(w.result(), original);
}

// Guards against OK writing the dialog's values back unasked. Here that would add hash=MD5 and
// set=all and tie the site to the present window settings.
void TestSiteWindow::okWithoutAChangeKeepsTheLine()
{
    Window w;
    const QModelIndex old = w.at(1, 0);
    w.choose(old);
    // A record that leaves the hash to the window is not rewritten, and no password is shown.
    const QStringList seen = workDialogs(
            [&] { widget<QAction>(w.window, "siteSettingsAction")->trigger(); }, {[](QDialog *d) {
                // A counter can reach 4294967295, beyond the 2147483647 at which the int of a
                // QSpinBox ends, so this field is a double spin box and its value a double.
                QCOMPARE(widget<QDoubleSpinBox>(*d, "qsbSiteCounter")->value(), 2.0);
                d->accept();
            }});
    QCOMPARE(seen.size(), 1);
    QCOMPARE(w.extra(old), QStringLiteral("morlix/1 counter=2"));
    QVERIFY(!w.window.isWindowModified());
}

void TestSiteWindow::newPasswordShowsOldAndNew()
{
    Window w;
    const QModelIndex old = w.at(1, 0);
    w.choose(old);
    widget<QLineEdit>(w.window, "qlePassword")->setText(QStringLiteral("pw"));
    QString oldShown;
    QString newShown;
    workDialogs([&] { widget<QAction>(w.window, "newSitePasswordAction")->trigger(); }, {[&](QDialog *d) {
                    oldShown = widget<QLineEdit>(*d, "qleOldPassword")->text();
                    newShown = widget<QLineEdit>(*d, "qleNewPassword")->text();
                    // Copy is pressed while the view is open, before Keep, so the clipboard is
                    // filled from the view's own field.
                    widget<QPushButton>(*d, "qpbCopyNew")->click();
                    pressButton(d, QStringLiteral("Keep the new password"));
                }});
    QCOMPARE(oldShown, made(QStringLiteral("old.example"), QStringLiteral("morlix/1 counter=2"), 2));
    // The counter goes from 2 to 3 and nothing else changes: hash and set still come from the
    // window, as the record left them.
    QCOMPARE(newShown, made(QStringLiteral("old.example"), QStringLiteral("morlix/1 counter=3"), 2));
    QCOMPARE(QGuiApplication::clipboard()->text(), newShown);
    // Clipboard managers that know this format can keep the password out of their history.
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("x-kde-passwordManagerHint")));
    QCOMPARE(w.extra(old), QStringLiteral("morlix/1 counter=3"));

    // A site without a record gets its settings pinned with counter 1; Cancel keeps it as it was.
    const QModelIndex plain = w.at(0, 0);
    w.choose(plain);
    workDialogs([&] { widget<QAction>(w.window, "newSitePasswordAction")->trigger(); },
                {[](QDialog *d) { pressButton(d, QStringLiteral("Cancel")); }});
    // The cancelled try must not use up a number: the next one starts from no counter again and
    // ends at 1, not at 2.
    QCOMPARE(w.extra(plain), QString());
    workDialogs([&] { widget<QAction>(w.window, "newSitePasswordAction")->trigger(); },
                {[](QDialog *d) { pressButton(d, QStringLiteral("Keep the new password")); }});
    QCOMPARE(w.extra(plain), QStringLiteral("morlix/1 hash=MD5 set=all counter=1"));
}

void TestSiteWindow::sitesWhoseSettingsMakeNoPasswordAreRefused_data()
{
    // The row is the site's top-level position in the strings above, where 1 is newer.example and
    // 2 is long.example.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("siteLine");
    QTest::newRow("newer") << 1 << QStringLiteral("⚠ Site: newer settings");
    // MD5 makes 16 characters and the record asks for 20. The record itself could be met with a
    // longer hash, so the verdict depends on the window's setting.
    QTest::newRow("len beyond the window's hash") << 2 << QStringLiteral("⚠ Site: damaged settings");
}

void TestSiteWindow::sitesWhoseSettingsMakeNoPasswordAreRefused()
{
    QFETCH(int, row);
    QFETCH(QString, siteLine);
    Window w;
    w.window.show();
    const QModelIndex site = w.at(row);
    w.choose(site);
    widget<QLineEdit>(w.window, "qlePassword")->setText(QStringLiteral("pw"));
    QTRY_COMPARE(widget<QLabel>(w.window, "qlSiteSettings")->text(), siteLine);
    const SeenBox box = closeMessageBoxOf([&] { w.make(); });
    const QString label = site.data().toString();
    // The expected box is built with the program's own text functions, which alone would pass with
    // poor wording; the check for fixed phrases further down ties it to real words.
    const MessageBoxes::Box meant = MessageBoxes::siteRefused(SiteRecord::refusalText(
            label, SiteRecord::effectOf(SiteRecord::read(w.extra(site)), 2, CharacterSettingsState())));
    QVERIFY(box.shown);
    QCOMPARE(box.title, meant.title);
    QCOMPARE(box.text, meant.text);
    QVERIFY(box.text.contains(row == 1 ? QStringLiteral("made by a newer Morlix (morlix/2)")
                                       : QStringLiteral("len=20, but MD5 makes 16 characters")));
    // A refused site must leave the result box empty, so that nothing there can be taken for its
    // password.
    QCOMPARE(w.result(), QString());
    QCOMPARE(w.extra(site).isEmpty(), false); // kept as it was
}

void TestSiteWindow::saveSettingsAsksToPinFirst_data()
{
    QTest::addColumn<QString>("answer");
    // The closing question's Save runs the same command, so it asks the same question.
    QTest::addColumn<bool>("closing");
    for (const bool closing : {false, true}) {
        const char *how = closing ? "closing: " : "command: ";
        // The first %s takes the prefix, so this row is named "command: pin and save" or "closing:
        // pin and save".
        QTest::addRow("%spin and save", how) << QStringLiteral("Pin and Save") << closing;
        QTest::addRow("%ssave", how) << QStringLiteral("Save") << closing;
        QTest::addRow("%scancel", how) << QStringLiteral("Cancel") << closing;
    }
}

void TestSiteWindow::saveSettingsAsksToPinFirst()
{
    QFETCH(QString, answer);
    QFETCH(bool, closing);
    Window w;
    // Changes the hash without saving it, which gives both ways something to save: the closing
    // question and the save command.
    widget<QComboBox>(w.window, "qcbHashAlgo")->setCurrentIndex(9);
    // One answer per box in the order they appear. The two OKs serve the messages that may follow;
    // after Cancel they stay unused.
    QStringList answers{answer, QStringLiteral("OK"), QStringLiteral("OK")};
    if (closing)
        answers.prepend(QStringLiteral("Save"));
    bool closed = false;
    QList<SeenBox> boxes = answerMessageBoxesOf(
            [&] {
                // close() returns false when the window refuses to close, which is what Cancel in
                // the second question must bring about.
                if (closing)
                    closed = w.window.close();
                else
                    widget<QAction>(w.window, "actionSaveSettings")->trigger();
            },
            answers);
    if (closing) {
        QVERIFY(!boxes.isEmpty());
        // Taking the closing question off the list leaves the same boxes as for the command, so
        // the checks below serve both ways.
        QCOMPARE(boxes.takeFirst().title, MessageBoxes::unsavedChanges(false, true, {}).title);
        QCOMPARE(closed, answer != QLatin1String("Cancel"));
    }
    QVERIFY(!boxes.isEmpty());
    // mybank.example, old.example (no hash= or set=) and noted.example take the window's settings;
    // long.example makes no password with morlix.ini's MD5 (len=20), and the folder Bank is no site.
    const QStringList pinned{QStringLiteral("mybank.example"), QStringLiteral("old.example"),
                             QStringLiteral("noted.example")};
    // The question names MD5, the settings still saved, and not the SHA-256 just chosen: pinning
    // has to keep the passwords the sites have now.
    const MessageBoxes::Box question
            = MessageBoxes::pinBeforeSavingSettings({}, {pinned, 3}, QStringLiteral("MD5 · 94 characters"));
    QCOMPARE(boxes.first().text,
             QStringLiteral("The passwords of the 3 sites that use the window's settings "
                            "will change. Pin their present settings to them first?"));
    QCOMPARE(boxes.first().informativeText, question.informativeText);
    QCOMPARE(boxes.first().defaultButton, QStringLiteral("Pin and Save"));

    const QByteArray savedStrings = readPortableFile(stringsFileName);
    const QByteArray savedSettings = readPortableFile(settingsFileName);
    if (answer == QLatin1String("Cancel")) {
        // Cancel ends the whole save: one box, and neither file is touched.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(savedStrings, strings);
        QCOMPARE(savedSettings, settingsBytes(2));
        return;
    }
    QCOMPARE(savedSettings, settingsBytes(9));
    if (answer == QLatin1String("Save")) {
        // With Save the question is followed by one message. The settings change and the strings
        // stay, so the unpinned sites move to SHA-256.
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(savedStrings, strings);
        return;
    }
    // Pinned to what morlix.ini held, and saved, so that no site's password moves.
    QCOMPARE(boxes.size(), 3);
    // The folder, the newer record and the one that makes no password stay byte for byte. The note
    // moves into the record as a field, its space written as %0020 because spaces separate the
    // fields.
    QCOMPARE(savedStrings,
             QByteArray("Bank\n"
                        "    mybank.example\tmorlix/1 hash=MD5 set=all\n"
                        "    old.example\tmorlix/1 hash=MD5 set=all counter=2\n"
                        "newer.example\tmorlix/2 counter=1\n"
                        "long.example\tmorlix/1 len=20\n"
                        "noted.example\tmorlix/1 hash=MD5 set=all note=my%0020note\n"));
    QVERIFY(!w.window.isWindowModified());
}

void TestSiteWindow::pinCommandPinsTheWindowSettings()
{
    // What morlix.ini makes (MD5), not the hash box's unsaved SHA-1; a note stays beside the record.
    Window w;
    // Leaves the box at an unsaved value, so that pinning from the box and pinning from the file
    // would give different records.
    widget<QComboBox>(w.window, "qcbHashAlgo")->setCurrentIndex(7);
    answerMessageBoxesOf([&] { widget<QAction>(w.window, "pinSettingsAction")->trigger(); },
                         {QStringLiteral("Pin")});
    // A folder is not a site and gets no record, while the site inside it does.
    QCOMPARE(w.extra(w.at(0)), QString());
    QCOMPARE(w.extra(w.at(0, 0)), QStringLiteral("morlix/1 hash=MD5 set=all"));
    QCOMPARE(w.extra(w.at(1, 0)), QStringLiteral("morlix/1 hash=MD5 set=all counter=2"));
    QCOMPARE(w.extra(w.at(3)), QStringLiteral("morlix/1 hash=MD5 set=all note=my%0020note"));
    // Unlike keeping a new password, pinning by command is an edit that still waits to be saved.
    QTRY_VERIFY(w.window.isWindowModified());
}

void TestSiteWindow::siteEditsAreUndoneAndRedone()
{
    Window w;
    QAction *undo = widget<QAction>(w.window, "undoAction");
    QAction *redo = widget<QAction>(w.window, "redoAction");
    const QModelIndex old = w.at(1, 0);
    w.choose(old);
    widget<QLineEdit>(w.window, "qlePassword")->setText(QStringLiteral("pw"));
    workDialogs([&] { widget<QAction>(w.window, "newSitePasswordAction")->trigger(); },
                {[](QDialog *d) { pressButton(d, QStringLiteral("Keep the new password")); }});
    QCOMPARE(w.extra(old), QStringLiteral("morlix/1 counter=3"));
    QCOMPARE(undo->text(), QStringLiteral("Undo New Password “old.example”"));
    QCoreApplication::processEvents();
    QVERIFY(!w.window.isWindowModified()); // kept is written

    // Undo gives the site its old password back, as an edit not yet saved: the file keeps the new one.
    w.choose(w.at(0));
    undo->trigger();
    QCOMPARE(w.extra(old), QStringLiteral("morlix/1 counter=2"));
    QCOMPARE(w.tree->currentIndex(), old);
    QTRY_VERIFY(w.window.isWindowModified());
    // The undo works on the tree alone, which is also why the window now counts as modified.
    QVERIFY(readPortableFile(stringsFileName).contains("    old.example\tmorlix/1 counter=3\n"));
    redo->trigger();
    QCOMPARE(w.extra(old), QStringLiteral("morlix/1 counter=3"));

    // Pinning many sites is one step.
    answerMessageBoxesOf([&] { widget<QAction>(w.window, "pinSettingsAction")->trigger(); },
                         {QStringLiteral("Pin")});
    QCOMPARE(w.extra(w.at(0, 0)), QStringLiteral("morlix/1 hash=MD5 set=all"));
    // Pinning adds hash and set to the record and keeps the counter the redo brought back.
    QCOMPARE(w.extra(old), QStringLiteral("morlix/1 hash=MD5 set=all counter=3"));
    QCOMPARE(undo->text(), QStringLiteral("Undo Pin Window Settings to All Sites"));
    undo->trigger();
    QCOMPARE(w.extra(w.at(0, 0)), QString());
    QCOMPARE(w.extra(w.at(3)), QStringLiteral("my note"));
    QCOMPARE(w.extra(old), QStringLiteral("morlix/1 counter=3"));
    // After pinning is undone, the next step on the stack is the earlier new password, so pinning
    // three sites took up a single entry.
    QCOMPARE(undo->text(), QStringLiteral("Undo New Password “old.example”"));
}

void TestSiteWindow::delegateMarksItemsWithRecords()
{
    // The same label painted with and without a record: the label's part of the row is the same,
    // the row's right end holds the mark.
    TreeModel model(QStringList{QStringLiteral("Strings")},
                    StringsFile::parse(QStringLiteral("site\nsite\tmorlix/1\nsite\tmorlix/2\nsite\tnote\n")));
    QTreeView view;
    view.setModel(&model);
    StringsItemDelegate delegate;
    // Paints one row into an image of its own, 200 by 20 pixels, with the view's palette and font.
    // The image is filled first because a new QImage holds undefined pixels, which would make the
    // comparisons random.
    const auto paint = [&](int row) {
        QImage image(200, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.rect = image.rect();
        option.widget = &view;
        delegate.paint(&painter, option, model.index(row, 0));
        return image;
    };
    const QImage plain = paint(0);
    for (int row : {1, 2}) {
        const QImage marked = paint(row);
        // The first 150 columns must be equal and the last 20 must differ. The 30 between are not
        // compared, which leaves room for the mark's exact edge.
        QCOMPARE(marked.copy(0, 0, 150, 20), plain.copy(0, 0, 150, 20));
        QVERIFY(marked.copy(180, 0, 20, 20) != plain.copy(180, 0, 20, 20));
    }
    // An ordinary record and a newer one must also be told apart by their marks.
    QVERIFY(paint(1).copy(180, 0, 20, 20) != paint(2).copy(180, 0, 20, 20));
    QCOMPARE(paint(3), plain); // a note is no record
}

// long.example's len=20 is beyond MD5 (morlix.ini's hash): the mark shows the warning sign, as for
// a newer record, until the window's hash function makes 20 characters.
void TestSiteWindow::theMarkCallsDamagedWhatMakeRefuses()
{
    Window w;
    w.window.show();
    // Paints with the tree's own delegate, which can take the window's settings into account, and
    // returns just the 20 columns at the right end, so different labels do not disturb the
    // comparison.
    const auto mark = [&](const QModelIndex &index) {
        QImage image(200, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(w.tree);
        option.rect = image.rect();
        option.widget = w.tree;
        w.tree->itemDelegate()->paint(&painter, option, index);
        return image.copy(180, 0, 20, 20);
    };
    const QModelIndex own = w.at(1, 0), newer = w.at(1), longer = w.at(2);
    // 20 characters are more than MD5's 16, so the row must carry the very mark of a newer record,
    // pixel for pixel.
    QCOMPARE(mark(longer), mark(newer));
    QVERIFY(mark(longer) != mark(own));
    widget<QComboBox>(w.window, "qcbHashAlgo")->setCurrentIndex(11); // SHA-512: 64 characters
    // With 64 characters to take from, len=20 fits and the ordinary mark returns. The hash box is
    // enough for this; nothing was saved.
    QCOMPARE(mark(longer), mark(own));
}

void TestSiteWindow::weakSettingsAreSaidInTheWindow_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("bits"); // -1: not weak
    QTest::newRow("one character") << QByteArray("site.example\tmorlix/1 set=custom:%0041 len=1") << 0;
    // The bits are the length times log2 of the set's size: two characters give 1 bit each, so six
    // of them make 6.
    QTest::newRow("two characters") << QByteArray(
            "site.example\tmorlix/1 hash=MD5 set=custom:%0030%0031 len=6")
                                    << 6;
    // A hex digit carries 4 bits, so four make 16. Ten make 40, which the row further down expects
    // to pass without a warning.
    QTest::newRow("hex len=4") << QByteArray("site.example\tmorlix/1 set=hexl len=4") << 16;
    // With a single character in the set, even twelve places add nothing: 12 × log2(1) is 0.
    QTest::newRow("a1, one character")
            << QByteArray("site.example\tmorlix/1 set=custom:A len=12 scheme=a1") << 0;
    QTest::newRow("hex len=10") << QByteArray("site.example\tmorlix/1 set=hexl len=10") << -1;
    QTest::newRow("the window's settings") << QByteArray("site.example") << -1;
}

// The site line and Site Settings say so for weak settings, and only for them.
void TestSiteWindow::weakSettingsAreSaidInTheWindow()
{
    QFETCH(QByteArray, line);
    QFETCH(int, bits);
    // Replaces the strings file before the window is built, so the one line is row 0.
    QVERIFY(writePortableFile(stringsFileName, line + '\n'));
    Window w;
    w.window.show();
    w.choose(w.at(0));
    const QString warning = bits < 0 ? QString()
                                     : QStringLiteral("Weak: about %1 bits — this password depends little on "
                                                      "your master password")
                                               .arg(bits);
    auto *siteLine = widget<QLabel>(w.window, "qlSiteSettings");
    // Tested in both directions, so a warning on a strong site fails as well as a missing one on a
    // weak site.
    QCOMPARE(siteLine->text().contains(QStringLiteral("Weak:")), bits >= 0);
    if (bits >= 0) {
        QCOMPARE(siteLine->text(), QStringLiteral("⚠ ") + warning);
        QVERIFY(siteLine->toolTip().startsWith(warning));
        // Too long for the line beside the hash box at the window's size: it ends in "…", not in a
        // letter cut at the window's edge (the tooltip holds it whole).
        QImage drawn(siteLine->size(), QImage::Format_RGB32);
        // Painting with DrawChildren alone leaves out the label's background, so the image gets
        // that colour first and what differs from it afterwards is ink.
        drawn.fill(siteLine->palette().color(siteLine->backgroundRole()));
        siteLine->render(&drawn, {}, {}, QWidget::DrawChildren);
        // Looks from the right edge for the first column with a pixel unlike the top left corner,
        // which is taken as background. An image without ink gives -1, which the check below
        // rejects.
        const int lastInk = [&] {
            for (int x = drawn.width() - 1; x >= 0; --x) {
                for (int y = 0; y < drawn.height(); ++y) {
                    if (drawn.pixel(x, y) != drawn.pixel(0, 0))
                        return x;
                }
            }
            return -1;
        }();
        const int ellipsis = siteLine->fontMetrics().horizontalAdvance(QStringLiteral("…"));
        // The ink has to stop short of the edge but close to it. With a width of 200 and an
        // ellipsis 10 wide, the last inked column must lie from 177 to 197: further right it would
        // be cut, further left the text would end too early.
        QVERIFY2(lastInk >= 0 && lastInk < drawn.width() - 2 && lastInk > drawn.width() - 2 * ellipsis - 4,
                 qPrintable(QStringLiteral("last ink at %1 of %2").arg(lastInk).arg(drawn.width())));
    }
    // If Site Settings did not open, this text stays and the comparison fails, where an empty
    // string would pass for the strong sites.
    QString shown = QStringLiteral("not opened");
    workDialogs([&] { widget<QAction>(w.window, "siteSettingsAction")->trigger(); }, {[&](QDialog *dialog) {
                    // The label may be absent when there is nothing to warn about, so a null
                    // pointer counts as no warning. isVisibleTo asks whether it would show with
                    // the dialog.
                    const auto *weak = dialog->findChild<QLabel *>(QStringLiteral("qlSiteWeak"));
                    shown = weak && weak->isVisibleTo(dialog) ? weak->text() : QString();
                }});
    QCOMPARE(shown, bits < 0 ? QString() : QStringLiteral("⚠ ") + warning);
}

void TestSiteWindow::sharedFastVectorsThroughTheWindow()
{
    const QList<SiteVector> vectors = loadFastSiteVectors();
    // A list that came back short or empty would let the loop pass without testing much, so the
    // number of vectors is fixed here.
    QCOMPARE(vectors.size(), 40);
    for (const SiteVector &v : vectors) {
        QByteArray line = v.label.toLatin1();
        // A site without a record gets no tab either, so its line is the bare label.
        if (!v.record.isEmpty())
            line += '\t' + v.record.toLatin1();
        QVERIFY(writePortableFile(stringsFileName, "Other\n" + line + '\n'));
        QVERIFY(writePortableFile(settingsFileName, settingsBytes(v.globalHash, v.globalChoice)));
        // The window is built after both files are written and anew for each vector, so no result
        // or selection carries over from the one before.
        Window w;
        w.choose(w.at(1));
        // These vectors bring their own master passwords, unlike the fixed "pw" of the tests
        // above.
        widget<QLineEdit>(w.window, "qlePassword")->setText(v.master);
        const SeenBox box = closeMessageBoxOf([&] { w.make(); });
        // Two kinds of vector make no password: a refused record and an empty character set. Both
        // must show a box and leave the result empty, and the title tells them apart.
        if (v.refused() || v.emptySet()) {
            QVERIFY2(box.shown && w.result().isEmpty(), qPrintable(v.id));
            QVERIFY2(box.title == QLatin1String(v.refused() ? "Site Settings" : "Error"), qPrintable(v.id));
            continue;
        }
        // On failure the message holds the vector's id followed by the box's text, since the loop
        // has no row names to show which one it was.
        QVERIFY2(!box.shown, qPrintable(v.id + box.text));
        // What the window's Copy puts on the clipboard, which morlix-cli prints too.
        widget<QPushButton>(w.window, "qpbCopy")->click();
        // The expected password goes through the same clipboardText as a real result, so whatever
        // that function does to the text applies to both sides of the comparison.
        Derivation::Result expected;
        expected.password = v.expected;
        QVERIFY2(QGuiApplication::clipboard()->text() == clipboardText(expected), qPrintable(v.id));
    }
}

QTEST_MAIN(TestSiteWindow)
#include "tst_sitewindow.moc"
