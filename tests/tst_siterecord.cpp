/*
 * Exercises the one-line text record that gives a site its own password settings, from its grammar
 * to the passwords it yields. Most checks follow one path: SiteRecord::read classifies the text,
 * effectOf lays the result over the window's hash and character set, and derive makes the password
 * from the effective settings. Some slots take their cases from a table built in code, others
 * compare with expected passwords loaded from vector files. The slots keep no state in the class,
 * so none depends on another having run. Where a slot counts its rows, the count guards against a
 * file that loads short and would otherwise pass unnoticed.
 */
#include "derive/siterecord.h"

#include "cputimer.h"
#include "peervectors.h"
#include "sitevectors.h"
#include "vectors.h"

#include <QTest>

using SiteRecord::Flaw;
using SiteRecord::Kind;

// Both enums are columns of the grammar table, and QTest keeps table cells by metatype. The
// declarations stand at global scope, outside the unnamed namespace, because the macro specialises
// a Qt template.
Q_DECLARE_METATYPE(SiteRecord::Kind)
Q_DECLARE_METATYPE(SiteRecord::Flaw)

namespace {

// What Make does for a site: its record over the window's settings, then the derivation.
QString makeFor(const QString &label, const QString &extraText, const QString &master, int globalHash,
                const CharacterSettingsState &globalChoice)
{
    // The global hash and character set are what the record falls back on: a field it leaves out
    // comes from the window, a field it holds wins.
    const SiteRecord::Effect effect
            = SiteRecord::effectOf(SiteRecord::read(extraText), globalHash, globalChoice);
    // This test comes before derive because a damaged or newer record has no settings to make a
    // password from. The returned word stands in for the password, so callers compare one string
    // for success and refusal alike.
    if (SiteRecord::makesNoPassword(effect.kind))
        return QStringLiteral("REFUSE");
    // No key cache is passed, so each call works from scratch. A loop over many Spectre rows calls
    // derive itself instead.
    const Derivation::Result result = SiteRecord::derive(label, master, effect.settings);
    // An empty character set shows up only in the derivation, not in the record's kind. The vector
    // slots translate expectsEmptySet() into this same word before they compare.
    if (result.refusal == Derivation::Refusal::EmptyCharacterSet)
        return QStringLiteral("EMPTY_SET");
    // A refusal that is neither of the two above gets its own spelling with a question mark, so it
    // cannot be mistaken for a record refused before deriving.
    return result.refusal == Derivation::Refusal::None ? result.password : QStringLiteral("REFUSED?");
}

// The same record with public= added: the site's password is then made from text, whatever the label.
QString withPublic(const QString &extraText, const QString &text)
{
    // The kind of the reading is not looked at, so the text passed in must be a valid record. A
    // site with no record is passed as "morlix/1", the empty record.
    SiteRecord::Record record = SiteRecord::read(extraText).record;
    record.publicText = text;
    // Going back through write escapes the text, so a label with spaces or characters outside
    // ASCII still ends up as a single field.
    return SiteRecord::write(record);
}

} // namespace

// QTest runs each private slot as a test, except that a slot whose name ends in _data is called
// first to fill the table for its namesake. Renaming one of such a pair without the other leaves
// the test without its rows.
class TestSiteRecord : public QObject
{
    Q_OBJECT

private slots:
    void grammar_data();
    void grammar();
    void customTextKeepsEveryUnit();
    void recordsThatChangeNothingKeepEveryVector();
    void ownVectors();
    void publicTextVectors();
    void siteRulesFindTheFirstCounter();
    void ruleObstaclesAreNamedBeforeSearching_data();
    void ruleObstaclesAreNamedBeforeSearching();
    void notesLiveBesideTheRecord_data();
    void notesLiveBesideTheRecord();
    void sharedFastVectors();
    void sharedStretchedVectors();
    void refusalNamesTheProblem_data();
    void refusalNamesTheProblem();
    void whatTwoTextsShare_data();
    void whatTwoTextsShare();
    void pinnedRecordIgnoresLaterGlobalChanges();
    void publicTextReplacesTheLabel();
    void peerRecordsMakeThePeersPasswords();
    void peerSchemesCountTheLabelAsTheFileKeepsIt();
};

void TestSiteRecord::grammar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Flaw>("flaw");
    QTest::addColumn<QString>("written"); // the canonical text of a valid record; the faulty field otherwise

    // Both texts are read as Latin-1, so an escape such as \xe9 in a row becomes the single unit
    // U+00E9. Read as UTF-8, the lone byte would be invalid and the raw Latin-1 rows would test
    // something else.
    const auto row = [](const char *name, const char *text, Kind kind, Flaw flaw, const char *written) {
        QTest::newRow(name) << QString::fromLatin1(text) << kind << flaw << QString::fromLatin1(written);
    };
    row("no text", "", Kind::None, Flaw::None, "");
    // Text counts as a record only if it begins with exactly "morlix/". Another case or a leading
    // space makes it an ordinary note, which is valid and reports no flaw.
    row("note", "login: alice", Kind::Note, Flaw::None, "");
    row("note in other case", "Morlix/1 counter=3", Kind::Note, Flaw::None, "");
    row("note with a leading space", " morlix/1", Kind::Note, Flaw::None, "");
    // Once the prefix matches, the text can no longer be a note. A version that is missing, zero,
    // has a leading zero or has trailing letters makes the record damaged, and the prefix with its
    // version is reported.
    row("bare prefix is damaged", "morlix/", Kind::Damaged, Flaw::BadVersion, "morlix/");
    row("version 0", "morlix/0", Kind::Damaged, Flaw::BadVersion, "morlix/0");
    row("version 01", "morlix/01 counter=1", Kind::Damaged, Flaw::BadVersion, "morlix/01");
    row("version 1x", "morlix/1x", Kind::Damaged, Flaw::BadVersion, "morlix/1x");
    // For a newer version the fields after it are not judged: "whatever=x" raises no flaw, and
    // only "morlix/2" is reported.
    row("version 2", "morlix/2 counter=1 whatever=x", Kind::Newer, Flaw::None, "morlix/2");
    row("version 10", "morlix/10", Kind::Newer, Flaw::None, "morlix/10");
    // Twenty nines exceed even a 64-bit integer. The version must still count as newer, so a
    // failed or wrapped number conversion may not turn it into a bad version.
    row("version too large to count", "morlix/99999999999999999999", Kind::Newer, Flaw::None,
        "morlix/99999999999999999999");
    row("empty record", "morlix/1", Kind::Valid, Flaw::None, "morlix/1");
    // Fields are accepted in any order but written in a fixed one: hash, set, len, counter. The
    // hash name is also brought to its standard spelling, here from sha-256 to SHA-256.
    row("any order, written in order", "morlix/1 counter=2 len=12 set=grouped:1110000 hash=sha-256",
        Kind::Valid, Flaw::None, "morlix/1 hash=SHA-256 set=grouped:1110000 len=12 counter=2");
    row("hash in any case", "morlix/1 hash=whirlpool", Kind::Valid, Flaw::None, "morlix/1 hash=WHIRLPOOL");
    // A written counter=0 stays in the record although it gives the same password as no counter.
    // The reader must therefore tell a present zero from an absent field.
    row("counter 0 is kept", "morlix/1 counter=0", Kind::Valid, Flaw::None, "morlix/1 counter=0");
    // 4294967295 is 2^32 - 1, the largest counter that fits; the row further down with 4294967296
    // is one more and must be refused, not wrapped to 0.
    row("counter max", "morlix/1 counter=4294967295", Kind::Valid, Flaw::None, "morlix/1 counter=4294967295");
    row("every set word", "morlix/1 set=hexu", Kind::Valid, Flaw::None, "morlix/1 set=hexu");
    // An escape is a percent sign and four hex digits for one UTF-16 unit. Here %00e9 and %0025
    // are two escapes and the final "a" stands for itself; writing turns the digits to upper case.
    row("custom escapes read in either case", "morlix/1 set=custom:%00e9%0025a", Kind::Valid, Flaw::None,
        "morlix/1 set=custom:%00E9%0025a");
    row("empty custom text", "morlix/1 set=custom:", Kind::Valid, Flaw::None, "morlix/1 set=custom:");
    // A spacing fault belongs to no single field, so the reported field is empty. Exactly one
    // space separates fields, and none may follow the last.
    row("two spaces", "morlix/1  counter=1", Kind::Damaged, Flaw::Spacing, "");
    row("trailing space", "morlix/1 counter=1 ", Kind::Damaged, Flaw::Spacing, "");
    row("unknown key", "morlix/1 foo=1", Kind::Damaged, Flaw::UnknownField, "foo=1");
    row("field without =", "morlix/1 counter", Kind::Damaged, Flaw::UnknownField, "counter");
    row("key in upper case", "morlix/1 HASH=MD5", Kind::Damaged, Flaw::UnknownField, "HASH=MD5");
    // The second counter=1 is a fault even though it repeats the same value; a field may be given
    // once, whatever it says.
    row("repeated key", "morlix/1 counter=1 len=3 counter=1", Kind::Damaged, Flaw::RepeatedField,
        "counter=1");
    row("hash by number", "morlix/1 hash=9", Kind::Damaged, Flaw::BadHash, "hash=9");
    row("unknown hash", "morlix/1 hash=SHA-3", Kind::Damaged, Flaw::BadHash, "hash=SHA-3");
    row("bad set word", "morlix/1 set=grouped:111", Kind::Damaged, Flaw::BadCharacterSet, "set=grouped:111");
    // The space ends the set field, leaving "set=custom:a" valid and "b" as a field of its own
    // without a key. That is why the flaw is an unknown field and not a bad character set.
    row("raw space in custom", "morlix/1 set=custom:a b", Kind::Damaged, Flaw::UnknownField, "b");
    // A record holds printable ASCII, so é must be written as %00E9. The raw character is refused
    // rather than silently accepted.
    row("raw Latin-1 in custom", "morlix/1 set=custom:\xe9", Kind::Damaged, Flaw::BadCharacterSet,
        "set=custom:\xe9");
    row("short escape", "morlix/1 set=custom:%00e", Kind::Damaged, Flaw::BadCharacterSet, "set=custom:%00e");
    row("bad escape digit", "morlix/1 set=custom:%00g0", Kind::Damaged, Flaw::BadCharacterSet,
        "set=custom:%00g0");
    // Numbers have one spelling: no sign and no leading zero, so two texts cannot write the same
    // length differently. A length of 0 is refused as well, since inside the settings 0 means that
    // no length was given.
    row("len 0", "morlix/1 len=0", Kind::Damaged, Flaw::BadLength, "len=0");
    row("len with a leading zero", "morlix/1 len=08", Kind::Damaged, Flaw::BadLength, "len=08");
    row("len with a sign", "morlix/1 len=+8", Kind::Damaged, Flaw::BadLength, "len=+8");
    row("counter 01", "morlix/1 counter=01", Kind::Damaged, Flaw::BadCounter, "counter=01");
    row("counter beyond 32 bits", "morlix/1 counter=4294967296", Kind::Damaged, Flaw::BadCounter,
        "counter=4294967296");
    row("counter empty", "morlix/1 counter=", Kind::Damaged, Flaw::BadCounter, "counter=");
    // The stretched scheme is written behind the counter, whereas lp2 and mpw further down are
    // written first, straight after the version.
    row("stretched, written last", "morlix/1 scheme=a1 counter=3 len=20 set=grouped:1111000", Kind::Valid,
        Flaw::None, "morlix/1 set=grouped:1111000 len=20 counter=3 scheme=a1");
    // 128 is the longest stretched password; the row with 129 tests the other side of the limit.
    row("stretched at 128", "morlix/1 set=hexl len=128 scheme=a1", Kind::Valid, Flaw::None,
        "morlix/1 set=hexl len=128 scheme=a1");
    // Seven ones in the set select seven classes, and a stretched password holds one character of
    // each, so a length of 7 is just enough. A custom set has no classes and may go down to 1.
    row("stretched as short as its classes", "morlix/1 set=grouped:1111111 len=7 scheme=a1", Kind::Valid,
        Flaw::None, "morlix/1 set=grouped:1111111 len=7 scheme=a1");
    row("stretched custom has no classes", "morlix/1 set=custom:ab len=1 scheme=a1", Kind::Valid, Flaw::None,
        "morlix/1 set=custom:ab len=1 scheme=a1");
    row("unknown scheme", "morlix/1 set=all len=20 scheme=a2", Kind::Damaged, Flaw::UnknownScheme,
        "scheme=a2");
    row("scheme in upper case", "morlix/1 scheme=A1", Kind::Damaged, Flaw::UnknownScheme, "scheme=A1");
    row("stretched with a hash", "morlix/1 hash=md5 set=all len=20 scheme=a1", Kind::Damaged,
        Flaw::StretchedWithHash, "hash=md5");
    row("stretched without len", "morlix/1 scheme=a1 set=all", Kind::Damaged, Flaw::StretchedIncomplete,
        "scheme=a1");
    row("stretched without set", "morlix/1 len=20 scheme=a1", Kind::Damaged, Flaw::StretchedIncomplete,
        "scheme=a1");
    row("stretched at 129", "morlix/1 set=hexl len=129 scheme=a1", Kind::Damaged, Flaw::StretchedLength,
        "len=129");
    // The fault lies in two fields together, so both are reported, set before len, although the
    // text gives len first.
    row("stretched shorter than its classes", "morlix/1 len=3 scheme=a1 set=all", Kind::Damaged,
        Flaw::LengthBelowClasses, "set=all len=3");
    // Each field is checked by itself before the scheme's demands on the whole record. The clash
    // between hash=md5 and scheme=a1 stands earlier in the text, yet len=0 is the fault reported.
    row("a field fault before the scheme's", "morlix/1 hash=md5 scheme=a1 len=0", Kind::Damaged,
        Flaw::BadLength, "len=0");
    // A TAB does not separate fields. It stays inside the counter's value, which is then not a
    // number.
    row("a TAB inside a field", "morlix/1 counter=1\tx", Kind::Damaged, Flaw::BadCounter, "counter=1\tx");
    row("first fault wins", "morlix/1 len=0 foo=1", Kind::Damaged, Flaw::BadLength, "len=0");
    row("public and note written after the scheme",
        "morlix/1 note=hi public=posteo.de scheme=a1 set=all len=9", Kind::Valid, Flaw::None,
        "morlix/1 set=all len=9 scheme=a1 public=posteo.de note=hi");
    row("public escapes read in either case", "morlix/1 public=a%0020b%00e9%043f%0025", Kind::Valid,
        Flaw::None, "morlix/1 public=a%0020b%00E9%043F%0025");
    row("public alone follows the window's settings", "morlix/1 public=x", Kind::Valid, Flaw::None,
        "morlix/1 public=x");
    // An empty public text is a fault, while the empty note below is valid and kept when written.
    row("empty public", "morlix/1 public=", Kind::Damaged, Flaw::BadText, "public=");
    row("raw Latin-1 in public", "morlix/1 public=gr\xfc\xdf", Kind::Damaged, Flaw::BadText,
        "public=gr\xfc\xdf");
    // An escape needs four digits, so %00 at the end of a value is incomplete and is not read as a
    // zero character.
    row("short escape in public", "morlix/1 public=%00", Kind::Damaged, Flaw::BadText, "public=%00");
    row("repeated public", "morlix/1 public=a public=a", Kind::Damaged, Flaw::RepeatedField, "public=a");
    row("empty note", "morlix/1 hash=MD5 note=", Kind::Valid, Flaw::None, "morlix/1 hash=MD5 note=");
    row("note with spaces and TABs", "morlix/1 counter=1 note=login:%0020alice%0009x", Kind::Valid,
        Flaw::None, "morlix/1 counter=1 note=login:%0020alice%0009x");
    row("raw space in a note", "morlix/1 note=a b", Kind::Damaged, Flaw::UnknownField, "b");
    row("require every group, written before the note",
        "morlix/1 note=x require=lower,upper,digit,one-of:!@#$", Kind::Valid, Flaw::None,
        "morlix/1 require=lower,upper,digit,one-of:!@#$ note=x");
    // Everything after one-of: belongs to the wanted characters, commas included: this rule asks
    // for one of ",", "%" and "é". That is why one-of has to be the last group in the list.
    row("require one-of with commas and escapes", "morlix/1 require=one-of:,%0025%00e9", Kind::Valid,
        Flaw::None, "morlix/1 require=one-of:,%0025%00E9");
    // The groups of a rule have a fixed order and may not repeat, so the reader refuses
    // digit,lower instead of sorting it. This differs from the fields themselves, which may come
    // in any order.
    row("require out of order", "morlix/1 require=digit,lower", Kind::Damaged, Flaw::BadRequirement,
        "require=digit,lower");
    row("require twice the same", "morlix/1 require=lower,lower", Kind::Damaged, Flaw::BadRequirement,
        "require=lower,lower");
    row("require nothing", "morlix/1 require=", Kind::Damaged, Flaw::BadRequirement, "require=");
    row("require an empty one-of", "morlix/1 require=lower,one-of:", Kind::Damaged, Flaw::BadRequirement,
        "require=lower,one-of:");
    row("require an unknown group", "morlix/1 require=symbol", Kind::Damaged, Flaw::BadRequirement,
        "require=symbol");
    // An empty login is a valid value and is written out as "login=". Leaving the field away
    // altogether is a different case and makes the record incomplete.
    row("lp2 in any order, written scheme first", "morlix/1 counter=1 len=16 rules=1111 login= scheme=lp2",
        Kind::Valid, Flaw::None, "morlix/1 scheme=lp2 login= rules=1111 len=16 counter=1");
    // Writing escapes only what needs it: %0040 is "@", which is printable and comes back as
    // itself, while the space stays %0020. The length of 35 and the largest counter are the upper
    // limits of lp2.
    row("lp2 with public and an escaped login",
        "morlix/1 scheme=lp2 login=a%0020b%0040c rules=0010 len=35 counter=4294967295 public=%2665",
        Kind::Valid, Flaw::None,
        "morlix/1 scheme=lp2 public=%2665 login=a%0020b@c rules=0010 len=35 counter=4294967295");
    row("lp2 len 5", "morlix/1 scheme=lp2 login=x rules=1000 len=5 counter=2", Kind::Valid, Flaw::None,
        "morlix/1 scheme=lp2 login=x rules=1000 len=5 counter=2");
    // The lp2 lengths run from 5 to 35. This row and the next lie one outside either end, and the
    // rows at 5 and 35 above are valid.
    row("lp2 len 4", "morlix/1 scheme=lp2 login=x rules=1111 len=4 counter=1", Kind::Damaged,
        Flaw::PeerLength, "len=4");
    row("lp2 len 36", "morlix/1 scheme=lp2 login=x rules=1111 len=36 counter=1", Kind::Damaged,
        Flaw::PeerLength, "len=36");
    // The rule is four binary digits with at least one 1. Rows with all zeros, three digits and a
    // 2 break one of these conditions each.
    row("lp2 rules 0000", "morlix/1 scheme=lp2 login=x rules=0000 len=16 counter=1", Kind::Damaged,
        Flaw::BadRules, "rules=0000");
    row("lp2 rules of three", "morlix/1 scheme=lp2 login=x rules=111 len=16 counter=1", Kind::Damaged,
        Flaw::BadRules, "rules=111");
    row("lp2 rules not binary", "morlix/1 scheme=lp2 login=x rules=1121 len=16 counter=1", Kind::Damaged,
        Flaw::BadRules, "rules=1121");
    // The fast scheme accepts counter=0, but lp2 and mpw count from 1. The value is fine by itself
    // and wrong only under the scheme, so both fields are reported.
    row("lp2 counter 0", "morlix/1 scheme=lp2 login=x rules=1111 len=16 counter=0", Kind::Damaged,
        Flaw::CounterFromZero, "counter=0 scheme=lp2");
    row("lp2 without counter", "morlix/1 scheme=lp2 login=x rules=1111 len=16", Kind::Damaged,
        Flaw::PeerIncomplete, "scheme=lp2");
    row("lp2 without login", "morlix/1 scheme=lp2 rules=1111 len=16 counter=1", Kind::Damaged,
        Flaw::PeerIncomplete, "scheme=lp2");
    // A field that belongs to another scheme is refused, not ignored, and is reported together
    // with the scheme it clashes with.
    row("lp2 with a hash", "morlix/1 scheme=lp2 hash=MD5 login=x rules=1111 len=16 counter=1", Kind::Damaged,
        Flaw::NotOfScheme, "hash=MD5 scheme=lp2");
    row("lp2 with a set", "morlix/1 set=all scheme=lp2 login=x rules=1111 len=16 counter=1", Kind::Damaged,
        Flaw::NotOfScheme, "set=all scheme=lp2");
    row("lp2 with an mpw field", "morlix/1 scheme=lp2 login=x rules=1111 len=16 counter=1 type=long",
        Kind::Damaged, Flaw::NotOfScheme, "type=long scheme=lp2");
    row("lp2 login with a broken escape", "morlix/1 scheme=lp2 login=%00 rules=1111 len=16 counter=1",
        Kind::Damaged, Flaw::BadText, "login=%00");
    row("lp2 with a note, written last", "morlix/1 note=hi scheme=lp2 login= rules=1111 len=16 counter=1",
        Kind::Valid, Flaw::None, "morlix/1 scheme=lp2 login= rules=1111 len=16 counter=1 note=hi");
    // purpose=auth is the default and is dropped on writing, so a record with it and one without
    // it get the same canonical text.
    row("mpw, purpose auth not written",
        "morlix/1 purpose=auth counter=1 algo=3 type=long name=Jane%0020Doe scheme=mpw", Kind::Valid,
        Flaw::None, "morlix/1 scheme=mpw name=Jane%0020Doe type=long algo=3 counter=1");
    row("mpw with every field",
        "morlix/1 scheme=mpw public=%26C4 name= type=phrase algo=0 counter=4294967295 purpose=rec "
        "context=first%0020pet",
        Kind::Valid, Flaw::None,
        "morlix/1 scheme=mpw public=%26C4 name= type=phrase algo=0 counter=4294967295 purpose=rec "
        "context=first%0020pet");
    row("mpw every type word", "morlix/1 scheme=mpw name=x type=pin algo=1 counter=1 purpose=ident",
        Kind::Valid, Flaw::None, "morlix/1 scheme=mpw name=x type=pin algo=1 counter=1 purpose=ident");
    row("mpw unknown type", "morlix/1 scheme=mpw name=x type=personal algo=3 counter=1", Kind::Damaged,
        Flaw::BadType, "type=personal");
    // The type words must match exactly in lower case, unlike hash names, which are read in any
    // case.
    row("mpw type in upper case", "morlix/1 scheme=mpw name=x type=Long algo=3 counter=1", Kind::Damaged,
        Flaw::BadType, "type=Long");
    row("mpw algo 4", "morlix/1 scheme=mpw name=x type=long algo=4 counter=1", Kind::Damaged,
        Flaw::BadAlgorithm, "algo=4");
    // algo=03 names a number in the valid range 0 to 3 but has a leading zero, which is refused
    // here as it is for len and counter.
    row("mpw algo 03", "morlix/1 scheme=mpw name=x type=long algo=03 counter=1", Kind::Damaged,
        Flaw::BadAlgorithm, "algo=03");
    row("mpw counter 0", "morlix/1 scheme=mpw name=x type=long algo=3 counter=0", Kind::Damaged,
        Flaw::CounterFromZero, "counter=0 scheme=mpw");
    row("mpw unknown purpose", "morlix/1 scheme=mpw name=x type=long algo=3 counter=1 purpose=login",
        Kind::Damaged, Flaw::BadPurpose, "purpose=login");
    row("mpw empty context", "morlix/1 scheme=mpw name=x type=long algo=3 counter=1 context=", Kind::Damaged,
        Flaw::BadText, "context=");
    row("mpw without a type", "morlix/1 scheme=mpw name=x algo=3 counter=1", Kind::Damaged,
        Flaw::PeerIncomplete, "scheme=mpw");
    row("mpw with a length", "morlix/1 scheme=mpw name=x type=long algo=3 counter=1 len=12", Kind::Damaged,
        Flaw::NotOfScheme, "len=12 scheme=mpw");
    row("mpw with an lp2 field", "morlix/1 scheme=mpw name=x type=long algo=3 counter=1 rules=1111",
        Kind::Damaged, Flaw::NotOfScheme, "rules=1111 scheme=mpw");
    // The fast scheme is the one without a scheme field, so there is nothing to name beside
    // login=x. The stretched row below reports both fields.
    row("a peer field on the fast scheme", "morlix/1 counter=2 login=x", Kind::Damaged, Flaw::NotOfScheme,
        "login=x");
    row("a peer field on the stretched scheme", "morlix/1 set=all len=20 scheme=a1 algo=3", Kind::Damaged,
        Flaw::NotOfScheme, "algo=3 scheme=a1");
}

void TestSiteRecord::grammar()
{
    QFETCH(QString, text);
    QFETCH(Kind, kind);
    QFETCH(Flaw, flaw);
    QFETCH(QString, written);

    const SiteRecord::Reading reading = SiteRecord::read(text);
    // The kind is compared before the flaw and the texts, since it decides what the last column
    // means in the branches below.
    QCOMPARE(reading.kind, kind);
    QCOMPARE(reading.flaw, flaw);
    if (kind == Kind::Valid) {
        // Comparing the written text checks the field order and the spelling together, which a
        // comparison of records alone would miss.
        QCOMPARE(SiteRecord::write(reading.record), written);
        // The canonical text is a fixed point.
        QCOMPARE(SiteRecord::read(written).record, reading.record);
    } else if (kind == Kind::Damaged || kind == Kind::Newer) {
        // A valid record and a text without one report no field, so this check is limited to the
        // two kinds that have something to point at.
        QCOMPARE(reading.field, written);
    }

    // Make refuses exactly the records that have a refusal to show, and a text that follows the
    // window leaves it every setting.
    const SiteRecord::Effect effect = SiteRecord::effectOf(reading, 9, charsetState(u"all"));
    // Both sides go through the effect, not the reading, because a valid record can still be
    // refused once the window's hash is known. The two functions must agree, or a site would be
    // refused without a message or show a message beside a password.
    QCOMPARE(SiteRecord::makesNoPassword(effect.kind),
             !SiteRecord::refusalText(QStringLiteral("site"), effect).isEmpty());
    QCOMPARE(SiteRecord::followsWindow(kind), kind == Kind::None || kind == Kind::Note);
    if (SiteRecord::followsWindow(kind)) {
        QVERIFY(!effect.ownHash && !effect.ownCharacterSet);
        // The hash index 9 passed in above must come through unchanged. A counter of 0 and a
        // length of 0 are the values for "not set".
        QCOMPARE(effect.settings.hashIndex, 9);
        QCOMPARE(effect.settings.variation.counter, 0u);
        QCOMPARE(effect.settings.variation.length, 0);
    }
}

void TestSiteRecord::customTextKeepsEveryUnit()
{
    // Lone surrogates in both orders, a pair, controls, space, DEL, "%", Latin-1 and the printable ends.
    const QString custom = QString(QChar(0xDC00)) + QChar(0xD800) + QChar(0xD83D) + QChar(0xDD11)
            + QChar(0xD800) + QStringLiteral("\t\n\r \x7f%%0041!~\xe9\xff") + QChar(0x20AC) + QChar(0xFFFF);
    // The flags must be set by hand: the custom text counts only with the custom flag on and the
    // flag for all characters off.
    CharacterSettingsState state;
    state.characterAllSelected = false;
    state.charactersCustomSelected = true;
    state.customCharacterSet = custom;

    const QString word = SiteRecord::characterSetWord(state);
    // The word becomes one field of a record, so it may hold neither a space, which would end the
    // field, nor anything outside printable ASCII.
    for (QChar c : word)
        QVERIFY2(c.unicode() >= 0x21 && c.unicode() <= 0x7E, qPrintable(word));
    // The custom text holds "%%0041". Each percent sign is escaped and the digits stay, giving
    // %0025%00250041. Left unescaped, the second sign would read back as the escape for "A" and
    // the text would change.
    QVERIFY(word.contains(QLatin1String("%0025%00250041!~%00E9%00FF%20AC%FFFF")));
    const std::optional<CharacterSettingsState> back = SiteRecord::parseCharacterSetWord(word, {});
    QVERIFY(back);
    QCOMPARE(back->customCharacterSet, custom);
    QVERIFY(back->charactersCustomSelected && !back->characterAllSelected);
    // And through a whole record as the strings file holds it.
    SiteRecord::Record record;
    record.characterSet = state;
    // The lone surrogates are the hard part of this round trip: a detour through UTF-8 would
    // replace them, so the units have to be escaped one by one.
    QCOMPARE(SiteRecord::read(SiteRecord::write(record)).record.characterSet->customCharacterSet, custom);
}

void TestSiteRecord::recordsThatChangeNothingKeepEveryVector()
{
    const QList<DerivationVector> vectors = loadDerivationVectors();
    // The exact number makes a truncated or partly parsed vector file fail here instead of
    // shortening the loop.
    QCOMPARE(vectors.size(), 155);
    // Four texts that set nothing: no text, an empty record, an explicit counter of 0 and a plain
    // note. Each must leave the window's password as it was, so adding a note to a site cannot
    // change its password.
    const QStringList extras = {QString(), QStringLiteral("morlix/1"), QStringLiteral("morlix/1 counter=0"),
                                QStringLiteral("written on a sticky note")};
    for (const DerivationVector &v : vectors) {
        const QString expected = v.expectsEmptySet() ? QStringLiteral("EMPTY_SET") : v.expected;
        for (const QString &extra : extras) {
            QVERIFY2(makeFor(v.publicString, extra, v.master, v.hashIndex, v.state()) == expected,
                     qPrintable(v.id + QStringLiteral(" with ") + extra));
        }
    }
}

void TestSiteRecord::ownVectors()
{
    const QList<SiteVector> vectors = loadSiteVectors(QStringLiteral("siterecord.tsv"));
    // This is a lower limit, not an exact count, so rows can be added to the file without touching
    // the test.
    QVERIFY(vectors.size() >= 25);
    for (const SiteVector &v : vectors) {
        const SiteRecord::Effect effect
                = SiteRecord::effectOf(SiteRecord::read(v.record), v.globalHash, v.globalChoice);
        const SiteRecord::Settings &s = effect.settings;
        // The effective settings are checked one by one before the password, so a failure shows
        // which of them went wrong. An index outside the list gives an empty name, which then
        // fails the comparison.
        QVERIFY2(Derivation::hashNames().value(s.hashIndex) == v.more.value(QStringLiteral("e_hash")),
                 qPrintable(v.id));
        QVERIFY2(SiteRecord::characterSetWord(s.choice) == v.more.value(QStringLiteral("e_set")),
                 qPrintable(v.id + QStringLiteral(": ") + SiteRecord::characterSetWord(s.choice)));
        QCOMPARE(s.variation.counter, v.more.value(QStringLiteral("e_counter")).toUInt());
        // The bytes to be hashed are the counter's prefix, the label and the master password, in
        // this order. Comparing them apart from the password tells a wrong input from a fault in
        // the hashing or the mapping to characters.
        QCOMPARE(Derivation::counterPrefix(s.variation.counter) + Derivation::inputBytes(v.label)
                         + Derivation::inputBytes(v.master),
                 QByteArray::fromHex(v.more.value(QStringLiteral("input_hex")).toLatin1()));
        // The length is left out for refused rows, since there no password of that length is made;
        // the checks above still apply to them.
        if (!v.refused())
            QCOMPARE(s.variation.length, v.more.value(QStringLiteral("e_len")).toInt());
        const QString made = makeFor(v.label, v.record, v.master, v.globalHash, v.globalChoice);
        QVERIFY2(made == v.expected, qPrintable(v.id + QStringLiteral(": ") + made));
    }
}

void TestSiteRecord::publicTextVectors()
{
    // tests/data/rules_vectors.py, from hashlib and the reference Argon2.
    const QList<QByteArray> lines = readFile(QStringLiteral(MORLIX_TEST_DATA "/rules.tsv")).split('\n');
    int rows = 0;
    // The first line is the header and is skipped. A final newline leaves one empty line at the
    // end, which has too few columns and is passed over by the test below.
    for (const QByteArray &line : lines.mid(1)) {
        const QList<QByteArray> f = line.split('\t');
        // The file serves two tests, and each picks its rows by the start of the id and the number
        // of columns: five here, six for the rows with a rule.
        if (f.size() != 5 || !f[0].startsWith("public-"))
            continue;
        ++rows;
        const QString label = QString::fromLatin1(f[1]);
        const QString record = QString::fromLatin1(f[2]);
        // Label and record are taken as they stand, while the master password and the expected
        // password are unescaped first, matching how the file spells these columns.
        const QString master = unescapeVectorField(QString::fromLatin1(f[3]));
        const QString expected = unescapeVectorField(QString::fromLatin1(f[4]));
        QCOMPARE(makeFor(label, record, master, 2, charsetState(u"hexl")), expected);

        // A renamed site that keeps its public text makes what its old label made without it.
        const SiteRecord::Reading reading = SiteRecord::read(record);
        QCOMPARE(reading.kind, Kind::Valid);
        SiteRecord::Record withoutPublic = reading.record;
        // The text is copied out before reset, as it becomes the label of the second derivation
        // and the optional is empty afterwards.
        const QString oldLabel = *withoutPublic.publicText;
        withoutPublic.publicText.reset();
        QCOMPARE(makeFor(oldLabel, SiteRecord::write(withoutPublic), master, 2, charsetState(u"hexl")),
                 expected);
    }
    // Rows that do not match are skipped silently, so a changed prefix or column count would leave
    // nothing tested. The count catches that.
    QCOMPARE(rows, 6);
}

void TestSiteRecord::siteRulesFindTheFirstCounter()
{
    // tests/data/rules_vectors.py searched the same counters with hashlib and the reference Argon2.
    const QList<QByteArray> lines = readFile(QStringLiteral(MORLIX_TEST_DATA "/rules.tsv")).split('\n');
    int rows = 0;
    for (const QByteArray &line : lines.mid(1)) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() != 6 || !f[0].startsWith("require-"))
            continue;
        ++rows;
        const QString id = QString::fromLatin1(f[0]);
        const QString label = QString::fromLatin1(f[1]);
        const QString master = QString::fromLatin1(f[3]);
        const SiteRecord::Reading reading = SiteRecord::read(QString::fromLatin1(f[2]));
        // The requirement is dereferenced below, so a row whose record is damaged or has no rule
        // must stop the test here.
        QVERIFY2(reading.kind == Kind::Valid && reading.record.requirement, qPrintable(id));
        const SiteRecord::Effect effect = SiteRecord::effectOf(reading, 2, charsetState(u"hexl"));
        // The search starts from the effective settings and the rule, and returns the counter it
        // found, if any, along with a refusal that is kept apart from "not found".
        const SiteRecord::CounterSearch search = SiteRecord::firstCounterMeeting(
                label, master, effect.settings, *reading.record.requirement);
        QCOMPARE(search.refusal, Derivation::Refusal::None);
        // For these rows the search ends without a counter. That is an ordinary result with no
        // refusal, and there is no password to compare.
        if (f[4] == "NONE") {
            QVERIFY2(!search.counter, qPrintable(id));
            continue;
        }
        // An empty optional is unequal to any number, so this also proves that a counter was found
        // before it is dereferenced below.
        QVERIFY2(search.counter == f[4].toUInt(), qPrintable(id));
        SiteRecord::Settings found = effect.settings;
        // The record itself is not changed: the found counter goes into a copy of the settings,
        // from which the password is made again. This shows that the counter alone is enough to
        // reproduce what the search saw.
        found.variation.counter = *search.counter;
        const QString password = SiteRecord::derive(label, master, found).password;
        QCOMPARE(password, unescapeVectorField(QString::fromLatin1(f[5])));
        QVERIFY(SiteRecord::meets(password, *reading.record.requirement));
    }
    QCOMPARE(rows, 8);
}

void TestSiteRecord::ruleObstaclesAreNamedBeforeSearching_data()
{
    QTest::addColumn<QString>("record"); // with its require=
    QTest::addColumn<QString>("obstacle"); // empty: some counter may meet the rule

    // The set has letters in both cases and nothing else, so no counter can bring a digit into the
    // password.
    QTest::newRow("letters only, a digit wanted") << "morlix/1 hash=SHA-256 set=grouped:1100000 require=digit"
                                                  << "the character set has no digit";
    QTest::newRow("lower hex, an upper letter wanted") << "morlix/1 hash=MD5 set=hexl require=upper"
                                                       << "the character set has no uppercase letter";
    QTest::newRow("upper hex, a lower letter wanted") << "morlix/1 hash=MD5 set=hexu require=lower,digit"
                                                      << "the character set has no lowercase letter";
    QTest::newRow("none of the other characters") << "morlix/1 hash=MD5 set=custom:abc123 require=one-of:!@"
                                                  << "the character set has none of “!@”";
    // Lower, upper and digit share no character, so three places are needed and the password has
    // two. The set itself would offer all three.
    QTest::newRow("too short for the groups") << "morlix/1 hash=MD5 set=all len=2 require=lower,upper,digit"
                                              << "a password of 2 characters cannot hold one of each";
    // The "a" is a lowercase letter and also the wanted other character, so one place can satisfy
    // both groups. Counting groups against the length would wrongly call this impossible.
    QTest::newRow("one character may hold two groups")
            << "morlix/1 hash=MD5 set=custom:a1 len=1 require=lower,one-of:a"
            << "";
    QTest::newRow("just long enough") << "morlix/1 hash=SHA-1 set=all len=3 require=lower,upper,digit"
                                      << "";
    // Without len= the password has the full length of the hash, so an unset length may not be
    // taken as 0 characters, which would be too short for any rule.
    QTest::newRow("full length counts") << "morlix/1 hash=MD5 set=hexl require=lower,digit"
                                        << "";
    QTest::newRow("stretched, too short")
            << "morlix/1 set=custom:aB1! len=3 scheme=a1 require=lower,upper,digit,one-of:!"
            << "a password of 3 characters cannot hold one of each";
    QTest::newRow("stretched, no digit") << "morlix/1 set=grouped:1100000 len=8 scheme=a1 require=digit"
                                         << "the character set has no digit";
}

void TestSiteRecord::ruleObstaclesAreNamedBeforeSearching()
{
    QFETCH(QString, record);
    QFETCH(QString, obstacle);
    const SiteRecord::Effect effect = SiteRecord::effectOf(record, 2, charsetState(u"all"));
    QCOMPARE(effect.kind, Kind::Valid);
    // The rule reaches the caller through the effect as well as through the reading; both the
    // obstacle check and the search below need it.
    QVERIFY(effect.requirement);
    QCOMPARE(SiteRecord::ruleObstacle(effect.settings, *effect.requirement), obstacle);
    if (obstacle.isEmpty())
        return;
    // No counter is tried: 10,000 stretched ones would take a quarter of an hour.
    CpuTimer timer;
    // The search is called although the obstacle is known, to show that it looks for obstacles
    // itself and does not rely on the caller having asked first.
    const SiteRecord::CounterSearch search = SiteRecord::firstCounterMeeting(
            QStringLiteral("site"), QStringLiteral("pw"), effect.settings, *effect.requirement);
    QVERIFY(!search.counter);
    QCOMPARE(search.refusal, Derivation::Refusal::None);
    // A search that tried its counters in vain would also end with no counter and no refusal. The
    // time is what tells it from one that stopped at once.
    QVERIFY(timer.elapsed() < 1000);
}

void TestSiteRecord::notesLiveBesideTheRecord_data()
{
    QTest::addColumn<QString>("recordText"); // a record's fields without its note; empty: none
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("extraText");

    // With no settings beside it, a note is stored as it is, without a record around it or any
    // escapes.
    QTest::newRow("a note alone stays plain") << QString() << "login: alice"
                                              << "login: alice";
    QTest::newRow("no note, no record") << QString() << QString() << QString();
    QTest::newRow("a note beside settings") << "morlix/1 hash=MD5 set=all"
                                            << "login: alice"
                                            << "morlix/1 hash=MD5 set=all note=login:%0020alice";
    // Stored plainly, this note would be read back as a record with counter 3 and would change the
    // password. It is therefore wrapped in an otherwise empty record, with its space as %0020.
    QTest::newRow("a note that looks like a record") << QString() << "morlix/1 counter=3"
                                                     << "morlix/1 note=morlix/1%0020counter=3";
    // The TAB becomes %0009, é becomes %00E9 and the percent sign %0025, so the note remains one
    // field of printable ASCII.
    QTest::newRow("a note with a TAB and Latin-1") << "morlix/1 counter=2"
                                                   << "a\tb\u00e9%"
                                                   << "morlix/1 counter=2 note=a%0009b%00E9%0025";
}

void TestSiteRecord::notesLiveBesideTheRecord()
{
    QFETCH(QString, recordText);
    QFETCH(QString, note);
    QFETCH(QString, extraText);

    // An empty text means that the site has no record, which a default Record stands for.
    const SiteRecord::Record record
            = recordText.isEmpty() ? SiteRecord::Record() : SiteRecord::read(recordText).record;
    // The two directions are checked against the same stored text: withNote must produce it and
    // noteOf must get the note back from it, whether it is plain or inside a record.
    QCOMPARE(SiteRecord::withNote(record, note), extraText);
    QCOMPARE(SiteRecord::noteOf(extraText), note);
    // The note makes nothing: the password is the record's.
    QCOMPARE(makeFor(QStringLiteral("s"), extraText, QStringLiteral("pw"), 9, charsetState(u"all")),
             makeFor(QStringLiteral("s"), recordText, QStringLiteral("pw"), 9, charsetState(u"all")));
}

void TestSiteRecord::sharedFastVectors()
{
    // These rows hold records of the fast scheme, the stretched ones have their own slot. A
    // refused row needs no branch, as makeFor returns a word in place of the password.
    const QList<SiteVector> vectors = loadFastSiteVectors();
    QCOMPARE(vectors.size(), 40);
    for (const SiteVector &v : vectors) {
        const QString made = makeFor(v.label, v.record, v.master, v.globalHash, v.globalChoice);
        QVERIFY2(made == v.expected, qPrintable(v.id + QStringLiteral(": ") + made));
    }
}

void TestSiteRecord::sharedStretchedVectors()
{
    // The stretched rows are loaded by the scheme's name, as it appears in scheme=a1.
    const QList<SiteVector> vectors = loadSharedSiteVectors(QStringLiteral("a1"));
    QCOMPARE(vectors.size(), 20);
    for (const SiteVector &v : vectors) {
        const QString made = makeFor(v.label, v.record, v.master, v.globalHash, v.globalChoice);
        QVERIFY2(made == v.expected, qPrintable(v.id + QStringLiteral(": ") + made));
    }
}

void TestSiteRecord::refusalNamesTheProblem_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("globalHash");
    QTest::addColumn<QString>("globalSet");
    QTest::addColumn<QString>("message"); // how it begins; empty: a password is made

    // The label and this opening are common to the messages for damaged records; a newer record
    // gets a different sentence, since nothing in it is known to be broken.
    const QString damaged = QStringLiteral("The settings of \"bank\" are damaged: ");
    QTest::newRow("newer") << "morlix/2 counter=1" << 2 << "all"
                           << "The settings of \"bank\" were made by a newer Morlix (morlix/2).";
    // The record is well formed: whether 20 characters are possible depends on the hash, which
    // comes from the window. Hash 2 is MD5 with 16 characters, so it is refused; the next row has
    // the same record over hash 9 and is accepted.
    QTest::newRow("len beyond the window's hash")
            << "morlix/1 len=20" << 2 << "all" << damaged + "len=20, but MD5 makes 16 characters.";
    QTest::newRow("the same len fits another window hash") << "morlix/1 len=20" << 9 << "all" << QString();
    // A hex set spends two characters on each byte, so the 20 bytes of SHA-1 give 40 characters,
    // and 41 is one too many. The hash comes from the record and the set from the window, so the
    // limit has to be worked out from the merged settings.
    QTest::newRow("len beyond the record's hash in hex")
            << "morlix/1 hash=SHA-1 len=41" << 2 << "hexu"
            << damaged + "len=41, but SHA-1 makes 40 characters.";
    QTest::newRow("bad counter") << "morlix/1 counter=01" << 2 << "all"
                                 << damaged
                    + "counter=01 is not a counter (0 to 4294967295, no leading zeros).";
    QTest::newRow("repeated") << "morlix/1 len=3 len=3" << 2 << "all" << damaged + "len is given twice.";
    QTest::newRow("unknown") << "morlix/1 foo=1" << 2 << "all"
                             << damaged + "foo=1 is not a setting Morlix knows.";
    // The stretched scheme uses no hash function, so the 16 characters of the window's MD5 do not
    // limit its 64.
    QTest::newRow("stretched len beyond the window's hash is no fault")
            << "morlix/1 set=all len=64 scheme=a1" << 2 << "all" << QString();
    QTest::newRow("stretched with a hash")
            << "morlix/1 hash=SHA-1 set=all len=20 scheme=a1" << 2 << "all"
            << damaged + "hash=SHA-1, but the stretched scheme (scheme=a1) uses no hash function.";
    QTest::newRow("stretched without len")
            << "morlix/1 set=all scheme=a1" << 2 << "all"
            << damaged + "the stretched scheme (scheme=a1) needs both set= and len=.";
    QTest::newRow("stretched too long")
            << "morlix/1 set=all len=200 scheme=a1" << 2 << "all"
            << damaged + "len=200, but the stretched scheme makes at most 128 characters.";
    // The set 1110001 has four ones, so four kinds of characters must appear, and three places
    // cannot hold them.
    QTest::newRow("stretched shorter than its groups")
            << "morlix/1 set=grouped:1110001 len=3 scheme=a1" << 2 << "all"
            << damaged
                    + "len=3, but set=grouped:1110001 needs at least 4 characters: one of each kind it must "
                      "hold.";
    QTest::newRow("unknown scheme") << "morlix/1 scheme=b7" << 2 << "all"
                                    << damaged + "scheme=b7 is a scheme this Morlix cannot make.";
    QTest::newRow("lp2 len 4") << "morlix/1 scheme=lp2 login= rules=1111 len=4 counter=1" << 2 << "all"
                               << damaged + "len=4, but the LessPass scheme makes 5 to 35 characters.";
    QTest::newRow("lp2 rules 0000") << "morlix/1 scheme=lp2 login= rules=0000 len=16 counter=1" << 2 << "all"
                                    << damaged
                    + "rules=0000 is not a rule (four digits 0 or 1 for lowercase, uppercase, digits and "
                      "symbols, at least one 1).";
    QTest::newRow("lp2 incomplete") << "morlix/1 scheme=lp2 login=" << 2 << "all"
                                    << damaged
                    + "the LessPass scheme (scheme=lp2) needs login=, rules=, len= and counter=.";
    QTest::newRow("lp2 counter 0") << "morlix/1 scheme=lp2 login= rules=1111 len=16 counter=0" << 2 << "all"
                                   << damaged + "counter=0, but the LessPass scheme counts from 1.";
    QTest::newRow("lp2 with a hash") << "morlix/1 scheme=lp2 login= rules=1111 len=16 counter=1 hash=MD5" << 2
                                     << "all"
                                     << damaged
                    + "hash=MD5 belongs to the fast and the stretched scheme, not to scheme=lp2.";
    QTest::newRow("mpw unknown type") << "morlix/1 scheme=mpw name=x type=huge algo=3 counter=1" << 2 << "all"
                                      << damaged
                    + "type=huge is not a type (maximum, long, medium, short, basic, pin, name or phrase).";
    QTest::newRow("mpw algo 4") << "morlix/1 scheme=mpw name=x type=long algo=4 counter=1" << 2 << "all"
                                << damaged + "algo=4 is not an algorithm (0 to 3).";
    QTest::newRow("mpw counter 0") << "morlix/1 scheme=mpw name=x type=long algo=3 counter=0" << 2 << "all"
                                   << damaged
                    + "counter=0, but the Spectre scheme counts from 1 (its counter 0 changes with time, so "
                      "its "
                      "passwords cannot be made again).";
    QTest::newRow("mpw incomplete") << "morlix/1 scheme=mpw name=x" << 2 << "all"
                                    << damaged
                    + "the Spectre scheme (scheme=mpw) needs name=, type=, algo= and counter=.";
    // The fast scheme has no word in the record, so the message calls it by name instead of
    // quoting a scheme= field.
    QTest::newRow("an mpw field on the fast scheme")
            << "morlix/1 context=x" << 2 << "all"
            << damaged + "context=x belongs to scheme=mpw, not to the fast scheme.";
    QTest::newRow("public empty") << "morlix/1 public=" << 2 << "all" << damaged + "public= names no text.";
    // Over hexl, MD5 would give 32 characters, fewer than the 35 asked for. The LessPass scheme
    // does not use the window's hash, so there is no fault.
    QTest::newRow("lp2 len beyond the window's hash is no fault")
            << "morlix/1 scheme=lp2 login= rules=1111 len=35 counter=1" << 2 << "hexl" << QString();
}

void TestSiteRecord::refusalNamesTheProblem()
{
    QFETCH(QString, record);
    QFETCH(int, globalHash);
    QFETCH(QString, globalSet);
    QFETCH(QString, message);

    const SiteRecord::Effect effect
            = SiteRecord::effectOf(SiteRecord::read(record), globalHash, charsetState(globalSet));
    const QString text = SiteRecord::refusalText(QStringLiteral("bank"), effect);
    // An empty column means that a password is made and the text must be empty too. Otherwise the
    // beginning is compared, which leaves the message free to go on after it.
    if (message.isEmpty())
        QCOMPARE(text, QString());
    else
        QVERIFY2(text.startsWith(message), qPrintable(text));
}

void TestSiteRecord::whatTwoTextsShare_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("globalHash");
    QTest::addColumn<bool>("sameSettings"); // the same passwords over these window settings
    QTest::addColumn<bool>("sameRecord"); // the same record, wherever its settings come from

    // The window's set "all" spelled as a custom text.
    CharacterSettingsState allAsCustom;
    // The characters that "all" resolves to are put into a custom text. Both words then describe
    // the same characters in the same order, which the row about one set in other words needs.
    allAsCustom.characterAllSelected = false;
    allAsCustom.charactersCustomSelected = true;
    allAsCustom.customCharacterSet = CharacterSets::resolve(charsetState(u"all")).set;
    const QString customAll = QStringLiteral("morlix/1 set=") + SiteRecord::characterSetWord(allAsCustom);

    const auto row = [](const char *name, const QString &a, const QString &b, int hash, bool settings,
                        bool record) { QTest::newRow(name) << a << b << hash << settings << record; };
    const auto t = [](const char *text) { return QString::fromLatin1(text); };
    // Neither text holds a record, so both follow the window. A note alone does not make two sites
    // differ.
    row("no text and a note", t(""), t("login: alice"), 2, true, true);
    // An empty record sets nothing, so the passwords agree, but having a record differs from
    // having none. The two predicates answer separate questions.
    row("an empty record and no text", t("morlix/1"), t(""), 2, true, false);
    row("the window's settings pinned", t("morlix/1 hash=MD5 set=all"), t(""), 2, true, false);
    // The text is that of the row above, but the window now has hash 9 while the record keeps MD5,
    // so the passwords part.
    row("a pin over other window settings", t("morlix/1 hash=MD5 set=all"), t(""), 9, false, false);
    row("one set in other words", customAll, t("morlix/1 set=all"), 2, true, false);
    row("fields in another order and case", t("morlix/1 counter=2 hash=md5"),
        t("morlix/1 hash=MD5 counter=2"), 2, true, true);
    // In the settings a missing counter and a counter of 0 are the same; in the record they are
    // not, because the 0 is kept when written.
    row("counter 0 written and left out", t("morlix/1 counter=0"), t("morlix/1"), 2, true, false);
    row("another counter", t("morlix/1 counter=1"), t("morlix/1 counter=2"), 2, false, false);
    row("another length", t("morlix/1 len=10"), t("morlix/1 len=11"), 2, false, false);
    row("the stretched scheme and the fast one", t("morlix/1 set=all len=16 scheme=a1"),
        t("morlix/1 set=all len=16"), 2, false, false);
    // A damaged record makes no password, so it does not share settings even with an identical
    // text. As records the two are still the same.
    row("damaged alike", t("morlix/1 foo=1"), t("morlix/1 foo=1"), 2, false, true);
    row("damaged differently", t("morlix/1 foo=1"), t("morlix/1  foo=1"), 2, false, false);
    row("damaged and no text", t("morlix/1 foo=1"), t(""), 2, false, false);
    row("newer alike", t("morlix/2 x=1"), t("morlix/2 x=1"), 2, false, true);
    // The record is valid, but 20 characters are more than MD5 makes. With no password on either
    // side the settings do not count as the same, just as for damaged records.
    row("longer than the window's hash makes", t("morlix/1 len=20"), t("morlix/1 len=20"), 2, false, true);
    row("lp2 in another order", t("morlix/1 scheme=lp2 login=a rules=1111 len=16 counter=1"),
        t("morlix/1 counter=1 len=16 rules=1111 login=a scheme=lp2"), 2, true, true);
    row("lp2 with another counter", t("morlix/1 scheme=lp2 login=a rules=1111 len=16 counter=1"),
        t("morlix/1 scheme=lp2 login=a rules=1111 len=16 counter=2"), 2, false, false);
    row("lp2 with public and without", t("morlix/1 scheme=lp2 login=a rules=1111 len=16 counter=1 public=b"),
        t("morlix/1 scheme=lp2 login=a rules=1111 len=16 counter=1"), 2, false, false);
    // As purpose=auth is the default, both texts read to the same record, so even the record
    // predicate answers yes.
    row("mpw with purpose=auth and without",
        t("morlix/1 scheme=mpw name=J type=long algo=3 counter=1 purpose=auth"),
        t("morlix/1 scheme=mpw name=J type=long algo=3 counter=1"), 2, true, true);
    row("mpw on another algorithm", t("morlix/1 scheme=mpw name=J type=long algo=3 counter=1"),
        t("morlix/1 scheme=mpw name=J type=long algo=2 counter=1"), 2, false, false);
}

void TestSiteRecord::whatTwoTextsShare()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, globalHash);
    QFETCH(bool, sameSettings);
    QFETCH(bool, sameRecord);

    const auto effect = [&](const QString &text) {
        return SiteRecord::effectOf(SiteRecord::read(text), globalHash, charsetState(u"all"));
    };
    // Each predicate is asked in both orders, as the answer may not depend on which text comes
    // first.
    QCOMPARE(SiteRecord::sameSettings(effect(a), effect(b)), sameSettings);
    QCOMPARE(SiteRecord::sameSettings(effect(b), effect(a)), sameSettings);
    QCOMPARE(SiteRecord::sameRecord(a, b), sameRecord);
    QCOMPARE(SiteRecord::sameRecord(b, a), sameRecord);
    // Where the predicate answers "the same", the passwords are.
    if (sameSettings) {
        // A wrong "the same" would be the costly error, as the password would change without
        // notice. Rows with different settings are not compared here, because nothing promises
        // that their passwords differ.
        const QString pw = QStringLiteral("pw");
        QCOMPARE(makeFor(QStringLiteral("site"), a, pw, globalHash, charsetState(u"all")),
                 makeFor(QStringLiteral("site"), b, pw, globalHash, charsetState(u"all")));
    }
}

void TestSiteRecord::pinnedRecordIgnoresLaterGlobalChanges()
{
    SiteRecord::Settings window;
    window.hashIndex = 9;
    window.choice = charsetState(u"custom:ab% \u20AC");
    window.variation.counter = 3;
    // Pinning copies the window's current settings into a record of their own, so that later
    // changes in the window no longer reach this site.
    const QString record = SiteRecord::write(SiteRecord::pinned(window));
    // The percent sign becomes %0025, the space %0020 and the euro sign %20AC. The length was not
    // set, so no len= is written, while the counter 3 is.
    QCOMPARE(record, QStringLiteral("morlix/1 hash=SHA-256 set=custom:ab%0025%0020%20AC counter=3"));

    const QString before = makeFor(QStringLiteral("site"), record, QStringLiteral("pw"), 9, window.choice);
    // SHA-256 gives 32 bytes and this set takes one character for each, so 32 is the full length.
    QCOMPARE(before.size(), 32);
    QCOMPARE(makeFor(QStringLiteral("site"), record, QStringLiteral("pw"), 2, charsetState(u"hexl")), before);
    // Without the pin the same global change moves the password.
    QVERIFY(makeFor(QStringLiteral("site"), QStringLiteral("morlix/1 counter=3"), QStringLiteral("pw"), 2,
                    charsetState(u"hexl"))
            != before);

    // A stretched site's pin holds no hash: the scheme uses none.
    window.scheme = SiteRecord::Scheme::Stretched;
    window.choice = charsetState(u"grouped:1111000");
    // The stretched scheme needs both set= and len=, so the pin would be incomplete without a
    // length.
    window.variation.length = 20;
    QCOMPARE(SiteRecord::write(SiteRecord::pinned(window)),
             QStringLiteral("morlix/1 set=grouped:1111000 len=20 counter=3 scheme=a1"));
}

// public= gives the password of its text on every label: the shared vectors of both schemes, with
// their label moved into public= and another label in its place.
void TestSiteRecord::publicTextReplacesTheLabel()
{
    const QString otherLabel = QStringLiteral("renamed.example");
    // The expected password was made with the vector's own text as the label. Getting it under an
    // unrelated label shows that the label no longer takes part.
    for (const DerivationVector &v : loadDerivationVectors()) {
        const QString expected = v.expectsEmptySet() ? QStringLiteral("EMPTY_SET") : v.expected;
        const QString record = withPublic(QStringLiteral("morlix/1"), v.publicString);
        QVERIFY2(makeFor(otherLabel, record, v.master, v.hashIndex, v.state()) == expected, qPrintable(v.id));
    }
    for (const QString &kind : {QStringLiteral("fast"), QStringLiteral("a1")}) {
        for (const SiteVector &v : loadSharedSiteVectors(kind)) {
            if (v.refused())
                continue; // a damaged record stays damaged with public= too
            // Some vectors have no record text, and public= needs a record to stand in, so those
            // start from the empty one. It sets nothing and leaves their passwords unchanged.
            const QString record
                    = withPublic(v.record.isEmpty() ? QStringLiteral("morlix/1") : v.record, v.label);
            QVERIFY2(makeFor(otherLabel, record, v.master, v.globalHash, v.globalChoice) == v.expected,
                     qPrintable(v.id));
        }
    }
    // On the fast and the stretched scheme a unit above U+00FF counts as "?", as in a label.
    const QString fast
            = withPublic(QStringLiteral("morlix/1 hash=SHA-256 set=all"), QStringLiteral("\u043f\u0430"));
    QCOMPARE(makeFor(otherLabel, fast, QStringLiteral("pw"), 2, charsetState(u"hexl")),
             makeFor(QStringLiteral("??"), QStringLiteral("morlix/1 hash=SHA-256 set=all"),
                     QStringLiteral("pw"), 2, charsetState(u"hexl")));
    const QString a1
            = withPublic(QStringLiteral("morlix/1 set=all len=20 scheme=a1"), QStringLiteral("\u20ac"));
    // The stretched scheme treats the euro sign the same way: one unit above U+00FF gives one
    // question mark.
    QCOMPARE(makeFor(otherLabel, a1, QStringLiteral("pw"), 2, charsetState(u"hexl")),
             makeFor(QStringLiteral("?"), QStringLiteral("morlix/1 set=all len=20 scheme=a1"),
                     QStringLiteral("pw"), 2, charsetState(u"hexl")));
}

// Records as an import writes them (the site in public=, so that any label keeps the password) give
// the peers' rows, over any window settings.
void TestSiteRecord::peerRecordsMakeThePeersPasswords()
{
    for (const LessPassRow &row : PeerVectors::lessPassPasswordRows()) {
        // A fresh record for each row keeps optional fields of one row from leaking into the next.
        // The fields are set directly, and write then has to turn them into text that reads back
        // as valid.
        SiteRecord::Record record;
        record.scheme = SiteRecord::Scheme::LessPass;
        record.publicText = row.site;
        record.login = row.profile.login;
        record.rules = row.profile.rules;
        record.length = quint32(row.profile.length);
        record.counter = row.profile.counter;
        const QString text = SiteRecord::write(record);
        // The window's MD5 and hexl have no place in this scheme. If either leaked into the
        // settings, the rows would fail.
        QVERIFY2(makeFor(QStringLiteral("imported"), text, row.master, 2, charsetState(u"hexl"))
                         == row.expected,
                 qPrintable(row.id + u' ' + text));
    }
    // The cache lives across the loop and is handed to each derivation. The scheme's user key
    // comes from a deliberately slow function, so rows that share one need not wait for it again.
    Spectre::UserKeyCache cache;
    int rows = 0;
    for (const SpectreRow &row : PeerVectors::spectreRows()) {
        if (!row.id.startsWith(QLatin1String("mpw_tests.xml")))
            continue; // every type, purpose, algorithm and a context; the CLI's rows share their keys
        SiteRecord::Record record;
        record.scheme = SiteRecord::Scheme::Spectre;
        record.publicText = row.site.name;
        record.fullName = row.fullName;
        record.type = row.site.type;
        record.algorithm = row.algorithm;
        record.counter = row.site.counter;
        record.purpose = row.site.purpose;
        // An empty context= is a fault in the grammar, so a row without a context must leave the
        // field unset instead of setting it to an empty text.
        if (!row.site.context.isEmpty())
            record.context = row.site.context;
        // The record goes through its text and back before it is used, so the rows also cover the
        // escapes for names, sites and contexts.
        const SiteRecord::Reading reading = SiteRecord::read(SiteRecord::write(record));
        QCOMPARE(reading.kind, Kind::Valid);
        const SiteRecord::Effect effect = SiteRecord::effectOf(reading, 11, charsetState(u"all"));
        // This calls derive directly because makeFor has no way to pass the cache on.
        const Derivation::Result made
                = SiteRecord::derive(QStringLiteral("imported"), row.master, effect.settings, &cache);
        QVERIFY2(made.password == row.expected, qPrintable(row.id));
        ++rows;
    }
    QCOMPARE(rows, 60); // mpw_tests.xml's rows without its four Personal ones
}

void TestSiteRecord::peerSchemesCountTheLabelAsTheFileKeepsIt()
{
    const QString lp2 = QStringLiteral("morlix/1 scheme=lp2 login= rules=1111 len=16 counter=1");
    const QString heart = QStringLiteral("\u2665 LessPass \u2665");
    // An unsaved label above Latin-1 makes what the saved one ("? LessPass ?") will make ...
    QCOMPARE(makeFor(heart, lp2, QStringLiteral("pw"), 2, charsetState(u"all")),
             makeFor(QStringLiteral("? LessPass ?"), lp2, QStringLiteral("pw"), 2, charsetState(u"all")));
    // ... and public= keeps the whole text, as LessPass has it.
    QCOMPARE(makeFor(QStringLiteral("? LessPass ?"), withPublic(lp2, heart), QStringLiteral("pw"), 2,
                     charsetState(u"all")),
             LessPass::derive(heart, LessPass::Profile(), QStringLiteral("pw")).password);
}

// Nothing here needs an event loop or a window, so the main function is made without an
// application object. The moc output is included below because the class with Q_OBJECT is declared
// in a source file and not in a header.
QTEST_APPLESS_MAIN(TestSiteRecord)
#include "tst_siterecord.moc"
