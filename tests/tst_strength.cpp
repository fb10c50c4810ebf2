/*
 * Checks how many bits of a master password a site's settings can carry into its password, and
 * which sites a change on disk leaves with fewer. The tables feed records through
 * SiteRecord::effectOf, with MD5 as the window's hash, and compare Strength's number, verdict and
 * warning text. A second test derives real passwords to show that the number is a true upper
 * bound. The last one builds before/after pairs and expects weakerSites to name a site when it
 * ends up weak and has lost bits, or had no password before.
 */
#include "derive/siterecord.h"
#include "derive/strength.h"
#include "strings/weakersites.h"

#include "charsetstate.h"

#include <QSet>
#include <QTest>

#include <cmath>

namespace {

// Passed as the window's hash wherever a record names none of its own, so the numbers expected
// below depend on it.
constexpr int md5 = 2;

// A custom set of count distinct units from U+00A1 on, as a record writes it.
QString manyCharacters(int count)
{
    // Each character becomes a percent sign and four upper-case hex digits: i = 0 gives %00A1, and
    // i = 299 gives %01CC.
    QString word = QStringLiteral("custom:");
    for (int i = 0; i < count; ++i)
        word += QStringLiteral("%%1").arg(0xA1 + i, 4, 16, QLatin1Char('0')).toUpper();
    return word;
}

// Drops effect.kind, so a record that makes no password would go unnoticed here; callers pass
// records that do make one.
SiteRecord::Settings settingsOf(const QString &extraText, const QString &windowSet)
{
    const SiteRecord::Effect effect = SiteRecord::effectOf(extraText, md5, charsetState(windowSet));
    return effect.settings;
}

} // namespace

class TestStrength : public QObject
{
    Q_OBJECT

private slots:
    void bitsOfSettings_data();
    void bitsOfSettings();
    void weakSettingsMakeFewPasswords_data();
    void weakSettingsMakeFewPasswords();
    void weakerSitesOfAChange_data();
    void weakerSitesOfAChange();
};

// Expected bits are the password's length times log2 of the number of distinct characters, up to a
// cap. Fewer than 40 bits counts as weak, so several rows sit in pairs just below and just above
// that line.
void TestStrength::bitsOfSettings_data()
{
    QTest::addColumn<QString>("extraText");
    QTest::addColumn<QString>("windowSet");
    QTest::addColumn<int>("bits"); // rounded down
    QTest::addColumn<bool>("weak");

    const QString all = QStringLiteral("all");
    // One character, whatever the length or scheme: every master password gives the same password.
    QTest::newRow("one character, len=1") << "morlix/1 set=custom:%0041 len=1" << all << 0 << true;
    QTest::newRow("one character, full") << "morlix/1 set=custom:A" << all << 0 << true;
    // Repeats add nothing: AAAA is a set of one character, and log2(1) = 0.
    QTest::newRow("a repeated character") << "morlix/1 hash=SHA-512 set=custom:AAAA" << all << 0 << true;
    QTest::newRow("one character on a1") << "morlix/1 set=custom:A len=128 scheme=a1" << all << 0 << true;
    QTest::newRow("window's one-character set") << ""
                                                << "custom:x" << 0 << true;
    // Two characters: one bit each.
    QTest::newRow("two characters, len=6")
            << "morlix/1 hash=MD5 set=custom:%0030%0031 len=6" << all << 6 << true;
    // MD5 gives 16 characters from a custom set, so 16 × 1 bit.
    QTest::newRow("two characters, full MD5") << "morlix/1 set=custom:01" << all << 16 << true;
    // SHA-512 is named because MD5 runs out after 16 characters of such a set. This row and the
    // next pin the limit itself: 39 bits is weak, 40 is not.
    QTest::newRow("two characters, 39") << "morlix/1 hash=SHA-512 set=custom:01 len=39" << all << 39 << true;
    QTest::newRow("two characters, 40") << "morlix/1 hash=SHA-512 set=custom:01 len=40" << all << 40 << false;
    // Hex: four bits a digit.
    QTest::newRow("hex len=4") << "morlix/1 set=hexl len=4" << all << 16 << true;
    QTest::newRow("hex len=9") << "morlix/1 set=hexu len=9" << all << 36 << true;
    QTest::newRow("hex len=10") << "morlix/1 set=hexl len=10" << all << 40 << false;
    // A hex set gets two digits from each of MD5's 16 bytes: 32 × 4 = 128 bits.
    QTest::newRow("hex full MD5") << "morlix/1 set=hexl" << all << 128 << false;
    QTest::newRow("hex on a1, len=4") << "morlix/1 set=hexl len=4 scheme=a1" << all << 16 << true;
    // 94 printable characters: log2(94) = 6.554 a character.
    QTest::newRow("all, len=6") << "morlix/1 len=6" << all << 39 << true;
    // 7 × 6.554 = 45.9, rounded down to 45; six characters give 39.3 and stay below 40.
    QTest::newRow("all, len=7") << "morlix/1 len=7" << all << 45 << false;
    QTest::newRow("all, full MD5") << "" << all << 104 << false;
    // Capped by what the hash puts out, and by the stretched scheme's 256-bit key.
    QTest::newRow("300 characters on MD5") << "morlix/1 set=" + manyCharacters(300) << all << 128 << false;
    // Uncapped, this would be 128 × 6.554 = 839 bits.
    QTest::newRow("all, len=128 on a1") << "morlix/1 set=all len=128 scheme=a1" << all << 256 << false;
}

void TestStrength::bitsOfSettings()
{
    QFETCH(QString, extraText);
    QFETCH(QString, windowSet);
    QFETCH(int, bits);
    QFETCH(bool, weak);
    const SiteRecord::Effect effect = SiteRecord::effectOf(extraText, md5, charsetState(windowSet));
    // The bits of a refused record mean nothing, so a mistyped row stops here instead of failing
    // on a puzzling number.
    QVERIFY(!SiteRecord::makesNoPassword(effect.kind));
    QCOMPARE(int(std::floor(Strength::bitsOf(effect.settings))), bits);
    QCOMPARE(Strength::isWeak(effect.settings), weak);
    const QString warning = Strength::weakWarning(effect.settings);
    // The warning shows the same rounded-down number as the table and must be empty for settings
    // that are not weak.
    QCOMPARE(warning,
             weak ? QStringLiteral("Weak: about %1 bits — this password depends little on your master "
                                   "password")
                             .arg(bits)
                  : QString());
}

// The rule is a bound on what a guesser needs: the settings it calls weak make no more distinct
// passwords than 2^bits over many master passwords.
void TestStrength::weakSettingsMakeFewPasswords_data()
{
    QTest::addColumn<QString>("extraText");
    // 2 to the power of the bits: 0 bits give 1 password, 6 give 64, and two hex digits give 256.
    QTest::addColumn<int>("bound");
    QTest::newRow("one character") << "morlix/1 set=custom:%0041 len=1" << 1;
    QTest::newRow("one character on a1") << "morlix/1 set=custom:A len=8 scheme=a1" << 1;
    QTest::newRow("two characters, len=6") << "morlix/1 hash=MD5 set=custom:%0030%0031 len=6" << 64;
    QTest::newRow("hex len=2") << "morlix/1 set=hexl len=2" << 256;
}

void TestStrength::weakSettingsMakeFewPasswords()
{
    QFETCH(QString, extraText);
    QFETCH(int, bound);
    const SiteRecord::Settings settings = settingsOf(extraText, QStringLiteral("all"));
    // Ties the table to the estimate before the estimate is put to the test. The cast cuts off
    // fractions, so rows here should have a whole number of bits.
    QCOMPARE(int(std::exp2(Strength::bitsOf(settings))), bound);
    const bool stretched = settings.scheme == SiteRecord::Scheme::Stretched;
    QSet<QString> passwords;
    // 2000 master passwords are far more than the largest bound of 256, so a bound set too low
    // would show. The stretched scheme is slow by design, and with a bound of 1 a second distinct
    // password among four already fails.
    for (int i = 0; i < (stretched ? 4 : 2000); ++i) {
        const Derivation::Result result = SiteRecord::derive(QStringLiteral("bank.example"),
                                                             QStringLiteral("master %1").arg(i), settings);
        QCOMPARE(result.refusal, Derivation::Refusal::None);
        passwords.insert(result.password);
    }
    // Not an equality: 2000 tries need not hit every password that is possible.
    QVERIFY(passwords.size() <= bound);
}

// Which sites a change on disk leaves weaker: over the window's MD5 and all printable characters
// (16 × log2(94) = 104.9 bits), a record before and after the change; "-" for an item the change
// added or removed, "damaged" for one that makes no password.
void TestStrength::weakerSitesOfAChange_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("named"); // weakerSiteWords, or empty when the site is not named

    const QString none = QStringLiteral("-");
    QTest::newRow("strong to weak") << ""
                                    << "morlix/1 set=hexl len=4"
                                    << "bank.example: about 16 bits, was about 104";
    // Both sides are weak; the site is named because it falls from 36 bits to 6.
    QTest::newRow("weak to weaker") << "morlix/1 set=hexl len=9"
                                    << "morlix/1 set=custom:01 len=6"
                                    << "bank.example: about 6 bits, was about 36";
    // One bit less is enough when it crosses the limit of 40.
    QTest::newRow("strong to 39 bits") << "morlix/1 set=hexl len=10"
                                       << "morlix/1 hash=SHA-512 set=custom:01 len=39"
                                       << "bank.example: about 39 bits, was about 40";
    QTest::newRow("added weak") << none << "morlix/1 set=custom:A"
                                << "bank.example: about 0 bits, new from the file";
    // MD5 has 32 hex digits, so len=33 makes no password. With nothing to compare against, the
    // site is worded like an added one.
    QTest::newRow("damaged to weak") << "morlix/1 hash=MD5 set=hexl len=33"
                                     << "morlix/1 set=hexl len=4"
                                     << "bank.example: about 16 bits, new from the file";
    // Falls from 104 bits to 45, which is still not weak.
    QTest::newRow("strong to weaker but strong") << ""
                                                 << "morlix/1 len=7" << QString();
    QTest::newRow("weak to stronger but weak") << "morlix/1 set=hexl len=4"
                                               << "morlix/1 set=hexl len=9" << QString();
    // A new counter gives another password but the same 16 bits.
    QTest::newRow("weak, only the counter changed") << "morlix/1 set=hexl len=4"
                                                    << "morlix/1 set=hexl len=4 counter=3" << QString();
    QTest::newRow("added strong") << none << "" << QString();
    QTest::newRow("removed weak") << "morlix/1 set=hexl len=4" << none << QString();
    QTest::newRow("weak to damaged") << "morlix/1 set=hexl len=4"
                                     << "morlix/1 hash=MD5 set=hexl len=33" << QString();
}

void TestStrength::weakerSitesOfAChange()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, named);
    const ItemPath path{{QStringLiteral("Mail"), 0}, {QStringLiteral("bank.example"), 0}};
    StringsMerge::ItemChange change;
    change.label = QStringLiteral("bank.example");
    // A side marked "-" keeps its path unset, which sets it apart from an empty record: that is an
    // existing item that uses the window's settings.
    if (before != QLatin1String("-")) {
        change.before = path;
        change.extraBefore = before;
    }
    if (after != QLatin1String("-")) {
        change.after = path;
        change.extraAfter = after;
    }
    // A strong change beside it is never named.
    StringsMerge::ItemChange other{path, path, QStringLiteral("mail.example"), QString(),
                                   QStringLiteral("morlix/1 counter=2")};
    // The strong change goes first, so a result that merely echoed the first entry would fail the
    // checks on label and path.
    const QList<WeakerSite> weaker = weakerSites({other, change}, md5, charsetState(QStringLiteral("all")));
    QCOMPARE(weaker.size(), named.isEmpty() ? 0 : 1);
    // first() must not be called on an empty list.
    if (named.isEmpty())
        return;
    QCOMPARE(weakerSiteWords(weaker.first()), named);
    QCOMPARE(weaker.first().path, path);
    // The record reported is the one after the change, the one that makes the weak password.
    QCOMPARE(weaker.first().extraText, after);
}

// Nothing here needs a GUI, so a core application is enough. The moc include below is required
// because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestStrength)
#include "tst_strength.moc"
