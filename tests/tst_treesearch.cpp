/*
 * Checks walking and searching a tree of labels read from indented text: stepping item by item in
 * either direction, finding the next label with a given prefix, and deciding whether a label
 * contains a typed query. The walking and prefix tests build a fresh model from text and compare
 * the indexes they get back, mostly by label. The query test needs no model, as it passes two
 * strings straight to the matcher. Tests with many cases take them from a table, one run per row.
 */
#include "strings/treemodel.h"
#include "strings/treesearch.h"

#include "cputimer.h"

#include <QTest>

namespace {

// The marker lets a table row expect "no match" as ordinary text, and keeps an invalid index apart
// from an item whose label is empty.
QString textOf(const QModelIndex &index)
{
    return index.isValid() ? index.data().toString() : QStringLiteral("(none)");
}

// Finds an item by its text, wherever it is.
QModelIndex item(const QAbstractItemModel &model, const QString &text)
{
    // The whole label must match, so "Alp" would not find "Alps". The search stops at the first
    // hit, which is enough while the labels in the tree below are all different.
    const QModelIndexList found = model.match(model.index(0, 0), Qt::DisplayRole, text, 1,
                                              Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchWrap);
    // With no hit, value(0) gives an invalid index instead of reading past the end of the list.
    return found.value(0);
}

// Four spaces make one level. Alps is the deepest item, so going on to Beta climbs one level and
// going on from Beta to bank climbs another. Bravo is the last item, from which a step down the
// tree has to wrap.
const QString tree = QStringLiteral("Alpha\n    alpine\n        Alps\n    Beta\nbank\n    Bravo\n");

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name without that ending, so the two must be renamed together.
class TestTreeSearch : public QObject
{
    Q_OBJECT

private slots:
    void readsTheTreeTopToBottomAndRoundAgain();
    void findsTheFirstPrefixFromTheStart_data();
    void findsTheFirstPrefixFromTheStart();
    void aWideTreeIsSearchedInLinearTime();
    void emptyTreeFindsNothing();
    void readsTheTreeBottomToTopAndRoundAgain();
    void findMatchesAnywhereIgnoringCaseAccentsAndSpelling_data();
    void findMatchesAnywhereIgnoringCaseAccentsAndSpelling();
};

void TestTreeSearch::readsTheTreeTopToBottomAndRoundAgain()
{
    const TreeModel model({QStringLiteral("Strings")}, StringsFile::parse(tree));
    QStringList order;
    QModelIndex at = model.index(0, 0);
    // Six items but seven readings: the seventh shows that the step after Bravo comes back to
    // Alpha.
    for (int i = 0; i < 7; ++i) {
        order << textOf(at);
        at = TreeSearch::nextInTree(model, at);
    }
    QCOMPARE(order, (QStringList{"Alpha", "alpine", "Alps", "Beta", "bank", "Bravo", "Alpha"}));
}

void TestTreeSearch::findsTheFirstPrefixFromTheStart_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("found");

    // The start is tried before anything after it; otherwise "al" from Alpha would give alpine.
    QTest::newRow("the start itself") << "Alpha"
                                      << "al"
                                      << "Alpha";
    // The search passes Beta, bank and Bravo, wraps to Alpha and goes down through alpine to Alps.
    // The capitals in the prefix make no difference.
    QTest::newRow("down into closed levels") << "Beta"
                                             << "ALPS"
                                             << "Alps";
    QTest::newRow("round past the end") << "Bravo"
                                        << "be"
                                        << "Beta";
    // Alps has nothing below or beside it, so the next item is its parent's sibling Beta, which
    // comes before the other matches, bank and Bravo.
    QTest::newRow("out of a subtree") << "Alps"
                                      << "b"
                                      << "Beta";
    QTest::newRow("a folder") << "Beta"
                              << "ban"
                              << "bank";
    // A search without a match must end after one round rather than circle the tree forever.
    QTest::newRow("no match") << "Alpha"
                              << "x"
                              << "(none)";
    // The label has to begin with the prefix; a prefix that begins with the label is no match.
    QTest::newRow("longer than any text") << "Alpha"
                                          << "Alpha and more"
                                          << "(none)";
}

void TestTreeSearch::findsTheFirstPrefixFromTheStart()
{
    QFETCH(QString, start);
    QFETCH(QString, prefix);
    QFETCH(QString, found);

    const TreeModel model({QStringLiteral("Strings")}, StringsFile::parse(tree));
    const QModelIndex from = item(model, start);
    // A mistyped start in the table fails here, not as a puzzling search result.
    QVERIFY(from.isValid());
    QCOMPARE(textOf(TreeSearch::findFrom(model, from, prefix)), found);
}

// Each step through a wide tree stays cheap: 300,000 folders of one item each are searched in
// well under a second (a step that asked each item for its parent took minutes).
void TestTreeSearch::aWideTreeIsSearchedInLinearTime()
{
    QString text;
    // Both %1 get the same number, so i = 7 gives folder7 with item7 below it.
    for (int i = 0; i < 300000; ++i)
        text += QStringLiteral("folder%1\n    item%1\n").arg(i);
    const TreeModel model({QStringLiteral("Strings")}, StringsFile::parse(text));
    // Created after the model, so that parsing and building stay out of the measured time.
    const CpuTimer timer;
    // No label begins with "x", so this visits all 600,000 items, wrapping on the way because it
    // starts at row 7.
    QVERIFY(!TreeSearch::findFrom(model, model.index(7, 0), QStringLiteral("x")).isValid());
    const QModelIndex last = model.index(0, 0, model.index(299999, 0));
    // Starting at the second folder puts the only match almost a full round away.
    QCOMPARE(TreeSearch::findFrom(model, model.index(1, 0), QStringLiteral("item299999")), last);
    QCOMPARE(TreeSearch::nextInTree(model, last), model.index(0, 0));
#ifdef MORLIX_SANITIZED
    constexpr qint64 boundMs = 10000; // the bound is about the shape of the cost, not speed
#else
    constexpr qint64 boundMs = 1000;
#endif
    QVERIFY2(timer.elapsed() < boundMs, qPrintable(QString::number(timer.elapsed())));
}

void TestTreeSearch::emptyTreeFindsNothing()
{
    const TreeModel model({QStringLiteral("Strings")}, {});
    // An empty tree has no valid index to start from, so both calls must cope with an invalid one.
    QVERIFY(!TreeSearch::findFrom(model, {}, QStringLiteral("a")).isValid());
    QVERIFY(!TreeSearch::nextInTree(model, {}).isValid());
}

void TestTreeSearch::readsTheTreeBottomToTopAndRoundAgain()
{
    const TreeModel model({QStringLiteral("Strings")}, StringsFile::parse(tree));
    QStringList order;
    QModelIndex at = model.index(0, 0);
    for (int i = 0; i < 7; ++i) {
        order << textOf(at);
        at = TreeSearch::previousInTree(model, at);
    }
    // The exact reverse of the downward order. The step up from Beta goes to Alps, the deepest
    // last item below its sibling alpine, and not to alpine itself.
    QCOMPARE(order, (QStringList{"Alpha", "Bravo", "bank", "Beta", "Alps", "alpine", "Alpha"}));
}

void TestTreeSearch::findMatchesAnywhereIgnoringCaseAccentsAndSpelling_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("found");

    QTest::newRow("prefix") << "google.com"
                            << "goo" << true;
    QTest::newRow("middle") << "mail.google.com"
                            << "google" << true;
    QTest::newRow("end") << "mail.google.com"
                         << ".com" << true;
    QTest::newRow("case") << "Mail.Google.COM"
                          << "gOOGLE" << true;
    QTest::newRow("not in order") << "gog.com"
                                  << "google" << false;
    QTest::newRow("longer than the text") << "gog"
                                          << "gog.com" << false;
    QTest::newRow("empty query") << "gog.com"
                                 << "" << true;
    QTest::newRow("empty text") << ""
                                << "a" << false;
    QTest::newRow("plain letter finds accented") << QStringLiteral("caf\u00E9") << "cafe" << true;
    QTest::newRow("capital accented") << QStringLiteral("caf\u00E9") << QStringLiteral("CAF\u00C9") << true;
    // Accents count in one direction only: a plain letter in the query finds the accented one, but
    // an accented letter does not find the plain one.
    QTest::newRow("accented finds only accented") << "cafe" << QStringLiteral("caf\u00E9") << false;
    QTest::newRow("other accent") << QStringLiteral("caf\u00E8") << QStringLiteral("caf\u00E9") << false;
    QTest::newRow("umlaut, plain query") << QStringLiteral("M\u00FCller") << "muller" << true;
    // The small letter is in Latin-1 but its capital is not, so the query's case must be folded
    // before anything is ruled out as beyond Latin-1.
    QTest::newRow("y with diaeresis, capital beyond Latin-1")
            << QStringLiteral("\u00FFes") << QStringLiteral("\u0178ES") << true;
    // Sharp s counts as two letters: after "stra" the query's s takes the first half, and its e
    // then meets the second s.
    QTest::newRow("sharp s is no s") << QStringLiteral("Stra\u00DFe") << "strase" << false;
    // Letters written out in plain letters, capitals too; the special letter itself finds only itself.
    QTest::newRow("ss finds sharp s") << QStringLiteral("Stra\u00DFe") << "STRASSE" << true;
    QTest::newRow("capital sharp s") << QStringLiteral("STRA\u1E9EE") << "strasse" << true;
    QTest::newRow("capital sharp s typed")
            << QStringLiteral("stra\u00DFe") << QStringLiteral("STRA\u1E9EE") << true;
    QTest::newRow("sharp s finds only sharp s") << "strasse" << QStringLiteral("stra\u00DFe") << false;
    // The text reads as "masse", and the match starts at the second s, halfway through the one
    // character.
    QTest::newRow("match begins inside sharp s") << QStringLiteral("Ma\u00DFe") << "se" << true;
    QTest::newRow("half of sharp s") << QStringLiteral("\u00DF") << "s" << true;
    QTest::newRow("ae finds ash") << QStringLiteral("\u00C6bleskiver") << "aeble" << true;
    QTest::newRow("ash typed") << QStringLiteral("\u00E6ble") << QStringLiteral("\u00C6BLE") << true;
    QTest::newRow("ash finds only ash") << "aeble" << QStringLiteral("\u00E6ble") << false;
    QTest::newRow("letters out of order") << QStringLiteral("\u00E6") << "ea" << false;
    // An exception to the rule for special letters: unlike a typed ash or sharp s, a typed oe
    // ligature is itself spelled out and finds the plain letters.
    QTest::newRow("oe ligature typed finds oe") << "oeuvre" << QStringLiteral("\u0152uvre") << true;
    QTest::newRow("o finds o with stroke") << QStringLiteral("\u00D8st") << "ost" << true;
    QTest::newRow("o with stroke finds only itself") << "ost" << QStringLiteral("\u00F8st") << false;
    QTest::newRow("th finds thorn") << QStringLiteral("\u00DEingvellir") << "thing" << true;
    QTest::newRow("d finds eth") << QStringLiteral("Gar\u00F0ab\u00E6r") << "GARDABAER" << true;
    QTest::newRow("eth typed") << QStringLiteral("gar\u00F0") << QStringLiteral("GAR\u00D0") << true;
    QTest::newRow("several in one") << QStringLiteral("\u00C6r\u00F8sk\u00F8bing") << "aeroskobing" << true;
    QTest::newRow("accent and spelling together") << QStringLiteral("Gr\u00FC\u00DFe") << "grusse" << true;
    // Converting the query to Latin-1 with a question mark in place of the euro sign would wrongly
    // match this text.
    QTest::newRow("beyond Latin-1 never in a label") << "a?b" << QStringLiteral("a\u20ACb") << false;
}

void TestTreeSearch::findMatchesAnywhereIgnoringCaseAccentsAndSpelling()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(bool, found);
    // The text goes first and the query second. Both are strings, so swapping them would still
    // compile but turn the one-way rows around.
    QCOMPARE(TreeSearch::containsForFind(text, query), found);
}

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// after it.
QTEST_MAIN(TestTreeSearch)
#include "tst_treesearch.moc"
