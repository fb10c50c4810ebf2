/*
 * Makes a password from a site, login, counter and master password by stretching the master
 * password once and then spending the resulting 256-bit number piece by piece. The public derive
 * checks its input, has PBKDF2 fill the entropy and hands that to render. There each choice, first
 * of characters and then of positions, is the remainder of dividing one shared number, so a draw
 * depends on the draws before it. Changing the order of draws, the order of groups or a divisor
 * therefore changes the passwords.
 */
#include "derive/lesspass.h"

#include "derive/utf8bytes.h"
#include "secure/wipe.h"

#include <cryptopp/pwdbased.h>
#include <cryptopp/secblock.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace LessPass {

namespace {

using CryptoPP::byte;

constexpr std::array<const char *, 4> groups = {
        "abcdefghijklmnopqrstuvwxyz",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
        "0123456789",
        "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
};

// In the order of groups, because callers pair the two by index.
std::array<bool, 4> used(const Rules &rules)
{
    return {rules.lowercase, rules.uppercase, rules.digits, rules.symbols};
}

// The big number as bytes, most significant first; (E, r) = divmod(E, divisor) in place.
unsigned divideInPlace(CryptoPP::SecByteBlock &number, unsigned divisor)
{
    unsigned remainder = 0;
    for (byte &digit : number) {
        // Long division in base 256. The remainder stays below divisor, so the quotient fits a
        // byte for divisors 1 to 256. Bytes 1, 4 (260) divided by 26 become 0, 10 with remainder
        // 0.
        const unsigned value = remainder << 8 | digit;
        digit = byte(value / divisor);
        remainder = value % divisor;
    }
    return remainder;
}

void derive(const CryptoPP::SecByteBlock &password, const QByteArray &salt, int iterations, byte *out,
            size_t bytes)
{
    CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA256>().DeriveKey(
            out, bytes, 0, password.data(), password.size(), reinterpret_cast<const byte *>(salt.constData()),
            size_t(salt.size()), unsigned(iterations));
}

} // namespace

QString group(int index)
{
    return QString::fromLatin1(groups.at(size_t(index)));
}

double bitsOf(const Profile &profile)
{
    qsizetype pool = 0;
    const std::array<bool, 4> flags = used(profile.rules);
    for (size_t i = 0; i < flags.size(); ++i)
        pool += flags[i] ? qsizetype(std::strlen(groups[i])) : 0;
    // Without this, an empty pool would reach log2(0). All four groups give 26 + 26 + 10 + 32 = 94
    // characters, so length 16 has about 104.9 bits.
    if (pool == 0 || profile.length <= 0)
        return 0;
    return std::min(8.0 * entropyBytes, profile.length * std::log2(double(pool)));
}

QByteArray pbkdf2(const QString &password, const QByteArray &salt, int iterations, int bytes)
{
    QByteArray key(bytes, Qt::Uninitialized);
    derive(Utf8Bytes::secret<CryptoPP::SecByteBlock>(password), salt, iterations,
           reinterpret_cast<byte *>(key.data()), size_t(bytes));
    return key;
}

QByteArray saltOf(const QString &site, const QString &login, std::uint32_t counter)
{
    // Site "site", login "me" and counter 26 give "siteme1a".
    return Utf8Bytes::of(site) + Utf8Bytes::of(login) + QByteArray::number(counter, 16);
}

QString render(const QByteArray &entropy, const Rules &rules, int length)
{
    // A copy, because each draw overwrites the number with its quotient; the block wipes itself
    // when freed.
    CryptoPP::SecByteBlock number(reinterpret_cast<const byte *>(entropy.constData()),
                                  size_t(entropy.size()));
    QString pool;
    QList<QString> usedGroups;
    const std::array<bool, 4> flags = used(rules);
    for (size_t i = 0; i < flags.size(); ++i) {
        if (flags[i]) {
            usedGroups << group(int(i));
            pool += usedGroups.last();
        }
    }
    QString password;
    password.reserve(length);
    // Leaves room for one character of each used group: length 16 with four groups draws 12 here.
    for (qsizetype i = usedGroups.size(); i < length; ++i)
        password += pool[divideInPlace(number, unsigned(pool.size()))];
    QString extra;
    for (const QString &characters : usedGroups)
        extra += characters[divideInPlace(number, unsigned(characters.size()))];
    // The divisor is the current size, so a character goes before an existing one and never last.
    // The divisor must not be zero: derive's minimum length of 5 leaves at least one pool
    // character even with four groups.
    for (QChar c : extra)
        password.insert(divideInPlace(number, unsigned(password.size())), c);
    wipe(extra);
    return password;
}

Derivation::Result derive(const QString &site, const Profile &profile, const QString &masterPassword)
{
    using Derivation::Refusal;
    Derivation::Result result;
    // The first failing check decides the refusal, and all of them come before the slow PBKDF2.
    if (site.isEmpty())
        result.refusal = Refusal::EmptyPublicString;
    else if (masterPassword.isEmpty())
        result.refusal = Refusal::EmptyMasterPassword;
    else if (!profile.rules.any())
        result.refusal = Refusal::EmptyCharacterSet;
    else if (profile.length < minLength || profile.length > maxLength)
        result.refusal = Refusal::LengthOutOfRange;
    if (result.refusal != Refusal::None)
        return result;

    QByteArray entropy(entropyBytes, Qt::Uninitialized);
    derive(Utf8Bytes::secret<CryptoPP::SecByteBlock>(masterPassword),
           saltOf(site, profile.login, profile.counter), iterations, reinterpret_cast<byte *>(entropy.data()),
           size_t(entropyBytes));
    result.password = render(entropy, profile.rules, profile.length);
    wipe(entropy);
    return result;
}

} // namespace LessPass
