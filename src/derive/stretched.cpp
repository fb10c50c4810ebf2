#include "derive/stretched.h"

#include "derive/utf8bytes.h"
#include "secure/wipe.h"

#include <cryptopp/hkdf.h>
#include <cryptopp/secblock.h>
#include <cryptopp/sha.h>

#include <sodium.h>

#include <QByteArray>

namespace Stretched {

namespace {

using CryptoPP::byte;

// Changing any of these changes every a1 password: a new rule needs a new scheme name.
constexpr char saltDomain[] = "morlix/a1"; // followed by one zero byte
constexpr char streamInfo[] = "morlix/a1 chars";
constexpr unsigned long long opsLimit = 3;
constexpr size_t memLimit = size_t(64) * 1024 * 1024;
constexpr size_t keyBytes = 32;
constexpr size_t saltBytes = crypto_pwhash_SALTBYTES;
static_assert(saltBytes == 16);
// HKDF-SHA256's maximum output, 255 blocks of 32 bytes.
constexpr size_t streamBytes = size_t{255} * CryptoPP::SHA256::DIGESTSIZE;
// Two stream bytes pick one character, so a larger set could never be drawn from whole.
constexpr qsizetype maxSetSize = 65536;

bool sodiumReady()
{
    // Thread-safe once; sodium_init() answers 1 when another caller got there first.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

void appendBigEndian32(QByteArray &bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xFF));
}

// UTF-8 of the label as the strings file stores it: Latin-1, a unit above U+00FF as "?" (the hash
// input's own rule), so that the password made before a save is the one made after it.
QByteArray labelBytes(const QString &label)
{
    return QString::fromLatin1(Derivation::inputBytes(label)).toUtf8();
}

void saltFor(const QString &label, std::uint32_t counter, byte *salt)
{
    const QByteArray labelUtf8 = labelBytes(label);
    QByteArray input(saltDomain, sizeof saltDomain); // the terminating zero is the separator
    appendBigEndian32(input, std::uint32_t(labelUtf8.size()));
    input += labelUtf8;
    appendBigEndian32(input, counter);
    byte digest[CryptoPP::SHA256::DIGESTSIZE];
    CryptoPP::SHA256().CalculateDigest(digest, reinterpret_cast<const byte *>(input.constData()),
                                       size_t(input.size()));
    std::copy(digest, digest + saltBytes, salt);
}

bool stretch(const QString &masterPassword, const byte *salt, byte *key)
{
    QString normalized = masterPassword.normalized(QString::NormalizationForm_C);
    const CryptoPP::SecByteBlock password = Utf8Bytes::secret<CryptoPP::SecByteBlock>(normalized);
    // normalized() may hand back the caller's own string when there was nothing to change.
    if (normalized.constData() != masterPassword.constData())
        wipe(normalized);
    return crypto_pwhash(key, keyBytes, reinterpret_cast<const char *>(password.data()), password.size(),
                         salt, opsLimit, memLimit, crypto_pwhash_ALG_ARGON2ID13)
            == 0;
}

bool holdsEveryClass(QStringView candidate, const QList<QString> &classes)
{
    for (const QString &characters : classes) {
        bool found = false;
        for (QChar c : candidate)
            found = found || characters.contains(c);
        if (!found)
            return false;
    }
    return true;
}

// The stream runs out only when too few candidates pass the class rule. Hex takes at most 64 bytes,
// and a set without classes 128 draws of at most two bytes, each rejected with a chance below one half:
// running out there is less likely than 1 in 10^600. A class rule can make it real: all seven groups
// in 7 characters runs out for about one label in six (in 8 characters 1 in 430, in 13 or more below
// 1 in 10^24 for every choice), and the user then sees this refusal, never another password.
Derivation::Result draw(const byte *stream, const Alphabet &alphabet, int length)
{
    Derivation::Result result;
    const QString &set = alphabet.set;
    const size_t width = set.size() <= 256 ? 1 : 2;
    const std::uint32_t space = width == 1 ? 256 : 65536;
    const std::uint32_t limit = space - space % std::uint32_t(set.size());
    QString candidate(length, Qt::Uninitialized);
    size_t position = 0;
    for (;;) {
        for (int i = 0; i < length;) {
            if (position + width > streamBytes) {
                wipe(candidate);
                result.refusal = Derivation::Refusal::StreamExhausted;
                return result;
            }
            std::uint32_t value = stream[position];
            if (width == 2)
                value = value << 8 | stream[position + 1];
            position += width;
            if (value < limit)
                candidate[i++] = set[value % std::uint32_t(set.size())];
        }
        if (holdsEveryClass(candidate, alphabet.classes)) {
            result.password = candidate;
            return result;
        }
    }
}

QString hexDigits(const byte *stream, int length, bool upper)
{
    const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    QString out(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i) {
        const byte b = stream[i / 2];
        out[i] = QLatin1Char(digits[i % 2 == 0 ? b >> 4 : b & 0x0F]);
    }
    return out;
}

} // namespace

Alphabet alphabetFor(const CharacterSettingsState &state)
{
    const CharacterSets::Choice choice = CharacterSets::resolve(state);
    Alphabet alphabet{choice.output, choice.set, {}};
    if (choice.output != CharacterSets::Output::Mapped)
        return alphabet;
    if (state.characterAllSelected) {
        // Lower case, upper case, digits, and every other printable character as the fourth class.
        alphabet.classes = {CharacterSets::group(1), CharacterSets::group(2), CharacterSets::group(3), {}};
        for (int number = 4; number <= CharacterSets::groupCount; ++number)
            alphabet.classes.last() += CharacterSets::group(number);
    } else if (state.characterGroupedSelected) {
        for (int number = 1; number <= CharacterSets::groupCount; ++number) {
            if (state.*CharacterSets::groupFlags[number - 1])
                alphabet.classes << CharacterSets::group(number);
        }
    }
    return alphabet;
}

Derivation::Result derive(const QString &label, std::uint32_t counter, const Alphabet &alphabet, int length,
                          const QString &masterPassword)
{
    using Derivation::Refusal;
    Derivation::Result result;
    result.output = alphabet.output;
    const bool mapped = alphabet.output == CharacterSets::Output::Mapped;
    if (label.isEmpty())
        result.refusal = Refusal::EmptyPublicString;
    else if (masterPassword.isEmpty())
        result.refusal = Refusal::EmptyMasterPassword;
    else if (mapped && alphabet.set.isEmpty())
        result.refusal = Refusal::EmptyCharacterSet;
    else if (mapped && alphabet.set.size() > maxSetSize)
        result.refusal = Refusal::CharacterSetTooLarge;
    else if (length < minLength || length > maxLength)
        result.refusal = Refusal::LengthOutOfRange;
    else if (mapped && length < alphabet.classes.size())
        result.refusal = Refusal::LengthBelowClasses;
    if (result.refusal != Refusal::None)
        return result;

    byte salt[saltBytes];
    saltFor(label, counter, salt);
    CryptoPP::SecByteBlock key(keyBytes); // both wiped when they go
    CryptoPP::SecByteBlock stream(streamBytes);
    if (!sodiumReady() || !stretch(masterPassword, salt, key.data())) {
        result.refusal = Refusal::OutOfMemory; // never a weaker password in its place
        return result;
    }
    CryptoPP::HKDF<CryptoPP::SHA256>().DeriveKey(
            stream.data(), stream.size(), key.data(), key.size(), nullptr, 0, // no salt: HashLen zero bytes
            reinterpret_cast<const byte *>(streamInfo), sizeof streamInfo - 1);
    if (!mapped) {
        result.password
                = hexDigits(stream.data(), length, alphabet.output == CharacterSets::Output::HexUppercase);
        return result;
    }
    return draw(stream.data(), alphabet, length);
}

} // namespace Stretched
