/*
 * Runs the command-line program on password rows of LessPass and Spectre and checks that it makes
 * the same passwords. initTestCase() loads the rows once and writes them as records into one
 * strings file, which the make and show tests read through cli(). The other tests write strings
 * files of their own and call runCli() directly: they cover damaged fields, and the import of the
 * peers' exports to standard output or into a file. The folder and both lists of rows last for the
 * whole run.
 */
#include "derive/clipboardtext.h"
#include "derive/siterecord.h"

#include "cliprocess.h"
#include "files.h"
#include "peerexports.h"
#include "peervectors.h"
#include "settingsfiles.h"

#include <QDate>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What the program must print for a password: the clipboard's form of the text, in UTF-8, with one
// newline after it. The expected passwords go through clipboardText() too, so the tests compare
// like with like.
QByteArray printed(const QString &password)
{
    Derivation::Result result;
    result.password = password;
    return clipboardText(result).toUtf8() + '\n';
}

// The four digits that --rules takes, such as 1111 for lowercase, uppercase, digits and symbols.
QString rulesOf(const LessPass::Rules &rules)
{
    return SiteRecord::rulesWord(rules);
}

// One row of each Spectre type, purpose and algorithm, with a context: the CLI pays scrypt per call.
QList<SpectreRow> someSpectreRows()
{
    QList<SpectreRow> rows;
    for (const SpectreRow &row : PeerVectors::spectreRows()) {
        // Compared by prefix, so a row whose id goes on after v3 or v0 is taken as well.
        if (row.id.startsWith(QLatin1String("mpw_tests.xml#v3"))
            || row.id.startsWith(QLatin1String("mpw_tests.xml#v0")))
            rows << row;
    }
    return rows;
}

} // namespace

class TestCliPeers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recordsMakeThePeersPasswords();
    void optionsMakeWhatARecordMakes();
    void showPrintsEveryField();
    void damagedFieldsAreRefusedBeforeThePrompt_data();
    void damagedFieldsAreRefusedBeforeThePrompt();
    void importPrintsAndWritesNothing();
    void importOutputSavesTheStrings();
    void importOfACsvKeepsNoPassword();
    void spectreImportChecksTheMasterPassword();
    void importOfBadInputIsRefused();

private:
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }
    // Puts the shared strings and settings files before the given arguments. The input becomes the
    // program's standard input, where --password-stdin looks for the master password.
    Run cli(const QStringList &arguments, const QByteArray &input = {}) const
    {
        return runCli(QStringList{QStringLiteral("--strings"), path("strings.txt"),
                                  QStringLiteral("--settings"), path("md5.ini")}
                              + arguments,
                      input);
    }
    // Kept for all the tests, so files stay from one to the next. A test writes afresh what it
    // reads, except strings.txt and md5.ini, which must stay as initTestCase() wrote them.
    QTemporaryDir dir;
    QList<LessPassRow> lessPass;
    QList<SpectreRow> spectre;
};

void TestCliPeers::initTestCase()
{
    QVERIFY(dir.isValid());
    // Later tests pick rows by their place from the front: row 0 is LP01 for example.org, row 5
    // the one whose site has two hearts in it.
    lessPass = PeerVectors::lessPassPasswordRows();
    QList<SpectreRow> generated;
    PeerVectors::generatedRows(QStringLiteral("peers/generated-cases.tsv"), &lessPass, &generated);
    // The generated rows come last, so a test that takes rows from the front gets the published
    // ones first.
    spectre = someSpectreRows() + generated;
    // The strings file has a folder on a line of its own, then for each row four spaces, the id, a
    // tab and the record. The ids serve as site names, so a row can be called up by its id.
    QByteArray strings = "LessPass\n";
    for (const LessPassRow &row : std::as_const(lessPass))
        strings += "    " + row.id.toLatin1() + '\t' + PeerVectors::recordOf(row).toLatin1() + '\n';
    strings += "Spectre\n";
    for (const SpectreRow &row : std::as_const(spectre))
        strings += "    " + row.id.toLatin1() + '\t' + PeerVectors::recordOf(row).toLatin1() + '\n';
    QVERIFY(writeFile(path("strings.txt"), strings));
    QVERIFY(writeFile(path("md5.ini"), settingsBytes(2, {})));
}

void TestCliPeers::recordsMakeThePeersPasswords()
{
    // Guards the loops below: with an empty or cut-down list they would pass without having tested
    // much.
    QVERIFY(spectre.size() > 30);
    for (const LessPassRow &row : std::as_const(lessPass)) {
        // The id is all the program gets besides the master password. Public name, login or full
        // name, length and counter have to come out of the record.
        const Run run = cli({QStringLiteral("--password-stdin"), QStringLiteral("make"), row.id},
                            row.master.toUtf8() + '\n');
        QVERIFY2(run.status == 0, run.err.constData());
        // QVERIFY2 instead of QCOMPARE, so that a failure names the row.
        QVERIFY2(run.out == printed(row.expected), qPrintable(row.id));
    }
    for (const SpectreRow &row : std::as_const(spectre)) {
        const Run run = cli({QStringLiteral("--password-stdin"), QStringLiteral("make"), row.id},
                            row.master.toUtf8() + '\n');
        QVERIFY2(run.status == 0, run.err.constData());
        QVERIFY2(run.out == printed(row.expected), qPrintable(row.id));
    }
}

// --scheme with the fields as options, for a string that is not listed, makes the record's password.
void TestCliPeers::optionsMakeWhatARecordMakes()
{
    for (const LessPassRow &row : lessPass.mid(0, 8)) {
        // The site goes in by --public, while the string to make is always unlisted.example. The
        // password can match only if the public name takes that string's place.
        QStringList arguments{QStringLiteral("--password-stdin"),
                              QStringLiteral("--unlisted"),
                              QStringLiteral("--scheme"),
                              QStringLiteral("lp2"),
                              QStringLiteral("--public"),
                              row.site,
                              QStringLiteral("--login"),
                              row.profile.login,
                              QStringLiteral("--rules"),
                              rulesOf(row.profile.rules),
                              QStringLiteral("--length"),
                              QString::number(row.profile.length),
                              QStringLiteral("--counter"),
                              QString::number(row.profile.counter),
                              QStringLiteral("make"),
                              QStringLiteral("unlisted.example")};
        const Run run = cli(arguments, row.master.toUtf8() + '\n');
        QVERIFY2(run.status == 0, run.err.constData());
        QVERIFY2(run.out == printed(row.expected), qPrintable(row.id));
        // A short profile (six digits, say) is weak, and says so before the prompt.
        QVERIFY2(run.err.isEmpty() || run.err.startsWith("morlix-cli: warning: Weak: about "),
                 run.err.constData());
    }
    for (const SpectreRow &row : spectre.mid(0, 12)) {
        QStringList arguments{QStringLiteral("--password-stdin"), QStringLiteral("--unlisted"),
                              QStringLiteral("--scheme"),         QStringLiteral("mpw"),
                              QStringLiteral("--public"),         row.site.name,
                              QStringLiteral("--name"),           row.fullName,
                              QStringLiteral("--type"),           Spectre::templateWord(row.site.type),
                              QStringLiteral("--algo"),           QString::number(row.algorithm),
                              QStringLiteral("--purpose"),        Spectre::purposeWord(row.site.purpose),
                              QStringLiteral("--counter"),        QString::number(row.site.counter)};
        // The option is passed only where the row has a context, so the rows without one test a
        // call that leaves it out.
        if (!row.site.context.isEmpty())
            arguments << QStringLiteral("--context") << row.site.context;
        // The command and its string go last, after the optional --context.
        arguments << QStringLiteral("make") << QStringLiteral("unlisted.example");
        const Run run = cli(arguments, row.master.toUtf8() + '\n');
        QVERIFY2(run.status == 0, run.err.constData());
        QVERIFY2(run.out == printed(row.expected), qPrintable(row.id));
    }
    // On a listed site an option replaces its field for the call, and says so.
    const LessPassRow &first = lessPass.first();
    const Run counter = cli({QStringLiteral("--password-stdin"), QStringLiteral("--counter"),
                             QStringLiteral("2"), QStringLiteral("make"), first.id},
                            first.master.toUtf8() + '\n');
    QCOMPARE(counter.status, 0);
    QVERIFY(counter.err.contains("--counter replaces this site's counter=1 for this call"));
    // The row knows only the password for its own counter, so the expected one for counter 2 is
    // derived here from the same profile.
    LessPass::Profile two = first.profile;
    two.counter = 2;
    QCOMPARE(counter.out, printed(LessPass::derive(first.site, two, first.master).password));
}

void TestCliPeers::showPrintsEveryField()
{
    // Neither call passes a master password: show lists the fields with the place each value came
    // from, and makes nothing.
    const Run lp = cli({QStringLiteral("show"), QStringLiteral("LP06")});
    QCOMPARE(lp.status, 0);
    QCOMPARE(lp.out,
             QByteArray("site: LessPass/LP06\n"
                        "public: \u2665 LessPass \u2665 (this site's record)\n"
                        "scheme: lp2 (LessPass 2) (this site's record)\n"
                        "login: test@example.org (this site's record)\n"
                        "rules: 1111 (lowercase uppercase digits symbols) (this site's record)\n"
                        "length: 16 (this site's record)\n"
                        "counter: 1 (this site's record)\n"));
    // The record has neither purpose nor context, so both lines name their option as the source,
    // while the other fields still name the record.
    const Run mpw = cli({QStringLiteral("--purpose"), QStringLiteral("rec"), QStringLiteral("--context"),
                         QStringLiteral("pet"), QStringLiteral("show"), QStringLiteral("mpw_tests.xml#v3")});
    QCOMPARE(mpw.status, 0);
    QCOMPARE(mpw.out,
             QByteArray("site: Spectre/mpw_tests.xml#v3\n"
                        "public: masterpasswordapp.com (this site's record)\n"
                        "scheme: mpw (Master Password / Spectre) (this site's record)\n"
                        "name: Robert Lee Mitchell (this site's record)\n"
                        "type: long (this site's record)\n"
                        "algorithm: 3 (this site's record)\n"
                        "purpose: rec (--purpose)\n"
                        "context: pet (--context)\n"
                        "counter: 1 (this site's record)\n"));
}

void TestCliPeers::damagedFieldsAreRefusedBeforeThePrompt_data()
{
    // A damaged record ends with status 2, a wrong option with status 64. The message tells them
    // apart as well: "len=4" for the record's field, "--length 4" for the option.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("record"); // the listed site's, for a row that makes it
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Two sound records. A row damages one field in a copy of its own, because replace() changes
    // the string it is called on.
    const QString lp = QStringLiteral("morlix/1 scheme=lp2 login= rules=1111 len=16 counter=1");
    const QString mpw = QStringLiteral("morlix/1 scheme=mpw name=J type=long algo=3 counter=1");
    // 4 is the first length below the allowed range of 5 to 35.
    QTest::newRow("len 4") << QStringList() << QString(lp).replace(u"len=16"_qs, u"len=4"_qs) << 2
                           << "len=4, but the LessPass scheme makes 5 to 35 characters";
    QTest::newRow("rules 0000") << QStringList() << QString(lp).replace(u"rules=1111"_qs, u"rules=0000"_qs)
                                << 2 << "rules=0000 is not a rule";
    QTest::newRow("unknown type") << QStringList() << QString(mpw).replace(u"type=long"_qs, u"type=huge"_qs)
                                  << 2 << "type=huge is not a type";
    QTest::newRow("algo 4") << QStringList() << QString(mpw).replace(u"algo=3"_qs, u"algo=4"_qs) << 2
                            << "algo=4 is not an algorithm (0 to 3)";
    QTest::newRow("counter 0") << QStringList() << QString(mpw).replace(u"counter=1"_qs, u"counter=0"_qs) << 2
                               << "counter=0, but the Spectre scheme counts from 1";
    // From here on the records are sound, or there is none, and the fault is in the options.
    QTest::newRow("--length 4") << QStringList{QStringLiteral("--length"), QStringLiteral("4")} << lp << 64
                                << "--length 4, but the LessPass scheme makes 5 to 35 characters";
    QTest::newRow("--counter 0") << QStringList{QStringLiteral("--counter"), QStringLiteral("0")} << mpw << 64
                                 << "--counter 0, but the Spectre scheme counts from 1";
    QTest::newRow("--rules 0000") << QStringList{QStringLiteral("--rules"), QStringLiteral("0000")} << lp
                                  << 64 << "--rules takes four digits 0 or 1";
    QTest::newRow("--algo 4") << QStringList{QStringLiteral("--algo"), QStringLiteral("4")} << mpw << 64
                              << "--algo takes 0 to 3";
    // An empty record lists the site without one, so the fast scheme applies, and that has no
    // login.
    QTest::newRow("--login on the fast scheme")
            << QStringList{QStringLiteral("--login"), QStringLiteral("me")} << QString() << 64
            << "--login applies to --scheme lp2 only";
    // The scheme is chosen by option and no record is there to supply the name, so the call cannot
    // go on without --name.
    QTest::newRow("--scheme mpw without a name")
            << QStringList{QStringLiteral("--scheme"), QStringLiteral("mpw")} << QString() << 64
            << "the Spectre scheme needs the user's full name";
    QTest::newRow("--hash on lp2") << QStringList{QStringLiteral("--hash"), QStringLiteral("MD5")} << lp << 64
                                   << "--hash does not apply to the LessPass (lp2) scheme";
}

void TestCliPeers::damagedFieldsAreRefusedBeforeThePrompt()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, record);
    QFETCH(int, status);
    QFETCH(QString, message);
    const QString strings = path("damaged.txt");
    // Each row overwrites the file with one site. The tab is written only if a record follows it.
    QVERIFY(writeFile(strings,
                      "site.example" + (record.isEmpty() ? QByteArray() : '\t' + record.toLatin1()) + '\n'));
    // No master password on standard input: a refusal that came after the prompt would say it is empty.
    const Run run = runCli(QStringList{QStringLiteral("--strings"), strings, QStringLiteral("--settings"),
                                       path("md5.ini"), QStringLiteral("--password-stdin")}
                           + arguments + QStringList{QStringLiteral("make"), QStringLiteral("site.example")});
    // A refusal must also leave standard output empty, so that nothing could be taken for a
    // password.
    QCOMPARE(run.status, status);
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    QVERIFY(run.out.isEmpty());
}

void TestCliPeers::importPrintsAndWritesNothing()
{
    // The strings before the import: they must come first in what is printed, and the file itself
    // must keep them unchanged.
    const QByteArray before = "Mail\n    posteo.de\n";
    QVERIFY(writeFile(path("import-strings.txt"), before));
    QVERIFY(writeFile(path("lesspass.json"), PeerExports::lessPassJson(lessPass.mid(0, 8))));
    const Run run = runCli({QStringLiteral("--strings"), path("import-strings.txt"), QStringLiteral("import"),
                            path("lesspass.json")});
    QCOMPARE(run.status, 0);
    // The new folder is named after the peer and the day of the import, so the expected name is
    // put together from the current date.
    const QByteArray folder
            = "Imported from LessPass " + QDate::currentDate().toString(Qt::ISODate).toLatin1();
    QVERIFY(run.out.startsWith(before + folder
                               + "\n    example.org\tmorlix/1 scheme=lp2 login=contact@example.org "
                                 "rules=1111 len=16 counter=1\n"));
    // Eleven lines: 2 that were there, 1 for the new folder and 8 for the imported sites.
    QCOMPARE(run.out.count('\n'), 2 + 1 + 8);
    QVERIFY(run.err.contains("Added 8 sites from the LessPass JSON to \"" + folder + "\"."));
    QCOMPARE(readFile(path("import-strings.txt")), before);
    // Every printed item makes its row's password.
    QVERIFY(writeFile(path("imported.txt"), run.out));
    // The printed strings are read back as a strings file. The site of row 5 has hearts in its
    // name, which show up as "?" in the item's name, and --path has to use that form. The password
    // still matches, so the true site name is kept in the record.
    const Run made
            = runCli({QStringLiteral("--strings"), path("imported.txt"), QStringLiteral("--settings"),
                      path("md5.ini"), QStringLiteral("--password-stdin"), QStringLiteral("--path"),
                      QString::fromLatin1(folder) + QStringLiteral("/? LessPass ?"), QStringLiteral("make")},
                     "password\n");
    QCOMPARE(made.out, printed(lessPass[5].expected));
    // --into puts them into a folder of the user's choice.
    const Run into
            = runCli({QStringLiteral("--strings"), path("import-strings.txt"), QStringLiteral("--into"),
                      QStringLiteral("Mail"), QStringLiteral("import"), path("lesspass.json")});
    QCOMPARE(into.status, 0);
    // The items follow posteo.de directly, with no "Imported from" line in between.
    QVERIFY(into.out.startsWith("Mail\n    posteo.de\n    example.org\tmorlix/1 scheme=lp2"));
}

void TestCliPeers::importOutputSavesTheStrings()
{
    QVERIFY(writeFile(path("saved-strings.txt"), "Mail\n"));
    QVERIFY(writeFile(path("lesspass.json"), PeerExports::lessPassJson(lessPass.mid(0, 2))));
    // --strings and --output name the same file, so the import is saved over the strings it
    // started from.
    const QStringList arguments{QStringLiteral("--strings"), path("saved-strings.txt"),
                                QStringLiteral("--output"),  path("saved-strings.txt"),
                                QStringLiteral("import"),    path("lesspass.json")};
    const Run first = runCli(arguments);
    QCOMPARE(first.status, 0);
    // With --output the strings go to the file alone, and standard output stays empty.
    QVERIFY(first.out.isEmpty());
    const QByteArray saved = readFile(path("saved-strings.txt"));
    // Four lines: Mail, the import's folder and the two sites.
    QCOMPARE(saved.count('\n'), 1 + 1 + 2);
    // A second import of the same export adds nothing and says so.
    const Run second = runCli(arguments);
    QCOMPARE(second.status, 0);
    QVERIFY(second.err.contains("Added 0 sites"));
    QVERIFY(second.err.contains("Skipped 2 sites already there"));
    // The same bytes as before, so the second import does not leave an empty folder behind either.
    QCOMPARE(readFile(path("saved-strings.txt")), saved);
}

void TestCliPeers::importOfACsvKeepsNoPassword()
{
    QVERIFY(writeFile(path("csv-strings.txt"), QByteArray()));
    QVERIFY(writeFile(path("lesspass.csv"), PeerExports::lessPassCsv(lessPass)));
    const Run run = runCli({QStringLiteral("--strings"), path("csv-strings.txt"), QStringLiteral("--output"),
                            path("csv-strings.txt"), QStringLiteral("import"), path("lesspass.csv")});
    QCOMPARE(run.status, 0);
    const QByteArray saved = readFile(path("csv-strings.txt"));
    // One item per site and login: the CSV gives every row LessPass's defaults.
    QSet<QString> sites;
    // The set folds rows that differ only in length, rules or counter into one entry, since the
    // import makes a single item of them. The newline keeps site and login apart within the key.
    for (const LessPassRow &row : std::as_const(lessPass))
        sites << row.site + u'\n' + row.profile.login;
    // One line for the folder and one for each different pair of site and login.
    QCOMPARE(saved.count('\n'), 1 + sites.size());
    for (const LessPassRow &row : std::as_const(lessPass)) {
        // Looked for in both encodings, because a character beyond ASCII has other bytes in UTF-8
        // than in Latin-1 and would slip past a search for one of them.
        QVERIFY2(!saved.contains(row.expected.toUtf8()) && !saved.contains(row.expected.toLatin1()),
                 qPrintable(row.id));
        // Neither the messages nor the printed output may repeat a password.
        QVERIFY2(!run.err.contains(row.expected.toUtf8()) && !run.out.contains(row.expected.toUtf8()),
                 qPrintable(row.id));
    }
    // LP01 uses LessPass's defaults, so its imported item makes its password.
    const QString folder
            = QStringLiteral("Imported from LessPass ") + QDate::currentDate().toString(Qt::ISODate);
    const Run made
            = runCli({QStringLiteral("--strings"), path("csv-strings.txt"), QStringLiteral("--settings"),
                      path("md5.ini"), QStringLiteral("--password-stdin"), QStringLiteral("--path"),
                      folder + QStringLiteral("/example.org"), QStringLiteral("make")},
                     "password\n");
    QCOMPARE(made.out, printed(lessPass[0].expected));
}

void TestCliPeers::spectreImportChecksTheMasterPassword()
{
    const PeerExports::SpectreUser user{
            QStringLiteral("Robert Lee Mitchell"),
            QStringLiteral("98EEF4D1DF46D849574A82A03C3177056B15DFFCA29BB3899DE4628453675302"), 3};
    // Three sites: an ordinary name, a name made of one character outside Latin-1, and one of
    // another type, whose password is stored and cannot be made from the master password.
    QVERIFY(writeFile(path("spectre.mpsites"),
                      PeerExports::spectreFlat(user,
                                               {{QStringLiteral("masterpasswordapp.com"), 17, 3, 1, {}},
                                                {QStringLiteral("\u26c4"), 17, 3, 1, {}},
                                                {QStringLiteral("personal.example"), 1056, 3, 1, {}}})));
    QVERIFY(writeFile(path("spectre-strings.txt"), "Mail\n"));
    const QStringList arguments{QStringLiteral("--strings"), path("spectre-strings.txt"),
                                QStringLiteral("--password-stdin"), QStringLiteral("import"),
                                path("spectre.mpsites")};
    // The two master passwords differ by a single letter, "coloured" and "colored". The first must
    // be refused before anything is printed.
    const Run wrong = runCli(arguments, "banana coloured duckling\n");
    QCOMPARE(wrong.status, 2);
    QVERIFY(wrong.err.contains("This master password does not give the export's key ID"));
    QVERIFY(wrong.out.isEmpty());
    const Run right = runCli(arguments, "banana colored duckling\n");
    QCOMPARE(right.status, 0);
    // Two of the three sites are added; the one with the stored password is named in a message
    // instead.
    QVERIFY(right.err.contains("Added 2 sites from the Spectre flat export, format 1"));
    QVERIFY(right.err.contains("personal.example: a password Spectre stores"));
    // The spaces in the full name are written as %0020, since a plain space separates the fields
    // of a record. No public field is needed, as the item's name is the site's name.
    QVERIFY(right.out.contains(
            "    masterpasswordapp.com\tmorlix/1 scheme=mpw name=Robert%0020Lee%0020Mitchell "
            "type=long algo=3 counter=1\n"));
    // The character U+26C4 cannot stand in the item's name, which becomes "?". The record
    // therefore carries it as public=%26C4, so the site still makes its own password.
    QVERIFY(right.out.contains(
            "    ?\tmorlix/1 scheme=mpw public=%26C4 name=Robert%0020Lee%0020Mitchell type=long "
            "algo=3 counter=1\n"));
}

void TestCliPeers::importOfBadInputIsRefused()
{
    // The entry has no login at all, and the refusal has to name the place: entry 0 of results,
    // field login.
    QVERIFY(writeFile(path("bad.json"), "{\"results\": [\n  {\"site\": \"a\", \"length\": \"16\"}\n]}\n"));
    QVERIFY(writeFile(path("bad-strings.txt"), "Mail\n"));
    const Run run = runCli({QStringLiteral("--strings"), path("bad-strings.txt"), QStringLiteral("import"),
                            path("bad.json")});
    // Status 2 is for an export that was read but does not hold what it must. A file that is not
    // there gives 66 below.
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("cannot import") && run.err.contains("results[0].login is missing"),
             run.err.constData());
    QVERIFY(run.out.isEmpty());
    // The strings file is compared whole, so a refused import may not add even an empty folder.
    QCOMPARE(readFile(path("bad-strings.txt")), QByteArray("Mail\n"));
    const Run missing = runCli({QStringLiteral("--strings"), path("bad-strings.txt"),
                                QStringLiteral("import"), path("no-such-export.json")});
    QCOMPARE(missing.status, 66);
}

QTEST_GUILESS_MAIN(TestCliPeers)
#include "tst_clipeers.moc"
