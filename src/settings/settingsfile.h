#pragma once

#include "charset/charactersettingsstate.h"

#include <QString>

// The settings file: the hash function index, the whole character set choice and whether the
// clipboard is cleared after a copy, fifteen keys in the INI file's General section.
namespace SettingsFile {

// The one delay the window offers for clearing the clipboard.
constexpr int clearClipboardSeconds = 10;

struct Settings
{
    int hashIndex = 0;
    CharacterSettingsState characterSet;
    // 0: the clipboard keeps what was copied; clearClipboardSeconds: it is cleared after that long.
    int clearClipboardAfterSeconds = 0;

    bool operator==(const Settings &) const = default;
};

// Missing keys take their defaults; values that do not convert take the toolkit's conversion.
Settings load(const QString &fileName);

// Sets the fifteen keys, keeping every other key of the file. False when the file was not written.
bool save(const QString &fileName, const Settings &settings);

} // namespace SettingsFile
