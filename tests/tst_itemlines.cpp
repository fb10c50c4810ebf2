/*
 * Checks two operations that must find an item again in a different copy of the strings text. One
 * group of cases takes a path from a tree built on the window's bytes and has withLineChanges
 * apply it to the file's bytes. The other compares the lines of a backup with a tree of the
 * present lines and expects back just the records whose items now stand bare. All input is
 * in-memory bytes, so no case depends on another or on the disk.
 */
#include "strings/linechanges.h"
#include "strings/lostrecords.h"
#include "strings/stringsfile.h"
#include "strings/treemodel.h"

#include <QTest>

namespace {

QList<StringsFile::Line> linesOf(const QByteArray &bytes)
{
    return StringsFile::parse(StringsFile::textOf(bytes));
}

ItemPath pathTo(const QByteArray &bytes, const QList<int> &rows)
{
    const TreeModel model({QStringLiteral("Strings")}, linesOf(bytes));
    QModelIndex index;
    // The invalid index is the root, and each row steps one level down: {0, 1} is the second child
    // of the first top-level item.
    for (int row : rows)
        index = model.index(row, 0, index);
    return pathOf(model, index);
}

} // namespace

// An item found by its path of labels in another copy of the strings file: a change written into
// the file as it is on disk, and records a backup holds that the file lost.
class TestItemLines : public QObject
{
    Q_OBJECT

private slots:
    void changeReachesTheSameItemInAnotherCopy_data();
    void changeReachesTheSameItemInAnotherCopy();
    void lostRecordsAreThoseOfItemsWithNothingAfterTheLabel();
};

void TestItemLines::changeReachesTheSameItemInAnotherCopy_data()
{
    QTest::addColumn<QByteArray>("window");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("written"); // empty: no such item in the file

    const QByteArray twice = "Mail\n    x.example\n    x.example\tnote\n";
    // The target is row 1 in the window but row 2 in the file, since y.example stands between.
    // Only counting among equal labels finds it.
    QTest::newRow("the second of equal labels")
            << twice << QList<int>{0, 1}
            << QByteArray("Mail\n    x.example\n    y.example\n    x.example\tnote\n")
            << QByteArray("Mail\n    x.example\n    y.example\n    x.example\tNEW\n");
    // The expected bytes keep Z and C, which the window never had, while the \r and the
    // eight-space indent come out as \n and four spaces.
    QTest::newRow("other lines as the file has them")
            << QByteArray("A\n    B\n") << QList<int>{0, 0}
            << QByteArray("Z\nA\r\n        B\tmorlix/1 counter=1\nC\n")
            << QByteArray("Z\nA\n    B\tNEW\nC\n");
    // B is still at the same position, but its parent's label differs, so nothing may be written.
    QTest::newRow("renamed folder in the file")
            << QByteArray("A\n    B\n") << QList<int>{0, 0} << QByteArray("A2\n    B\n") << QByteArray();
    QTest::newRow("missing file") << QByteArray("A\n") << QList<int>{0} << QByteArray() << QByteArray();
}

void TestItemLines::changeReachesTheSameItemInAnotherCopy()
{
    QFETCH(QByteArray, window);
    QFETCH(QList<int>, rows);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, written);
    const std::optional<QByteArray> bytes
            = withLineChanges(file, {{pathTo(window, rows), QStringLiteral("NEW"), {}}});
    QCOMPARE(bytes.value_or(QByteArray()), written);
    // value_or makes a missing result look like empty bytes; this line tells the two apart.
    QCOMPARE(bytes.has_value(), !written.isEmpty());
}

void TestItemLines::lostRecordsAreThoseOfItemsWithNothingAfterTheLabel()
{
    const QByteArray backup = "Work\n"
                              "    Deep\n"
                              "        d.example\tmorlix/1 counter=4\n"
                              "    n.example\tmorlix/1 len=8\n"
                              "    n.example\tmorlix/1 len=9\n"
                              "noted.example\tjust a note\n"
                              "damaged.example\tmorlix/1 len=x\n"
                              "kept.example\tmorlix/1 counter=1\n"
                              "gone.example\tmorlix/1 counter=2\n";
    // Deep now follows the first n.example, so row numbers no longer agree with the backup. The
    // first n.example is bare and lost len=8; the second holds a note, so len=9 is not reported.
    const QByteArray now = "Work\n"
                           "    n.example\n"
                           "    Deep\n"
                           "        d.example\n"
                           "    n.example\tmy own note\n"
                           "noted.example\n"
                           "damaged.example\n"
                           "kept.example\tmorlix/1 counter=3\n";
    const TreeModel tree({QStringLiteral("Strings")}, linesOf(now));
    QStringList lost;
    for (const LostRecord &record : recordsLostSince(linesOf(backup), tree))
        lost << pathText(record.path) + QStringLiteral(" = ") + record.record;
    // Sorting frees the comparison from the order of the returned records; uppercase Work sorts
    // before damaged.
    lost.sort();
    // Not the note, not an item that holds a text now, not an item the file no longer has.
    QCOMPARE(lost,
             QStringList({QStringLiteral("Work › Deep › d.example = morlix/1 counter=4"),
                          QStringLiteral("Work › n.example = morlix/1 len=8"),
                          QStringLiteral("damaged.example = morlix/1 len=x")}));
    // The unreadable len=x still counts as a record, the plain note does not.
    QCOMPARE(siteRecordCount(linesOf(backup)), 6);
}

QTEST_GUILESS_MAIN(TestItemLines)
#include "tst_itemlines.moc"
