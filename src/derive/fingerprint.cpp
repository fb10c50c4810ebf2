/*
 * Turns a master password into a few coloured shapes by stretching its input bytes with scrypt
 * under a fixed salt, one output byte per symbol. The other functions turn the two indices of a
 * symbol into names and an RGB value, and give an empty string or 0 for an index out of range. The
 * order of both tables is part of the rule, since the indices point into them.
 */
#include "derive/fingerprint.h"

#include "derive/derivation.h"

#include <cryptopp/scrypt.h>
#include <cryptopp/secblock.h>

#include <QStringList>

namespace Fingerprint {

namespace {

// Changing any of these changes every user's symbols: a new rule needs a new salt ("-v2").
constexpr char salt[] = "morlix-fingerprint-v1";
constexpr CryptoPP::word64 cost = 16384;
constexpr unsigned blockSize = 8;
constexpr unsigned parallelization = 1;

// Colour-blind safe (Okabe and Ito), in this order.
struct Colour
{
    const char *name;
    unsigned rgb;
};
constexpr Colour colours[colourCount] = {
        {"black", 0x000000},  {"orange", 0xE69F00}, {"sky blue", 0x56B4E9},  {"bluish green", 0x009E73},
        {"yellow", 0xF0E442}, {"blue", 0x0072B2},   {"vermilion", 0xD55E00}, {"reddish purple", 0xCC79A7},
};

constexpr const char *shapes[shapeCount] = {
        "circle", "square", "triangle", "diamond",  "pentagon", "hexagon", "star", "heart",
        "cross",  "plus",   "ring",     "crescent", "drop",     "arrow",   "bolt", "leaf",
};

} // namespace

Symbols of(const QString &masterPassword)
{
    CryptoPP::SecByteBlock input(size_t(masterPassword.size()));
    Derivation::writeInputBytes(masterPassword, input.data());
    CryptoPP::SecByteBlock key(symbolCount);
    // The salt goes in without the terminating zero of its literal, hence the minus one.
    CryptoPP::Scrypt().DeriveKey(key.data(), key.size(), input.data(), input.size(),
                                 reinterpret_cast<const CryptoPP::byte *>(salt), sizeof salt - 1, cost,
                                 blockSize, parallelization);
    Symbols symbols;
    // The high four bits pick one of 16 shapes and the low three one of 8 colours, so neither
    // index can leave its table: 0x7A gives shape 7 and colour 2, a "sky blue heart".
    for (int i = 0; i < symbolCount; ++i) // bit 3 of each byte is left unused
        symbols[i] = {key[i] >> 4, key[i] & 7};
    return symbols;
}

QString shapeName(int shape)
{
    return shape >= 0 && shape < shapeCount ? QString::fromLatin1(shapes[shape]) : QString();
}

QString colourName(int colour)
{
    return colour >= 0 && colour < colourCount ? QString::fromLatin1(colours[colour].name) : QString();
}

unsigned colourRgb(int colour)
{
    return colour >= 0 && colour < colourCount ? colours[colour].rgb : 0;
}

QString name(Symbol symbol)
{
    return colourName(symbol.colour) + QLatin1Char(' ') + shapeName(symbol.shape);
}

QString describe(const Symbols &symbols)
{
    QStringList names;
    for (const Symbol &symbol : symbols)
        names << name(symbol);
    return names.join(QStringLiteral(", "));
}

} // namespace Fingerprint
