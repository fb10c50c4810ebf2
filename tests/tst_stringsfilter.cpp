/*
 * Puts a StringsFilter over a TreeModel and compares what stays visible, dumped as text with one
 * dot per level, with the expected tree. Three tests share one parsed fixture; the last builds a
 * very deep chain of its own. Row numbers in the filter and in the model differ as soon as a query
 * hides items, so an index must be used with the model it came from.
 */
#include "strings/stringsfilter.h"
#include "strings/treemodel.h"

#include "treedump.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace {

const QString fixture = QStringLiteral("Mail\n"
                                       "    mail.google.com\n"
                                       "    posteo.de\n"
                                       "Shopping\n"
                                       "    amazon.de\n"
                                       "    gog.com\n"
                                       "Banks\n"
                                       "    My Bank\n"
                                       "    caf\u00E9\n"
                                       "Google\n"
                                       "    drive\n"
                                       "        docs\n"
                                       "HFPTW3042\n");

// Gives an invalid index a text of its own, so that a missing match can be compared like any label
// and is not confused with an empty one.
QString texts(const QModelIndex &index)
{
    return index.isValid() ? index.data().toString() : QStringLiteral("(none)");
}

} // namespace

class TestStringsFilter : public QObject
{
    Q_OBJECT

private slots:
    void showsMatchesWithTheirFolders_data();
    void showsMatchesWithTheirFolders();
    void stepsThroughTheMatchesOnly();
    void editsWhileFilteredReachTheTreeAndStayInView();
    void deepTreeFiltersWithoutRecursion();
};

void TestStringsFilter::showsMatchesWithTheirFolders_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("firstSite"); // what Find selects

    // An empty query hides nothing but also matches nothing, so there is no first match to select.
    QTest::newRow("empty: the whole tree")
            << ""
            << "Mail\n.mail.google.com\n.posteo.de\nShopping\n.amazon.de\n.gog.com\nBanks\n.My Bank\n"
               ".caf\u00E9\nGoogle\n.drive\n..docs\nHFPTW3042\n"
            << "(none)"
            << "(none)";
    // A folder that matches shows what it holds; one shown for a match below shows only the way to it.
    QTest::newRow("prefix and middle") << "goo"
                                       << "Mail\n.mail.google.com\nGoogle\n.drive\n..docs\n"
                                       << "mail.google.com"
                                       << "mail.google.com";
    // posteo.de is shown though it lacks the query, because its folder matches. The first match is
    // the folder itself, while the first site match passes over it to mail.google.com.
    QTest::newRow("a folder before a site") << "mail"
                                            << "Mail\n.mail.google.com\n.posteo.de\n"
                                            << "Mail"
                                            << "mail.google.com";
    // docs is shown but does not match, so there is no matching site and the first site match
    // falls back to the folder drive.
    QTest::newRow("only a folder") << "drive"
                                   << "Google\n.drive\n..docs\n"
                                   << "drive"
                                   << "drive";
    QTest::newRow("at every level") << "d"
                                    << "Mail\n.posteo.de\nShopping\n.amazon.de\nGoogle\n.drive\n..docs\n"
                                    << "posteo.de"
                                    << "posteo.de";
    QTest::newRow("no match") << "xyzzy"
                              << ""
                              << "(none)"
                              << "(none)";
}

void TestStringsFilter::showsMatchesWithTheirFolders()
{
    QFETCH(QString, query);
    QFETCH(QString, shown);
    QFETCH(QString, first);
    QFETCH(QString, firstSite);

    TreeModel model({QStringLiteral("Strings")}, StringsFile::parse(fixture));
    StringsFilter filter(&model);
    QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // This query matches nothing, so the next one starts from an empty view and has to bring rows
    // back while the tester watches.
    filter.setQuery(QStringLiteral("something else first"));
    filter.setQuery(query);
    QCOMPARE(dumpTree(filter), shown);
    QCOMPARE(texts(filter.firstMatch()), first);
    QCOMPARE(texts(filter.firstSiteMatch()), firstSite);
}

void TestStringsFilter::stepsThroughTheMatchesOnly()
{
    TreeModel model({QStringLiteral("Strings")}, StringsFile::parse(fixture));
    StringsFilter filter(&model);
    // The dot is plain text, not a pattern: as a pattern it would match folders such as Mail too.
    filter.setQuery(QStringLiteral("."));
    QStringList forward;
    for (QModelIndex at = filter.firstMatch(); at.isValid(); at = filter.nextMatch(at, true))
        forward << texts(at);
    // Shopping holds the matches amazon.de and gog.com but is no match itself.
    QCOMPARE(forward, (QStringList{"mail.google.com", "posteo.de", "amazon.de", "gog.com"}));
    QStringList backward;
    // Starts at the second match, posteo.de, and goes back. Mail is visible above the first match
    // but is stepped over, and the walk ends with an invalid index.
    for (QModelIndex at = filter.nextMatch(filter.firstMatch(), true); at.isValid();
         at = filter.nextMatch(at, false))
        backward << texts(at);
    QCOMPARE(backward, (QStringList{"posteo.de", "mail.google.com"}));
    // Past the last match, nothing: no wrapping round.
    const QModelIndex last = filter.index(1, 0, filter.index(1, 0));
    QCOMPARE(texts(last), QStringLiteral("gog.com"));
    QVERIFY(!filter.nextMatch(last, true).isValid());
}

void TestStringsFilter::editsWhileFilteredReachTheTreeAndStayInView()
{
    TreeModel model({QStringLiteral("Strings")}, StringsFile::parse(fixture));
    StringsFilter filter(&model);
    QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
    filter.setQuery(QStringLiteral("gog"));
    QCOMPARE(dumpTree(filter), QStringLiteral("Shopping\n.gog.com\n"));

    // Renamed so that it no longer matches: still shown, and the tree holds the new name.
    const QModelIndex gog = filter.index(0, 0, filter.index(0, 0));
    // Row 0 under row 0 in the filter is row 1 under row 1 in the model, so the write has to be
    // mapped.
    QVERIFY(filter.setData(gog, QStringLiteral("steam")));
    QCOMPARE(dumpTree(filter), QStringLiteral("Shopping\n.steam\n"));
    QVERIFY(dumpTree(model).contains(QStringLiteral("Shopping\n.amazon.de\n.steam\nBanks\n")));

    // A new item after it in the tree itself, and a subtree brought back, are shown too.
    const QModelIndex shopping = model.index(1, 0);
    QVERIFY(model.insertRows(2, 1, shopping));
    QVERIFY(model.setData(model.index(2, 0, shopping), QStringLiteral("[No data]")));
    QVERIFY(model.insertRows(1, 1));
    QVERIFY(model.setData(model.index(1, 0), QStringLiteral("Restored")));
    QVERIFY(model.insertRows(0, 1, model.index(1, 0)));
    QVERIFY(model.setData(model.index(0, 0, model.index(1, 0)), QStringLiteral("child")));
    // None of the new labels contains gog, yet they are shown until the next query; amazon.de,
    // hidden from the start, stays hidden.
    QCOMPARE(dumpTree(filter), QStringLiteral("Restored\n.child\nShopping\n.steam\n.[No data]\n"));

    // Removing goes through as well; a new query starts afresh.
    QVERIFY(filter.removeRows(0, 1, filter.index(1, 0)));
    QCOMPARE(model.rowCount(shopping), 2);
    // steam went, the first visible child of Shopping, and not amazon.de, its first child in the
    // model.
    QCOMPARE(dumpTree(filter), QStringLiteral("Restored\n.child\nShopping\n.[No data]\n"));
    // The capitals show that case is ignored. child is visible because its folder matches.
    filter.setQuery(QStringLiteral("RESTORED"));
    QCOMPARE(dumpTree(filter), QStringLiteral("Restored\n.child\n"));
}

void TestStringsFilter::deepTreeFiltersWithoutRecursion()
{
    // As deep as a strings file can make it: one level per line.
    QList<StringsFile::Line> lines;
    const int depth = 200000;
    // Line i gets depth i, so the lines form a single chain, and with only the last one matching,
    // its 199999 ancestors must all be shown. One nested call per level could exhaust the stack
    // here.
    for (int i = 0; i < depth; ++i)
        lines.append({i, i + 1 < depth ? QStringLiteral("level") : QStringLiteral("bottom")});
    TreeModel model({QStringLiteral("Strings")}, lines);
    StringsFilter filter(&model);
    filter.setQuery(QStringLiteral("bottom"));
    QModelIndex at = filter.index(0, 0);
    int levels = 0;
    while (filter.rowCount(at) > 0) {
        QCOMPARE(filter.rowCount(at), 1);
        at = filter.index(0, 0, at);
        ++levels;
    }
    QCOMPARE(levels, depth - 1);
    QCOMPARE(texts(at), QStringLiteral("bottom"));
}

QTEST_MAIN(TestStringsFilter)
#include "tst_stringsfilter.moc"
