#pragma once

#include "charset/charactersets.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Turning a public string and a master password into a password. Crypto++ stays behind this header.
namespace Derivation {

constexpr int hashCount = 14;

// The hash functions' names by index, as the window's combo box lists them.
QStringList hashNames();

// The index of a hash function named as the combo box lists it (any case) or by its index, 0 to 13.
std::optional<int> hashIndexFromName(QStringView name);

// Digest length in bytes of a hash index; 0 for an index that is not a hash function.
int digestLength(int hashIndex);

// The digest of raw bytes with the hash function of an index; empty for an unknown index.
QByteArray digest(int hashIndex, const QByteArray &input);

// One byte per UTF-16 code unit: U+0000..U+00FF as themselves, anything else as '?'.
QByteArray inputBytes(const QString &text);
// The same into a buffer of text.size() bytes that the caller owns (and wipes).
void writeInputBytes(const QString &text, unsigned char *out);
// Whether some unit of the text is above U+00FF, so that it counts as '?' and the text is weaker
// than it looks ("пароль" and "секрет" make the same passwords).
bool countsUnitsAsQuestionMarks(const QString &text);

// Two hex digits per byte, high nibble first; no terminating zero is written. Returns 2 * count, plus
// one when countTerminator is set (the caller's buffer holds 2 * count + 1 and writes the zero).
int byte2hex(const unsigned char *bytes, unsigned int count, char *out, bool upper, bool countTerminator);

// Each digest byte adds to a running index modulo the set's size and picks one character.
QString mapOntoSet(const unsigned char *digest, int length, const QString &set);

// Why no password was made. The last five come only from the stretched scheme (Stretched::derive).
enum class Refusal {
    None,
    EmptyPublicString,
    EmptyMasterPassword,
    UnknownHash,
    EmptyCharacterSet,
    CharacterSetTooLarge, // more than 65536 characters: two stream bytes cannot reach them all
    LengthOutOfRange, // not 1 .. 128
    LengthBelowClasses, // too short to hold one character of every class
    OutOfMemory, // Argon2id could not have its 64 MiB
    UserKeyOutOfMemory, // scrypt could not have the 32 MiB of an mpw user key
    StreamExhausted, // no candidate met the class rule before the stream ran out
};

// What a site's own settings change in the derivation; the defaults make today's passwords.
struct Variation
{
    quint32 counter = 0; // from 1: the hash input begins with counterPrefix(counter)
    int length = 0; // from 1: the password is the first length characters of the full result
};

// 0x00 "morlix-counter" 0x00, the counter in ASCII decimal, 0x00; empty for 0. No public string can
// begin with a zero byte, so no counter gives a password that another label gives today.
QByteArray counterPrefix(quint32 counter);

// How many characters the full result has: the digest length, twice that in hexadecimal; 0 for an
// index that is not a hash function.
int fullLength(int hashIndex, CharacterSets::Output output);

struct Result
{
    Refusal refusal = Refusal::None;
    CharacterSets::Output output = CharacterSets::Output::Mapped;
    QString password; // empty unless refusal is None
};

// The checks in the order the user meets them: public string, master password, hash function, and
// the character set (mapping modes only). The secret bytes are wiped before this returns. A length
// beyond the full result gives the full result; callers check it first (SiteRecord::effectOf).
Result derive(const QString &publicString, const QString &masterPassword, int hashIndex,
              const CharacterSettingsState &choice, const Variation &variation = {});

} // namespace Derivation
