/*
 * Checks the strings file format and the tree model built on it, without a window. Bytes go
 * through StringsFile::textOf and parse into lines with a depth and texts, a TreeModel makes items
 * of them, and bytesOf or save turns the model back into bytes. The tests enter this chain at
 * different points, and several close the circle by reading back what was written. Edits are
 * checked from both ends: what the model accepts and announces, and what the file later gives
 * back. Others cover moving whole subtrees, failed saves that must leave the old file alone, and
 * trees too deep for recursion.
 */
#include "io/portablefolder.h"
#include "strings/stringsfile.h"
#include "strings/treeitem.h"
#include "strings/treemodel.h"

#include "files.h"
#include "filesizelimit.h"
#include "treedump.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>
#include <sys/stat.h>

namespace {

const QStringList headers{QStringLiteral("Strings")};

// The model is constructed directly in the caller's variable, which matters because a QObject can
// be neither copied nor moved. Returning a named local instead would not compile.
TreeModel modelFromBytes(const QByteArray &bytes)
{
    return TreeModel(headers, StringsFile::parse(StringsFile::textOf(bytes)));
}

} // namespace

class TestTreeModel : public QObject
{
    Q_OBJECT

private slots:
    void readsStringsFile_data();
    void readsStringsFile();
    void readSaysWhyAFileWasNotReadWhole_data();
    void readSaysWhyAFileWasNotReadWhole();
    void latin1BytesRoundTrip();
    void itemsAndModelRefuseOutOfRange();
    void removingTheLastColumnRemovesEveryRow();
    void editsAreStoredAsTheFileWillRestoreThem_data();
    void editsAreStoredAsTheFileWillRestoreThem();
    void editedTreeComesBackUnchangedAfterSaveAndReload();
    void writerSavesAboveLatin1AsQuestionMarks();
    void firstCharacterAboveLatin1_data();
    void firstCharacterAboveLatin1();
    void anUnchangedEditAnnouncesNothing();
    void extraTextIsKeptAsTheFileGivesItBack_data();
    void extraTextIsKeptAsTheFileGivesItBack();
    void itemsWithoutExtraTextStaySmall();
    void descendantsAreCountedAtEveryDepth();
    void modelContractHoldsWhileEdited();
    void takenRowComesBackWhole();
    void resetItemsReplacesTheTreeInOneReset();
    void saveIntoMissingDirectoryFailsAndCreatesNothing();
    void saveKeepsOldFileWhenWriteFails_data();
    void saveKeepsOldFileWhenWriteFails();
    void saveKeepsLinkPermissionsAndReusesALeftover();
    void veryDeepTreeDoesNotOverflowTheStack();
};

// Each row follows one input through the stages: the raw bytes, the parsed lines, the tree and the
// bytes written back. Where saved differs from file, the difference is what the format normalizes.
void TestTreeModel::readsStringsFile_data()
{
    // lines: what the format parses, one line each as its depth and its texts joined by "|".
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("empty file") << QByteArray() << QString() << QString() << QByteArray();
    QTest::newRow("nesting by four spaces")
            << QByteArray("A\n    A1\n        A1a\n    A2\nB\n")
            << QStringLiteral("0 A\n1 A1\n2 A1a\n1 A2\n0 B\n") << QStringLiteral("A\n.A1\n..A1a\n.A2\nB\n")
            << QByteArray("A\n    A1\n        A1a\n    A2\nB\n");
    // The first line has no parent to go under, so its own indentation is dropped and A counts as
    // depth 0. B is then deeper than A and becomes its child, although both lines start with four
    // spaces.
    QTest::newRow("first line cannot nest") << QByteArray("    A\n    B\n") << QStringLiteral("0 A\n1 B\n")
                                            << QStringLiteral("A\n.B\n") << QByteArray("A\n    B\n");
    // Depth comes from comparing indentations, not from dividing by four. B at 8 is deeper than A
    // at 0 and nests one level, not two. K at 4 is less than 8, so it leaves B's level and becomes
    // A's sibling, though it is indented further than A.
    QTest::newRow("deeper nests one level, less pops back")
            << QByteArray("A\n        B\n    K\n        L\n") << QStringLiteral("0 A\n1 B\n0 K\n1 L\n")
            << QStringLiteral("A\n.B\nK\n.L\n") << QByteArray("A\n    B\nK\n    L\n");
    QTest::newRow("blank line keeps the nesting")
            << QByteArray("A\n    A1\n    \n        E1\n    A2\n")
            << QStringLiteral("0 A\n1 A1\n2 E1\n1 A2\n") << QStringLiteral("A\n.A1\n..E1\n.A2\n")
            << QByteArray("A\n    A1\n        E1\n    A2\n");
    // The blank line's four spaces open no level of their own. E1 at 8 is a child of A, and A2 at
    // 4 pops back to the top level; had the blank line counted, A2 could have ended up beside E1.
    QTest::newRow("blank line after a parent")
            << QByteArray("A\n    \n        E1\n    A2\n") << QStringLiteral("0 A\n1 E1\n0 A2\n")
            << QStringLiteral("A\n.E1\nA2\n") << QByteArray("A\n    E1\nA2\n");
    QTest::newRow("TAB is no indentation") << QByteArray("A\n\tB\n") << QStringLiteral("0 A\n0 B\n")
                                           << QStringLiteral("A\nB\n") << QByteArray("A\nB\n");
    QTest::newRow("CR LF reads like LF") << QByteArray("A\r\n    B\r\n") << QStringLiteral("0 A\n1 B\n")
                                         << QStringLiteral("A\n.B\n") << QByteArray("A\n    B\n");
    // The length of 12 has to be given, because a QByteArray made from the bare literal would stop
    // at the zero byte. The part of the line before the zero is kept as B, while C and the whole
    // line D are lost.
    QTest::newRow("zero byte ends the text")
            << QByteArray("A\n    B\0C\nD\n", 12) << QStringLiteral("0 A\n1 B\n") << QStringLiteral("A\n.B\n")
            << QByteArray("A\n    B\n");
    // The one-column tree shows the first text and keeps the rest, joined by one TAB, as the item's
    // extra text: a site's own settings or a note, written back after the label.
    QTest::newRow("TAB splits texts") << QByteArray("x\ty\n") << QStringLiteral("0 x|y\n")
                                      << QStringLiteral("x\n") << QByteArray("x\ty\n");
    // Only TABs that touch each other merge. The single space between two TABs is a text of its
    // own and survives the round trip, so x, y, a space and z make four texts.
    QTest::newRow("TABs in a row are one separator")
            << QByteArray("x\t\ty\t \tz\n") << QStringLiteral("0 x|y| |z\n") << QStringLiteral("x\n")
            << QByteArray("x\ty\t \tz\n");
    QTest::newRow("texts at every depth")
            << QByteArray("A\tnote a\n    B\t1\t2\n") << QStringLiteral("0 A|note a\n1 B|1|2\n")
            << QStringLiteral("A\n.B\n") << QByteArray("A\tnote a\n    B\t1\t2\n");
    // The reader and the writer treat extra text as opaque: morlix/1 and morlix/2 records and
    // plain notes pass through alike. The byte \xe9 is é in Latin-1 and must come back as that one
    // byte.
    QTest::newRow("records and notes saved byte for byte")
            << QByteArray("Bank\n    mybank.example\tmorlix/1 hash=SHA-256 set=grouped:1110000 len=12\n"
                          "    old.example\tmorlix/1 counter=2\n    x\tmorlix/2 \xe9\n    y\tlogin: \xe9\n")
            << QStringLiteral("0 Bank\n1 mybank.example|morlix/1 hash=SHA-256 set=grouped:1110000 len=12\n"
                              "1 old.example|morlix/1 counter=2\n1 x|morlix/2 \u00e9\n1 y|login: \u00e9\n")
            << QStringLiteral("Bank\n.mybank.example\n.old.example\n.x\n.y\n")
            << QByteArray("Bank\n    mybank.example\tmorlix/1 hash=SHA-256 set=grouped:1110000 len=12\n"
                          "    old.example\tmorlix/1 counter=2\n    x\tmorlix/2 \xe9\n    y\tlogin: \xe9\n");
    QTest::newRow("TABs before a record read as one")
            << QByteArray("a\t\t\tmorlix/1 counter=2\n") << QStringLiteral("0 a|morlix/1 counter=2\n")
            << QStringLiteral("a\n") << QByteArray("a\tmorlix/1 counter=2\n");
    QTest::newRow("white space lines are ignored")
            << QByteArray("A\n \t \n\t\n    B\n") << QStringLiteral("0 A\n1 B\n") << QStringLiteral("A\n.B\n")
            << QByteArray("A\n    B\n");
    QTest::newRow("no LF after the last line") << QByteArray("A\n    B") << QStringLiteral("0 A\n1 B\n")
                                               << QStringLiteral("A\n.B\n") << QByteArray("A\n    B\n");
    QTest::newRow("trailing white space is trimmed")
            << QByteArray("A  \t\n    B \n") << QStringLiteral("0 A\n1 B\n") << QStringLiteral("A\n.B\n")
            << QByteArray("A\n    B\n");
}

void TestTreeModel::readsStringsFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, lines);
    QFETCH(QString, tree);
    QFETCH(QByteArray, saved);

    const QList<StringsFile::Line> parsed = StringsFile::parse(StringsFile::textOf(file));
    QString parsedDump;
    for (const StringsFile::Line &line : parsed)
        parsedDump += QString::number(line.depth) + QLatin1Char(' ') + line.texts().join(QLatin1Char('|'))
                + QLatin1Char('\n');
    QCOMPARE(parsedDump, lines);

    const TreeModel model(headers, parsed);
    QCOMPARE(model.columnCount(), 1);
    QCOMPARE(dumpTree(model), tree);
    QCOMPARE(StringsFile::bytesOf(model), saved);

    QTemporaryDir dir;
    const QString fileName = dir.filePath(stringsFileName);
    QVERIFY(StringsFile::save(fileName, model, std::nullopt).saved());
    QCOMPARE(readFile(fileName), saved);
}

void TestTreeModel::readSaysWhyAFileWasNotReadWhole_data()
{
    QTest::addColumn<QString>("kind"); // what stands at the file's name
    QTest::addColumn<int>("error"); // -1: none
    QTest::addColumn<QString>("tree");

    QTest::newRow("a file") << QStringLiteral("file") << -1 << QStringLiteral("A\n.B\n");
    QTest::newRow("missing: no strings yet") << QStringLiteral("missing") << -1 << QString();
    // An error does not mean an empty result: the line before the zero byte is still delivered
    // along with Malformed, so a caller has to look at both.
    QTest::newRow("a zero byte") << QStringLiteral("zero") << int(FileError::Code::Malformed)
                                 << QStringLiteral("A\n");
    QTest::newRow("a folder") << QStringLiteral("folder") << int(FileError::Code::NotRegular) << QString();
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    // A reader that simply opened the path would hang the test instead of failing it.
    QTest::newRow("a FIFO, without waiting")
            << QStringLiteral("fifo") << int(FileError::Code::NotRegular) << QString();
}

void TestTreeModel::readSaysWhyAFileWasNotReadWhole()
{
    QFETCH(QString, kind);
    QFETCH(int, error);
    QFETCH(QString, tree);
    QTemporaryDir dir;
    const QString fileName = dir.filePath(stringsFileName);
    if (kind == QLatin1String("file"))
        QVERIFY(writeFile(fileName, "A\n    B\n"));
    else if (kind == QLatin1String("zero"))
        QVERIFY(writeFile(fileName, QByteArray("A\n\0B\n", 5)));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir(dir.path()).mkdir(stringsFileName));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(fileName).constData(), 0600), 0);

    const StringsFile::Contents contents = StringsFile::read(fileName);
    QCOMPARE(contents.error ? int(contents.error->code) : -1, error);
    QCOMPARE(dumpTree(TreeModel(headers, contents.lines)), tree);
    // Only what was read whole, or found missing, can tell later whether someone changed the file.
    QCOMPARE(contents.version.isKnown(), error < 0);
    if (contents.error)
        QVERIFY(!contents.error->message.isEmpty());
}

void TestTreeModel::latin1BytesRoundTrip()
{
    QByteArray bytes;
    // Covers the upper half of Latin-1, 128 bytes that must become 128 characters with the same
    // codes; decoding as UTF-8 would not give that. The run includes 0x85 and 0xA0, which Unicode
    // counts as white space, so it also shows that such characters inside a label are left alone.
    for (int c = 0x80; c <= 0xFF; ++c)
        bytes.append(char(c));
    bytes.append('\n');
    const TreeModel model = modelFromBytes(bytes);
    const QString text = model.index(0, 0).data().toString();
    QCOMPARE(text.size(), 128);
    QCOMPARE(text.front(), QChar(0x80));
    QCOMPARE(text.back(), QChar(0xFF));
    QCOMPARE(StringsFile::bytesOf(model), bytes);
}

void TestTreeModel::itemsAndModelRefuseOutOfRange()
{
    TreeModel model(headers, StringsFile::parse(QStringLiteral("A\n    A1\n    A2\n")));
    const QModelIndex a = model.index(0, 0);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // Only the edit role may change a label, and the invalid index, which stands for the root,
    // takes no data. A refused call must also stay silent, hence the signal count below.
    QVERIFY(!model.setData(a, QStringLiteral("x"), Qt::DisplayRole));
    QVERIFY(!model.setData(QModelIndex(), QStringLiteral("x"), Qt::EditRole));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(a.data().toString(), QStringLiteral("A"));

    QVERIFY(!model.data(a, Qt::ToolTipRole).isValid());
    QVERIFY(!model.data(a, Qt::DecorationRole).isValid());
    QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());
    QCOMPARE(model.flags(a), Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);

    QVERIFY(!model.index(0, 0, model.index(0, 1)).isValid()); // children only under column 0
    QVERIFY(!model.index(5, 0).isValid());

    // A has two children, so rows can be inserted at 0 to 2, where 2 appends, and 3 and -1 are
    // refused. Removing two rows from row 1 would need a row 2, and the call is refused whole
    // instead of removing the one row that exists. Columns follow the same rule.
    QVERIFY(!model.insertRows(3, 1, a));
    QVERIFY(!model.insertRows(-1, 1, a));
    QVERIFY(!model.removeRows(1, 2, a));
    QVERIFY(!model.insertColumns(2, 1));
    QVERIFY(!model.removeColumns(0, 2));
    QVERIFY(!model.setHeaderData(0, Qt::Vertical, QStringLiteral("x")));
    QVERIFY(!model.setHeaderData(1, Qt::Horizontal, QStringLiteral("x")));
    QCOMPARE(dumpTree(model), QStringLiteral("A\n.A1\n.A2\n"));

    QVERIFY(model.insertRows(2, 1, a)); // appends a third child
    QCOMPARE(model.rowCount(a), 3);
    QVERIFY(!model.index(2, 0, a).data().isValid());

    // An item used without a model checks its own bounds as well. With one column, 0 is the only
    // valid one, and with no children only position 0 can be inserted at.
    TreeItem item({QStringLiteral("x")});
    QVERIFY(!item.setData(1, QStringLiteral("y")));
    QVERIFY(!item.setData(-1, QStringLiteral("y")));
    QVERIFY(!item.data(1).isValid());
    QVERIFY(!item.insertChildren(1, 1, 1));
    QVERIFY(item.insertChildren(0, 0, 1)); // a count of 0 is accepted and changes nothing
    QCOMPARE(item.childCount(), 0);
    QVERIFY(!item.removeChildren(0, 1));
    QVERIFY(!item.child(0));
    QCOMPARE(item.childNumber(), 0);
}

void TestTreeModel::removingTheLastColumnRemovesEveryRow()
{
    TreeModel model(headers, StringsFile::parse(QStringLiteral("A\nB\n")));
    // Items are reached through an index, and an index needs a column. Rows left behind in a model
    // without columns could not be shown or addressed, so they go together with the last column.
    QVERIFY(model.removeColumns(0, 1));
    QCOMPARE(model.columnCount(), 0);
    QCOMPARE(model.rowCount(), 0);
}

void TestTreeModel::editsAreStoredAsTheFileWillRestoreThem_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("stored");

    QTest::newRow("plain") << QStringLiteral("example.org") << true << QStringLiteral("example.org");
    QTest::newRow("inner spaces stay") << QStringLiteral("my bank") << true << QStringLiteral("my bank");
    QTest::newRow("surrounding spaces") << QStringLiteral("  site  ") << true << QStringLiteral("site");
    QTest::newRow("TAB inside") << QStringLiteral("a\tb") << true << QStringLiteral("a b");
    QTest::newRow("LF inside") << QStringLiteral("a\nb") << true << QStringLiteral("a b");
    QTest::newRow("zero inside") << QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b") << true
                                 << QStringLiteral("a b");
    QTest::newRow("Latin-1 letters") << QStringLiteral("Zürich ÿ") << true << QStringLiteral("Zürich ÿ");
    // Saved as "?", it would come back as another label and give another label's password.
    QTest::newRow("above Latin-1") << QStringLiteral("Zürich €") << false << QStringLiteral("old");
    QTest::newRow("outside the BMP") << QStringLiteral("a😀") << false << QStringLiteral("old");
    QTest::newRow("empty") << QString() << false << QStringLiteral("old");
    QTest::newRow("only spaces") << QStringLiteral("   ") << false << QStringLiteral("old");
    // Control characters turn into spaces first and the ends are trimmed afterwards, so this edit
    // ends up empty and is refused just like the two above. An empty label would be a blank line
    // in the file, which the parser skips.
    QTest::newRow("only controls") << QStringLiteral("\t\r\n") << false << QStringLiteral("old");
}

void TestTreeModel::editsAreStoredAsTheFileWillRestoreThem()
{
    QFETCH(QString, edit);
    QFETCH(bool, accepted);
    QFETCH(QString, stored);

    TreeModel model(headers, StringsFile::parse(QStringLiteral("old\n")));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QModelIndex index = model.index(0, 0);
    QCOMPARE(model.setData(index, edit, Qt::EditRole), accepted);
    QCOMPARE(changed.count(), accepted ? 1 : 0);
    QCOMPARE(index.data(Qt::EditRole).toString(), stored);
}

void TestTreeModel::editedTreeComesBackUnchangedAfterSaveAndReload()
{
    TreeModel model(headers, StringsFile::parse(QStringLiteral("A\n    A1\nB\n")));
    const QStringList edits{QStringLiteral("  lead"), QStringLiteral("tab\there"),
                            QStringLiteral("trail \r\n")};
    QVERIFY(model.setData(model.index(0, 0), edits[0]));
    QVERIFY(model.setData(model.index(0, 0, model.index(0, 0)), edits[1]));
    QVERIFY(model.setData(model.index(1, 0), edits[2]));
    QVERIFY(!model.setData(model.index(1, 0), QStringLiteral(" ")));

    QTemporaryDir dir;
    const QString fileName = dir.filePath(stringsFileName);
    QVERIFY(StringsFile::save(fileName, model, std::nullopt).saved());
    const TreeModel reloaded = modelFromBytes(readFile(fileName));
    // Comparing with the edited model shows that nothing changed on the way through the file. The
    // fixed text below is needed too, since a mistake that both trees share would pass this first
    // comparison.
    QCOMPARE(dumpTree(reloaded), dumpTree(model));
    QCOMPARE(dumpTree(reloaded), QStringLiteral("lead\n.tab here\ntrail\n"));
}

void TestTreeModel::writerSavesAboveLatin1AsQuestionMarks()
{
    // The model refuses such labels when edited, but the writer keeps the file's rule for any.
    const TreeModel model(headers, StringsFile::parse(QStringLiteral("before\n    é€😀ÿ\n")));
    // Each UTF-16 unit above 0xFF becomes one question mark: € is one unit and 😀 is a pair of two,
    // which makes three. The é and ÿ around them fit into Latin-1 and keep their single bytes.
    QCOMPARE(StringsFile::bytesOf(model), QByteArray("before\n    \xE9???\xFF\n"));
}

void TestTreeModel::firstCharacterAboveLatin1_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("character"); // 0: none

    QTest::newRow("ASCII and Latin-1") << QStringLiteral("a\u00A0\u00E9\u00FF") << 0;
    QTest::newRow("first of two") << QStringLiteral("x日本") << 0x65E5;
    QTest::newRow("just above Latin-1") << QStringLiteral("\u0100") << 0x100;
    // The text holds the units 0xD83D and 0xDE00, which have to be joined: 0x3D shifted left by 10
    // bits, plus 0x200, plus 0x10000 gives 0x1F600. The € after the pair is not reported, as only
    // the first character counts.
    QTest::newRow("a pair is one character") << QStringLiteral("é😀€") << 0x1F600;
    // A half without its partner is reported as its own code. Here an ordinary letter follows the
    // high half and must not be joined with it.
    QTest::newRow("lone high half") << QString(QChar(0xD83D)) + QStringLiteral("a") << 0xD83D;
    QTest::newRow("lone low half") << QString(QChar(0xDE00)) << 0xDE00;
}

void TestTreeModel::firstCharacterAboveLatin1()
{
    QFETCH(QString, text);
    QFETCH(int, character);
    const std::optional<char32_t> found = StringsFile::firstCharacterAboveLatin1(text);
    QCOMPARE(found.has_value(), character != 0);
    if (found)
        QCOMPARE(int(*found), character);
}

void TestTreeModel::anUnchangedEditAnnouncesNothing()
{
    TreeModel model(headers, StringsFile::parse(QStringLiteral("site\n")));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral("site")));
    // The comparison with the stored label comes after the cleaning: this edit is trimmed to site,
    // so it counts as accepted but unchanged and emits no signal.
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral("  site\t")));
    QCOMPARE(changed.count(), 0);
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral("other")));
    QCOMPARE(changed.count(), 1);
}

void TestTreeModel::extraTextIsKeptAsTheFileGivesItBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("a record") << "morlix/1 counter=2" << true << QByteArray("site\tmorlix/1 counter=2\n");
    QTest::newRow("a note with a TAB") << "a\tb" << true << QByteArray("site\ta\tb\n");
    QTest::newRow("Latin-1") << "caf\u00e9" << true << QByteArray("site\tcaf\xe9\n");
    QTest::newRow("empty removes it") << QString() << true << QByteArray("site\n");
    // Unlike a label, extra text is not cleaned up but refused when the file would give back
    // something else. This one would return as a, one TAB and b, so the old text stays. A single
    // TAB, as in the note above, comes back unchanged, and an empty text is a valid way to remove
    // what was there.
    QTest::newRow("two TABs would read as one") << "a\t\tb" << false << QByteArray("site\told\n");
    QTest::newRow("surrounding space") << " morlix/1" << false << QByteArray("site\told\n");
    QTest::newRow("a line break") << "a\nb" << false << QByteArray("site\told\n");
    QTest::newRow("above Latin-1") << "\u20ac" << false << QByteArray("site\told\n");
}

void TestTreeModel::extraTextIsKeptAsTheFileGivesItBack()
{
    QFETCH(QString, text);
    QFETCH(bool, stored);
    QFETCH(QByteArray, saved);

    TreeModel model(headers, StringsFile::parse(QStringLiteral("site\told\n")));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QModelIndex site = model.index(0, 0);
    QCOMPARE(site.data(TreeModel::ExtraTextRole).toString(), QStringLiteral("old"));
    QCOMPARE(model.setData(site, text, TreeModel::ExtraTextRole), stored);
    QCOMPARE(changed.count(), stored ? 1 : 0);
    QCOMPARE(site.data().toString(), QStringLiteral("site"));
    QCOMPARE(StringsFile::bytesOf(model), saved);
    // What was saved reads back as the same item.
    const TreeModel reread(headers, StringsFile::parse(StringsFile::textOf(saved)));
    // In the refused cases both sides still hold the old text. After a removal, the item must
    // answer just like one that was read without any extra text.
    QCOMPARE(reread.index(0, 0).data(TreeModel::ExtraTextRole), site.data(TreeModel::ExtraTextRole));
}

void TestTreeModel::itemsWithoutExtraTextStaySmall()
{
#if defined(MORLIX_SANITIZED)
    QSKIP("the sanitizers' allocator keeps its own books");
#endif
    constexpr int items = 100000;
    QString text;
    // Every tenth line is a folder at the top level and the nine after it are its children, so the
    // 100000 items are 10000 folders with 90000 sites.
    for (int i = 0; i < items; ++i)
        text += (i % 10 ? QStringLiteral("    site%1.example\n") : QStringLiteral("folder%1\n")).arg(i);
    malloc_trim(0);
    // uordblks is the number of heap bytes in use. The source text already exists at this point
    // and is not counted, and the list of parsed lines is a temporary that is gone before the
    // second reading, so the difference is what the model itself holds.
    const size_t before = mallinfo2().uordblks;
    auto *model = new TreeModel(headers, StringsFile::parse(text));
    const double perItem = double(mallinfo2().uordblks - before) / items;
    // The model is deleted before the check, because QVERIFY2 returns from the function when it
    // fails and would leave it allocated.
    delete model;
    qInfo("%.0f bytes per item", perItem);
    QVERIFY2(perItem < 200, qPrintable(QString::number(perItem)));
}

void TestTreeModel::descendantsAreCountedAtEveryDepth()
{
    const TreeModel model(
            headers,
            StringsFile::parse(QStringLiteral("Mail\n    a\n        a1\n        a2\n    b\nBank\n")));
    const QModelIndex mail = model.index(0, 0);
    QCOMPARE(TreeModel::descendantCount(mail), 4);
    QCOMPARE(TreeModel::descendantCount(model.index(0, 0, mail)), 2);
    QCOMPARE(TreeModel::descendantCount(model.index(1, 0)), 0);

    // Far deeper than recursion would survive.
    TreeModel chain(headers, {});
    QModelIndex parent;
    for (int i = 0; i < 200000; ++i) {
        // parent starts out invalid, so the first row goes to the top level and each later one
        // under the row just made. That gives 200000 items in a single chain, with 199999 of them
        // below the first.
        QVERIFY(chain.insertRows(0, 1, parent));
        parent = chain.index(0, 0, parent);
    }
    QCOMPARE(TreeModel::descendantCount(chain.index(0, 0)), 199999);
}

void TestTreeModel::modelContractHoldsWhileEdited()
{
    TreeModel model(headers, StringsFile::parse(QStringLiteral("A\n    A1\n        A1a\n    A2\nB\n")));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    const QModelIndex a = model.index(0, 0);
    // A's children are now two empty rows, A1 and A2. The first empty row is named next, and
    // removing two rows from row 1 then takes the other empty row and A1 with A1a, leaving new and
    // A2.
    QVERIFY(model.insertRows(0, 2, a));
    QVERIFY(model.setData(model.index(0, 0, a), QStringLiteral("new")));
    QVERIFY(model.insertRows(model.rowCount(), 1));
    QVERIFY(model.removeRows(1, 2, a)); // A1's old position with its subtree
    QVERIFY(model.removeRows(0, 1));
    QVERIFY(model.setHeaderData(0, Qt::Horizontal, QStringLiteral("Header")));
    QVERIFY(model.insertColumns(1, 1));
    QVERIFY(model.removeColumns(1, 1));
    // A was removed with everything below it, which leaves B and the row appended after it. That
    // row never got a label, so it is dumped as an empty line. Adding and removing a second column
    // changed nothing.
    QCOMPARE(dumpTree(model), QStringLiteral("B\n\n"));
}

void TestTreeModel::resetItemsReplacesTheTreeInOneReset()
{
    TreeModel model(headers, StringsFile::parse(QStringLiteral("A\n    A1\nB\n")));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A view should hear of one reset, not of rows leaving one by one. The tester above also
    // checks that the model is consistent when the signals arrive.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    const QByteArray file = "C\tmorlix/1 counter=2\n    C1\n        C2\nA\n";
    model.resetItems(StringsFile::parse(StringsFile::textOf(file)));
    QCOMPARE(reset.count(), 1);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(StringsFile::bytesOf(model), file);
    model.resetItems({});
    QCOMPARE(model.rowCount(), 0);
}

void TestTreeModel::takenRowComesBackWhole()
{
    TreeModel model(headers, StringsFile::parse(QStringLiteral("A\n    A1\n        A1a\n    A2\nB\n")));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QString before = dumpTree(model);

    // The caller now owns A1 together with its child A1a, and the item no longer has a parent.
    // Until it is put back, neither can be reached through the model.
    std::unique_ptr<TreeItem> a1 = model.takeRow(0, model.index(0, 0));
    QVERIFY(a1);
    QCOMPARE(dumpTree(model), QStringLiteral("A\n.A2\nB\n"));
    QVERIFY(!a1->parent());
    QVERIFY(!model.takeRow(5)); // no such row
    // With two top-level rows, positions 0 to 2 are valid, so 3 is refused. The next call is
    // refused because its item has two columns and the model one. Either way the item is destroyed
    // with its unique_ptr and the tree stays as it was.
    QVERIFY(!model.putRow(3, {}, std::make_unique<TreeItem>(QVector<QVariant>{QStringLiteral("x")})));
    QVERIFY(!model.putRow(0, {}, std::make_unique<TreeItem>(QVector<QVariant>{1, 2}))); // two columns
    QVERIFY(model.putRow(0, model.index(0, 0), std::move(a1)));
    QCOMPARE(dumpTree(model), before);
    QCOMPARE(model.index(0, 0, model.index(0, 0, model.index(0, 0))).data().toString(),
             QStringLiteral("A1a"));
}

void TestTreeModel::saveIntoMissingDirectoryFailsAndCreatesNothing()
{
    QTemporaryDir dir;
    const TreeModel model(headers, StringsFile::parse(QStringLiteral("A\n")));
    const QString fileName = dir.filePath(QStringLiteral("missing/morlixstrings.txt"));
    const SaveOutcome outcome = StringsFile::save(fileName, model, std::nullopt);
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->code, FileError::Code::Missing);
    // The error names the missing folder, not the file, as the folder is what the user would have
    // to create. Saving does not create it.
    QCOMPARE(outcome.error->path, dir.filePath(QStringLiteral("missing")));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing"))));
}

void TestTreeModel::saveKeepsOldFileWhenWriteFails_data()
{
    QTest::addColumn<int>("items");
    // A small tree used to fit into the write buffer, where a failure went unnoticed.
    QTest::newRow("fits a buffer") << 20;
    QTest::newRow("many writes") << 20000;
}

void TestTreeModel::saveKeepsOldFileWhenWriteFails()
{
    QFETCH(int, items);
    QTemporaryDir dir;
    const QString fileName = dir.filePath(stringsFileName);
    const QByteArray old("old site\n    old child\n");
    QVERIFY(writeFile(fileName, old));

    QString text;
    for (int i = 0; i < items; ++i)
        text += QStringLiteral("site number %1\n").arg(i);
    const TreeModel model(headers, StringsFile::parse(text));
    // Guards the test itself: a tree that fits into the 100 bytes allowed below could be saved
    // without an error. Even the 20 short lines come to 290 bytes, ten of 14 and ten of 15.
    QVERIFY(StringsFile::bytesOf(model).size() > 100);

    const int result = runWithFileSizeLimit(100, [&] {
        const SaveOutcome outcome = StringsFile::save(fileName, model, std::nullopt);
        return outcome.error ? int(outcome.error->code) : -1;
    });
    QCOMPARE(result, int(FileError::Code::NotWritten));
    QCOMPARE(readFile(fileName), old);
    // Hidden files are listed as well, so a temporary file left behind by the failed save would
    // show up under any name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{stringsFileName});
}

void TestTreeModel::saveKeepsLinkPermissionsAndReusesALeftover()
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("synced/morlixstrings.txt"));
    const QString link = dir.filePath(stringsFileName);
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("synced")));
    QVERIFY(writeFile(real, "old\n"));
    QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner));
    // The permissions are read back instead of reusing the flags set above, because Qt may also
    // report the current user's rights, which were not passed in.
    const QFile::Permissions permissions = QFile::permissions(real);
    QVERIFY(QFile::link(real, link));
    // Stands for a save that was cut short. The next save has to cope with the existing file, and
    // the folder listing at the end shows that it is gone afterwards.
    QVERIFY(writeFile(real + QStringLiteral(".saving"), "half a file from a killed save"));

    const TreeModel model(headers, StringsFile::parse(QStringLiteral("new\n")));
    QVERIFY(StringsFile::save(link, model, std::nullopt).saved());
    // Replacing the file at the link's own path would turn the link into a plain file and leave
    // the synced copy with its old content. The new text therefore has to reach the target.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readFile(real), QByteArray("new\n"));
    QCOMPARE(QFile::permissions(real), permissions);
    QCOMPARE(QDir(dir.filePath(QStringLiteral("synced"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{stringsFileName});
}

void TestTreeModel::veryDeepTreeDoesNotOverflowTheStack()
{
    // Each line indented one space more than the last nests one level deeper.
    QString text;
    // The indentation makes the text grow with the square of the depth: 2000 lines already contain
    // 1999000 leading spaces. For that reason the much deeper chain further down is built from
    // items directly.
    const int fileDepth = 2000;
    for (int i = 0; i < fileDepth; ++i)
        text += QString(i, QLatin1Char(' ')) + QStringLiteral("x\n");
    const TreeModel model(headers, StringsFile::parse(text));
    QModelIndex index = model.index(0, 0);
    int levels = 0;
    for (; index.isValid(); index = model.index(0, 0, index))
        ++levels;
    QCOMPARE(levels, fileDepth);
    QCOMPARE(StringsFile::bytesOf(model).count('\n'), fileDepth);

    // Far deeper than a recursive destructor survives on an 8 MiB stack.
    auto *root = new TreeItem({QStringLiteral("root")});
    TreeItem *item = root;
    // Each pass gives the current item one child with one column and steps down into it. item only
    // points into the chain; root owns all of it.
    for (int i = 0; i < 1000000; ++i) {
        QVERIFY(item->insertChildren(0, 1, 1));
        item = item->child(0);
    }
    // If each destructor called the next, a million calls would be open at once, and 8 MiB would
    // leave about 8 bytes for each. The items therefore have to be destroyed without nesting;
    // otherwise the process crashes here and no check fails.
    delete root;
}

// Creates only a QCoreApplication, which is enough for models, signals and files, so these tests
// also run without a display.
QTEST_GUILESS_MAIN(TestTreeModel)
#include "tst_treemodel.moc"
