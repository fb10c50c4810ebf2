/*
 * Makes a password by hashing an optional counter prefix, the public string and the master
 * password as one run of bytes, then mapping the digest onto a character set or writing it as hex
 * digits. A constant table ties each hash index to its name, digest size and Crypto++ call.
 * Lookups by index share one bounds check, so an unknown index ends in an empty result, a zero or
 * a refusal. The smaller conversions are public too, and derive() puts them together.
 */
#include "derive/derivation.h"

// Has to stand before the Crypto++ headers: md2.h, md4.h and md5.h warn at compile time unless it
// is defined.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md2.h>
#include <cryptopp/md4.h>
#include <cryptopp/md5.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/secblock.h>
#include <cryptopp/sha.h>
#include <cryptopp/tiger.h>
#include <cryptopp/whrlpool.h>

#include <algorithm>

namespace Derivation {

namespace {

using CryptoPP::byte;

struct HashFunction
{
    const char *name;
    unsigned digestSize;
    void (*calculate)(byte *digest, const byte *input, size_t length);
};

template<class Hash>
constexpr HashFunction hashFunction(const char *name)
{
    // The lambda captures nothing, so it converts to a plain function pointer and the table can be
    // constexpr. Each call hashes with a fresh object, so no state passes from one digest to the
    // next.
    return {name, Hash::DIGESTSIZE, [](byte *digest, const byte *input, size_t length) {
                Hash().CalculateDigest(digest, input, length);
            }};
}

// The index is the identity of a hash function: it is what the settings file stores.
constexpr HashFunction hashFunctions[hashCount] = {
        hashFunction<CryptoPP::Weak1::MD2>("MD2"),       hashFunction<CryptoPP::Weak1::MD4>("MD4"),
        hashFunction<CryptoPP::Weak1::MD5>("MD5"),       hashFunction<CryptoPP::RIPEMD128>("RIPEMD-128"),
        hashFunction<CryptoPP::RIPEMD160>("RIPEMD-160"), hashFunction<CryptoPP::RIPEMD256>("RIPEMD-256"),
        hashFunction<CryptoPP::RIPEMD320>("RIPEMD-320"), hashFunction<CryptoPP::SHA1>("SHA-1"),
        hashFunction<CryptoPP::SHA224>("SHA-224"),       hashFunction<CryptoPP::SHA256>("SHA-256"),
        hashFunction<CryptoPP::SHA384>("SHA-384"),       hashFunction<CryptoPP::SHA512>("SHA-512"),
        hashFunction<CryptoPP::Tiger>("Tiger"),          hashFunction<CryptoPP::Whirlpool>("WHIRLPOOL"),
};

// The pointer leads into the constant table, so nobody frees it; callers must check for null
// before using it.
const HashFunction *hashFunctionAt(int index)
{
    return index >= 0 && index < hashCount ? &hashFunctions[index] : nullptr;
}

} // namespace

void writeInputBytes(const QString &text, unsigned char *out)
{
    for (QChar c : text)
        *out++ = c.unicode() <= 0xFF ? byte(c.unicode()) : byte('?');
}

bool countsUnitsAsQuestionMarks(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0xFF; });
}

QStringList hashNames()
{
    QStringList names;
    for (const HashFunction &hash : hashFunctions)
        names << QString::fromLatin1(hash.name);
    return names;
}

std::optional<int> hashIndexFromName(QStringView name)
{
    // Digits only: no sign, spaces or other bases, so that "1e1" or " 2" is not a hash function.
    const bool isNumber = !name.isEmpty() && name.size() <= 2
            && std::all_of(name.begin(), name.end(),
                           [](QChar c) { return c.isDigit() && c.unicode() < 0x80; });
    // A number is settled here and never tried as a name: "09" gives 9, while "14" gives nothing
    // because the last index is 13.
    if (isNumber) {
        const int index = name.toInt();
        return hashFunctionAt(index) ? std::optional<int>(index) : std::nullopt;
    }
    for (int i = 0; i < hashCount; ++i) {
        if (name.compare(QLatin1String(hashFunctions[i].name), Qt::CaseInsensitive) == 0)
            return i;
    }
    return std::nullopt;
}

int digestLength(int hashIndex)
{
    const HashFunction *hash = hashFunctionAt(hashIndex);
    return hash ? int(hash->digestSize) : 0;
}

QByteArray digest(int hashIndex, const QByteArray &input)
{
    const HashFunction *hash = hashFunctionAt(hashIndex);
    if (!hash)
        return {};
    // The bytes can start uninitialized because the hash function overwrites the whole digest.
    QByteArray out(hash->digestSize, Qt::Uninitialized);
    hash->calculate(reinterpret_cast<byte *>(out.data()), reinterpret_cast<const byte *>(input.constData()),
                    size_t(input.size()));
    return out;
}

QByteArray inputBytes(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    writeInputBytes(text, reinterpret_cast<byte *>(out.data()));
    return out;
}

int byte2hex(const unsigned char *bytes, unsigned int count, char *out, bool upper, bool countTerminator)
{
    static const char cHexarrayU[] = "0123456789ABCDEF";
    static const char cHexarrayL[] = "0123456789abcdef";
    // With no bytes the result is 0 even when countTerminator is set.
    if (count == 0)
        return 0;
    const char *digits = upper ? cHexarrayU : cHexarrayL;
    for (unsigned int i = 0; i < count; ++i) {
        *out++ = digits[bytes[i] >> 4];
        *out++ = digits[bytes[i] & 0x0F];
    }
    return int(2 * count + (countTerminator ? 1 : 0));
}

// The index carries over from byte to byte, so each character depends on all the digest bytes up
// to its own. With the set "abcde" the bytes 7, 4, 3 give the indices 2, 1, 4 and the text "cbe".
// The digest must hold at least length bytes.
QString mapOntoSet(const unsigned char *digest, int length, const QString &set)
{
    const qsizetype n = set.size();
    QString out;
    // Without this an empty set would mean a division by zero in the modulo below.
    if (n == 0)
        return out;
    out.reserve(length);
    qsizetype r = 0;
    for (int i = 0; i < length; ++i) {
        r = (r + digest[i]) % n;
        out.append(set.at(r));
    }
    return out;
}

QByteArray counterPrefix(quint32 counter)
{
    if (counter == 0)
        return {};
    // The explicit 16 is needed because the literal begins with a zero byte, where a search for
    // its end would stop at once. The zero after the number keeps its digits apart from the public
    // string: counter 1 with "2x" must not hash like counter 12 with "x".
    return QByteArray("\0morlix-counter\0", 16) + QByteArray::number(counter) + '\0';
}

int fullLength(int hashIndex, CharacterSets::Output output)
{
    return digestLength(hashIndex) * (output == CharacterSets::Output::Mapped ? 1 : 2);
}

Result derive(const QString &publicString, const QString &masterPassword, int hashIndex,
              const CharacterSettingsState &choice, const Variation &variation)
{
    Result result;
    if (publicString.isEmpty()) {
        result.refusal = Refusal::EmptyPublicString;
        return result;
    }
    if (masterPassword.isEmpty()) {
        result.refusal = Refusal::EmptyMasterPassword;
        return result;
    }
    const HashFunction *hash = hashFunctionAt(hashIndex);
    if (!hash) {
        result.refusal = Refusal::UnknownHash;
        return result;
    }

    // The secret input, its digest and the hex text live in SecByteBlocks, zeroed on destruction.
    const QByteArray prefix = counterPrefix(variation.counter);
    // The buffer is sized for all three parts in advance, one byte per unit. Their order and
    // layout decide the digest, so a change here changes the passwords already in use.
    const size_t inputLength = size_t(prefix.size() + publicString.size() + masterPassword.size());
    CryptoPP::SecByteBlock input(inputLength);
    std::copy(prefix.cbegin(), prefix.cend(), input.data());
    writeInputBytes(publicString, input.data() + prefix.size());
    writeInputBytes(masterPassword, input.data() + prefix.size() + publicString.size());
    CryptoPP::SecByteBlock digestBytes(hash->digestSize);
    hash->calculate(digestBytes.data(), input.data(), input.size());

    const CharacterSets::Choice resolved = CharacterSets::resolve(choice);
    result.output = resolved.output;
    // With SHA-1 and a mapped set the full result is 20 characters: a length of 8 gives 8, while 0
    // or 50 gives all 20.
    const int full = fullLength(hashIndex, resolved.output);
    // Only the characters kept are ever made, so no cut-off tail stays behind in memory.
    const int length = variation.length > 0 && variation.length < full ? variation.length : full;
    if (resolved.output == CharacterSets::Output::Mapped) {
        if (resolved.set.isEmpty()) {
            result.refusal = Refusal::EmptyCharacterSet;
            return result;
        }
        // Each character depends only on the bytes before it, so the first length bytes give them.
        result.password = mapOntoSet(digestBytes.data(), length, resolved.set);
        return result;
    }

    CryptoPP::SecByteBlock hex(2 * digestBytes.size() + 1);
    char *text = reinterpret_cast<char *>(hex.data());
    byte2hex(digestBytes.data(), unsigned(digestBytes.size()), text,
             resolved.output == CharacterSets::Output::HexUppercase, true);
    // byte2hex() counts the terminator but leaves writing it to its caller; the block has one
    // extra byte for it.
    text[2 * digestBytes.size()] = '\0';
    result.password = QString::fromLatin1(text, qsizetype(length));
    return result;
}

} // namespace Derivation
