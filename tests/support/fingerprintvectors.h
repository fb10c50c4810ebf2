/*
 * A fixed table of master passwords with the fingerprint text expected for each, so that a test
 * can loop over the rows and compare.
 */
#pragma once

#include <QList>
#include <QString>

struct FingerprintVector
{
    // Tells which case a row covers. It points to a string literal, so it stays valid in every
    // copy of the row.
    const char *label;
    QString masterPassword;
    QString names;
};

// Computed by tests/data/fingerprint_vectors.py with Python's hashlib.scrypt (OpenSSL), not with
// Crypto++; rerun it to see where each line comes from.
inline QList<FingerprintVector> fingerprintVectors()
{
    // The two Cyrillic words and the row of question marks are six characters each and share one
    // result, because each Cyrillic letter counts as "?". Changing the length of one would break
    // that match. The key symbol takes two UTF-16 units in a QString, and the long password is 36
    // characters repeated 28 times, 1008 in all.
    return {
            {"one character", QStringLiteral("a"),
             QStringLiteral("yellow circle, yellow diamond, bluish green plus")},
            {"ASCII", QStringLiteral("correct horse"),
             QStringLiteral("vermilion heart, orange diamond, yellow cross")},
            {"ASCII, one key off", QStringLiteral("correct hprse"),
             QStringLiteral("vermilion hexagon, reddish purple cross, reddish purple heart")},
            {"ASCII punctuation", QStringLiteral("tbxrbw456&"),
             QStringLiteral("bluish green diamond, vermilion star, blue hexagon")},
            {"Latin-1", QString::fromUtf8("Grüße, été ÿ"),
             QStringLiteral("black pentagon, black circle, sky blue star")},
            {"Cyrillic counts as ?", QString::fromUtf8("пароль"),
             QStringLiteral("orange diamond, orange ring, yellow diamond")},
            {"other Cyrillic, same ?s", QString::fromUtf8("секрет"),
             QStringLiteral("orange diamond, orange ring, yellow diamond")},
            {"six question marks", QStringLiteral("??????"),
             QStringLiteral("orange diamond, orange ring, yellow diamond")},
            {"euro sign", QString::fromUtf8("100€"),
             QStringLiteral("vermilion cross, orange star, orange ring")},
            {"outside the BMP", QString::fromUtf8("key🔑"),
             QStringLiteral("black crescent, vermilion square, orange pentagon")},
            {"long", QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz").repeated(28),
             QStringLiteral("yellow cross, reddish purple plus, black drop")},
    };
}
