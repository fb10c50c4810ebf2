#pragma once

#include "charset/charactersets.h"
#include "derive/derivation.h"

#include <QList>
#include <QString>

#include <cstdint>

// The stretched scheme "a1": Argon2id of the master password, salted by the label and the counter,
// expanded by HKDF into a stream from which the characters are drawn without bias. It costs about
// 0.1 s and 64 MiB, so that a leaked password no longer lets anyone test master-password guesses at
// the speed of a fast hash. Never call it on the GUI thread. libsodium stays behind this header.
namespace Stretched {

// The bytes of the scheme are fixed for good: every one of these is part of every a1 password.
constexpr int minLength = 1;
constexpr int maxLength = 128;

struct Alphabet
{
    CharacterSets::Output output = CharacterSets::Output::Mapped;
    QString set; // the ordered set the fast scheme uses for the same choice; empty for hex
    QList<QString> classes; // a candidate holds at least one character of each
};

// What a character set choice stands for on this scheme: the fast scheme's set, and as the class
// rule the ticked groups (grouped), lower case, upper case, digit and the rest (all), or none (custom).
Alphabet alphabetFor(const CharacterSettingsState &state);

// The a1 password of a label, or why there is none (Derivation::Refusal, the stretched scheme's
// refusals included). The label counts as the strings file keeps it
// (a unit above U+00FF as "?"), the master password as UTF-8 after NFC. The key, the stream and the
// password's bytes are wiped before this returns.
Derivation::Result derive(const QString &label, std::uint32_t counter, const Alphabet &alphabet, int length,
                          const QString &masterPassword);

} // namespace Stretched
