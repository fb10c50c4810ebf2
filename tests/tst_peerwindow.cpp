/*
 * Drives the main window through sites that use the LessPass and Spectre schemes and compares what
 * it makes with known passwords and with the output of morlix-cli. Each test builds its own Window
 * over the files in the portable folder, so a test that needs other sites writes them first. Make
 * works in the background: a test selects a site, types the master password, clicks Make and waits
 * for the result field to fill. Dialogs are answered by lists of functions, one for each dialog in
 * the order they open. The import tests write an export file and hand it to the window's importer.
 */
#include "app/sites/sitecommands.h"
#include "app/sites/siteimporter.h"
#include "app/sites/stretchedmaker.h"
#include "app/window/mainwindow.h"
#include "derive/clipboardtext.h"
#include "derive/siterecord.h"
#include "io/portablefolder.h"
#include "strings/treemodel.h"

#include "actions.h"
#include "cliprocess.h"
#include "modalbox.h"
#include "peerexports.h"
#include "peervectors.h"
#include "portablefoldertest.h"
#include "settingsfiles.h"
#include "widgetlookup.h"
#include "workdialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

// A site of each kind: LessPass's first row, Spectre's first, and a fast site.
const QByteArray strings = "Peers\n"
                           "    lp.example\tmorlix/1 scheme=lp2 public=example.org login=contact@example.org "
                           "rules=1111 len=16 counter=1\n"
                           "    mpw.example\tmorlix/1 scheme=mpw public=masterpasswordapp.com "
                           "name=Robert%0020Lee%0020Mitchell type=long algo=3 counter=1\n"
                           "fast.example\n";

// Members are initialised in the order they are declared, so the main window exists before the
// lookups that search it, and tree before model. Moving window below them would make the lookups
// use an object that is not built yet.
struct Window
{
    MainWindow window;
    QTreeView *tree = widget<QTreeView>(window, "qtwStrings");
    QAbstractItemModel *model = tree->model();
    QPushButton *makeButton = widget<QPushButton>(window, "qpbMakeMorlix");
    QLineEdit *password = widget<QLineEdit>(window, "qlePassword");

    // Reaches two levels: a top row by default, or a child of the top row parentRow. With the
    // starting file, at(1) is fast.example, at(0, 0) is lp.example and at(1, 0) is mpw.example.
    QModelIndex at(int row, int parentRow = -1) const
    {
        return model->index(row, 0, parentRow < 0 ? QModelIndex() : model->index(parentRow, 0));
    }
    QString result() const { return widget<QPlainTextEdit>(window, "qteHashPassword")->toPlainText(); }
    SiteImporter *importer() const { return window.findChild<SiteImporter *>(); }
    // Imports fileName, answering the master password question with master (if asked), and returns
    // the boxes seen, "title | text".
    QStringList import(const QString &fileName, const QString &master = {})
    {
        QStringList seen;
        // The spy is set up before the import starts, so a finished signal sent during importFile
        // itself is counted too.
        QSignalSpy finished(importer(), &SiteImporter::finished);
        QList<Act> acts;
        // A null master means that no question is expected, and no answer is queued for one. An
        // empty but non-null string would still queue an answer.
        if (!master.isNull()) {
            acts << [&](QDialog *d) {
                auto *input = qobject_cast<QInputDialog *>(d);
                QVERIFY(input);
                input->setTextValue(master);
                input->accept();
            };
        }
        // The last dialog is accepted whatever its kind but recorded only when it is a message
        // box, so a dialog of another kind shows up as a missing entry in the returned list.
        acts << [&](QDialog *d) {
            if (auto *box = qobject_cast<QMessageBox *>(d))
                seen << box->windowTitle() + QStringLiteral(" | ") + box->text();
            d->accept();
        };
        workDialogs(
                [&] {
                    // The import may finish during the call or later, through the event loop; the
                    // wait is for the second case.
                    importer()->importFile(fileName);
                    if (finished.isEmpty())
                        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
                },
                acts);
        return seen;
    }
};

// The bytes morlix-cli must print for password: what clipboardText gives for a result with nothing
// but the password set, in UTF-8, and a newline.
QByteArray printed(const QString &password)
{
    Derivation::Result result;
    result.password = password;
    return clipboardText(result).toUtf8() + '\n';
}

} // namespace

// The two files given to the base are the starting point of the tests. Two tests replace the
// strings file, yet a later one such as siteSettingsChoosesAPeerScheme again counts on
// fast.example at top row 1, so the starting files must be back by then.
class TestPeerWindow : public PortableFolderTest
{
    Q_OBJECT

public:
    TestPeerWindow() : PortableFolderTest({{stringsFileName, strings}, {settingsFileName, settingsBytes(2)}})
    { }

private slots:
    void peersRowsThroughMakeCopyAndTheCli();
    void makeWorksOffTheGuiThread();
    void damagedFieldsAreRefusedAtOnce_data();
    void damagedFieldsAreRefusedAtOnce();
    void siteSettingsChoosesAPeerScheme();
    void aPeerSiteOpensAsItIs();
    void importIsOneUndoStep();
    void csvPasswordsReachNoFile();
    void spectreImportChecksTheMasterPassword();

private:
    // Keeps the export files apart from the portable folder. The three import tests share it and
    // use different file names.
    QTemporaryDir dir;
};

// Every LessPass row and a row of each Spectre type, purpose and algorithm: Make and Copy in the
// window give what morlix-cli prints for the same file, and both the peer's expected password.
void TestPeerWindow::peersRowsThroughMakeCopyAndTheCli()
{
    QList<LessPassRow> lessPass = PeerVectors::lessPassPasswordRows();
    QList<SpectreRow> spectre;
    for (const SpectreRow &row : PeerVectors::spectreRows()) {
        if (row.id.startsWith(QLatin1String("mpw_tests.xml")))
            spectre << row;
    }
    // Fixed counts make a lost vector, or a prefix that matches nothing, fail here. Without them
    // the loops below would pass over an empty list and the test would succeed having checked
    // nothing.
    QCOMPARE(lessPass.size(), 8);
    QCOMPARE(spectre.size(), 60);
    // Each vector becomes an indented child line: name, tab, record. The lines keep the order of
    // the lists, so LessPass row i is w.at(i, 0) and Spectre row i is w.at(i, 1), which the two
    // loops at the end rely on. The file is written before the Window is built, so that the window
    // opens with these sites.
    QByteArray file = "LessPass\n";
    for (const LessPassRow &row : std::as_const(lessPass))
        file += "    " + row.id.toLatin1() + '\t' + PeerVectors::recordOf(row).toLatin1() + '\n';
    file += "Spectre\n";
    for (const SpectreRow &row : std::as_const(spectre))
        file += "    " + row.id.toLatin1() + '\t' + PeerVectors::recordOf(row).toLatin1() + '\n';
    QVERIFY(writePortableFile(stringsFileName, file));
    Window w;
    const auto check = [&](const QModelIndex &index, const QString &id, const QString &master,
                           const QString &expected) {
        w.tree->setCurrentIndex(index);
        w.password->setText(master);
        const SeenBox box = closeMessageBoxOf([&] { w.makeButton->click(); });
        QVERIFY2(!box.shown, qPrintable(id + box.text));
        // Waiting for any text works only if the previous row's password has been cleared by now.
        // If it were still there, the wait would end at once and the clipboard check below would
        // compare the wrong row.
        QTRY_VERIFY2_WITH_TIMEOUT(!w.result().isEmpty(), qPrintable(id), 10000);
        widget<QPushButton>(w.window, "qpbCopy")->click();
        QVERIFY2(QGuiApplication::clipboard()->text() == expected, qPrintable(id));
        // The command line gets the same two files as the window, finds the site by its name, and
        // reads the master password from standard input, where the newline ends it.
        const Run cli = runCli({QStringLiteral("--strings"), portableFile(stringsFileName),
                                QStringLiteral("--settings"), portableFile(settingsFileName),
                                QStringLiteral("--password-stdin"), QStringLiteral("make"), id},
                               master.toUtf8() + '\n');
        // The output is compared byte by byte, the final newline included. What the program wrote
        // to stderr goes into the failure message.
        QVERIFY2(cli.out == printed(expected), qPrintable(id + QString::fromUtf8(cli.err)));
    };
    for (int i = 0; i < lessPass.size(); ++i)
        check(w.at(i, 0), lessPass[i].id, lessPass[i].master, lessPass[i].expected);
    for (int i = 0; i < spectre.size(); ++i)
        check(w.at(i, 1), spectre[i].id, spectre[i].master, spectre[i].expected);
}

void TestPeerWindow::makeWorksOffTheGuiThread()
{
    Window w;
    // Row 0 is the LessPass site and row 1 the mpw site. The master password differs between the
    // two rounds, and the order matters: the key checks after the loop need the mpw site to be the
    // last one made.
    for (int row : {0, 1}) {
        w.tree->setCurrentIndex(w.at(row, 0));
        w.password->setText(QStringLiteral("banana colored duckling %1").arg(row));
        // No events are handled between the click and the next two checks, so they see the button
        // as the click itself left it.
        w.makeButton->click();
        // The button says it is working, takes no second click, and the window answers meanwhile.
        QCOMPARE(w.makeButton->text(), QStringLiteral("Making…"));
        QVERIFY(!w.makeButton->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!w.result().isEmpty(), 10000);
        QVERIFY(w.makeButton->isEnabled());
        QVERIFY(w.makeButton->text() != QStringLiteral("Making…"));
    }
    // The mpw user key stays for the session's master password, and goes with it: another master
    // password, or forgetting it.
    const auto keys = w.window.findChild<StretchedMaker *>()->userKeys();
    // One key after two makes: the LessPass round adds none, the mpw round adds one. The same keys
    // object is read again after each step below, so its size has to follow the session.
    QCOMPARE(keys->size(), 1);
    w.password->setText(QStringLiteral("another"));
    QCOMPARE(keys->size(), 0);
    // The mpw site is still selected, so making with the new master password brings the count from
    // 0 back to 1, which gives forget() something to remove.
    w.makeButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.result().isEmpty(), 10000);
    QCOMPARE(keys->size(), 1);
    w.window.findChild<SiteCommands *>()->forget();
    QCOMPARE(keys->size(), 0);
    // The site line names the scheme, and the "?" sign of the password field does not concern it.
    w.tree->setCurrentIndex(w.at(0, 0));
    // The parts of the line come from the record: 16 chars from len=16 and #1 from counter=1. For
    // the mpw site below, the middle part is the type, long, in place of a length.
    QCOMPARE(widget<QLabel>(w.window, "qlSiteSettings")->text(),
             QStringLiteral("Site: LessPass · 16 chars · #1"));
    w.tree->setCurrentIndex(w.at(1, 0));
    QCOMPARE(widget<QLabel>(w.window, "qlSiteSettings")->text(), QStringLiteral("Site: Spectre · long · #1"));
    // Cyrillic letters, which Latin-1 cannot hold. The sign stays hidden while the mpw site is
    // selected and appears for fast.example with the same text in the field, so it is the selected
    // site that decides.
    w.password->setText(QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c"));
    QVERIFY(!widget<QAction>(w.window, "questionMarksAction")->isVisible());
    w.tree->setCurrentIndex(w.at(1));
    QVERIFY(widget<QAction>(w.window, "questionMarksAction")->isVisible());
}

void TestPeerWindow::damagedFieldsAreRefusedAtOnce_data()
{
    // Each record has one bad field among good ones, so the reason shown must be about that field.
    // The numbers sit right at a limit: len=4 is one below the smallest length, 5, and counter=0
    // is one below the first counter, 1.
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("reason");
    QTest::newRow("len 4") << "morlix/1 scheme=lp2 login= rules=1111 len=4 counter=1"
                           << "len=4, but the LessPass scheme makes 5 to 35 characters";
    QTest::newRow("rules 0000") << "morlix/1 scheme=lp2 login= rules=0000 len=16 counter=1"
                                << "rules=0000 is not a rule";
    QTest::newRow("unknown type") << "morlix/1 scheme=mpw name=J type=huge algo=3 counter=1"
                                  << "type=huge is not a type";
    QTest::newRow("algo 4") << "morlix/1 scheme=mpw name=J type=long algo=4 counter=1"
                            << "algo=4 is not an algorithm";
    QTest::newRow("counter 0") << "morlix/1 scheme=mpw name=J type=long algo=3 counter=0"
                               << "counter=0, but the Spectre scheme counts from 1";
}

void TestPeerWindow::damagedFieldsAreRefusedAtOnce()
{
    QFETCH(QString, record);
    QFETCH(QString, reason);
    // The file holds just this site, at top row 0. The damaged record does not keep it out of the
    // tree: it can still be selected, and it is Make that refuses it.
    QVERIFY(writePortableFile(stringsFileName, "site.example\t" + record.toLatin1() + '\n'));
    Window w;
    w.tree->setCurrentIndex(w.at(0));
    w.password->setText(QStringLiteral("pw"));
    const SeenBox box = closeMessageBoxOf([&] { w.makeButton->click(); });
    QVERIFY(box.shown);
    QCOMPARE(box.title, QStringLiteral("Site Settings"));
    QVERIFY2(box.text.contains(reason), qPrintable(box.text));
    // A refusal must leave the window ready for the next try: the button is enabled again without
    // any wait, and no password is shown.
    QVERIFY(w.makeButton->isEnabled());
    QVERIFY(w.result().isEmpty());
    QVERIFY(widget<QLabel>(w.window, "qlSiteSettings")->text().contains(QStringLiteral("damaged")));
}

void TestPeerWindow::siteSettingsChoosesAPeerScheme()
{
    Window w;
    const QModelIndex site = w.at(1); // fast.example
    w.tree->setCurrentIndex(site);
    w.password->setText(QStringLiteral("password"));
    // The expected password comes straight from the derivation, with the site's name as the public
    // string. The dialog below is filled with the same four choices, so both ways must meet in the
    // same password.
    LessPass::Profile profile;
    profile.login = QStringLiteral("me@example.org");
    profile.rules.symbols = false;
    profile.length = 20;
    profile.counter = 3;
    const QString expected
            = LessPass::derive(QStringLiteral("fast.example"), profile, QStringLiteral("password")).password;
    QString shownNew;
    const QStringList seen = workDialogs(
            [&] { widget<QAction>(w.window, "siteSettingsAction")->trigger(); },
            {[&](QDialog *d) {
                 widget<QCheckBox>(*d, "qcbOwnSettings")->setChecked(true);
                 auto *scheme = widget<QComboBox>(*d, "qcbSiteScheme");
                 scheme->setCurrentIndex(2);
                 // QComboBox sends activated when the user picks an entry, not when code sets the
                 // index, so the signal is sent by hand to make the dialog react as it would to a
                 // choice.
                 emit scheme->activated(2);
                 QCOMPARE(scheme->currentText(), QStringLiteral("LessPass 2"));
                 // Its own fields, not the window's; the note on the master password.
                 QVERIFY(!widget<QComboBox>(*d, "qcbSiteHash")->isVisibleTo(d));
                 QVERIFY(widget<QLineEdit>(*d, "qleSiteLogin")->isVisibleTo(d));
                 QVERIFY(!widget<QLineEdit>(*d, "qleSiteFullName")->isVisibleTo(d));
                 QVERIFY(widget<QLabel>(*d, "qlSitePeerNote")->isVisibleTo(d));
                 // These are the values a newly chosen LessPass scheme starts with. Both are
                 // changed below, so that the saved record cannot match by keeping them.
                 QCOMPARE(widget<QSpinBox>(*d, "qsbSiteLength")->value(), 16);
                 QCOMPARE(widget<QDoubleSpinBox>(*d, "qsbSiteCounter")->value(), 1.0);
                 widget<QLineEdit>(*d, "qleSiteLogin")->setText(profile.login);
                 widget<QCheckBox>(*d, "qcbSiteSymbols")->setChecked(false);
                 widget<QSpinBox>(*d, "qsbSiteLength")->setValue(20);
                 widget<QDoubleSpinBox>(*d, "qsbSiteCounter")->setValue(3);
                 // No group at all cannot be kept.
                 for (const char *name : {"qcbSiteLowercase", "qcbSiteUppercase", "qcbSiteDigits"})
                     widget<QCheckBox>(*d, name)->setChecked(false);
                 // Symbols were switched off above, so clearing the other three boxes leaves no
                 // group at all, and OK has to be disabled.
                 QVERIFY(!d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->isEnabled());
                 // The three groups come back before accept(), which leaves symbols as the one
                 // group off. In the record this reads rules=1110, with the last digit standing
                 // for symbols.
                 for (const char *name : {"qcbSiteLowercase", "qcbSiteUppercase", "qcbSiteDigits"})
                     widget<QCheckBox>(*d, name)->setChecked(true);
                 d->accept();
             },
             [&](QDialog *d) {
                 // The second dialog opens because the new settings change the site's password.
                 // The field starts empty and fills when the password has been made, so it is read
                 // after a wait.
                 auto *newSide = widget<QLineEdit>(*d, "qleNewPassword");
                 QTRY_VERIFY_WITH_TIMEOUT(!newSide->text().isEmpty(), 10000);
                 shownNew = newSide->text();
                 pressButton(d, QStringLiteral("Keep the new password"));
             }});
    QCOMPARE(seen, (QStringList{"Site Settings: fast.example", "Site Password Changes"}));
    QCOMPARE(shownNew, expected);
    // The record has no public= field, since the site's own name serves as the public string. That
    // is also why the expected password was derived from fast.example.
    QCOMPARE(site.data(TreeModel::ExtraTextRole).toString(),
             QStringLiteral("morlix/1 scheme=lp2 login=me@example.org rules=1110 len=20 counter=3"));
    w.makeButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.result(), expected, 10000);
}

void TestPeerWindow::aPeerSiteOpensAsItIs()
{
    Window w;
    for (int row : {0, 1}) {
        const QModelIndex site = w.at(row, 0);
        w.tree->setCurrentIndex(site);
        // The line is copied before the dialog opens, to be compared afterwards with what OK
        // leaves behind.
        const QString record = site.data(TreeModel::ExtraTextRole).toString();
        const QStringList seen = workDialogs(
                [&] { widget<QAction>(w.window, "siteSettingsAction")->trigger(); }, {[&](QDialog *d) {
                    QCOMPARE(widget<QComboBox>(*d, "qcbSiteScheme")->currentIndex(), row == 0 ? 2 : 3);
                    if (row == 1) {
                        // The record writes the spaces in the name as %0020; the dialog must show
                        // them as spaces.
                        QCOMPARE(widget<QLineEdit>(*d, "qleSiteFullName")->text(),
                                 QStringLiteral("Robert Lee Mitchell"));
                        QCOMPARE(widget<QComboBox>(*d, "qcbSiteType")->currentText(), QStringLiteral("Long"));
                    }
                    d->accept();
                }});
        // OK without a change keeps the line, public= included.
        QCOMPARE(seen.size(), 1);
        QCOMPARE(site.data(TreeModel::ExtraTextRole).toString(), record);
    }
}

void TestPeerWindow::importIsOneUndoStep()
{
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("lesspass.json"));
    const QList<LessPassRow> rows = PeerVectors::lessPassPasswordRows();
    QVERIFY(writeFile(file, PeerExports::lessPassJson(rows)));
    Window w;
    // The starting file has two top rows, Peers and fast.example, so topRows is 2 and the imported
    // folder is expected at index 2, after them.
    const int topRows = w.model->rowCount();
    const QStringList boxes = w.import(file);
    const QString folder
            = QStringLiteral("Imported from LessPass ") + QDate::currentDate().toString(Qt::ISODate);
    // The expected text is put together with curly quotes, and both are then replaced with
    // straight ones, so the box must show the folder name in straight quotes.
    QCOMPARE(boxes,
             QStringList{QStringLiteral("Import Sites | Added 8 sites from the LessPass JSON to “%1”.")
                                 .arg(folder)}
                     .replaceInStrings(u"“"_qs, u"\""_qs)
                     .replaceInStrings(u"”"_qs, u"\""_qs));
    QCOMPARE(w.model->rowCount(), topRows + 1);
    const QModelIndex imported = w.at(topRows);
    QCOMPARE(imported.data().toString(), folder);
    QCOMPARE(w.model->rowCount(imported), 8);
    // The imported items make the rows' passwords in the window.
    for (int i : {0, 5}) {
        // The name, record and order of the rows must all survive the import: child i of the
        // folder has to make the password of rows[i].
        w.tree->setCurrentIndex(w.model->index(i, 0, imported));
        w.password->setText(rows[i].master);
        w.makeButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.result(), rows[i].expected, 10000);
    }
    // A second import adds nothing; one Undo takes the first one back whole.
    QVERIFY(w.import(file).value(0).contains(QStringLiteral("Added 0 sites")));
    QCOMPARE(w.model->rowCount(imported), 8);
    // Had the second import left an undo step of its own, this Undo would take back that step and
    // the folder would still be there.
    widget<QAction>(w.window, "undoAction")->trigger();
    QCOMPARE(w.model->rowCount(), topRows);
    widget<QAction>(w.window, "redoAction")->trigger();
    // The folder is looked up again through its row, because the imported index stopped being
    // valid when Undo removed the row it pointed to.
    QCOMPARE(w.model->rowCount(w.at(topRows)), 8);
}

void TestPeerWindow::csvPasswordsReachNoFile()
{
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("lesspass.csv"));
    QList<LessPassRow> rows = PeerVectors::lessPassPasswordRows();
    QVERIFY(writeFile(file, PeerExports::lessPassCsv(rows)));
    Window w;
    const QStringList boxes = w.import(file);
    QVERIFY(boxes.value(0).contains(QStringLiteral("from the LessPass CSV")));
    for (const LessPassRow &row : std::as_const(rows))
        QVERIFY2(!boxes.value(0).contains(row.expected), qPrintable(row.id));
    // Both files are saved after the import, so that what is read back below includes anything the
    // import left in the sites or the settings.
    trigger(w.window, "saveStringsAction");
    trigger(w.window, "actionSaveSettings");
    for (const QString &name : {stringsFileName, settingsFileName}) {
        const QByteArray bytes = readPortableFile(name);
        // An empty file would pass the search below without proving anything. The search tries
        // each password in UTF-8 and in Latin-1, as the two differ for characters outside ASCII.
        QVERIFY(!bytes.isEmpty());
        for (const LessPassRow &row : std::as_const(rows))
            QVERIFY2(!bytes.contains(row.expected.toUtf8()) && !bytes.contains(row.expected.toLatin1()),
                     qPrintable(name + u' ' + row.id));
    }
}

void TestPeerWindow::spectreImportChecksTheMasterPassword()
{
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("spectre.mpjson"));
    // The second field is the key ID that the typed master password is checked against. The two
    // sites below differ in name and in one number, and that is enough for one to be added and the
    // other to be reported and left out.
    const PeerExports::SpectreUser user{
            QStringLiteral("Robert Lee Mitchell"),
            QStringLiteral("98EEF4D1DF46D849574A82A03C3177056B15DFFCA29BB3899DE4628453675302"), 3};
    QVERIFY(writeFile(file,
                      PeerExports::spectreJson(user,
                                               {{QStringLiteral("masterpasswordapp.com"), 17, 3, 1, {}},
                                                {QStringLiteral("device.example"), 2081, 3, 1, {}}})));
    Window w;
    const int topRows = w.model->rowCount();
    // The wrong master password differs from the right one by a single letter, coloured for
    // colored. It must be refused before any row is added, so that the second try starts from the
    // same tree.
    QCOMPARE(w.import(file, QStringLiteral("banana coloured duckling")),
             QStringList{
                     QStringLiteral("Import Sites | This master password does not give the export's key ID. "
                                    "Nothing was added.")});
    QCOMPARE(w.model->rowCount(), topRows);
    const QStringList boxes = w.import(file, QStringLiteral("banana colored duckling"));
    QVERIFY(boxes.value(0).contains(QStringLiteral("Added 1 site from the Spectre JSON")));
    QVERIFY(boxes.value(0).contains(QStringLiteral("device.example: a password kept on one device only")));
    // The new folder is at topRows, and the one added site is its first child.
    const QModelIndex imported = w.model->index(0, 0, w.at(topRows));
    QCOMPARE(imported.data().toString(), QStringLiteral("masterpasswordapp.com"));
    w.tree->setCurrentIndex(imported);
    w.password->setText(QStringLiteral("banana colored duckling"));
    w.makeButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.result(), QStringLiteral("Jejr5[RepuSosp"), 10000);
}

QTEST_MAIN(TestPeerWindow)
#include "tst_peerwindow.moc"
