#pragma once

#include "charset/charactersettingsstate.h"

#include <QString>

// The settings file: the hash function index and the whole character set choice, fourteen keys in
// the INI file's General section.
namespace SettingsFile {

struct Settings
{
    int hashIndex = 0;
    CharacterSettingsState characterSet;

    bool operator==(const Settings &) const = default;
};

// Missing keys take their defaults; values that do not convert take the toolkit's conversion.
Settings load(const QString &fileName);

// Sets the fourteen keys, keeping every other key of the file. False when the file was not written.
bool save(const QString &fileName, const Settings &settings);

} // namespace SettingsFile
