#pragma once

#include <QString>

// The whole character set choice: five mutually exclusive modes, seven groups, the custom text.
// Groups and custom text keep their values while another mode is chosen.
struct CharacterSettingsState
{
    bool characterAllSelected = true;
    bool characterGroupedSelected = false;
    bool charactersHexLowercaseSelected = false;
    bool charactersHexUppercaseSelected = false;
    bool charactersCustomSelected = false;
    bool groupAlphaLowercaseSelected = true;
    bool groupAlphaUppercaseSelected = true;
    bool groupNumSelected = true;
    bool groupSpecial1Selected = true;
    bool groupSpecial2Selected = true;
    bool groupSpecial3Selected = true;
    bool groupSpecial4Selected = true;
    QString customCharacterSet;

    bool operator==(const CharacterSettingsState &) const = default;
};
