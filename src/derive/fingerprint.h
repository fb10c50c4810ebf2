#pragma once

#include <QString>

#include <array>

// Three symbols that a master password always shows and a typing error almost never does, so that
// a mistyped password is seen before it makes a password for a new account. The rule is fixed for
// good: every machine and every version must show the same symbols for the same password.
namespace Fingerprint {

constexpr int symbolCount = 3;
constexpr int shapeCount = 16;
constexpr int colourCount = 8;

struct Symbol
{
    int shape = 0; // 0 .. shapeCount - 1
    int colour = 0; // 0 .. colourCount - 1

    bool operator==(const Symbol &) const = default;
};

using Symbols = std::array<Symbol, symbolCount>;

// scrypt (N = 16384, r = 8, p = 1: about 16 MiB and tens of milliseconds) of the password's input
// bytes, the derivation's own. Never call it on the GUI thread.
Symbols of(const QString &masterPassword);

// "circle" .. "leaf" and "black" .. "reddish purple"; colours as 0xRRGGBB.
QString shapeName(int shape);
QString colourName(int colour);
unsigned colourRgb(int colour);

// "sky blue star": what a screen reader says and what morlix-cli prints.
QString name(Symbol symbol);
// "sky blue star, orange heart, black ring"
QString describe(const Symbols &symbols);

} // namespace Fingerprint
