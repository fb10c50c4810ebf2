#pragma once

#include "charset/charactersets.h"

#include <QStringView>

// A character settings state from the text morlix-cli takes ("all", "hexl", "hexu", "grouped:0010100",
// "custom:TEXT"), read by the core's own parser. A text it refuses throws, so the test fails loudly.
inline CharacterSettingsState charsetState(QStringView text)
{
    return CharacterSets::parseCharset(text, {}).value();
}
