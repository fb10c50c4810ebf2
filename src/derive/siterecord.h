#pragma once

#include "charset/charactersettingsstate.h"
#include "derive/derivation.h"
#include "derive/lesspass.h"
#include "derive/mpwscheme.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// A site's own settings: the text after the label on its line of the strings file, when it begins
// with "morlix/". "morlix/1" is followed by fields "key=value", one space apart:
//   hash=NAME  set=all|hexl|hexu|grouped:BBBBBBB|custom:TEXT  len=N  counter=N  scheme=a1  public=TEXT
// A field left out follows the window's (or morlix.ini's) setting, so "morlix/1" alone changes nothing.
// scheme=a1 is the stretched scheme (derive/stretched.h): it needs set= and len= (1 to 128), and takes
// no hash=. public= is the text the password is made from instead of the label.
// Two schemes make other generators' passwords and take none of the window's settings:
//   scheme=lp2 login=TEXT rules=LUDS len=5..35 counter=1..  (LessPass 2, derive/lesspass.h)
//   scheme=mpw name=TEXT type=T algo=0..3 counter=1.. [purpose=auth|ident|rec] [context=TEXT]
//                                                            (Master Password / Spectre, derive/mpwscheme.h)
// Every TEXT is escaped as custom: is (%XXXX for each UTF-16 unit outside "!".."~", and for "%").
namespace SiteRecord {

enum class Scheme { Fast, Stretched, LessPass, Spectre };

// A site's rule for its password: at least one character of each ticked group. Written
// "require=" and the groups, comma-separated, in this order: lower (a-z), upper (A-Z), digit (0-9),
// one-of:TEXT (any character of TEXT, escaped as custom: is), e.g. "require=lower,digit,one-of:!@#$".
struct Requirement
{
    bool lower = false;
    bool upper = false;
    bool digit = false;
    QString oneOf; // empty: no such group

    bool any() const { return lower || upper || digit || !oneOf.isEmpty(); }
    bool operator==(const Requirement &) const = default;
};

struct Record
{
    std::optional<int> hashIndex;
    std::optional<CharacterSettingsState> characterSet; // only its mode and that mode's groups or text count
    std::optional<quint32> length;
    std::optional<quint32> counter;
    Scheme scheme = Scheme::Fast;
    std::optional<QString> publicText; // never empty
    // scheme=lp2
    std::optional<QString> login;
    std::optional<LessPass::Rules> rules;
    // scheme=mpw
    std::optional<QString> fullName;
    std::optional<Spectre::Template> type;
    std::optional<int> algorithm;
    std::optional<Spectre::Purpose> purpose;
    std::optional<QString> context; // never empty
    std::optional<Requirement> requirement; // fast and a1
    std::optional<QString> note;

    bool operator==(const Record &) const = default;
};

enum class Kind {
    None, // no text after the label
    Note, // any text that does not begin with "morlix/": kept, and changes nothing
    Valid,
    Damaged,
    Newer, // morlix/2 or higher: a later Morlix wrote it
};

// What is wrong with a damaged record (or, for LengthBeyondFull, with a record over the settings it
// meets). The order is not significant; the first fault from the left is the one reported.
enum class Flaw {
    None,
    Spacing, // an empty field: two spaces in a row, or a space at either end
    BadVersion, // morlix/ followed by something other than a version number
    UnknownField,
    RepeatedField,
    BadHash,
    BadCharacterSet,
    BadLength,
    BadCounter,
    UnknownScheme, // a scheme this Morlix cannot make
    StretchedWithHash, // scheme=a1 makes no use of a hash function
    StretchedIncomplete, // scheme=a1 without set= or len=
    StretchedLength, // scheme=a1 with len= above 128
    LengthBelowClasses, // scheme=a1 with fewer characters than the set has classes
    LengthBeyondFull,
    BadText, // public=, note=, login=, name= or context= with a broken escape; an empty public= or context=
    BadRules,
    BadType,
    BadAlgorithm,
    BadPurpose,
    NotOfScheme, // a field the record's scheme makes no use of; field holds it and "scheme=…"
    PeerIncomplete, // scheme=lp2 or mpw without one of the fields it needs; field is "scheme=…"
    PeerLength, // scheme=lp2 with len= outside 5 to 35
    CounterFromZero, // scheme=lp2 or mpw with counter=0; field holds it and "scheme=…"
    BadRequirement,
};

struct Reading
{
    Kind kind = Kind::None;
    Record record; // Valid only
    Flaw flaw = Flaw::None; // Damaged only
    QString field; // the field at fault as written; for Newer, the version word ("morlix/2")
};

Reading read(QStringView extraText);

// A number as a record writes it (len=, counter=): plain decimal without sign, spaces or leading
// zeros, at most 4294967295.
std::optional<quint32> parseNumber(QStringView text);

// The canonical text: "morlix/1", then the fields that are set in the order hash, set, len, counter,
// scheme, public, require, note; on lp2 and mpw the scheme first, then public, the scheme's fields in
// the order above, and note.
QString write(const Record &record);

// A TEXT field's value as a record writes it: every UTF-16 unit outside "!".."~", and "%", as %XXXX.
QString escapedText(const QString &text);

// LessPass's rules as rules= writes them: four digits 0/1 for lowercase, uppercase, digits, symbols.
QString rulesWord(const LessPass::Rules &rules);
// The reverse; nothing unless four digits 0/1 with at least one 1.
std::optional<LessPass::Rules> parseRules(QStringView word);

// The extra text of an item with this record and note: the record with the note as its note=, or the
// note alone when the record holds nothing else (a plain note cannot begin with "morlix/").
QString withNote(Record record, const QString &note);
// The note an extra text holds, as a plain note or as a record's note=.
QString noteOf(QStringView extraText);

// A character set as a record writes it: the first mode that decides (lowercase hex, uppercase hex,
// all, grouped, custom), "custom:" with every unit outside "!".."~", and "%" itself, as %XXXX.
QString characterSetWord(const CharacterSettingsState &state);
// The reverse; the mode and its groups or text replace those of base. Nothing for a bad word.
std::optional<CharacterSettingsState> parseCharacterSetWord(QStringView word,
                                                            const CharacterSettingsState &base);

// The mpw settings of a site apart from its name (which is the label or public=).
struct SpectreSettings
{
    QString fullName;
    int algorithm = Spectre::latestAlgorithm;
    Spectre::Site site; // its name is left empty

    bool operator==(const SpectreSettings &) const = default;
};

// Everything that makes a password apart from the label and the master password.
struct Settings
{
    int hashIndex = -1; // the fast scheme's only
    CharacterSettingsState choice; // the fast and the stretched scheme's
    Derivation::Variation variation; // the fast and the stretched scheme's
    Scheme scheme = Scheme::Fast;
    QString publicText; // made from instead of the label; empty: the label
    LessPass::Profile lessPass; // scheme=lp2 only
    SpectreSettings spectre; // scheme=mpw only
};

struct Effect
{
    Kind kind = Kind::None; // Damaged and Newer make no password
    Flaw flaw = Flaw::None;
    QString field;
    Settings settings; // what Make uses, when it may make one
    // Which of the settings come from the record, not from the window.
    bool ownHash = false;
    bool ownCharacterSet = false;
    std::optional<Requirement> requirement; // the record's rule for its password
};

// The record of a reading over the window's settings. A len beyond what the effective hash and mode
// make damages the record here, since that depends on the settings the record leaves to the window.
Effect effectOf(const Reading &reading, int globalHashIndex, const CharacterSettingsState &globalChoice);
// A site's extra text over the window's settings: the one reading that the tree's mark, list, show,
// Make and Site Settings all go by, so that a record is damaged for all of them or for none.
Effect effectOf(QStringView extraText, int globalHashIndex, const CharacterSettingsState &globalChoice);

// A damaged record, or one a newer Morlix wrote: Make refuses the site rather than guess.
bool makesNoPassword(Kind kind);
// No text, or a note: the site takes every setting from the window (or morlix.ini).
bool followsWindow(Kind kind);
// Whether a change of the window's hash function or character set changes the site's password: it
// follows the window, or has a fast-scheme record without hash= or without set=.
bool takesWindowSettings(const Reading &reading);
// The extra text that gives such a site the hash function and character set of settings as its own;
// whatever else it holds (counter, length, public text, a note) stays.
QString pinnedText(QStringView extraText, const Settings &settings);
// Whether two effects surely make the same password for every master password, as far as shows
// without one; false when either makes none. Settings that resolve alike are the same, whether a
// record or the window holds them.
bool sameSettings(const Effect &a, const Effect &b);
// Whether two extra texts hold the same record, field by field: no text and notes alike, damaged or
// newer records only byte for byte. Unlike sameSettings this sees where a setting comes from.
bool sameRecord(QStringView a, QStringView b);

// Why no password is made for the site labelled label, in a sentence; empty when one is made.
QString refusalText(const QString &label, const Effect &effect);

// A record that holds the given settings in full, with the counter and length of variation.
Record pinned(const Settings &settings);

// The settings in a few words, as the window shows them: "MD2 · 94 characters", "SHA-256 · hex",
// "Stretched · 62 characters · 20 long", "LessPass · 16 characters", "Spectre · long".
QString summary(const Settings &settings);

// The text a site's password is made from: public= when the record has it, else the label. The peer
// schemes take the label as the strings file keeps it (a unit above U+00FF as "?"), so that the
// password made before a save is the one made after it; public= keeps any text whole.
QString siteText(const QString &label, const Settings &settings);

// Whether settings take nothing from the window (lp2 and mpw).
bool isPeerScheme(Scheme scheme);

// What this Morlix makes of sites' own settings, so that two computers can be compared:
// "Site settings: morlix/1 (schemes fast, a1, lp2 and mpw)". About and morlix-cli --version show it.
QString supportedText();

QString requirementWord(const Requirement &requirement);
std::optional<Requirement> parseRequirement(QStringView word);
// Whether the password holds at least one character of each of the rule's groups.
bool meets(const QString &password, const Requirement &requirement);
// Whether a password made for the site fails its rule: a hand-edited record can say require= of a
// counter whose password does not meet it. Both front-ends warn, and make it all the same.
bool breaksRule(const Effect &effect, const QString &password);

// What keeps every password of these settings from meeting the rule, whatever the counter, in words
// ("the character set has no digit", "a password of 2 characters cannot hold one of each"); empty
// when some password may meet it. Needs no master password, so the window can say it at once.
QString ruleObstacle(const Settings &settings, const Requirement &requirement);

// How many counters a search for one that meets a rule tries.
constexpr quint32 counterSearchLimit = 10000;
struct CounterSearch
{
    std::optional<quint32> counter; // none: no counter tried meets the rule
    Derivation::Refusal refusal = Derivation::Refusal::None; // why no password was made at all
};
// The first counter from settings' own upwards whose password meets the rule, trying at most limit
// counters (never past 4294967295); none at once when ruleObstacle() says none can. The stretched
// scheme costs 0.1 s a counter: off the GUI thread, where stopped() (asked before each counter) ends
// a search nobody waits for any more.
CounterSearch firstCounterMeeting(const QString &label, const QString &masterPassword, Settings settings,
                                  const Requirement &requirement, quint32 limit = counterSearchLimit,
                                  const std::function<bool()> &stopped = {});

// The password of a site with these settings, on its scheme. The stretched scheme takes about 0.1 s
// and 64 MiB, mpw about 0.2 s and 32 MiB for a user key that cache does not hold yet, lp2 about 20 ms:
// never on the GUI thread. Without a cache mpw makes the user key each time.
Derivation::Result derive(const QString &label, const QString &masterPassword, const Settings &settings,
                          Spectre::UserKeyCache *cache = nullptr);

} // namespace SiteRecord
