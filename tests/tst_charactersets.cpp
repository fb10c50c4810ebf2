/*
 * Checks how CharacterSets builds, sorts and counts character sets, without a GUI. The first test
 * shows that the seven groups together make up allPrintable(), the second compares sortString()
 * with exchangeSort() on random text, and the third runs resolve() and characterCount() over a
 * table of choices. That table uses allPrintable() as an expected value, so its rows mean little
 * if the first test fails.
 */
#include "charset/charactersets.h"

#include "charsetstate.h"
#include "exchangesort.h"

#include <QRandomGenerator>
#include <QTest>

using namespace CharacterSets;

class TestCharacterSets : public QObject
{
    Q_OBJECT

private slots:
    void groupsAreDisjointAndMakeThePrintableSet();
    void sortMatchesAnExchangeSort();
    void setOfAChoice_data();
    void setOfAChoice();
};

void TestCharacterSets::groupsAreDisjointAndMakeThePrintableSet()
{
    // Printable ASCII without the space runs from 0x21 to 0x7E: 126 - 33 + 1 = 94 characters.
    const QString all = allPrintable();
    QCOMPARE(all.size(), 94);
    QCOMPARE(all.front(), QLatin1Char('!'));
    QCOMPARE(all.back(), QLatin1Char('~'));
    QString joined;
    for (int number = 1; number <= groupCount; ++number)
        joined += group(number);
    // Equal length and equal sorted text mean that the groups hold each character as often as the
    // full set does, so none is missing or in two groups.
    QCOMPARE(joined.size(), 94);
    QCOMPARE(sortString(joined), all);
    QCOMPARE(group(7), QStringLiteral("\"'/\\^`|~"));
    // Numbers just outside 1 to 7 give an empty string.
    QVERIFY(group(0).isEmpty() && group(8).isEmpty());
}

void TestCharacterSets::sortMatchesAnExchangeSort()
{
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    QRandomGenerator random(20261220);
    for (int round = 0; round < 200; ++round) {
        QString text;
        // The upper bound is exclusive: 0 to 299 units, the empty text included.
        const int length = random.bounded(0, 300);
        for (int i = 0; i < length; ++i) {
            // Mostly ASCII, some Latin-1, BMP and surrogate halves, many repeats.
            switch (random.bounded(4)) {
            case 0:
                text += QChar(char16_t(random.bounded(0x20, 0x7F)));
                break;
            case 1:
                text += QChar(char16_t(random.bounded(0x80, 0x100)));
                break;
            case 2:
                // Halves are drawn singly, so most have no partner: the order is by UTF-16 unit,
                // not by whole character.
                text += QChar(char16_t(random.bounded(0xD800, 0xE000)));
                break;
            default:
                text += QChar(char16_t(random.bounded(0x100, 0x10000)));
                break;
            }
        }
        QCOMPARE(sortString(text), exchangeSort(text));
    }
    QCOMPARE(sortString(QStringLiteral("bA a")), QStringLiteral(" Aab"));
}

void TestCharacterSets::setOfAChoice_data()
{
    QTest::addColumn<CharacterSettingsState>("state");
    QTest::addColumn<int>("output");
    QTest::addColumn<QString>("set");
    QTest::addColumn<int>("count");

    // The enum travels through the table as an int; setOfAChoice() casts the result the same way.
    const int mapped = int(Output::Mapped);
    QTest::newRow("default is all printable") << CharacterSettingsState() << mapped << allPrintable() << 94;
    QTest::newRow("all seven groups") << charsetState(u"grouped:1111111") << mapped << allPrintable() << 94;
    // The third and fifth digits are 1: ten digits and eight brackets make 18, listed in code
    // order.
    QTest::newRow("groups 3 and 5") << charsetState(u"grouped:0010100") << mapped
                                    << QStringLiteral("()0123456789<>[]{}") << 18;
    QTest::newRow("no group") << charsetState(u"grouped:0000000") << mapped << QString() << 0;

    // Seven units before the emoji and two for it make 9.
    CharacterSettingsState custom = charsetState(u"custom:zz a Ba😀");
    QTest::newRow("custom keeps repeats and spaces, surrogates count two")
            << custom << mapped << QStringLiteral("  Baazz") + QChar(0xD83D) + QChar(0xDE00) << 9;
    // The rows copied from custom below inherit the empty text, which alone would count 0, so
    // their 16 comes from the hex flag.
    custom.customCharacterSet.clear();
    QTest::newRow("empty custom") << custom << mapped << QString() << 0;

    CharacterSettingsState hexLower = charsetState(u"grouped:0000000");
    hexLower.charactersHexLowercaseSelected = true;
    QTest::newRow("lowercase hex wins over grouped")
            << hexLower << int(Output::HexLowercase) << QString() << 16;
    CharacterSettingsState hexUpper = custom;
    hexUpper.charactersHexUppercaseSelected = true;
    QTest::newRow("uppercase hex ignores the custom text")
            << hexUpper << int(Output::HexUppercase) << QString() << 16;
    CharacterSettingsState both = hexUpper;
    both.charactersHexLowercaseSelected = true;
    QTest::newRow("lowercase tested before uppercase")
            << both << int(Output::HexLowercase) << QString() << 16;

    CharacterSettingsState none = custom;
    none.charactersCustomSelected = false;
    QTest::newRow("no mode is the empty set") << none << mapped << QString() << 0;
}

void TestCharacterSets::setOfAChoice()
{
    QFETCH(CharacterSettingsState, state);
    QFETCH(int, output);
    QFETCH(QString, set);
    QFETCH(int, count);
    const Choice choice = resolve(state);
    QCOMPARE(int(choice.output), output);
    QCOMPARE(choice.set, set);
    // The count is not simply the length of the set: hex output has an empty set but 16
    // characters.
    QCOMPARE(characterCount(state), count);
}

QTEST_GUILESS_MAIN(TestCharacterSets)
#include "tst_charactersets.moc"
