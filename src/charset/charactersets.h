#pragma once

#include "charset/charactersettingsstate.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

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

// The dialog's custom line edit keeps at most this many UTF-16 units (QLineEdit's default maxLength).
constexpr qsizetype customTextMaxLength = 32767;

// What the dialog holds after setState(incoming) when it held previous. Its five radio buttons form
// one exclusive group: the last true mode in the order All, Grouped, HexL, HexU, Custom wins, with none
// true the previous mode stays. Groups are taken as they are; the custom text is cut to the line edit's
// length.
CharacterSettingsState applyState(const CharacterSettingsState &previous,
                                  const CharacterSettingsState &incoming);

// A character set named on a command line: all, hexl, hexu, grouped:BBBBBBB (seven 0/1 for a-z, A-Z, 0-9
// and special groups 1 to 4) or custom:TEXT. The mode (and the groups or custom text it names) replaces
// those of base; the rest of base stays. Nothing for any other text.
std::optional<CharacterSettingsState> parseCharset(QStringView text, const CharacterSettingsState &base);

} // namespace CharacterSets
