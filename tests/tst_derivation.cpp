/*
 * Checks the password derivation without a window: a public string and a master password go in
 * with a hash index and a character state, and a Result holding a password and a refusal comes
 * out. Stored vectors test the whole path, while the digests of "abc" and examples worked by hand
 * pin its stages: text to bytes, bytes to digest, digest to characters. The tests share no state,
 * so each can run alone. Hash indexes run from 0 to 13, and the tables here fix their order.
 */
#include "derive/derivation.h"

#include "vectors.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using Derivation::Refusal;

// Qt Test calls the private slots by itself; a slot ending in _data fills the table of rows for
// the slot of the same name without the ending.
class TestDerivation : public QObject
{
    Q_OBJECT

private slots:
    void everyVectorMatches();
    void standardDigestsOfAbc_data();
    void standardDigestsOfAbc();
    void workedExamples();
    void mappedLengthIsTheDigestLength();
    void inputIsOneBytePerCodeUnit();
    void refusalsComeInOrder_data();
    void refusalsComeInOrder();
    void byte2hexWritesTwoDigitsPerByte();
};

// Compares each vector with its own expected result, and also compares vectors with each other
// through the group mark at the end of their ids.
void TestDerivation::everyVectorMatches()
{
    const QList<DerivationVector> vectors = loadDerivationVectors();
    // A vector list that came back short or empty would pass the loop unnoticed, so the count is
    // fixed. Adding a vector means raising it.
    QCOMPARE(vectors.size(), 155);
    // A set folds equal passwords into one entry, a list keeps duplicates. That is why the "eq"
    // groups use sets and the "ne" groups use lists.
    QHash<QString, QSet<QString>> equalGroups;
    QHash<QString, QStringList> differentGroups;
    for (const DerivationVector &v : vectors) {
        const Derivation::Result result
                = Derivation::derive(v.publicString, v.master, v.hashIndex, v.state());
        if (v.expectsEmptySet()) {
            QVERIFY2(result.refusal == Refusal::EmptyCharacterSet, qPrintable(v.id));
            QVERIFY2(result.password.isEmpty(), qPrintable(v.id));
        } else {
            QVERIFY2(result.refusal == Refusal::None, qPrintable(v.id));
            QVERIFY2(result.password == v.expected,
                     qPrintable(v.id + QStringLiteral(": ") + result.password));
        }
        // An id ending in "-eq3" puts its password into equalGroups under "3"; one ending in
        // "-ne3" goes under the same key in the other hash. Ids without such an ending belong to
        // no group.
        const QRegularExpressionMatch group
                = QRegularExpression(QStringLiteral("-(eq|ne)(\\d+)$")).match(v.id);
        if (group.hasMatch() && group.captured(1) == QLatin1String("eq"))
            equalGroups[group.captured(2)] << result.password;
        else if (group.hasMatch())
            differentGroups[group.captured(2)] << result.password;
    }
    // With no groups the two loops below would have nothing to check and would pass.
    QVERIFY(!equalGroups.isEmpty() && !differentGroups.isEmpty());
    for (const QSet<QString> &outputs : std::as_const(equalGroups))
        QCOMPARE(outputs.size(), 1);
    // Turning the list into a set drops duplicates, so the sizes agree only if all passwords of
    // the group differ.
    for (const QStringList &outputs : std::as_const(differentGroups))
        QCOMPARE(QSet<QString>(outputs.begin(), outputs.end()).size(), outputs.size());
}

void TestDerivation::standardDigestsOfAbc_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("digest");
    // The position in this array is the hash index, for example 2 for MD5, 7 for SHA-1 and 11 for
    // SHA-512. A long digest is split over two literals, which the compiler joins.
    const char *digests[Derivation::hashCount] = {
            "da853b0d3f88d99b30283a69e6ded6bb",
            "a448017aaf21d8525fc10ae87aa6729d",
            "900150983cd24fb0d6963f7d28e17f72",
            "c14a12199c66e4ba84636b0f69144c77",
            "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc",
            "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65",
            "de4c01b3054f8930a79d09ae738e92301e5a17085beffdc1b8d116713e74f82fa942d64cdbc4682d",
            "a9993e364706816aba3e25717850c26c9cd0d89d",
            "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7",
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
            "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a"
            "7",
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
            "454d4423643ce80e2a9ac94fa54ca49f",
            "2aab1484e8c158f2bfb8c5ff41b57a525129131c957b5f93",
            "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c7181eebdb6c57e277d0e34957114cbd6"
            "c797fc9d95d8b582d225292076d4eef5",
    };
    for (int i = 0; i < Derivation::hashCount; ++i)
        QTest::newRow(qPrintable(Derivation::hashNames().at(i))) << i << QByteArray::fromHex(digests[i]);
}

// Tests the bare digest first and then the same digest through derive(), so a failure shows
// whether hashing or the steps around it changed.
void TestDerivation::standardDigestsOfAbc()
{
    QFETCH(int, index);
    QFETCH(QByteArray, digest);
    QCOMPARE(Derivation::digest(index, "abc"), digest);
    QCOMPARE(Derivation::digestLength(index), digest.size());
    // Public string and master password are hashed as one text, in hex exactly the digest.
    const auto lower
            = Derivation::derive(QStringLiteral("ab"), QStringLiteral("c"), index, charsetState(u"hexl"));
    QCOMPARE(lower.password, QString::fromLatin1(digest.toHex()));
    // The text is split after "a" here and after "ab" above. Both give "abc", so where the public
    // string ends makes no difference to the digest.
    const auto upper
            = Derivation::derive(QStringLiteral("a"), QStringLiteral("bc"), index, charsetState(u"hexu"));
    QCOMPARE(upper.password, QString::fromLatin1(digest.toHex().toUpper()));
}

// Each digest byte is added to a running index, which is taken modulo the size of the set and
// picks one character. The index carries over from byte to byte, so a character depends on all
// bytes before it too.
void TestDerivation::workedExamples()
{
    // MD5("abc") begins 0x90 0x01 0x50: running index 50, 51, 37 in the 94 characters.
    const auto all = Derivation::derive(QStringLiteral("a"), QStringLiteral("bc"), 2, charsetState(u"all"));
    // 0x90 is 144, and 144 mod 94 = 50, "S" when counting from "!" as 0. Adding 0x01 gives 51,
    // "T". Adding 0x50 gives 131, and 131 mod 94 = 37, "F".
    QVERIFY(all.password.startsWith(QStringLiteral("STF")));
    const auto digits = Derivation::derive(QStringLiteral("a"), QStringLiteral("bc"), 2,
                                           charsetState(u"custom:9876543210"));
    // With ten characters the index goes 144 mod 10 = 4, then 5, then 85 mod 10 = 5. The result is
    // "455" although the digits were given from 9 down, so the order in which a custom set is
    // typed does not count.
    QVERIFY(digits.password.startsWith(QStringLiteral("455")));
    const auto one
            = Derivation::derive(QStringLiteral("a"), QStringLiteral("bc"), 11, charsetState(u"custom:x"));
    // Modulo 1 the index stays 0, so a set of one character repeats it once for each of the 64
    // bytes of SHA-512.
    QCOMPARE(one.password, QString(64, QLatin1Char('x')));
    // The mapping alone, with the same three bytes and the digits already in ascending order,
    // gives the same "455".
    QCOMPARE(Derivation::mapOntoSet(reinterpret_cast<const unsigned char *>("\x90\x01\x50"), 3,
                                    QStringLiteral("0123456789")),
             QStringLiteral("455"));
}

void TestDerivation::mappedLengthIsTheDigestLength()
{
    // Digest lengths in bytes, by hash index. A new hash needs its entry here as well as in the
    // table of digests.
    const int lengths[] = {16, 16, 16, 16, 20, 32, 40, 20, 28, 32, 48, 64, 24, 64};
    for (int index = 0; index < Derivation::hashCount; ++index) {
        // The second set has characters outside Latin-1 and one that takes two UTF-16 units.
        // QString::size() counts units, so the mapping must give one unit, not one whole
        // character, for each digest byte.
        for (const QString &set : {QStringLiteral("ab"), QStringLiteral("é€😀 x")}) {
            const auto result = Derivation::derive(QStringLiteral("site"), QStringLiteral("pw"), index,
                                                   charsetState(QStringLiteral("custom:") + set));
            QCOMPARE(result.password.size(), lengths[index]);
        }
        // Hex output does not go through the mapping: each byte becomes two digits, for example 32
        // for the 16 bytes of MD5.
        QCOMPARE(
                Derivation::derive(QStringLiteral("site"), QStringLiteral("pw"), index, charsetState(u"hexl"))
                        .password.size(),
                2 * lengths[index]);
    }
}

void TestDerivation::inputIsOneBytePerCodeUnit()
{
    // Units up to U+00FF keep their value as a byte and others become "?". The emoji is a
    // surrogate pair, so it gives two question marks, which with the one for the euro sign makes
    // three.
    QCOMPARE(Derivation::inputBytes(QStringLiteral("aé€😀")), QByteArray("a\xE9???"));
    auto md5 = [](const QString &publicString, const QString &master) {
        return Derivation::derive(publicString, master, 2, charsetState(u"hexl")).password;
    };
    // Both texts reach the hash as "?x", so different public strings can give the same password.
    QCOMPARE(md5(QStringLiteral("€"), QStringLiteral("x")), md5(QStringLiteral("?"), QStringLiteral("x")));
    QCOMPARE(md5(QStringLiteral("ab"), QStringLiteral("cd")),
             md5(QStringLiteral("abc"), QStringLiteral("d")));
    // Joining ignores where the parts meet but not their order: "abcd" and "cdab" are different
    // input.
    QVERIFY(md5(QStringLiteral("ab"), QStringLiteral("cd"))
            != md5(QStringLiteral("cd"), QStringLiteral("ab")));
    QVERIFY(md5(QStringLiteral("é"), QStringLiteral("x")) != md5(QStringLiteral("?"), QStringLiteral("x")));
}

// Where a row has more than one thing wrong, the refusal it expects shows which check comes first.
// Index 14 is the first one past the last hash, and -1 stands for no choice.
void TestDerivation::refusalsComeInOrder_data()
{
    QTest::addColumn<QString>("publicString");
    QTest::addColumn<QString>("master");
    QTest::addColumn<int>("index");
    QTest::addColumn<CharacterSettingsState>("state");
    QTest::addColumn<Refusal>("refusal");

    const QString site = QStringLiteral("site");
    const QString pw = QStringLiteral("pw");
    const CharacterSettingsState all = charsetState(u"all");
    const CharacterSettingsState emptyCustom = charsetState(u"custom:");
    // Two states the command line cannot name: no mode at all, and lowercase hex chosen while Custom
    // with an empty set is still chosen too.
    CharacterSettingsState noMode = emptyCustom;
    // emptyCustom has only Custom chosen, so clearing that flag leaves no mode, which is refused
    // like an empty set.
    noMode.charactersCustomSelected = false;
    CharacterSettingsState hexAndEmptyCustom = emptyCustom;
    // With both flags set, lowercase hex wins, and since hex needs no character set the empty one
    // is no reason to refuse.
    hexAndEmptyCustom.charactersHexLowercaseSelected = true;

    QTest::newRow("no public string, no password")
            << QString() << QString() << 2 << all << Refusal::EmptyPublicString;
    QTest::newRow("no password") << site << QString() << 2 << all << Refusal::EmptyMasterPassword;
    QTest::newRow("unknown hash before empty set") << site << pw << 14 << emptyCustom << Refusal::UnknownHash;
    QTest::newRow("no hash selected") << site << pw << -1 << all << Refusal::UnknownHash;
    QTest::newRow("empty custom set") << site << pw << 2 << emptyCustom << Refusal::EmptyCharacterSet;
    QTest::newRow("no group ticked") << site << pw << 2 << charsetState(u"grouped:0000000")
                                     << Refusal::EmptyCharacterSet;
    QTest::newRow("no mode at all") << site << pw << 2 << noMode << Refusal::EmptyCharacterSet;
    QTest::newRow("hex ignores the set") << site << pw << 2 << hexAndEmptyCustom << Refusal::None;
}

void TestDerivation::refusalsComeInOrder()
{
    QFETCH(QString, publicString);
    QFETCH(QString, master);
    QFETCH(int, index);
    QFETCH(CharacterSettingsState, state);
    QFETCH(Refusal, refusal);

    const auto result = Derivation::derive(publicString, master, index, state);
    QCOMPARE(result.refusal, refusal);
    // A refusal comes with an empty password, and a result without a refusal has a password.
    QCOMPARE(result.password.isEmpty(), refusal != Refusal::None);
}

void TestDerivation::byte2hexWritesTwoDigitsPerByte()
{
    const unsigned char bytes[] = {0x3C, 0xD2, 0x00, 0xFF};
    // Eight digits and a terminator fit exactly. The x characters would show up in the comparison
    // if a digit were not written.
    char out[9] = "xxxxxxxx";
    // The return value counts the characters written, terminator included: 4 * 2 + 1 = 9. The byte
    // 0x00 must still give two digits.
    QCOMPARE(Derivation::byte2hex(bytes, 4, out, false, true), 9);
    QCOMPARE(QByteArray(out, 8), QByteArray("3cd200ff"));
    // Two bytes without a terminator write four characters, so the "00ff" of the first call stays
    // behind them.
    QCOMPARE(Derivation::byte2hex(bytes, 2, out, true, false), 4);
    QCOMPARE(QByteArray(out, 8), QByteArray("3CD200ff"));
    // No bytes give 0, even with the terminator asked for.
    QCOMPARE(Derivation::byte2hex(bytes, 0, out, true, true), 0);
}

// The derivation needs no widgets, so a plain QCoreApplication is enough here and no display is
// needed.
QTEST_GUILESS_MAIN(TestDerivation)
#include "tst_derivation.moc"
