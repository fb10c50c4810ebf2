#pragma once

#include "derive/siterecord.h"

#include <QString>

#include <optional>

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

// Settings that a change (of the strings file, or of the window's settings a site follows) left weak
// and weaker than they were, in whole bits as the warnings count them.
struct Weakening
{
    std::optional<int> bitsBefore; // nothing when there was no site, or its record made no password
    int bitsAfter = 0;
};
// The weakening from before to after: after makes weak passwords, with fewer whole bits than before
// made; nothing when after makes no password or is not weaker. before is null for a new site.
std::optional<Weakening> weakening(const SiteRecord::Effect *before, const SiteRecord::Effect &after);
// "about 6 bits, was about 104"; "about 6 bits" without bits before.
QString weakeningWords(const Weakening &weakening);

} // namespace Strength
