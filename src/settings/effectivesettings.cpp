/*
 * Reduces loaded settings to a hash index in range, or -1, and the state CharacterSets::applyState
 * yields; the clipboard delay keeps its default.
 */
#include "settings/effectivesettings.h"

#include "charset/charactersets.h"
#include "derive/derivation.h"

SettingsFile::Settings effectiveSettings(const SettingsFile::Settings &loaded)
{
    SettingsFile::Settings settings;
    settings.hashIndex
            = loaded.hashIndex >= 0 && loaded.hashIndex < Derivation::hashCount ? loaded.hashIndex : -1;
    settings.characterSet = CharacterSets::applyState(CharacterSettingsState(), loaded.characterSet);
    return settings;
}
