#pragma once

#include "settings/settingsfile.h"

// The hash index and character set choice exactly as the window ends up with them after reading
// loaded (what SettingsFile::load gives): the choice goes through the dialog's setState onto a fresh
// dialog, and an index the combo box does not hold leaves it with none, -1.
SettingsFile::Settings windowSettings(const SettingsFile::Settings &loaded);
