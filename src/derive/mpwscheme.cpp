/*
 * Makes site passwords in two stages: a slow scrypt step turns full name and master password into
 * a user key, and a fast HMAC of the site's details under that key picks a template and its
 * characters. The algorithm number selects between variants of how lengths are counted and key
 * bytes are read, and it travels with the key so both stages agree. UserKeyCache keeps recent user
 * keys in memory, so that further sites of the same user skip scrypt. Its mutex guards the entries
 * and a generation number, but is not held while scrypt runs.
 */
#include "derive/mpwscheme.h"

#include "derive/utf8bytes.h"

#include <cryptopp/hmac.h>
#include <cryptopp/secblock.h>
#include <cryptopp/sha.h>

#include <sodium.h>

#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Spectre {

namespace {

using CryptoPP::byte;

// Fixed by the scheme: every one of these is part of every mpw password.
constexpr char authenticationScope[] = "com.lyndir.masterpassword";
constexpr char identificationScope[] = "com.lyndir.masterpassword.login";
constexpr char recoveryScope[] = "com.lyndir.masterpassword.answer";
// scrypt needs 128 × N × r bytes: 128 × 32768 × 8 is 32 MiB.
constexpr std::uint64_t scryptN = 32768;
constexpr std::uint32_t scryptR = 8;
constexpr std::uint32_t scryptP = 2;

// Each template letter stands for a character class of classOf. A template can have at most 31
// letters, because the 32-byte site key spends its first byte on choosing the template.
struct TemplateSet
{
    const char *word;
    std::vector<const char *> templates;
};

// Indexed by the value of Template, so the order must follow that enum. The order and number of
// templates within a set also decide which one a key byte picks.
const std::array<TemplateSet, 8> templateSets = {{
        {"maximum", {"anoxxxxxxxxxxxxxxxxx", "axxxxxxxxxxxxxxxxxno"}},
        {"long", {"CvcvnoCvcvCvcv", "CvcvCvcvnoCvcv", "CvcvCvcvCvcvno", "CvccnoCvcvCvcv", "CvccCvcvnoCvcv",
                  "CvccCvcvCvcvno", "CvcvnoCvccCvcv", "CvcvCvccnoCvcv", "CvcvCvccCvcvno", "CvcvnoCvcvCvcc",
                  "CvcvCvcvnoCvcc", "CvcvCvcvCvccno", "CvccnoCvccCvcv", "CvccCvccnoCvcv", "CvccCvccCvcvno",
                  "CvcvnoCvccCvcc", "CvcvCvccnoCvcc", "CvcvCvccCvccno", "CvccnoCvcvCvcc", "CvccCvcvnoCvcc",
                  "CvccCvcvCvccno"}},
        {"medium", {"CvcnoCvc", "CvcCvcno"}},
        {"short", {"Cvcn"}},
        {"basic", {"aaanaaan", "aannaaan", "aaannaaa"}},
        {"pin", {"nnnn"}},
        {"name", {"cvccvcvcv"}},
        {"phrase", {"cvcc cvc cvccvcv cvc", "cvc cvccvcvcv cvcv", "cv cvccv cvc cvcvccv"}},
}};

// The order of characters in a class is part of the result, since a key byte selects by position.
// A space in a phrase template takes the default: one choice, yet it still uses up its key byte.
const char *classOf(char letter)
{
    switch (letter) {
    case 'V':
        return "AEIOU";
    case 'C':
        return "BCDFGHJKLMNPQRSTVWXYZ";
    case 'v':
        return "aeiou";
    case 'c':
        return "bcdfghjklmnpqrstvwxyz";
    case 'A':
        return "AEIOUBCDFGHJKLMNPQRSTVWXYZ";
    case 'a':
        return "AEIOUaeiouBCDFGHJKLMNPQRSTVWXYZbcdfghjklmnpqrstvwxyz";
    case 'n':
        return "0123456789";
    case 'o':
        return "@&%?,=[]_:-+*$#!'^~;()/.";
    case 'x':
        return "AEIOUaeiouBCDFGHJKLMNPQRSTVWXYZbcdfghjklmnpqrstvwxyz0123456789!@#$%^&*()";
    default:
        return " ";
    }
}

const char *scopeOf(Purpose purpose)
{
    switch (purpose) {
    case Purpose::Identification:
        return identificationScope;
    case Purpose::Recovery:
        return recoveryScope;
    case Purpose::Authentication:
        break;
    }
    return authenticationScope;
}

// 258 is appended as the bytes 0, 0, 1, 2.
void appendBigEndian32(QByteArray &bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xFF));
}

// A length field followed by the text: UTF-8 bytes counted, or code points where the old algorithms
// counted characters.
void appendCounted(QByteArray &bytes, QStringView text, bool countBytes)
{
    // "é" is two UTF-8 bytes but one code point: the field says 2 or 1, and the same two bytes
    // follow either way.
    const QByteArray utf8 = Utf8Bytes::of(text);
    appendBigEndian32(bytes, std::uint32_t(countBytes ? utf8.size() : Utf8Bytes::codePoints(text)));
    bytes += utf8;
}

QByteArray userKeySalt(const QString &fullName, int algorithm)
{
    // The authentication scope is used whatever the site's purpose, so one user key serves all
    // purposes. Names are counted in bytes from algorithm 3, while password() does so for sites
    // from algorithm 2.
    QByteArray salt(authenticationScope);
    appendCounted(salt, fullName, algorithm >= 3);
    return salt;
}

// Algorithm 0 read each key byte as the high byte of a 16-bit value with the sign spread below it.
unsigned indexOf(byte b, int algorithm)
{
    if (algorithm > 0)
        return b;
    // Byte 3 becomes 768 and byte 200 becomes 51455. Among ten digits, byte 3 thus picks index 8
    // here, but index 3 in later algorithms.
    return b < 128 ? unsigned(b) * 256 : unsigned(b) * 256 + 255;
}

bool sodiumReady()
{
    // sodium_init gives 0 at first success, 1 when already initialised and -1 on failure. The
    // static runs it once, even with several threads, and keeps a failure for the life of the
    // process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QString templateWord(Template type)
{
    return QString::fromLatin1(templateSets[size_t(type)].word);
}

std::optional<Template> templateFromWord(QStringView word)
{
    for (size_t i = 0; i < templateSets.size(); ++i) {
        if (word == QLatin1String(templateSets[i].word))
            return Template(i);
    }
    return std::nullopt;
}

QString purposeWord(Purpose purpose)
{
    switch (purpose) {
    case Purpose::Identification:
        return QStringLiteral("ident");
    case Purpose::Recovery:
        return QStringLiteral("rec");
    case Purpose::Authentication:
        break;
    }
    return QStringLiteral("auth");
}

std::optional<Purpose> purposeFromWord(QStringView word)
{
    // Compares with purposeWord's own output, so the words are kept in one place; a new purpose
    // must be added to this list to be recognised.
    for (Purpose purpose : {Purpose::Authentication, Purpose::Identification, Purpose::Recovery}) {
        if (word == purposeWord(purpose))
            return purpose;
    }
    return std::nullopt;
}

// Multiplies the class sizes along each template and adds up the templates. "short" has only Cvcn:
// 21 × 5 × 21 × 10 = 22050 results, about 14.4 bits.
double bitsOf(Template type)
{
    double results = 0;
    for (const char *chosen : templateSets[size_t(type)].templates) {
        double count = 1;
        for (const char *letter = chosen; *letter; ++letter)
            count *= double(std::strlen(classOf(*letter)));
        results += count;
    }
    return std::log2(results);
}

UserKey::~UserKey()
{
    clear();
}

UserKey::UserKey(UserKey &&other) noexcept
{
    *this = std::move(other);
}

// The source is wiped after the copy, so the key exists in one object only. Without the
// self-check, assigning a key to itself would erase it.
UserKey &UserKey::operator=(UserKey &&other) noexcept
{
    if (this != &other) {
        bytes = other.bytes;
        keyAlgorithm = other.keyAlgorithm;
        valid = other.valid;
        other.clear();
    }
    return *this;
}

// A failed scrypt gives a wiped, invalid key instead of an exception; password() turns that into a
// refusal.
UserKey UserKey::of(const QString &fullName, const QString &masterPassword, int algorithm)
{
    UserKey key;
    key.keyAlgorithm = algorithm;
    const CryptoPP::SecByteBlock password = Utf8Bytes::secret<CryptoPP::SecByteBlock>(masterPassword);
    const QByteArray salt = userKeySalt(fullName, algorithm);
    // libsodium answers -1 when it cannot have the 32 MiB, where Crypto++ would throw.
    key.valid = sodiumReady()
            && crypto_pwhash_scryptsalsa208sha256_ll(
                       password.data(), password.size(), reinterpret_cast<const uint8_t *>(salt.constData()),
                       size_t(salt.size()), scryptN, scryptR, scryptP, key.bytes.data(), key.bytes.size())
                    == 0;
    if (!key.valid)
        key.clear();
    return key;
}

// The SHA-256 of the key as 64 uppercase hex digits, or empty for an invalid key; equal keys give
// equal identifiers.
QString UserKey::keyId() const
{
    if (!valid)
        return {};
    byte digest[CryptoPP::SHA256::DIGESTSIZE];
    CryptoPP::SHA256().CalculateDigest(digest, bytes.data(), bytes.size());
    return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex().toUpper());
}

void UserKey::clear()
{
    // sodium_memzero is not optimised away, as a plain memset before destruction could be.
    sodium_memzero(bytes.data(), bytes.size());
    valid = false;
}

Derivation::Result password(const UserKey &key, const Site &site)
{
    using Derivation::Refusal;
    Derivation::Result result;
    // The name is checked first, so an empty name with an invalid key reports EmptyPublicString.
    if (site.name.isEmpty())
        result.refusal = Refusal::EmptyPublicString;
    else if (key.isNull())
        result.refusal = Refusal::UserKeyOutOfMemory;
    if (result.refusal != Refusal::None)
        return result;

    const int algorithm = key.algorithm();
    // For site "abc" with counter 1 the message is the scope, 0 0 0 3, "abc", 0 0 0 1. An empty
    // context adds nothing, not even a zero length.
    QByteArray message(scopeOf(site.purpose));
    appendCounted(message, site.name, algorithm >= 2);
    appendBigEndian32(message, site.counter);
    if (!site.context.isEmpty())
        appendCounted(message, site.context, algorithm >= 2);

    CryptoPP::SecByteBlock siteKey(CryptoPP::SHA256::DIGESTSIZE);
    CryptoPP::HMAC<CryptoPP::SHA256>(key.bytes.data(), key.bytes.size())
            .CalculateDigest(siteKey.data(), reinterpret_cast<const byte *>(message.constData()),
                             size_t(message.size()));

    const std::vector<const char *> &templates = templateSets[size_t(site.type)].templates;
    // Byte 0 chooses the template. With the 21 "long" templates, byte 45 gives index 3
    // (CvccnoCvcvCvcv), but under algorithm 0 it is 11520 % 21 = 12 (CvccnoCvccCvcv).
    const char *chosen = templates[indexOf(siteKey[0], algorithm) % templates.size()];
    const size_t length = std::strlen(chosen);
    result.password.reserve(qsizetype(length));
    for (size_t i = 0; i < length; ++i) {
        const char *characters = classOf(chosen[i]);
        // Letter i uses byte i + 1, after the template's byte: 30 for a 'C' gives 30 % 21 = 9,
        // which is 'M'.
        result.password
                += QLatin1Char(characters[indexOf(siteKey[i + 1], algorithm) % std::strlen(characters)]);
    }
    return result;
}

Derivation::Result derive(const QString &fullName, int algorithm, const Site &site,
                          const QString &masterPassword)
{
    if (masterPassword.isEmpty()) {
        Derivation::Result result;
        result.refusal = site.name.isEmpty() ? Derivation::Refusal::EmptyPublicString
                                             : Derivation::Refusal::EmptyMasterPassword;
        return result;
    }
    return password(UserKey::of(fullName, masterPassword, algorithm), site);
}

// A random key for each cache makes its tags meaningless elsewhere. If libsodium is not ready, no
// user key becomes valid either, so nothing is stored under the unset key.
UserKeyCache::UserKeyCache()
{
    if (sodiumReady())
        randombytes_buf(sessionKey.data(), sessionKey.size());
}

UserKeyCache::~UserKeyCache()
{
    clear();
    sodium_memzero(sessionKey.data(), sessionKey.size());
}

// Identifies a user key without storing the master password. The length in the prefix fixes where
// the password ends and the salt begins, and the algorithm is included because some algorithms
// share the same salt.
QByteArray UserKeyCache::tagOf(const QString &fullName, int algorithm, const QString &masterPassword) const
{
    const CryptoPP::SecByteBlock password = Utf8Bytes::secret<CryptoPP::SecByteBlock>(masterPassword);
    QByteArray prefix(1, char(algorithm));
    appendBigEndian32(prefix, std::uint32_t(password.size()));
    const QByteArray salt = userKeySalt(fullName, algorithm);
    CryptoPP::HMAC<CryptoPP::SHA256> mac(sessionKey.data(), sessionKey.size());
    mac.Update(reinterpret_cast<const byte *>(prefix.constData()), size_t(prefix.size()));
    mac.Update(password.data(), password.size());
    mac.Update(reinterpret_cast<const byte *>(salt.constData()), size_t(salt.size()));
    QByteArray tag(CryptoPP::SHA256::DIGESTSIZE, Qt::Uninitialized);
    mac.Final(reinterpret_cast<byte *>(tag.data()));
    return tag;
}

Derivation::Result UserKeyCache::derive(const QString &fullName, int algorithm, const Site &site,
                                        const QString &masterPassword)
{
    if (masterPassword.isEmpty() || site.name.isEmpty())
        return Spectre::derive(fullName, algorithm, site, masterPassword);
    const QByteArray tag = tagOf(fullName, algorithm, masterPassword);
    std::uint64_t started;
    {
        QMutexLocker locker(&mutex);
        const auto found
                = std::find_if(entries.begin(), entries.end(), [&](const Entry &e) { return e.tag == tag; });
        if (found != entries.end()) {
            // Entries run from least to most recently used: a hit on A turns A, B, C into B, C, A.
            // The password is made under the lock because the key still belongs to the entry.
            std::rotate(found, found + 1, entries.end());
            return password(entries.back().key, site);
        }
        // Remembered before the lock is released, so that a clear() during scrypt can be noticed.
        started = generation;
    }
    UserKey key = UserKey::of(fullName, masterPassword, algorithm);
    Derivation::Result result = password(key, site);
    // A failed key is not stored, so the next call tries scrypt again.
    if (key.isNull())
        return result;
    QMutexLocker locker(&mutex);
    // A changed generation means clear() ran meanwhile; storing the key now would bring back what
    // it removed. The caller still gets the password.
    if (generation == started) {
        if (entries.size() >= size_t(capacity))
            entries.erase(entries.begin());
        // The move wipes key, so the password has to be made before this.
        entries.push_back({tag, std::move(key)});
    }
    return result;
}

// Does not count as a use: the order of eviction stays as it was.
bool UserKeyCache::holds(const QString &fullName, int algorithm, const QString &masterPassword) const
{
    const QByteArray tag = tagOf(fullName, algorithm, masterPassword);
    QMutexLocker locker(&mutex);
    return std::any_of(entries.begin(), entries.end(), [&](const Entry &e) { return e.tag == tag; });
}

void UserKeyCache::clear()
{
    QMutexLocker locker(&mutex);
    entries.clear(); // each key wipes itself
    // Under the same lock as the removal, so a derivation still running sees the change before it
    // can store its key.
    ++generation;
}

int UserKeyCache::size() const
{
    QMutexLocker locker(&mutex);
    return int(entries.size());
}

} // namespace Spectre
