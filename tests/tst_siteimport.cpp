/*
 * Checks the import of site lists exported by LessPass (JSON, CSV) and Spectre (flat text, JSON).
 * Rows with known passwords are written out as exports, parsed back into Sites, and used to derive
 * each password again, so a field read wrongly shows as a wrong password. Later tests carry the
 * sites on through a plan of items to add, into a tree of strings and back out. The last table
 * feeds damaged or foreign input to the parser and expects a refusal with a fitting message.
 */
#include "derive/siterecord.h"
#include "import/siteimport.h"

#include "cputimer.h"
#include "peerexports.h"
#include "peervectors.h"

#include "strings/stringsfile.h"
#include "strings/treemodel.h"

#include <QRandomGenerator>
#include <QTest>

#include <map>

using SiteImport::Error;
using SiteImport::Sites;

namespace {

// A refusal becomes an empty Sites, so the caller's size checks fail, and the warning in the log
// says why.
Sites sitesOf(const QByteArray &bytes)
{
    std::variant<Sites, Error> result = SiteImport::parse(bytes);
    if (const Error *error = std::get_if<Error>(&result))
        qWarning("refused: %s", qPrintable(error->message));
    return std::holds_alternative<Sites>(result) ? std::get<Sites>(result) : Sites();
}

// Keeps each user key for the whole run, since deriving one is slow by design and many rows share
// a user. The returned reference stays good when more keys are added, because a std::map does not
// move its entries.
const Spectre::UserKey &userKeyOf(const QString &fullName, const QString &master, int algorithm)
{
    static std::map<QString, Spectre::UserKey> keys;
    // The line ends keep the parts apart: without them "ab" with "c" and "a" with "bc" would share
    // one entry.
    const QString id = fullName + u'\n' + master + u'\n' + QString::number(algorithm);
    auto found = keys.find(id);
    if (found == keys.end())
        found = keys.emplace(id, Spectre::UserKey::of(fullName, master, algorithm)).first;
    return found->second;
}

// The order of these rows matters: tests below pick rows by index, such as the sixth as LP06, so
// new rows must not go in front of them.
QList<LessPassRow> lessPassRows()
{
    QList<LessPassRow> rows = PeerVectors::lessPassPasswordRows();
    // generatedRows fills both kinds of rows from one file; the kind not wanted here is dropped.
    QList<SpectreRow> unused;
    PeerVectors::generatedRows(QStringLiteral("peers/generated-cases.tsv"), &rows, &unused);
    return rows;
}

// Every row a site export can hold (the site's password: authentication, no context), peers' first.
QList<SpectreRow> exportableSpectreRows()
{
    QList<SpectreRow> rows = PeerVectors::spectreRows();
    QList<LessPassRow> unused;
    PeerVectors::generatedRows(QStringLiteral("peers/generated-cases.tsv"), &unused, &rows);
    PeerVectors::generatedRows(QStringLiteral("peerschemes.tsv"), &unused, &rows);
    QList<SpectreRow> exportable;
    for (const SpectreRow &row : std::as_const(rows)) {
        if (row.site.purpose == Spectre::Purpose::Authentication && row.site.context.isEmpty())
            exportable << row;
    }
    return exportable;
}

// An export names each site once: the rows of one user and master password, spread over as many
// exports as a site name repeats.
QList<QList<SpectreRow>> exportsOf(const QList<SpectreRow> &rows)
{
    QList<QList<SpectreRow>> exports;
    std::map<QString, int> nextExport; // user, master and site -> the first export without that site
    // Holds indexes into exports, in the order in which this user's exports were made.
    std::map<QString, QList<int>> exportsOfUser;
    for (const SpectreRow &row : rows) {
        const QString user = row.fullName + u'\n' + row.master;
        // A new key starts at 0. next is never above own.size(), because it only moves past an
        // export that exists. The references survive further insertions into the maps.
        int &next = nextExport[user + u'\n' + row.site.name];
        QList<int> &own = exportsOfUser[user];
        // For one user with sites a, b, a: the first a finds no export and opens one, b starts at
        // 0 and joins it, and the second a has next = 1 = own.size() and opens another.
        if (next == own.size()) {
            own << int(exports.size());
            exports.append(QList<SpectreRow>());
        }
        exports[own[next++]] << row;
    }
    return exports;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data first fills the
// table for the test of the same name.
class TestSiteImport : public QObject
{
    Q_OBJECT

private slots:
    void lessPassJsonGivesTheRowsPasswords();
    void lessPassCsvKeepsSiteAndLoginOnly();
    void spectreExportsGiveTheRowsPasswords_data();
    void spectreExportsGiveTheRowsPasswords();
    void keyIdProvesTheMasterPassword();
    void sitesThatKeepStateAreSkipped();
    void importedItemsMakeTheRowsPasswords();
    void aSecondImportAddsNothing();
    void itemsGoIntoTheirFolderAndComeBackOut();
    void badInputIsRefused_data();
    void badInputIsRefused();
};

void TestSiteImport::lessPassJsonGivesTheRowsPasswords()
{
    const QList<LessPassRow> rows = lessPassRows();
    const Sites sites = sitesOf(PeerExports::lessPassJson(rows));
    QCOMPARE(sites.source, SiteImport::Source::LessPass);
    // The loop pairs sites and rows by index, so the parser has to keep the export's order and
    // must not drop repeated profiles.
    QCOMPARE(sites.sites.size(), rows.size());
    QVERIFY(sites.warnings.isEmpty());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(sites.sites[i].name, rows[i].site);
        QCOMPARE(sites.sites[i].lessPass, rows[i].profile);
        // The password comes from what was read, with only the master password taken from the row,
        // as no export holds it.
        QCOMPARE(LessPass::derive(sites.sites[i].name, sites.sites[i].lessPass, rows[i].master).password,
                 rows[i].expected);
    }
    // One page of several: what was exported is read, and the user hears that more exists.
    const Sites firstPage = sitesOf(
            PeerExports::lessPassJson(rows.mid(0, 2), QStringLiteral("https://api.example/?page=2")));
    // A next page gives a warning and not a refusal: both sites of this page are still read.
    QCOMPARE(firstPage.sites.size(), 2);
    QCOMPARE(firstPage.warnings.size(), 1);
    QVERIFY(firstPage.warnings[0].contains(QLatin1String("one page")));
}

// The CSV has columns for name, URL, username and password only, so a profile's groups, length and
// counter cannot come back from it, and the defaults take their place.
void TestSiteImport::lessPassCsvKeepsSiteAndLoginOnly()
{
    // Row 1 can take another login because its profile (rules 1110, length 14, counter 2) is not
    // the default one, so its password is not derived below. A row with the defaults would no
    // longer match its expected password.
    QList<LessPassRow> rows = lessPassRows();
    // A login with a comma, a quote and a line end must survive the CSV's quoting.
    rows[1].profile.login = QStringLiteral("a, \"b\"\nc");
    const QByteArray csv = PeerExports::lessPassCsv(rows);
    const Sites sites = sitesOf(csv);
    QCOMPARE(sites.format, QStringLiteral("LessPass CSV"));
    QCOMPARE(sites.sites.size(), rows.size());
    int madeWithDefaults = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const SiteImport::Site &site = sites.sites[i];
        QCOMPARE(site.name, rows[i].site);
        LessPass::Profile defaults;
        defaults.login = rows[i].profile.login;
        QCOMPARE(site.lessPass, defaults); // every group, length 16, counter 1
        // The CSV's password is in nothing that was read.
        for (const QString &text : {site.name, site.lessPass.login, site.login})
            QVERIFY2(!text.contains(rows[i].expected), qPrintable(rows[i].id));
        // Only a row whose profile equals the defaults can give its password again. The others
        // need settings that the CSV does not hold.
        if (rows[i].profile == defaults) {
            QCOMPARE(LessPass::derive(site.name, site.lessPass, rows[i].master).password, rows[i].expected);
            ++madeWithDefaults;
        }
    }
    // Without this the test would pass even if no row had reached the derivation above.
    QVERIFY(madeWithDefaults >= 2); // LP01 and LP06 use LessPass's defaults
    // A site's name may be missing: the URL's host is the site then.
    const Sites fromUrl = sitesOf("name,url,username,password\n,https://mail.example.org/login,me,secret\n");
    // value(0) gives an empty Site if nothing was read, so a refusal shows as a failed comparison
    // and not as an index out of range.
    QCOMPARE(fromUrl.sites.value(0).name, QStringLiteral("mail.example.org"));
}

void TestSiteImport::spectreExportsGiveTheRowsPasswords_data()
{
    // The kind has two uses: for JSON it names the key that holds the sites, for flat text it is
    // the application's name. The format reaches only the flat writer, but 0 would also drop rows
    // by their counter, so the JSON rows use 2.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("format");
    QTest::newRow("flat, format 1, Master Password") << "Master Password" << 1;
    QTest::newRow("flat, format 2, Spectre") << "Spectre" << 2;
    QTest::newRow("flat, format 0") << "Master Password" << 0;
    QTest::newRow("JSON, sites") << "sites" << 2;
    QTest::newRow("JSON, services") << "services" << 2;
}

void TestSiteImport::spectreExportsGiveTheRowsPasswords()
{
    QFETCH(QString, kind);
    QFETCH(int, format);
    const bool json = kind == QLatin1String("sites") || kind == QLatin1String("services");
    QList<SpectreRow> rows;
    for (const SpectreRow &row : exportableSpectreRows()) {
        // Format 0 has no counter; the flat columns are padded, so a site's own spaces at its ends
        // cannot come back from them.
        if (format == 0 && row.site.counter != 1)
            continue;
        if (!json && row.site.name != row.site.name.trimmed())
            continue;
        rows << row;
    }
    // Guards against a filter above that leaves few rows or none, with which the loop would prove
    // little.
    QVERIFY(rows.size() > 250);
    int checked = 0;
    for (const QList<SpectreRow> &group : exportsOf(rows)) {
        // exportsOf does not split by algorithm, so the rows of one export may differ in it. The
        // user gets the first row's; each site's own is compared with its row below.
        const PeerExports::SpectreUser user{group[0].fullName, QString(64, u'0'), group[0].algorithm};
        QList<PeerExports::SpectreLine> lines;
        for (const SpectreRow &row : group)
            lines << PeerExports::lineOf(row);
        const QByteArray bytes = json ? PeerExports::spectreJson(user, lines, kind)
                                      : PeerExports::spectreFlat(user, lines, format, kind);
        const Sites sites = sitesOf(bytes);
        QCOMPARE(sites.source, SiteImport::Source::Spectre);
        QCOMPARE(sites.fullName, group[0].fullName);
        QCOMPARE(sites.sites.size(), group.size());
        QVERIFY(sites.skipped.isEmpty());
        for (const SpectreRow &row : group) {
            // Sites are looked up by name, not by position. A name stands only once in an export,
            // so the match belongs to this row.
            const auto site
                    = std::find_if(sites.sites.begin(), sites.sites.end(),
                                   [&](const SiteImport::Site &s) { return s.name == row.site.name; });
            QVERIFY2(site != sites.sites.end(), qPrintable(row.id));
            QCOMPARE(site->spectre, row.site);
            QCOMPARE(site->algorithm, row.algorithm);
            // Full name and algorithm come from the parsed export, so an error in reading either
            // one changes the key and with it the password.
            const Spectre::UserKey &key = userKeyOf(sites.fullName, row.master, site->algorithm);
            QCOMPARE(Spectre::password(key, site->spectre).password, row.expected);
            ++checked;
        }
    }
    // Each row must have been compared once, over all the exports the rows were spread across.
    QCOMPARE(checked, rows.size());
}

// The key ID is a fingerprint of the key made from full name, master password and algorithm, so a
// master password can be tested before any site is used. The two passwords tried here differ by a
// single letter.
void TestSiteImport::keyIdProvesTheMasterPassword()
{
    const PeerExports::SpectreUser user{
            QStringLiteral("Robert Lee Mitchell"),
            QStringLiteral("98EEF4D1DF46D849574A82A03C3177056B15DFFCA29BB3899DE4628453675302"), 3};
    const QList<PeerExports::SpectreLine> lines{{QStringLiteral("masterpasswordapp.com"), 17, 3, 1, {}}};
    // Both formats must give the same key ID and the same verdicts.
    for (const QByteArray &bytes :
         {PeerExports::spectreFlat(user, lines), PeerExports::spectreJson(user, lines)}) {
        const Sites sites = sitesOf(bytes);
        QCOMPARE(sites.keyId, user.keyId);
        QCOMPARE(SiteImport::checkMasterPassword(sites, QStringLiteral("banana colored duckling")),
                 SiteImport::KeyCheck::Matches);
        QCOMPARE(SiteImport::checkMasterPassword(sites, QStringLiteral("banana coloured duckling")),
                 SiteImport::KeyCheck::DoesNotMatch);
    }
}

// A site that cannot be derived is set aside with a reason while the rest of the export is still
// read. That differs from an error in the user's own fields, such as algorithm 4 there, which
// refuses the whole export.
void TestSiteImport::sitesThatKeepStateAreSkipped()
{
    const PeerExports::SpectreUser user{QStringLiteral("Jane"), QString(64, u'A'), 3};
    // The fields are name, type, algorithm, counter and login. Each line after the first has one
    // value that rules it out: the type in four of them, the counter 0 in timed.example, the
    // algorithm 4 in newer.example.
    const QList<PeerExports::SpectreLine> lines{
            {QStringLiteral("kept.example"), 17, 3, 2, QStringLiteral("jane@example.org")},
            {QStringLiteral("personal.example"), 1056, 3, 1, {}},
            {QStringLiteral("device.example"), 2081, 3, 1, {}},
            {QStringLiteral("key.example"), 4160, 3, 1, {}},
            {QStringLiteral("unknown.example"), 99, 3, 1, {}},
            {QStringLiteral("timed.example"), 17, 3, 0, {}},
            {QStringLiteral("newer.example"), 17, 4, 1, {}},
    };
    for (const QByteArray &bytes :
         {PeerExports::spectreFlat(user, lines), PeerExports::spectreJson(user, lines)}) {
        const Sites sites = sitesOf(bytes);
        QCOMPARE(sites.sites.size(), 1);
        QCOMPARE(sites.sites[0].name, QStringLiteral("kept.example"));
        QCOMPARE(sites.sites[0].spectre.counter, 2u);
        QCOMPARE(sites.sites[0].login, QStringLiteral("jane@example.org"));
        QStringList skipped;
        for (const SiteImport::Skipped &s : sites.skipped)
            skipped << s.name + QStringLiteral(": ") + s.reason;
        // Sorting makes the indexes below independent of the order in which a format lists its
        // sites. The names then run device, key, newer, personal, timed, unknown.
        skipped.sort();
        // The count comes before the indexes, so a missing entry fails here and is not read out of
        // range.
        QCOMPARE(skipped.size(), 6);
        QVERIFY(skipped[0].startsWith(QLatin1String("device.example: a password kept on one device")));
        QVERIFY(skipped[1].startsWith(QLatin1String("key.example: a key")));
        QVERIFY(skipped[2].startsWith(QLatin1String("newer.example: algorithm 4")));
        QVERIFY(skipped[3].startsWith(QLatin1String("personal.example: a password Spectre stores")));
        QVERIFY(skipped[4].startsWith(QLatin1String("timed.example: counter 0")));
        QVERIFY(skipped[5].startsWith(QLatin1String("unknown.example: type 99")));
    }
}

// The items an import adds make the rows' passwords through their records alone, whatever the
// window's settings, and a site the file cannot hold as a label keeps its text in public=.
void TestSiteImport::importedItemsMakeTheRowsPasswords()
{
    // Derives from the label, the record and the master password alone. A record that does not
    // read as valid comes back as text, so the comparison with the expected password fails and
    // shows the record.
    const auto make = [](const SiteImport::Item &item, const QString &master, Spectre::UserKeyCache *cache) {
        const SiteRecord::Reading reading = SiteRecord::read(item.record);
        if (reading.kind != SiteRecord::Kind::Valid)
            return QStringLiteral("DAMAGED ") + item.record;
        const SiteRecord::Effect effect = SiteRecord::effectOf(reading, 2, CharacterSettingsState());
        return SiteRecord::derive(item.label, master, effect.settings, cache).password;
    };
    const QList<LessPassRow> rows = lessPassRows();
    const Sites lessPass = sitesOf(PeerExports::lessPassJson(rows));
    const SiteImport::Plan plan = SiteImport::planFor(lessPass, {});
    // planFor leaves out an item that it has already planned, so equal sizes also show that no two
    // rows gave the same item. The indexes below depend on that.
    QCOMPARE(plan.added.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(plan.added[i].label.isEmpty(), false);
        // Normalizing the label again must change nothing, or the strings file would hold another
        // text than the plan.
        QCOMPARE(StringsFile::normalizedText(plan.added[i].label), plan.added[i].label);
        QCOMPARE(make(plan.added[i], rows[i].master, nullptr), rows[i].expected);
    }
    // The heart does not fit in a label and becomes "?". The password needs the real name, so the
    // record carries it in public=, with the heart as %2665 and each space as %0020.
    const SiteImport::Item heart = plan.added[5]; // LP06, "\u2665 LessPass \u2665"
    QCOMPARE(heart.label, QStringLiteral("? LessPass ?"));
    QCOMPARE(heart.record,
             QStringLiteral("morlix/1 scheme=lp2 public=%2665%0020LessPass%0020%2665 "
                            "login=test@example.org rules=1111 len=16 counter=1"));
    // This site's name fits in the label as it is, so the record has no public= and the label
    // itself is the site.
    QCOMPARE(plan.added[0].record,
             QStringLiteral("morlix/1 scheme=lp2 login=contact@example.org rules=1111 len=16 counter=1"));

    // Shared by all groups below, so a user key is derived once and used again. The LessPass items
    // above need no such key and pass a null pointer.
    Spectre::UserKeyCache cache;
    QList<SpectreRow> spectreRows;
    // U+1E97 is a single letter, a t with a diaeresis. make is given no full name, so the record
    // must bring this one through unchanged for the passwords to match.
    for (const SpectreRow &row : exportableSpectreRows()) {
        if (row.id.startsWith(QLatin1String("spectre-cli-tests"))
            && row.fullName == QStringLiteral("tes\u1e97"))
            spectreRows << row;
    }
    const QList<QList<SpectreRow>> exports = exportsOf(spectreRows);
    // Shows that the filter found rows and that they had to be split over several exports.
    QVERIFY(exports.size() > 5);
    for (const QList<SpectreRow> &group : exports) {
        const PeerExports::SpectreUser user{group[0].fullName, QString(64, u'0'), 3};
        QList<PeerExports::SpectreLine> lines;
        for (const SpectreRow &row : group)
            lines << PeerExports::lineOf(row);
        const Sites sites = sitesOf(PeerExports::spectreFlat(user, lines));
        const SiteImport::Plan spectrePlan = SiteImport::planFor(sites, {});
        QCOMPARE(spectrePlan.added.size(), group.size());
        // Here items and rows are paired by index, so the plan has to keep the order of the flat
        // export's lines.
        for (qsizetype i = 0; i < group.size(); ++i)
            QCOMPARE(make(spectrePlan.added[i], group[i].master, &cache), group[i].expected);
    }
}

void TestSiteImport::aSecondImportAddsNothing()
{
    QList<LessPassRow> rows = lessPassRows().mid(0, 3);
    rows << rows[0]; // the same profile twice in one export
    const Sites sites = sitesOf(PeerExports::lessPassJson(rows));
    const SiteImport::Plan first = SiteImport::planFor(sites, {});
    // Four sites give three items: the repeat of rows[0] is found among the items just planned and
    // is listed as already there.
    QCOMPARE(first.added.size(), 3);
    QCOMPARE(first.alreadyThere, QStringList{rows[0].site});
    // Planned against the first import's items, all four sites are known, the repeated one counted
    // twice.
    const SiteImport::Plan second = SiteImport::planFor(sites, first.added);
    QVERIFY(second.added.isEmpty());
    QCOMPARE(second.alreadyThere.size(), 4);
    // Another counter for the same site is another item.
    rows[1].profile.counter += 5;
    // Only the counter differs from an item already there. The label is the same, so a match takes
    // the record as well as the label.
    const SiteImport::Plan third
            = SiteImport::planFor(sitesOf(PeerExports::lessPassJson(rows.mid(1, 1))), first.added);
    QCOMPARE(third.added.size(), 1);

    QCOMPARE(SiteImport::folderName(SiteImport::Source::Spectre, QDate(2027, 1, 2)),
             QStringLiteral("Imported from Spectre 2027-01-02"));
    // The summary counts what the plan added and names what it left out: the first line says 3
    // added, the second names the one repeat.
    const QString text
            = SiteImport::summary(sites, first, QStringLiteral("Imported from LessPass 2027-01-02"));
    QCOMPARE(
            text.section(u'\n', 0, 0),
            QStringLiteral("Added 3 sites from the LessPass JSON to \"Imported from LessPass 2027-01-02\"."));
    QCOMPARE(text.section(u'\n', 1, 1), QStringLiteral("Skipped 1 site already there: example.org."));
}

// Follows items into the tree and out again, comparing the file's bytes at each stage, so a change
// to anything else in the tree would show.
void TestSiteImport::itemsGoIntoTheirFolderAndComeBackOut()
{
    // The folder dated one day earlier must stay as it is: the name includes the date, so this
    // import gets a folder of its own.
    const QByteArray before = "Mail\n    posteo.de\nImported from LessPass 2027-01-01\n    old.example\n";
    TreeModel model({QStringLiteral("Strings")}, StringsFile::parse(StringsFile::textOf(before)));
    const Sites sites = sitesOf(PeerExports::lessPassJson(lessPassRows().mid(0, 2)));
    const QString folder = SiteImport::folderName(sites.source, QDate(2027, 1, 2));
    // The folder does not exist yet, so there is nothing to compare with and both sites are
    // planned.
    const SiteImport::Plan plan = SiteImport::planFor(sites, SiteImport::itemsIn(model, folder));
    // The returned value records what was added and where. takeBack needs it later, so it has to
    // be kept.
    const SiteImport::Added added = SiteImport::addTo(model, folder, plan.added);
    QVERIFY(added.newFolder);
    // An item is its label, a tab and its record. Both have the label example.org and differ only
    // in the record.
    const QByteArray after = before + "Imported from LessPass 2027-01-02\n"
            + "    example.org\tmorlix/1 scheme=lp2 login=contact@example.org rules=1111 len=16 counter=1\n"
            + "    example.org\tmorlix/1 scheme=lp2 login=contact@example.org rules=1110 len=14 counter=2\n";
    QCOMPARE(StringsFile::bytesOf(model), after);
    // Reading the folder back must give the very items that were planned, or a second import would
    // not recognize them.
    QCOMPARE(SiteImport::itemsIn(model, folder), plan.added);

    // Into the same folder again: what is there is not added twice, the new one goes last.
    const Sites more = sitesOf(PeerExports::lessPassJson(lessPassRows().mid(1, 2)));
    // Of rows 1 and 2 the first is already in the folder, so one item is left to add.
    const SiteImport::Plan second = SiteImport::planFor(more, SiteImport::itemsIn(model, folder));
    QCOMPARE(second.added.size(), 1);
    const SiteImport::Added again = SiteImport::addTo(model, folder, second.added);
    QVERIFY(!again.newFolder);
    // Rows 0 and 1 are taken, so the new item starts at row 2.
    QCOMPARE(again.firstRow, 2);
    QCOMPARE(StringsFile::bytesOf(model).count('\n'), after.count('\n') + 1);
    // Taken back in reverse order: the second addition sits behind the first one's rows, in the
    // folder that the first one made.
    SiteImport::takeBack(model, again);
    QCOMPARE(StringsFile::bytesOf(model), after);
    // This addition created the folder, so the folder goes along with its items and the file is as
    // it was at the start.
    SiteImport::takeBack(model, added);
    QCOMPARE(StringsFile::bytesOf(model), before);
}

void TestSiteImport::badInputIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    // A profile that is accepted as it stands. Each variant below spoils one thing, so the message
    // can only be about that.
    const QByteArray profile = R"({"site": "a.example", "login": "me", "lowercase": true, "uppercase": true,
        "digits": true, "symbols": true, "length": 16, "counter": 1})";
    const auto lessPass
            = [](const QByteArray &profiles) { return "{\"next\": null, \"results\": [" + profiles + "]}"; };
    QByteArray withoutLength = profile;
    // replace does nothing if the text is not found, so these strings must match the profile's
    // spelling and spacing. A variant left unchanged would be imported, and its test would fail.
    withoutLength.replace("\"length\": 16,", "");
    QByteArray lengthAsText = profile;
    lengthAsText.replace("\"length\": 16", "\"length\": \"16\"");
    QByteArray lengthFour = profile;
    // One below the smallest length allowed, 5.
    lengthFour.replace("\"length\": 16", "\"length\": 4");
    QByteArray noGroup = profile;
    // Replaces all four flags at once, which leaves no character group to draw from.
    noGroup.replace("true", "false");
    QByteArray counterZero = profile;
    counterZero.replace("\"counter\": 1", "\"counter\": 0");

    const PeerExports::SpectreUser user{QStringLiteral("Jane"), QString(64, u'A'), 3};
    const QList<PeerExports::SpectreLine> line{{QStringLiteral("a.example"), 17, 3, 1, {}}};
    const QByteArray json = PeerExports::spectreJson(user, line);
    const QByteArray flat = PeerExports::spectreFlat(user, line);
    QByteArray noFullName = json;
    // Renaming the key keeps the JSON well formed, so the refusal comes from the missing field and
    // not from the syntax.
    noFullName.replace("\"full_name\"", "\"fullName\"");
    QByteArray typeAsText = json;
    typeAsText.replace("\"type\": 17", "\"type\": \"long\"");
    QByteArray algorithmFour = json;
    // The avatar on the next line picks out the user's algorithm. A site's own algorithm 4 would
    // only skip that site.
    algorithmFour.replace("\"algorithm\": 3,\n        \"avatar\"", "\"algorithm\": 4,\n        \"avatar\"");
    QByteArray noKeyId = flat;
    noKeyId.replace("# Key ID:", "# Key:");
    const int siteLine = int(flat.count('\n')) + 1;
    // The letter x stands where the third number should be.
    const QByteArray badSiteLine = flat + "2021-02-18T10:00:00Z  3  17:3:x  b.example\n";

    // 10 MB are 10485760 bytes, or 2621440 whole 32-bit words, so the fill below leaves no byte
    // uninitialized.
    QByteArray randomBytes(10 * 1024 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same bytes in every run, which the exact messages expected below rely
    // on.
    QRandomGenerator random(33);
    random.fillRange(reinterpret_cast<quint32 *>(randomBytes.data()), randomBytes.size() / 4);
    QByteArray printable = randomBytes;
    // Maps each byte to 0x20 up to 0x7E, printable ASCII without line ends, so the garbage is one
    // long line. For example, 255 % 95 is 65, and 32 + 65 is 97, the letter a. The cast to uchar
    // matters where char is signed, as a negative remainder would fall below 0x20.
    for (char &c : printable)
        c = char(0x20 + uchar(c) % 0x5F);

    QTest::newRow("empty file") << QByteArray() << "line 1: this is no export Morlix reads";
    QTest::newRow("not JSON") << QByteArray("{\"results\": [\n  {\"site\": \n") << "line 3: not JSON";
    QTest::newRow("JSON of neither") << QByteArray("{\"sites\": []}") << "a JSON export holds \"results\"";
    QTest::newRow("JSON list") << QByteArray("[1, 2]") << "this is no export";
    QTest::newRow("results not a list") << QByteArray("{\"results\": {}}") << "results must be a list";
    QTest::newRow("profile not an object") << lessPass("3") << "results[0] must be an object";
    // The first profile is good and the second is not. The whole export is refused, and the index
    // in the message points to the bad one.
    QTest::newRow("missing length") << lessPass(profile + "," + withoutLength)
                                    << "results[1].length is missing";
    QTest::newRow("length as text") << lessPass(lengthAsText)
                                    << "results[0].length must be a whole number from 5 to 35";
    QTest::newRow("length 4") << lessPass(lengthFour)
                              << "results[0].length must be a whole number from 5 to 35";
    QTest::newRow("counter 0") << lessPass(counterZero) << "results[0].counter must be a whole number from 1";
    QTest::newRow("no group") << lessPass(noGroup) << "results[0] uses no character group";
    QTest::newRow("no full name") << noFullName << "user.full_name is missing";
    QTest::newRow("type as text") << typeAsText << "sites[\"a.example\"].type must be a whole number";
    QTest::newRow("algorithm 4") << algorithmFour << "user.algorithm must be a whole number from 0 to 3";
    QTest::newRow("flat without key ID") << noKeyId << "names no Key ID";
    QTest::newRow("flat bad site line")
            << badSiteLine << QStringLiteral("line %1: not a site line").arg(siteLine);
    QTest::newRow("CSV, three fields")
            << QByteArray("name,url,username,password\na.example,,me\n") << "line 2: 4 fields expected";
    QTest::newRow("CSV, open quote") << QByteArray("name,url,username,password\n\"a.example,x,y,z\nb,c,d,e\n")
                                     << "line 2: a quoted field is not closed";
    // The bytes 0xFF and 0xFE cannot occur in UTF-8. The first line looks like a Spectre export,
    // so the encoding has to be checked in spite of a known header.
    QTest::newRow("not UTF-8") << QByteArray("# Spectre site export\n\xff\xfe\n") << "not UTF-8";
    QTest::newRow("10 MB of random bytes") << randomBytes << "not UTF-8";
    QTest::newRow("10 MB of printable garbage") << printable << "line 1: this is no export";
    QTest::newRow("10 MB of garbage in JSON")
            << QByteArray("{\"results\": [" + printable) << "line 1: not JSON";
    QTest::newRow("10 MB of garbage in a CSV")
            << QByteArray("name,url,username,password\n" + printable) << "line 2: 4 fields expected";
}

void TestSiteImport::badInputIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // Started after the columns are fetched, so copying 10 MB of test data is not counted.
    const CpuTimer timer;
    // Calls the parser directly, because sitesOf would turn the error under test into an empty
    // list.
    const std::variant<Sites, Error> result = SiteImport::parse(bytes);
    // Linear work: 10 MB take well under a second here; the bound is for a step gone quadratic.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    // Null if the input was accepted. The check below has to come before the message is read.
    const Error *error = std::get_if<Error>(&result);
    QVERIFY(error);
    // The table holds only a part of each message, and a failure prints the whole one.
    QVERIFY2(error->message.contains(message), qPrintable(error->message));
}

// Runs with a QCoreApplication, so no display is needed. The include after it brings in the moc
// code that a Q_OBJECT class defined in a .cpp file requires.
QTEST_GUILESS_MAIN(TestSiteImport)
#include "tst_siteimport.moc"
