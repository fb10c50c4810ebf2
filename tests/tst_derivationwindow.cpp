/*
 * Works the main window's Make button through its widgets and checks the result field and the
 * message box that follow. The local Window struct holds a fresh MainWindow for each row and wraps
 * the steps: select an item, type the master password, choose hash and character set, then make.
 * The success table compares passwords with known digests; the refusal table and the last test
 * check which single warning appears and that the result field is emptied.
 */
#include "app/widgets/charactersetsettings.h"
#include "app/window/mainwindow.h"

#include "boxdescription.h"
#include "charsetstate.h"
#include "modalbox.h"
#include "portablefoldertest.h"
#include "widgetlookup.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

// Lets a Refusal be stored in a QVariant, which addColumn and QFETCH need. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Derivation::Refusal)

namespace {

struct Window
{
    MainWindow main;

    // Reaches top-level rows only, since the index is asked for without a parent: row 0 is "a",
    // and "child" cannot be selected this way.
    void select(int row)
    {
        auto *tree = widget<QTreeView>(main, "qtwStrings");
        tree->setCurrentIndex(tree->model()->index(row, 0));
    }
    void type(const QString &password) { widget<QLineEdit>(main, "qlePassword")->setText(password); }
    void chooseHash(int index) { widget<QComboBox>(main, "qcbHashAlgo")->setCurrentIndex(index); }
    // Sets the state on the settings widget directly, without opening a dialog.
    void choose(const CharacterSettingsState &state)
    {
        main.findChild<CharacterSetSettings *>()->setState(state);
    }
    SeenBox make()
    {
        // A modal box would keep click() from returning, so the click runs inside the helper that
        // closes the box. If none appears, the returned box has shown set to false.
        return closeMessageBoxOf([this] { widget<QPushButton>(main, "qpbMakeMorlix")->click(); });
    }
    QString result() const { return widget<QPlainTextEdit>(main, "qteHashPassword")->toPlainText(); }
};

} // namespace

class TestDerivationWindow : public PortableFolderTest
{
    Q_OBJECT

public:
    TestDerivationWindow() : PortableFolderTest({{stringsFileName, "a\n    child\n"}}) { }

private slots:
    void makeShowsThePassword_data();
    void makeShowsThePassword();
    void refusalsShowOneWarningAndNoPassword_data();
    void refusalsShowOneWarningAndNoPassword();
    void anOutOfRangeHashIndexIsRefused();
};

void TestDerivationWindow::makeShowsThePassword_data()
{
    QTest::addColumn<int>("hash");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("expected");

    // MD5("abc") = 900150983cd24fb0d6963f7d28e17f72
    QTest::newRow("MD5 lowercase hex") << 2 << "hexl"
                                       << "900150983cd24fb0d6963f7d28e17f72";
    QTest::newRow("MD5 uppercase hex") << 2 << "hexu"
                                       << "900150983CD24FB0D6963F7D28E17F72";
    QTest::newRow("SHA-1 lowercase hex") << 7 << "hexl"
                                         << "a9993e364706816aba3e25717850c26c9cd0d89d";
    // For the rows that are not hex, the expected text is only the beginning of a password of 16
    // characters; the hex rows give the whole digest.
    QTest::newRow("MD5 all printable") << 2 << "all"
                                       << "STF";
    QTest::newRow("MD5 digits") << 2 << "custom:9876543210"
                                << "455";
}

void TestDerivationWindow::makeShowsThePassword()
{
    QFETCH(int, hash);
    QFETCH(QString, charset);
    QFETCH(QString, expected);

    Window window;
    // Item "a" and the typed "bc" together give "abc", the input of the digests in the table.
    window.select(0);
    window.type(QStringLiteral("bc"));
    window.chooseHash(hash);
    window.choose(charsetState(charset));
    // Text left from before must be replaced: if Make did nothing, the field would still hold it
    // and the comparison would fail.
    widget<QPlainTextEdit>(window.main, "qteHashPassword")->setPlainText(QStringLiteral("old result"));
    const SeenBox box = window.make();
    QVERIFY(!box.shown);
    QVERIFY(window.result().startsWith(expected));
    // With the prefix already checked, the length makes the hex rows an exact match: 32 characters
    // for MD5, 40 for SHA-1.
    QCOMPARE(window.result().size(), charset.startsWith(QLatin1String("hex")) ? expected.size() : 16);
    QVERIFY(!window.result().contains(QLatin1Char('\n')));
}

void TestDerivationWindow::refusalsShowOneWarningAndNoPassword_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<Derivation::Refusal>("refusal");

    using R = Derivation::Refusal;
    // Rows with two faults at once fix the order of the checks: a missing public string is
    // reported before a missing master password, and that before an empty character set.
    QTest::newRow("nothing selected, no password") << false << QString() << "all" << R::EmptyPublicString;
    QTest::newRow("nothing selected, password typed") << false << "pw"
                                                      << "all" << R::EmptyPublicString;
    QTest::newRow("no password") << true << QString() << "all" << R::EmptyMasterPassword;
    QTest::newRow("no password, empty set") << true << QString() << "custom:" << R::EmptyMasterPassword;
    QTest::newRow("empty custom set") << true << "pw"
                                      << "custom:" << R::EmptyCharacterSet;
    QTest::newRow("no group ticked") << true << "pw"
                                     << "grouped:0000000" << R::EmptyCharacterSet;
}

void TestDerivationWindow::refusalsShowOneWarningAndNoPassword()
{
    QFETCH(bool, selected);
    QFETCH(QString, password);
    QFETCH(QString, charset);
    QFETCH(Derivation::Refusal, refusal);

    Window window;
    // Left out, there is no current item and so no public string, which the first two rows count
    // on.
    if (selected)
        window.select(0);
    window.type(password);
    window.choose(charsetState(charset));
    widget<QPlainTextEdit>(window.main, "qteHashPassword")->setPlainText(QStringLiteral("old result"));
    const SeenBox box = window.make();
    QVERIFY(box.shown);
    QCOMPARE(describe(box), describe(MessageBoxes::refusal(refusal)));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // A refusal also clears the old result, so that it cannot be taken for the password of the
    // present input.
    QVERIFY(window.result().isEmpty());
}

void TestDerivationWindow::anOutOfRangeHashIndexIsRefused()
{
    Window window;
    window.select(0);
    window.type(QStringLiteral("pw"));
    window.chooseHash(-1); // what a stored index outside 0..13 leaves in the combo box
    // The set is empty as well, so this shows that the unknown hash is reported before the empty
    // character set.
    window.choose(charsetState(u"custom:"));
    const SeenBox box = window.make();
    QCOMPARE(describe(box), describe(MessageBoxes::refusal(Derivation::Refusal::UnknownHash)));
    QVERIFY(window.result().isEmpty());
}

QTEST_MAIN(TestDerivationWindow)
#include "tst_derivationwindow.moc"
