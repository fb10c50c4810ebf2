#pragma once

#include "derive/derivation.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// The LessPass 2 scheme "lp2", so that a LessPass user's passwords are made here byte for byte: PBKDF2
// of the master password salted by site, login and counter, read as one big number from which the
// characters are drawn. Crypto++ stays behind this header.
namespace LessPass {

// Fixed by LessPass: every one of these is part of every lp2 password.
constexpr int minLength = 5;
constexpr int maxLength = 35;
constexpr int iterations = 100000;
constexpr int entropyBytes = 32;

// Which groups a password draws from and holds at least one of: lowercase, uppercase, digits and the
// 32 ASCII symbols, in that order. At least one must be used.
struct Rules
{
    bool lowercase = true;
    bool uppercase = true;
    bool digits = true;
    bool symbols = true;

    bool operator==(const Rules &) const = default;
    bool any() const { return lowercase || uppercase || digits || symbols; }
};

// What makes a site's password besides the site and the master password; LessPass's defaults.
struct Profile
{
    QString login;
    Rules rules;
    int length = 16;
    std::uint32_t counter = 1; // 1 to 4294967295

    bool operator==(const Profile &) const = default;
};

// The groups' characters, in the order they join the pool.
QString group(int index); // 0 to 3

// PBKDF2-HMAC-SHA256 of password with salt, as UTF-8 without normalisation; for the scheme (100,000
// iterations, 32 bytes) and for measuring it. The result is a secret: the caller wipes it.
QByteArray pbkdf2(const QString &password, const QByteArray &salt, int iterations, int bytes);

// UTF-8(site) UTF-8(login) and the counter in lowercase hexadecimal without leading zeros.
QByteArray saltOf(const QString &site, const QString &login, std::uint32_t counter);

// The characters that entropy (big-endian) gives under rules; length must fit them (5 to 35, at
// least as many as groups used).
QString render(const QByteArray &entropy, const Rules &rules, int length);

// How many bits of choice a password of profile has: length × log2 of the pool, at most the 256 of
// the entropy it is drawn from.
double bitsOf(const Profile &profile);

// The password of site under profile. Refuses an empty site or master password, no groups
// (EmptyCharacterSet) and a length outside 5 to 35 (LengthOutOfRange). About 20 ms. The entropy and
// the UTF-8 of the master password are wiped before this returns.
Derivation::Result derive(const QString &site, const Profile &profile, const QString &masterPassword);

} // namespace LessPass
