#include "derive/lesspass.h"
#include "derive/mpwscheme.h"

#include "peervectors.h"

#include <QTest>

#include <cmath>
#include <map>

using Derivation::Refusal;

namespace {

// Rows share a few dozen user keys; making each once keeps the table at seconds, not minutes.
const Spectre::UserKey &userKeyOf(const SpectreRow &row)
{
    static std::map<QString, Spectre::UserKey> keys;
    const QString id = row.fullName + u'\n' + row.master + u'\n' + QString::number(row.algorithm);
    auto found = keys.find(id);
    if (found == keys.end())
        found = keys.emplace(id, Spectre::UserKey::of(row.fullName, row.master, row.algorithm)).first;
    return found->second;
}

Spectre::Site siteNamed(const QString &name)
{
    Spectre::Site site;
    site.name = name;
    return site;
}

QList<LessPassRow> allLessPassRows()
{
    QList<LessPassRow> rows = PeerVectors::lessPassPasswordRows();
    QList<SpectreRow> unused;
    PeerVectors::generatedRows(QStringLiteral("peers/generated-cases.tsv"), &rows, &unused);
    PeerVectors::generatedRows(QStringLiteral("peerschemes.tsv"), &rows, &unused);
    return rows;
}

} // namespace

class TestPeerSchemes : public QObject
{
    Q_OBJECT

private slots:
    void lessPassPasswords_data();
    void lessPassPasswords();
    void lessPassSteps_data();
    void lessPassSteps();
    void spectrePasswords_data();
    void spectrePasswords();
    void refusalsBeforeAnyWork_data();
    void refusalsBeforeAnyWork();
    void userKeyIsWipedWhenMovedOrCleared();
    void cacheFindsAKeyOnlyForTheSameInputs();
    void cacheKeepsTheMostRecentKeys();
    void strengthOfEachKind_data();
    void strengthOfEachKind();
};

void TestPeerSchemes::lessPassPasswords_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<LessPass::Profile>("profile");
    QTest::addColumn<QString>("master");
    QTest::addColumn<QString>("expected");
    const QList<LessPassRow> rows = allLessPassRows();
    // 8 of LessPass's own, 15 generated, 10 of ours.
    QCOMPARE(rows.size(), 8 + 15 + 10);
    for (const LessPassRow &row : rows)
        QTest::newRow(qPrintable(row.id)) << row.site << row.profile << row.master << row.expected;
}

void TestPeerSchemes::lessPassPasswords()
{
    QFETCH(QString, site);
    QFETCH(LessPass::Profile, profile);
    QFETCH(QString, master);
    QFETCH(QString, expected);
    const Derivation::Result result = LessPass::derive(site, profile, master);
    QCOMPARE(result.refusal, Refusal::None);
    QCOMPARE(result.password, expected);
}

// The entropy, PBKDF2 and render rows check the steps on their own, so that a fault shows where it is.
void TestPeerSchemes::lessPassSteps_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("fields");
    QStringList outOfScope;
    for (const QStringList &f : PeerVectors::rowsOf(QStringLiteral("peers/lesspass-vectors.txt"))) {
        const QString &kind = f.value(1);
        if (kind == QLatin1String("password"))
            continue;
        // LessPass can be asked for other digests; its passwords use SHA-256 only.
        if (kind == QLatin1String("entropy") && f.value(8) != QLatin1String("sha256")) {
            outOfScope << f[0];
            continue;
        }
        QTest::newRow(qPrintable(f[0])) << kind << f;
    }
    QCOMPARE(outOfScope, QStringList{QStringLiteral("LE03")});
}

void TestPeerSchemes::lessPassSteps()
{
    QFETCH(QString, step);
    QFETCH(QStringList, fields);
    const QStringList &f = fields;
    if (step == QLatin1String("entropy")) {
        const QByteArray salt = LessPass::saltOf(f[2], f[3], f[4].toUInt());
        QCOMPARE(LessPass::pbkdf2(f[5], salt, f[6].toInt(), f[7].toInt()).toHex(), f[9].toLatin1());
    } else if (step == QLatin1String("pbkdf2")) {
        QCOMPARE(f[6], QStringLiteral("sha256"));
        QCOMPARE(LessPass::pbkdf2(f[2], f[3].toUtf8(), f[4].toInt(), f[5].toInt()).toHex(), f[7].toLatin1());
    } else {
        QCOMPARE(step, QStringLiteral("render"));
        const QStringList names = f[4].split(QLatin1Char(','));
        const LessPass::Rules rules{
                names.contains(QLatin1String("lowercase")), names.contains(QLatin1String("uppercase")),
                names.contains(QLatin1String("digits")), names.contains(QLatin1String("symbols"))};
        QCOMPARE(LessPass::render(QByteArray::fromHex(f[2].toLatin1()), rules, f[3].toInt()), f[5]);
    }
}

void TestPeerSchemes::spectrePasswords_data()
{
    QTest::addColumn<SpectreRow>("row");
    QTest::addColumn<bool>("makesPassword");
    QList<SpectreRow> storedState;
    QList<SpectreRow> rows = PeerVectors::spectreRows(&storedState);
    // The eight Personal rows hold a password the peer stores encrypted: nothing to make, but their
    // key IDs are checked.
    QCOMPARE(storedState.size(), 8);
    for (const SpectreRow &row : std::as_const(storedState)) {
        QVERIFY2(row.id.contains(QLatin1String("type_personal")), qPrintable(row.id));
        QTest::newRow(qPrintable(row.id)) << row << false;
    }
    QCOMPARE(rows.size(), 511);
    const auto withKeyId = [](const SpectreRow &r) { return !r.keyId.isEmpty(); };
    QCOMPARE(std::count_if(rows.begin(), rows.end(), withKeyId)
                     + std::count_if(storedState.begin(), storedState.end(), withKeyId),
             128);
    QList<LessPassRow> unused;
    PeerVectors::generatedRows(QStringLiteral("peers/generated-cases.tsv"), &unused, &rows);
    PeerVectors::generatedRows(QStringLiteral("peerschemes.tsv"), &unused, &rows);
    QCOMPARE(rows.size(), 511 + 15 + 15);
    for (const SpectreRow &row : std::as_const(rows))
        QTest::newRow(qPrintable(row.id)) << row << true;
}

void TestPeerSchemes::spectrePasswords()
{
    QFETCH(SpectreRow, row);
    QFETCH(bool, makesPassword);
    const Spectre::UserKey &key = userKeyOf(row);
    QVERIFY(!key.isNull());
    if (!row.keyId.isEmpty())
        QCOMPARE(key.keyId(), row.keyId);
    if (!makesPassword)
        return;
    const Derivation::Result result = Spectre::password(key, row.site);
    QCOMPARE(result.refusal, Refusal::None);
    QCOMPARE(result.password, row.expected);
}

void TestPeerSchemes::refusalsBeforeAnyWork_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("master");
    QTest::addColumn<LessPass::Profile>("profile");
    QTest::addColumn<Refusal>("refusal");

    const LessPass::Profile plain;
    LessPass::Profile noGroup;
    noGroup.rules = {false, false, false, false};
    LessPass::Profile tooShort;
    tooShort.length = LessPass::minLength - 1;
    LessPass::Profile tooLong;
    tooLong.length = LessPass::maxLength + 1;
    QTest::newRow("lp2 empty site") << "lp2"
                                    << ""
                                    << "pw" << plain << Refusal::EmptyPublicString;
    QTest::newRow("lp2 empty master") << "lp2"
                                      << "a"
                                      << "" << plain << Refusal::EmptyMasterPassword;
    QTest::newRow("lp2 no group") << "lp2"
                                  << "a"
                                  << "pw" << noGroup << Refusal::EmptyCharacterSet;
    QTest::newRow("lp2 length 4") << "lp2"
                                  << "a"
                                  << "pw" << tooShort << Refusal::LengthOutOfRange;
    QTest::newRow("lp2 length 36") << "lp2"
                                   << "a"
                                   << "pw" << tooLong << Refusal::LengthOutOfRange;
    QTest::newRow("mpw empty site") << "mpw"
                                    << ""
                                    << "pw" << plain << Refusal::EmptyPublicString;
    QTest::newRow("mpw empty master") << "mpw"
                                      << "a"
                                      << "" << plain << Refusal::EmptyMasterPassword;
}

void TestPeerSchemes::refusalsBeforeAnyWork()
{
    QFETCH(QString, scheme);
    QFETCH(QString, site);
    QFETCH(QString, master);
    QFETCH(LessPass::Profile, profile);
    QFETCH(Refusal, refusal);
    Spectre::UserKeyCache cache;
    const Derivation::Result result = scheme == QLatin1String("lp2")
            ? LessPass::derive(site, profile, master)
            : cache.derive(QStringLiteral("Jane"), 3, siteNamed(site), master);
    QCOMPARE(result.refusal, refusal);
    QVERIFY(result.password.isEmpty());
    QCOMPARE(cache.size(), 0); // a refusal makes no user key
}

void TestPeerSchemes::userKeyIsWipedWhenMovedOrCleared()
{
    Spectre::UserKey key = Spectre::UserKey::of(QStringLiteral("Robert Lee Mitchell"),
                                                QStringLiteral("banana colored duckling"), 3);
    const QString id = key.keyId();
    QCOMPARE(id, QStringLiteral("98EEF4D1DF46D849574A82A03C3177056B15DFFCA29BB3899DE4628453675302"));
    Spectre::UserKey moved = std::move(key);
    QVERIFY(key.isNull()); // NOLINT(bugprone-use-after-move): the moved-from key must be empty
    QCOMPARE(key.keyId(), QString());
    QCOMPARE(moved.keyId(), id);
    QCOMPARE(Spectre::password(key, siteNamed(QStringLiteral("a"))).refusal, Refusal::UserKeyOutOfMemory);
    moved.clear();
    QVERIFY(moved.isNull());
    QCOMPARE(moved.keyId(), QString());
}

void TestPeerSchemes::cacheFindsAKeyOnlyForTheSameInputs()
{
    const QString name = QStringLiteral("J\u00fcrgen");
    const Spectre::Site site = siteNamed(QStringLiteral("example.org"));
    Spectre::UserKeyCache cache;
    QVERIFY(!cache.holds(name, 3, QStringLiteral("one")));
    const QString first = cache.derive(name, 3, site, QStringLiteral("one")).password;
    QCOMPARE(first, Spectre::derive(name, 3, site, QStringLiteral("one")).password);
    QVERIFY(cache.holds(name, 3, QStringLiteral("one")));
    // Another master password, or an algorithm that counts the name differently, is another key.
    QVERIFY(!cache.holds(name, 3, QStringLiteral("One")));
    QVERIFY(!cache.holds(name, 2, QStringLiteral("one")));
    QVERIFY(!cache.holds(QStringLiteral("Jurgen"), 3, QStringLiteral("one")));
    const QString other = cache.derive(name, 3, site, QStringLiteral("One")).password;
    QVERIFY(other != first);
    QCOMPARE(cache.derive(name, 3, site, QStringLiteral("one")).password, first);
    QCOMPARE(cache.derive(name, 2, site, QStringLiteral("one")).password,
             Spectre::derive(name, 2, site, QStringLiteral("one")).password);
    QCOMPARE(cache.size(), 3);
    cache.clear();
    QCOMPARE(cache.size(), 0);
    QVERIFY(!cache.holds(name, 3, QStringLiteral("one")));
}

void TestPeerSchemes::cacheKeepsTheMostRecentKeys()
{
    Spectre::UserKeyCache cache;
    const Spectre::Site site = siteNamed(QStringLiteral("example.org"));
    for (int i = 0; i < 9; ++i)
        cache.derive(QString::number(i), 3, site, QStringLiteral("pw"));
    QCOMPARE(cache.size(), 8);
    QVERIFY(!cache.holds(QStringLiteral("0"), 3, QStringLiteral("pw")));
    QVERIFY(cache.holds(QStringLiteral("1"), 3, QStringLiteral("pw")));
    // Using a key makes it the most recent one: 1 stays when 9 comes, 2 goes.
    cache.derive(QStringLiteral("1"), 3, site, QStringLiteral("pw"));
    cache.derive(QStringLiteral("9"), 3, site, QStringLiteral("pw"));
    QVERIFY(cache.holds(QStringLiteral("1"), 3, QStringLiteral("pw")));
    QVERIFY(!cache.holds(QStringLiteral("2"), 3, QStringLiteral("pw")));
}

// The bits of choice of a password, from `peerschemes_vectors.py --strength`; the weak-settings
// warning compares them with 40.
void TestPeerSchemes::strengthOfEachKind_data()
{
    QTest::addColumn<double>("bits");
    QTest::addColumn<double>("expected");
    const std::pair<Spectre::Template, double> types[]
            = {{Spectre::Template::Maximum, 119.4961}, {Spectre::Template::Long, 55.8330},
               {Spectre::Template::Medium, 31.1200},   {Spectre::Template::Short, 14.4285},
               {Spectre::Template::Basic, 41.9789},    {Spectre::Template::Pin, 13.2877},
               {Spectre::Template::Name, 31.2493},     {Spectre::Template::Phrase, 62.5683}};
    for (const auto &[type, expected] : types)
        QTest::newRow(qPrintable(QStringLiteral("mpw ") + Spectre::templateWord(type)))
                << Spectre::bitsOf(type) << expected;
    LessPass::Profile digits;
    digits.rules = {false, false, true, false};
    digits.length = 6;
    QTest::newRow("lp2 defaults") << LessPass::bitsOf(LessPass::Profile()) << 104.8734;
    QTest::newRow("lp2 six digits") << LessPass::bitsOf(digits) << 19.9316;
}

void TestPeerSchemes::strengthOfEachKind()
{
    QFETCH(double, bits);
    QFETCH(double, expected);
    QVERIFY2(std::abs(bits - expected) < 0.0001, qPrintable(QString::number(bits)));
}

QTEST_GUILESS_MAIN(TestPeerSchemes)
#include "tst_peerschemes.moc"
