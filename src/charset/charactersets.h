#pragma once

#include "charset/charactersettingsstate.h"

#include <QString>

#include <array>

namespace CharacterSets {

constexpr int groupCount = 7;

// The flag of group 1 to 7, in the order the groups are joined.
constexpr std::array<bool CharacterSettingsState::*, groupCount> groupFlags = {
        &CharacterSettingsState::groupAlphaLowercaseSelected,
        &CharacterSettingsState::groupAlphaUppercaseSelected,
        &CharacterSettingsState::groupNumSelected,
        &CharacterSettingsState::groupSpecial1Selected,
        &CharacterSettingsState::groupSpecial2Selected,
        &CharacterSettingsState::groupSpecial3Selected,
        &CharacterSettingsState::groupSpecial4Selected,
};

// The characters of group 1 to 7, in the order they are joined. Together exactly "!" to "~".
QString group(int number);

// Every printable ASCII character from "!" (0x21) to "~" (0x7E), ascending.
QString allPrintable();

// The code units of text in ascending order of value, duplicates kept (surrogate halves sort apart).
QString sortString(QString text);

// The ticked groups joined in group order, then sorted.
QString groupedSet(const CharacterSettingsState &state);

// The custom text sorted, nothing removed.
QString customSet(const CharacterSettingsState &state);

enum class Output { HexLowercase, HexUppercase, Mapped };

struct Choice
{
    Output output = Output::Mapped;
    QString set; // empty for the hexadecimal outputs
};

// The one place that decides what a choice stands for: the first mode flag that is set, in the order
// lowercase hex, uppercase hex, all, grouped, custom; none of them gives the empty set.
Choice resolve(const CharacterSettingsState &state);

// What the count label shows: 16 for hexadecimal, otherwise the set's length in code units.
int characterCount(const CharacterSettingsState &state);

} // namespace CharacterSets
