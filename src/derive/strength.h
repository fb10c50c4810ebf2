#pragma once

#include "derive/siterecord.h"

#include <QString>

// How much of the master password a site's passwords can carry. A password is only as hard to guess
// as the choices it could have been made from: its length times log2 of the set's distinct characters
// (4 bits per hex digit), never more than the hash's output on the fast scheme or the 256-bit key of
// the stretched one. A set of one character gives the same password for every master password: 0.
namespace Strength {

// Below this a password depends so little on the master password that a guesser needs no master
// password at all: the user is warned before using it.
constexpr double weakBelowBits = 40;

// The bits of the passwords these settings make; 0 for settings that make none (an unknown hash, an
// empty set).
double bitsOf(const SiteRecord::Settings &settings);

// Settings that make a password of fewer than weakBelowBits.
bool isWeak(const SiteRecord::Settings &settings);

// "Weak: about N bits — …" for weak settings, empty otherwise: the words every front-end shows.
QString weakWarning(const SiteRecord::Settings &settings);

} // namespace Strength
