/*
 * Estimates how many bits of the master password a site's password can carry, and turns that
 * estimate into warnings. bitsOf is the source of the number: the peers' schemes supply their own
 * count, the others multiply length by the choice per character and cap the product. isWeak
 * compares the unrounded bits with weakBelowBits, while weakWarning and weakening round down to
 * whole bits. weakening compares the settings before and after a change, and weakeningWords puts
 * its result into text.
 */
#include "derive/strength.h"

#include "charset/charactersets.h"
#include "derive/stretched.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace Strength {

namespace {

constexpr double stretchedKeyBits = 256;

// Repeated characters add no choice: "custom:AA" makes "AAAA…" like "custom:A".
qsizetype distinctCharacters(const QString &set)
{
    QSet<char16_t> seen;
    for (QChar c : set)
        seen.insert(c.unicode());
    return seen.size();
}

// The password's length in characters, as the scheme makes it.
int lengthOf(const SiteRecord::Settings &settings, CharacterSets::Output output)
{
    if (settings.scheme == SiteRecord::Scheme::Stretched)
        return settings.variation.length;
    // On this scheme the length only shortens the hash's output. With a full length of 32, a
    // length of 8 gives 8, while 0 or 40 gives 32.
    const int full = Derivation::fullLength(settings.hashIndex, output);
    const int length = settings.variation.length;
    return length > 0 && length < full ? length : full;
}

} // namespace

double bitsOf(const SiteRecord::Settings &settings)
{
    // The peers' schemes take no character set: their own rules count.
    if (settings.scheme == SiteRecord::Scheme::LessPass)
        return LessPass::bitsOf(settings.lessPass);
    if (settings.scheme == SiteRecord::Scheme::Spectre)
        return Spectre::bitsOf(settings.spectre.site.type);
    const CharacterSets::Choice choice = CharacterSets::resolve(settings.choice);
    const bool stretched = settings.scheme == SiteRecord::Scheme::Stretched;
    const double cap = stretched ? stretchedKeyBits : 8.0 * Derivation::digestLength(settings.hashIndex);
    const int length = lengthOf(settings, choice.output);
    // The floor of 1 turns an empty set into log2(1) = 0 instead of minus infinity. Eight
    // characters from ten digits come to about 26.6 bits, and eight hex digits to 32.
    const double perCharacter = choice.output == CharacterSets::Output::Mapped
            ? std::log2(double(std::max<qsizetype>(distinctCharacters(choice.set), 1)))
            : 4.0;
    if (length <= 0 || cap <= 0)
        return 0;
    return std::min(cap, length * perCharacter);
}

bool isWeak(const SiteRecord::Settings &settings)
{
    if (SiteRecord::isPeerScheme(settings.scheme))
        return bitsOf(settings) < weakBelowBits;
    const CharacterSets::Choice choice = CharacterSets::resolve(settings.choice);
    const bool makesOne = settings.scheme == SiteRecord::Scheme::Stretched
            ? settings.variation.length > 0
            : Derivation::digestLength(settings.hashIndex) > 0;
    // bitsOf answers 0 here too, so without this test settings that make no password would be
    // called weak. A set of one repeated character does make one, and stays weak.
    if (!makesOne || (choice.output == CharacterSets::Output::Mapped && choice.set.isEmpty()))
        return false;
    return bitsOf(settings) < weakBelowBits;
}

QString weakWarning(const SiteRecord::Settings &settings)
{
    if (!isWeak(settings))
        return {};
    return QStringLiteral("Weak: about %1 bits — this password depends little on your master password")
            .arg(int(std::floor(bitsOf(settings))));
}

std::optional<Weakening> weakening(const SiteRecord::Effect *before, const SiteRecord::Effect &after)
{
    if (SiteRecord::makesNoPassword(after.kind) || !isWeak(after.settings))
        return std::nullopt;
    const int bitsAfter = int(std::floor(bitsOf(after.settings)));
    if (!before || SiteRecord::makesNoPassword(before->kind))
        return Weakening{std::nullopt, bitsAfter};
    const int bitsBefore = int(std::floor(bitsOf(before->settings)));
    // Whole bits are compared, so a drop from 39.9 to 39.2 is not reported: both round down to 39.
    if (bitsBefore <= bitsAfter)
        return std::nullopt; // as weak as it was, or stronger: nothing new to tell
    return Weakening{bitsBefore, bitsAfter};
}

QString weakeningWords(const Weakening &weakening)
{
    QString words = QStringLiteral("about %1 bits").arg(weakening.bitsAfter);
    if (weakening.bitsBefore)
        words += QStringLiteral(", was about %1").arg(*weakening.bitsBefore);
    return words;
}

} // namespace Strength
