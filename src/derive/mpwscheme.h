#pragma once

#include "derive/derivation.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The Master Password / Spectre scheme "mpw", so that its users' passwords are made here byte for
// byte: scrypt of the master password salted by the user's full name gives a user key (about 0.2 s,
// 32 MiB: never on the GUI thread), from which HMAC-SHA256 gives each site's key in microseconds, and
// the key's bytes pick a template and its characters. libsodium and Crypto++ stay behind this header.
namespace Spectre {

constexpr int latestAlgorithm = 3;
constexpr int userKeyBytes = 64;

// The kinds of result, by the words a record uses for them.
enum class Template { Maximum, Long, Medium, Short, Basic, Pin, Name, Phrase };
enum class Purpose { Authentication, Identification, Recovery };

QString templateWord(Template type); // "maximum", "long", … "pin", "name", "phrase"
std::optional<Template> templateFromWord(QStringView word);
QString purposeWord(Purpose purpose); // "auth", "ident", "rec"
std::optional<Purpose> purposeFromWord(QStringView word);

// A site on this scheme, apart from the user's name and algorithm (which the user key holds).
struct Site
{
    QString name;
    std::uint32_t counter = 1; // 1 to 4294967295; Spectre's 0 (time-based) cannot be made again
    Template type = Template::Long;
    Purpose purpose = Purpose::Authentication;
    QString context; // empty: none

    bool operator==(const Site &) const = default;
};

// How many bits of choice a result of this type has: log2 of how many results its templates can give.
double bitsOf(Template type);

// A user key: a secret, wiped when it goes or is cleared, never copied.
class UserKey
{
public:
    UserKey() = default;
    ~UserKey();
    UserKey(UserKey &&other) noexcept;
    UserKey &operator=(UserKey &&other) noexcept;
    UserKey(const UserKey &) = delete;
    UserKey &operator=(const UserKey &) = delete;

    // Null when scrypt could not have its memory.
    static UserKey of(const QString &fullName, const QString &masterPassword, int algorithm);

    bool isNull() const { return !valid; }
    int algorithm() const { return keyAlgorithm; }
    // The uppercase hexadecimal SHA-256 of the key, which an export names to check a master password.
    QString keyId() const;
    void clear();

private:
    friend Derivation::Result password(const UserKey &key, const Site &site);
    std::array<unsigned char, userKeyBytes> bytes{};
    int keyAlgorithm = latestAlgorithm;
    bool valid = false;
};

// The site's result under key, in microseconds. Refuses an empty site name (EmptyPublicString) and a
// null key (UserKeyOutOfMemory); the site key is wiped before this returns.
Derivation::Result password(const UserKey &key, const Site &site);

// Both steps at once, for one password (morlix-cli).
Derivation::Result derive(const QString &fullName, int algorithm, const Site &site,
                          const QString &masterPassword);

// User keys made in this session, so that only the first password of a name costs scrypt. A key is
// found again only for the same name, algorithm and master password: each is filed under an HMAC of
// those under a random key of this session, never under the master password itself. Thread-safe.
class UserKeyCache
{
public:
    UserKeyCache();
    ~UserKeyCache();
    UserKeyCache(const UserKeyCache &) = delete;
    UserKeyCache &operator=(const UserKeyCache &) = delete;

    // The password of site, making the user key first when it is not held (on the calling thread).
    Derivation::Result derive(const QString &fullName, int algorithm, const Site &site,
                              const QString &masterPassword);
    // Whether the key for these is held, so that a password costs no scrypt.
    bool holds(const QString &fullName, int algorithm, const QString &masterPassword) const;
    // Wipes every key (a new master password, forgetting it, exit). A key still being made when this
    // is called is dropped when it is done.
    void clear();
    int size() const;

private:
    QByteArray tagOf(const QString &fullName, int algorithm, const QString &masterPassword) const;

    struct Entry
    {
        QByteArray tag;
        UserKey key;
    };
    static constexpr int capacity = 8;
    mutable QMutex mutex;
    std::array<unsigned char, 32> sessionKey{};
    std::vector<Entry> entries; // most recently used last
    std::uint64_t generation = 0;
};

} // namespace Spectre
