/*
 * Checks the symbols that stand for a master password: stored vectors fix the path from password
 * through scrypt to names, and the tables of shapes and colours are compared entry by entry. It
 * also checks the test for characters that the derivation turns into "?", and compares its answer
 * with the bytes the derivation really makes.
 */
#include "derive/derivation.h"
#include "derive/fingerprint.h"

#include "fingerprintvectors.h"

#include <QStringList>
#include <QTest>

class TestFingerprint : public QObject
{
    Q_OBJECT

private slots:
    void matchesAnIndependentScrypt_data();
    void matchesAnIndependentScrypt();
    void namesAndColoursKeepTheirOrder();
    void charactersThatCountAsQuestionMarks_data();
    void charactersThatCountAsQuestionMarks();
};

void TestFingerprint::matchesAnIndependentScrypt_data()
{
    QTest::addColumn<QString>("masterPassword");
    QTest::addColumn<QString>("names");
    // The label becomes the row name, so a failure tells which vector it was.
    for (const FingerprintVector &v : fingerprintVectors())
        QTest::newRow(v.label) << v.masterPassword << v.names;
}

void TestFingerprint::matchesAnIndependentScrypt()
{
    QFETCH(QString, masterPassword);
    QFETCH(QString, names);
    QCOMPARE(Fingerprint::describe(Fingerprint::of(masterPassword)), names);
}

void TestFingerprint::namesAndColoursKeepTheirOrder()
{
    // The order is the mapping from bytes to symbols: reordering changes every user's symbols.
    QStringList shapes;
    for (int i = 0; i < Fingerprint::shapeCount; ++i)
        shapes << Fingerprint::shapeName(i);
    QCOMPARE(shapes,
             (QStringList{"circle", "square", "triangle", "diamond", "pentagon", "hexagon", "star", "heart",
                          "cross", "plus", "ring", "crescent", "drop", "arrow", "bolt", "leaf"}));
    QStringList colours;
    // The number is padded with zeros to six digits, so blue gives 0072B2 and not 72B2. Only the
    // number is put in upper case; the name keeps its own.
    for (int i = 0; i < Fingerprint::colourCount; ++i)
        colours << Fingerprint::colourName(i) + QStringLiteral(" #")
                        + QStringLiteral("%1")
                                  .arg(Fingerprint::colourRgb(i), 6, 16, QLatin1Char('0'))
                                  .toUpper();
    QCOMPARE(colours,
             (QStringList{"black #000000", "orange #E69F00", "sky blue #56B4E9", "bluish green #009E73",
                          "yellow #F0E442", "blue #0072B2", "vermilion #D55E00", "reddish purple #CC79A7"}));
    // The shape comes first in the pair but last in the text: shape 6 is star and colour 2 is sky
    // blue. Swapped, it would be "vermilion triangle".
    QCOMPARE(Fingerprint::name({6, 2}), QStringLiteral("sky blue star"));
}

void TestFingerprint::charactersThatCountAsQuestionMarks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("counts");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("ASCII") << QStringLiteral("correct horse") << false;
    // U+00FF is the last character that fits in one byte, and the next row has the first one that
    // does not.
    QTest::newRow("Latin-1 up to U+00FF") << QString::fromUtf8("Grüße ÿ") << false;
    QTest::newRow("U+0100") << QString(QChar(0x100)) << true;
    QTest::newRow("Cyrillic among ASCII") << QString::fromUtf8("abcд") << true;
    QTest::newRow("outside the BMP") << QString::fromUtf8("🔑") << true;
}

void TestFingerprint::charactersThatCountAsQuestionMarks()
{
    QFETCH(QString, text);
    QFETCH(bool, counts);
    // The question marks in the text itself are taken into account below: a typed "?" gives one on
    // both sides and does not count, while the key emoji gives two against none.
    QCOMPARE(Derivation::countsUnitsAsQuestionMarks(text), counts);
    // Whatever it says agrees with what the derivation hashes.
    QCOMPARE(Derivation::inputBytes(text).count('?') > text.count(QLatin1Char('?')), counts);
}

// Names and colours are plain values here, so no GUI is started.
QTEST_GUILESS_MAIN(TestFingerprint)
#include "tst_fingerprint.moc"
