/*
 * Merges small trees of strings, written as indented text, and compares the bytes produced, the
 * changes listed for the user and the conflicts left open. Two tests run over tables of base, ours
 * and theirs; the others check answers, a merge without a base, item paths, a very deep chain and
 * agreement with git merge-file. Texts are parsed to lines, merged into a Result, and read back
 * from it as lines, bytes or lists. Answers are written into the conflicts the Result holds, and
 * what is read from it afterwards follows them.
 */
#include "strings/stringsmerge.h"
#include "strings/treemodel.h"

#include "cputimer.h"
#include "distantedits.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using StringsMerge::Side;

namespace {

QList<StringsFile::Line> linesOf(const QByteArray &bytes)
{
    return StringsFile::parse(StringsFile::textOf(bytes));
}

// The base goes in by address because merge also takes nullptr, for no common base at all. An
// empty base text is something else: it counts as a base that holds no items.
StringsMerge::Result mergeOf(const QByteArray &base, const QByteArray &ours, const QByteArray &theirs)
{
    const QList<StringsFile::Line> b = linesOf(base);
    return StringsMerge::merge(&b, linesOf(ours), linesOf(theirs));
}

// Puts a conflict on one line, as in "s = counter: 1 | 2 | 3" for base, ours and theirs; further
// fields would follow after a semicolon. The four texts are filled in by a single arg call, so a
// value that itself contains %1 stays as it is.
QString conflictLine(const StringsMerge::Conflict &conflict)
{
    QStringList fields;
    for (const RecordMerge::FieldConflict &field : conflict.fields)
        fields << QStringLiteral("%1: %2 | %3 | %4").arg(field.field, field.base, field.ours, field.theirs);
    return pathText(conflict.path) + QStringLiteral(" = ") + fields.join(QStringLiteral("; "));
}

} // namespace

class TestStringsMerge : public QObject
{
    Q_OBJECT

private slots:
    void mergesAsTheRulesSay_data();
    void mergesAsTheRulesSay();
    void conflictsWaitForTheUsersAnswer_data();
    void conflictsWaitForTheUsersAnswer();
    void answersDecideTheLinesAndTheList();
    void twoWayUnionAsksAboutEveryDifference();
    void changedItemsNameBothPaths();
    void pathsFindTheSameItemsInTheWindowsModel();
    void deepTreesMergeWithoutRecursion();
    void oneItemChangeFindsItsPath();
    void equalsGitMergeFileForDistantEdits();
};

// Each row: the three files, what the merge writes, and what it lists for the user (one per line).
void TestStringsMerge::mergesAsTheRulesSay_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("ours");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("merged");
    QTest::addColumn<QString>("changes");

    const QString mail = QStringLiteral("Mail\n    gmail.com\n    bank.example\n");
    QTest::newRow("changed in theirs only")
            << mail << mail << "Mail\n    gmail.com\tmorlix/1 counter=1\n    bank.example\n"
            << "Mail\n    gmail.com\tmorlix/1 counter=1\n    bank.example\n"
            << "Counter of gmail.com: 1 (from the file)";
    // A change made only in ours is written but not listed: the list tells what the other file
    // brought or removed, not what was already here.
    QTest::newRow("changed in ours only") << mail << "Mail\n    gmail.com\tmorlix/1 len=8\n    bank.example\n"
                                          << mail << "Mail\n    gmail.com\tmorlix/1 len=8\n    bank.example\n"
                                          << "";
    // The two changed lines are neighbours, which a merge of lines would report as a conflict.
    // Items are merged one by one, so both changes go in.
    QTest::newRow("each side changes another item")
            << mail << "Mail\n    gmail.com\tmorlix/1 len=8\n    bank.example\n"
            << "Mail\n    gmail.com\n    bank.example\tmorlix/1 counter=3\n"
            << "Mail\n    gmail.com\tmorlix/1 len=8\n    bank.example\tmorlix/1 counter=3\n"
            << "Counter of bank.example: 3 (from the file)";
    // Both sides agree, so there is nothing to ask, and the list stays empty because ours already
    // had the change.
    QTest::newRow("changed alike on both sides")
            << mail << "Mail\n    gmail.com\tmorlix/1 counter=1\n    bank.example\n"
            << "Mail\n    gmail.com\tmorlix/1 counter=1\n    bank.example\n"
            << "Mail\n    gmail.com\tmorlix/1 counter=1\n    bank.example\n"
            << "";
    // A record is merged field by field: len comes from ours, and counter goes from 1 to 2 as in
    // theirs, since ours left it at the base value.
    QTest::newRow("fields of one record from both sides") << "s\tmorlix/1 counter=1\n"
                                                          << "s\tmorlix/1 len=12 counter=1\n"
                                                          << "s\tmorlix/1 counter=2\n"
                                                          << "s\tmorlix/1 len=12 counter=2\n"
                                                          << "Counter of s: 2 (from the file)";
    // The merged record equals neither side's text, so it is written anew, and sha-256 comes out
    // as SHA-256. Only the length is listed, as the hash was set here.
    QTest::newRow("record added on both sides with other fields") << "s\n"
                                                                  << "s\tmorlix/1 hash=sha-256\n"
                                                                  << "s\tmorlix/1 len=10\n"
                                                                  << "s\tmorlix/1 hash=SHA-256 len=10\n"
                                                                  << "Length of s: 10 (from the file)";
    // Removing a field is a change like any other and wins over the untouched value in ours. The
    // list gives a counter that is no longer written as 0.
    QTest::newRow("field removed in theirs") << "s\tmorlix/1 len=10 counter=2\n"
                                             << "s\tmorlix/1 len=10 counter=2\n"
                                             << "s\tmorlix/1 len=10\n"
                                             << "s\tmorlix/1 len=10\n"
                                             << "Counter of s: 0 (from the file)";
    // Each added item keeps its place after the item it followed. o1, o2 and t1 all follow a, and
    // at such a shared place ours come first; t2 follows c and stays at the end.
    QTest::newRow("added on both sides under one folder")
            << "F\n    a\n    c\n"
            << "F\n    a\n    o1\n    o2\n    c\n"
            << "F\n    a\n    t1\n    c\n    t2\n"
            << "F\n    a\n    o1\n    o2\n    t1\n    c\n    t2\n"
            << "Added t1 under F (from the file)\nAdded t2 under F (from the file)";
    // With no item before them, both additions belong at the very start, again with ours first. A
    // top-level item is listed without "under".
    QTest::newRow("added at the top on both sides") << "a\n"
                                                    << "o\na\n"
                                                    << "t\na\n"
                                                    << "o\nt\na\n"
                                                    << "Added t (from the file)";
    // Equal in label and record, the two new items count as one, and their children are merged
    // beneath it. Only theirs' child is news for the list.
    QTest::newRow("same item added on both sides") << "a\n"
                                                   << "a\nn\tmorlix/1 counter=1\n    child\n"
                                                   << "a\nn\tmorlix/1 counter=1\n    other\n"
                                                   << "a\nn\tmorlix/1 counter=1\n    child\n    other\n"
                                                   << "Added other under n (from the file)";
    // With a base that lacks x, two new items whose records differ are two items, and both are
    // kept without a question. Merging without any base treats such a pair as one item and asks.
    QTest::newRow("same label, other records, added on both sides")
            << ""
            << "x\tmorlix/1 counter=1\n"
            << "x\tmorlix/1 counter=2\n"
            << "x\tmorlix/1 counter=1\nx\tmorlix/1 counter=2\n"
            << "Added x (from the file)";
    QTest::newRow("removed in theirs, unchanged here") << "a\nb\nc\n"
                                                       << "a\nb\nc\n"
                                                       << "a\nc\n"
                                                       << "a\nc\n"
                                                       << "Removed b (removed in the file)";
    // A new child counts as a change of the item above it. The line of b is as in the base, but
    // removing b would lose what was added under it, so the whole subtree stays.
    QTest::newRow("removed in theirs, changed here") << "a\nb\nc\n"
                                                     << "a\nb\n    new\nc\n"
                                                     << "a\nc\n"
                                                     << "a\nb\n    new\nc\n"
                                                     << "Kept b (removed in the file, changed here)";
    // The same rule the other way round: an item removed here comes back if theirs changed it, at
    // its old place between a and c.
    QTest::newRow("removed here, changed in theirs") << "a\nb\nc\n"
                                                     << "a\nc\n"
                                                     << "a\nb\tmorlix/1 counter=1\nc\n"
                                                     << "a\nb\tmorlix/1 counter=1\nc\n"
                                                     << "Kept b (removed here, changed in the file)";
    // Theirs left b as it was, so the removal here stands, and with nothing coming from the file
    // the list stays empty.
    QTest::newRow("removed here, unchanged in theirs") << "a\nb\nc\n"
                                                       << "a\nc\n"
                                                       << "a\nb\nc\n"
                                                       << "a\nc\n"
                                                       << "";
    QTest::newRow("removed on both sides") << "a\nb\n"
                                           << "a\n"
                                           << "a\n"
                                           << "a\n"
                                           << "";
    // F and G hold the same record at the same place, so they are taken as one renamed item.
    // Otherwise F would be kept for its changed child and stand next to a new G.
    QTest::newRow("folder renamed in theirs, child changed here")
            << "F\tmorlix/1 counter=1\n    x\n"
            << "F\tmorlix/1 counter=1\n    x\tmorlix/1 len=8\n"
            << "G\tmorlix/1 counter=1\n    x\n"
            << "G\tmorlix/1 counter=1\n    x\tmorlix/1 len=8\n"
            << "Renamed F to G (in the file)";
    // Label and record are merged separately, so the rename from ours and the counter from theirs
    // meet in one item. The list uses the merged name, bee, not the b of the other file.
    QTest::newRow("renamed here, record changed in theirs") << "a\nb\nc\n"
                                                            << "a\nbee\nc\n"
                                                            << "a\nb\tmorlix/1 counter=4\nc\n"
                                                            << "a\nbee\tmorlix/1 counter=4\nc\n"
                                                            << "Counter of bee: 4 (from the file)";
    QTest::newRow("renamed alike on both sides") << "a\nb\n"
                                                 << "a\nc\n"
                                                 << "a\nc\n"
                                                 << "a\nc\n"
                                                 << "";
    // Two removed items fit the one added: no rename, so a changed one is kept and the other goes.
    QTest::newRow("ambiguous rename is no rename") << "a\nb\n"
                                                   << "a\tmorlix/1 counter=1\nb\n"
                                                   << "c\n"
                                                   << "a\tmorlix/1 counter=1\nc\n"
                                                   << "Removed b (removed in the file)\nKept a (removed in "
                                                      "the file, changed here)\nAdded c (from the file)";
    // a went from before b and d came after c, so the two are not paired. a has a counter set here
    // and is therefore kept, and d is simply new.
    QTest::newRow("rename at another place is no rename")
            << "a\nb\nc\n"
            << "a\tmorlix/1 counter=1\nb\nc\n"
            << "b\nc\nd\n"
            << "a\tmorlix/1 counter=1\nb\nc\nd\n"
            << "Kept a (removed in the file, changed here)\nAdded d (from the file)";
    QTest::newRow("note changed in theirs") << "s\tlogin: alice\n"
                                            << "s\tlogin: alice\n"
                                            << "s\tlogin: bob\n"
                                            << "s\tlogin: bob\n"
                                            << "Note of s: login: bob (from the file)";
    // counter=x is no number, so this record is not merged by fields. The whole text after the tab
    // is treated as one value: ours left it alone, so theirs replaces it, while the child added
    // here stays.
    QTest::newRow("damaged record mended in theirs") << "s\tmorlix/1 counter=x\n"
                                                     << "s\tmorlix/1 counter=x\n    child\n"
                                                     << "s\tmorlix/1 counter=2\n"
                                                     << "s\tmorlix/1 counter=2\n    child\n"
                                                     << "Settings of s: morlix/1 counter=2 (from the file)";
    // A record marked morlix/9 is carried over as text, not split into fields, so future=1 is
    // written back unchanged and listed as settings.
    QTest::newRow("newer record kept as written") << "s\n"
                                                  << "s\n"
                                                  << "s\tmorlix/9 future=1\n"
                                                  << "s\tmorlix/9 future=1\n"
                                                  << "Settings of s: morlix/9 future=1 (from the file)";
    // Ours kept the order of the base, so the order of theirs is taken, and the counter set here
    // travels with b. A move alone is not listed.
    QTest::newRow("theirs moved items, ours changed one") << "a\nb\nc\n"
                                                          << "a\nb\tmorlix/1 counter=1\nc\n"
                                                          << "c\na\nb\n"
                                                          << "c\na\nb\tmorlix/1 counter=1\n"
                                                          << "";
    // The first x is matched with the first and the second with the second. So each side changed a
    // different item: one gets counter 1, the other counter 2, and nothing conflicts.
    QTest::newRow("equal labels by their order") << "x\nx\n"
                                                 << "x\nx\tmorlix/1 counter=2\n"
                                                 << "x\tmorlix/1 counter=1\nx\n"
                                                 << "x\tmorlix/1 counter=1\nx\tmorlix/1 counter=2\n"
                                                 << "Counter of x: 1 (from the file)";
    QTest::newRow("empty base: union") << ""
                                       << "a\n"
                                       << "b\n"
                                       << "a\nb\n"
                                       << "Added b (from the file)";
    // The child goes with its folder, and only the folder is listed.
    QTest::newRow("everything removed in theirs") << "a\n    b\n"
                                                  << "a\n    b\n"
                                                  << ""
                                                  << ""
                                                  << "Removed a (removed in the file)";
    // Theirs has two tabs before the record. The merged line is written with one, so spacing that
    // carries no meaning does not survive the merge.
    QTest::newRow("line written as the window writes it") << "s\n"
                                                          << "s\n"
                                                          << "s\t\tmorlix/1 counter=1\n"
                                                          << "s\tmorlix/1 counter=1\n"
                                                          << "Counter of s: 1 (from the file)";
}

void TestStringsMerge::mergesAsTheRulesSay()
{
    QFETCH(QString, base);
    QFETCH(QString, ours);
    QFETCH(QString, theirs);
    QFETCH(QString, merged);
    QFETCH(QString, changes);

    // value(0) gives an empty Conflict when the list is empty, as it is in a passing row, so
    // building the failure message cannot read past the end.
    const StringsMerge::Result result = mergeOf(base.toLatin1(), ours.toLatin1(), theirs.toLatin1());
    QVERIFY2(result.conflicts().isEmpty(), qPrintable(conflictLine(result.conflicts().value(0))));
    QCOMPARE(result.bytes(), merged.toLatin1());
    QCOMPARE(result.changes().join(QLatin1Char('\n')), changes);
}

// The item in dispute must stand on the last line in each row, because the test reads the outcome
// from the last merged line. oursLine and theirsLine are whole lines after the merge, not just the
// disputed field.
void TestStringsMerge::conflictsWaitForTheUsersAnswer_data()
{
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<QByteArray>("ours");
    QTest::addColumn<QByteArray>("theirs");
    QTest::addColumn<QString>("conflict"); // path = field: base | ours | theirs
    QTest::addColumn<QString>("oursLine");
    QTest::addColumn<QString>("theirsLine");

    // Only the counter is in dispute. len=12, set in ours alone, is settled before the question
    // and therefore appears whichever side is chosen.
    QTest::newRow("counter set two ways, length merged")
            << QByteArray("Bank\n    bank.example\tmorlix/1 counter=1\n")
            << QByteArray("Bank\n    bank.example\tmorlix/1 len=12 counter=2\n")
            << QByteArray("Bank\n    bank.example\tmorlix/1 counter=3\n")
            << "Bank › bank.example = counter: 1 | 2 | 3"
            << "bank.example\tmorlix/1 len=12 counter=2"
            << "bank.example\tmorlix/1 len=12 counter=3";
    // The base has no record, so its column is empty. len=9 was set only in theirs and goes into
    // the line for ours as well.
    QTest::newRow("record added two ways")
            << QByteArray("s\n") << QByteArray("s\tmorlix/1 counter=2\n")
            << QByteArray("s\tmorlix/1 counter=3 len=9\n") << "s = counter:  | 2 | 3"
            << "s\tmorlix/1 len=9 counter=2"
            << "s\tmorlix/1 counter=3 len=9"; // theirs as written
    // A label can be in dispute like a field. The path already names the item as ours does, bee,
    // since that is what the merge holds until it is answered.
    QTest::newRow("renamed two ways") << QByteArray("a\nb\n") << QByteArray("a\nbee\n")
                                      << QByteArray("a\nbea\n") << "bee = label: b | bee | bea"
                                      << "bee"
                                      << "bea";
    // A note is free text and is not merged in parts: two different new notes always make a
    // question about the whole.
    QTest::newRow("notes") << QByteArray("s\tlogin: alice\n") << QByteArray("s\tlogin: bob\n")
                           << QByteArray("s\tlogin: carol\n")
                           << "s = note: login: alice | login: bob | login: carol"
                           << "s\tlogin: bob"
                           << "s\tlogin: carol";
    // A note and a record cannot be combined, so the whole text after the tab is asked as one
    // field, and choosing a side takes its text entire.
    QTest::newRow("note against record")
            << QByteArray("s\n") << QByteArray("s\tlogin: bob\n") << QByteArray("s\tmorlix/1 counter=1\n")
            << "s = note:  | login: bob | morlix/1 counter=1"
            << "s\tlogin: bob"
            << "s\tmorlix/1 counter=1";
    // None of the three texts is a valid record, so no single counter can be compared and the
    // question covers the settings as a whole.
    QTest::newRow("damaged records")
            << QByteArray("s\tmorlix/1 counter=x\n") << QByteArray("s\tmorlix/1 counter=y\n")
            << QByteArray("s\tmorlix/1 counter=z\n")
            << "s = settings: morlix/1 counter=x | morlix/1 counter=y | morlix/1 counter=z"
            << "s\tmorlix/1 counter=y"
            << "s\tmorlix/1 counter=z";
    // Each side's field alone is valid; together they are the stretched scheme with a hash function.
    QTest::newRow("fields that make no record together")
            << QByteArray("s\tmorlix/1 set=all len=20\n")
            << QByteArray("s\tmorlix/1 set=all len=20 scheme=a1\n")
            << QByteArray("s\tmorlix/1 hash=MD5 set=all len=20\n")
            << "s = settings: morlix/1 set=all len=20 | morlix/1 set=all len=20 scheme=a1 | morlix/1 "
               "hash=MD5 "
               "set=all len=20"
            << "s\tmorlix/1 set=all len=20 scheme=a1"
            << "s\tmorlix/1 hash=MD5 set=all len=20";
}

void TestStringsMerge::conflictsWaitForTheUsersAnswer()
{
    QFETCH(QByteArray, base);
    QFETCH(QByteArray, ours);
    QFETCH(QByteArray, theirs);
    QFETCH(QString, conflict);
    QFETCH(QString, oursLine);
    QFETCH(QString, theirsLine);

    StringsMerge::Result result = mergeOf(base, ours, theirs);
    QCOMPARE(result.conflicts().size(), 1);
    QVERIFY(!result.decided());
    // A reference into the result, not a copy: the answer set through it below has to reach
    // decided() and lines(). For the same reason the result is not const.
    StringsMerge::Conflict &c = result.conflicts()[0];
    QCOMPARE(conflictLine(c), conflict);
    // Rebuilds the line as the file holds it. The tab is left out when there is no text after it,
    // so a bare label compares equal to bee and not to bee with a tab.
    const auto line = [](const QString &label, const QString &extra) {
        return extra.isEmpty() ? label : label + QLatin1Char('\t') + extra;
    };
    QCOMPARE(line(c.oursLabel, c.oursExtra), oursLine);
    QCOMPARE(line(c.theirsLabel, c.theirsExtra), theirsLine);
    // Unanswered, the merge holds ours; each answer gives its line in the merged tree.
    QCOMPARE(result.lines().last().content, oursLine);
    c.answer = Side::Theirs;
    QVERIFY(result.decided());
    QCOMPARE(result.lines().last().content, theirsLine);
}

void TestStringsMerge::answersDecideTheLinesAndTheList()
{
    // Two edits in theirs behave differently here: the counter was also changed in ours and is
    // asked, while the note on other is new only in theirs and goes in without a question.
    StringsMerge::Result result = mergeOf("Bank\n    bank.example\tmorlix/1 counter=1\n    other\n",
                                          "Bank\n    bank.example\tmorlix/1 counter=2\n    other\n",
                                          "Bank\n    bank.example\tmorlix/1 counter=3\n    other\tnote\n");
    QCOMPARE(result.conflicts().size(), 1);
    result.conflicts()[0].answer = Side::Ours;
    QCOMPARE(result.bytes(), QByteArray("Bank\n    bank.example\tmorlix/1 counter=2\n    other\tnote\n"));
    // An answer for ours is still listed, with the value that was turned down, so the user can see
    // what the file had. The note is listed whatever the answer is.
    QCOMPARE(result.changes(),
             QStringList({QStringLiteral("Counter of bank.example: 2 (kept here; 3 in the file)"),
                          QStringLiteral("Note of other: note (from the file)")}));
    // An answer may be changed after it has been read. Bytes and list follow the latest one, so
    // the counter goes from 2 to 3 in both.
    result.conflicts()[0].answer = Side::Theirs;
    QCOMPARE(result.bytes(), QByteArray("Bank\n    bank.example\tmorlix/1 counter=3\n    other\tnote\n"));
    QCOMPARE(result.changes().first(), QStringLiteral("Counter of bank.example: 3 (from the file)"));
}

void TestStringsMerge::twoWayUnionAsksAboutEveryDifference()
{
    // A sync tool's copy with no common base: what both hold alike stays once, what only one holds is
    // kept, and every item both hold differently is asked.
    const QList<StringsFile::Line> ours = linesOf("Mail\n    a\tmorlix/1 counter=1\n    b\nbank\n");
    const QList<StringsFile::Line> theirs = linesOf("Mail\n    a\tmorlix/1 counter=2\n    c\nbank\tnote\n");
    // Without a base nothing can count as removed, and there is no telling which side changed a
    // value. The wording replaces "the file" in the texts of the list, giving "from the copy".
    StringsMerge::Result result
            = StringsMerge::merge(nullptr, ours, theirs, StringsMerge::Wording{QStringLiteral("the copy")});
    QStringList conflicts;
    for (const StringsMerge::Conflict &c : result.conflicts())
        conflicts << conflictLine(c);
    // With no base its column is empty in both lines. bank comes first because top-level items are
    // listed before those inside folders, though Mail stands earlier in the text.
    QCOMPARE(conflicts,
             QStringList({QStringLiteral("bank = note:  |  | note"),
                          QStringLiteral("Mail › a = counter:  | 1 | 2")}));
    for (StringsMerge::Conflict &c : result.conflicts())
        c.answer = Side::Theirs;
    // b is only in ours and c only in theirs; both stay, ours first, and neither is asked about.
    QCOMPARE(result.bytes(), QByteArray("Mail\n    a\tmorlix/1 counter=2\n    b\n    c\nbank\tnote\n"));
    QVERIFY(result.changes().contains(QStringLiteral("Added c under Mail (from the copy)")));
}

void TestStringsMerge::changedItemsNameBothPaths()
{
    // y and z hold notes that w and G do not: removed and added, not renamed.
    const QByteArray base = "F\n    x\n    x\n    y\tnote\nz\tnote\n";
    // Ours equals the base, so each reported change comes from theirs and no conflict can get in
    // the way.
    const StringsMerge::Result result
            = mergeOf(base, base, "F\n    x\n    x\tmorlix/1 counter=1\n    w\nG\n");
    QStringList seen;
    // An item without a counterpart has an empty path on that side and no text at all, shown as
    // (none). That differs from an item that exists with nothing after its label, which prints as
    // an empty text.
    for (const StringsMerge::ItemChange &change : result.changedItems()) {
        seen << QStringLiteral("%1 -> %2: %3 -> %4")
                        .arg(pathText(change.before), pathText(change.after),
                             change.extraBefore.value_or(QStringLiteral("(none)")),
                             change.extraAfter.value_or(QStringLiteral("(none)")));
    }
    // Items of the merged tree come first, then the removed ones. pathText writes "x (2)" for the
    // second of two equal siblings, which a path holds as number 1, counting from 0.
    QCOMPARE(seen,
             QStringList({QStringLiteral("F › x (2) -> F › x (2):  -> morlix/1 counter=1"),
                          QStringLiteral(" -> F › w: (none) -> "), QStringLiteral(" -> G: (none) -> "),
                          QStringLiteral("F › y -> : note -> (none)"),
                          QStringLiteral("z -> : note -> (none)")}));
}

void TestStringsMerge::pathsFindTheSameItemsInTheWindowsModel()
{
    // The paths the merge reports lead to the same items in models of ours and of the merge.
    const QByteArray ours = "F\n    x\n    x\n        x\n    y\tnote\nx\n";
    // Repeated labels at three places make the numbers in the paths matter. Theirs changes the
    // inner x, adds a second x after it, and changes y and the last x, which makes the four
    // changes expected below.
    const StringsMerge::Result result
            = mergeOf(ours, ours, "F\n    x\n    x\n        x\tnote\n        x\n    y\tother\nx\tnote\n");
    const TreeModel before({QStringLiteral("Strings")}, linesOf(ours));
    const TreeModel after({QStringLiteral("Strings")}, result.lines());
    QCOMPARE(result.changedItems().size(), 4);
    for (const StringsMerge::ItemChange &change : result.changedItems()) {
        const QModelIndex index = indexAt(after, change.after);
        QVERIFY2(index.isValid(), qPrintable(pathText(change.after)));
        // Nothing is removed in this merge, so each change has a text afterwards and value() has
        // something to return.
        QCOMPARE(index.data(TreeModel::ExtraTextRole).toString(), change.extraAfter.value());
        QCOMPARE(pathOf(after, index), change.after);
        // An added item has no place in the old tree, so only the others are looked up there.
        if (!change.before.isEmpty())
            QCOMPARE(pathOf(before, indexAt(before, change.before)), change.before);
    }
    // The number counts equal labels from 0, so 2 asks for a third x under F. There are two, and
    // the lookup gives an invalid index, not the nearest item.
    QVERIFY(!indexAt(after, {{QStringLiteral("F"), 0}, {QStringLiteral("x"), 2}}).isValid());
    QVERIFY(pathOf(after, QModelIndex()).isEmpty());
}

void TestStringsMerge::deepTreesMergeWithoutRecursion()
{
    // A chain as deep as it has lines (one more space per level nests one level deeper); theirs
    // changes the deepest item, ours adds one near the top.
    const int depth = 8000;
    QByteArray base;
    // Line i starts with i spaces. The indentation adds up to 0 + 1 + ... + 7999 = 31,996,000
    // bytes per version, which keeps this chain much shorter than one built from ready lines could
    // be.
    for (int i = 0; i < depth; ++i)
        base += QByteArray(i, ' ') + "level" + QByteArray::number(i) + '\n';
    QByteArray theirs = base;
    // Inserted before the final newline, so the record lands on the last line, the deepest item.
    theirs.insert(theirs.size() - 1, "\tmorlix/1 counter=7");
    QByteArray ours = base;
    // Inserted at the first space of the level1 line, so added becomes its sibling directly before
    // it, at depth 1, and takes index 1 in the merged lines.
    ours.insert(ours.indexOf(" level1\n"), " added\n");

    CpuTimer timer;
    const StringsMerge::Result result = mergeOf(base, ours, theirs);
    const QList<StringsFile::Line> lines = result.lines();
    QCOMPARE(lines.size(), depth + 1);
    QCOMPARE(lines[1].depth, 1);
    QCOMPARE(lines[1].content, QStringLiteral("added"));
    QCOMPARE(lines.last().depth, depth - 1);
    QCOMPARE(lines.last().content, QStringLiteral("level%1\tmorlix/1 counter=7").arg(depth - 1));
    QCOMPARE(result.changes(),
             QStringList(QStringLiteral("Counter of level%1: 7 (from the file)").arg(depth - 1)));
    // The item added in ours is not counted, since only what theirs brought is reported. The path
    // of the changed item has one step per level, 8000 in all.
    QCOMPARE(result.changedItems().size(), 1);
    QCOMPARE(result.changedItems().first().before.size(), depth);
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
}

void TestStringsMerge::oneItemChangeFindsItsPath()
{
    const QList<StringsFile::Line> lines = linesOf("Mail\n    x\n    x\n    y\tnote\n");
    // The number in a path counts siblings with the same label, not rows: the second x has 1,
    // while y below has 0 although it is the third child.
    const ItemPath second{{QStringLiteral("Mail"), 0}, {QStringLiteral("x"), 1}};
    QCOMPARE(StringsFile::bytesOf(
                     *StringsMerge::withExtraText(lines, second, QStringLiteral("morlix/1 counter=2"))),
             QByteArray("Mail\n    x\n    x\tmorlix/1 counter=2\n    y\tnote\n"));
    const ItemPath y{{QStringLiteral("Mail"), 0}, {QStringLiteral("y"), 0}};
    // An empty text removes the note together with its tab, leaving the bare label.
    QCOMPARE(StringsFile::bytesOf(*StringsMerge::withExtraText(lines, y, QString())),
             QByteArray("Mail\n    x\n    x\n    y\n"));
    const ItemPath third{{QStringLiteral("Mail"), 0}, {QStringLiteral("x"), 2}};
    // A path that finds no item gives no lines at all, not an unchanged copy, so a caller has to
    // check the result before using it. The empty path names no item either.
    QVERIFY(!StringsMerge::withExtraText(lines, third, QString()));
    QVERIFY(!StringsMerge::withExtraText(lines, {}, QString()));
}

void TestStringsMerge::equalsGitMergeFileForDistantEdits()
{
    // Where the two sides edit lines at least two unchanged lines apart, a merge of lines and a merge
    // of items must agree; git merge-file is the merge of lines.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The fixed seed gives the same 150 rounds in each run, so a failing round can be repeated.
    QRandomGenerator random(29);
    for (int round = 0; round < 150; ++round) {
        const DistantEdits::Files files = DistantEdits::make(random);
        const std::optional<QByteArray> expected = DistantEdits::gitMerge(dir, files);
        QVERIFY(expected);
        const StringsMerge::Result result = mergeOf(files.base, files.ours, files.theirs);
        QVERIFY(result.conflicts().isEmpty());
        // Printed before the comparison, because QCOMPARE leaves the function when it fails and
        // the three files would then never be shown. noquote keeps their line breaks readable.
        if (result.bytes() != *expected)
            qWarning().noquote() << "round" << round << '\n' << DistantEdits::describe(files);
        QCOMPARE(result.bytes(), *expected);
    }
}

// Runs with a QCoreApplication and so needs no display. The moc file is included below because the
// class with Q_OBJECT is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestStringsMerge)
#include "tst_stringsmerge.moc"
