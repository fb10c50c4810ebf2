#pragma once

#include "settings/settingsfile.h"

#include <QStringList>

// What differs between two settings, one line per setting in the file's order, in the user's words
// ("Hash function: MD2 → MD5", "Character set: 94 → 62 characters"): a question about unsaved
// settings names what a Save would write, since every later password depends on it.
QStringList settingsChanges(const SettingsFile::Settings &from, const SettingsFile::Settings &to);
