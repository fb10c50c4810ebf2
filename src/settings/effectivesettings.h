#pragma once

#include "settings/settingsfile.h"

// The hash index and character set choice in effect after reading loaded (what SettingsFile::read
// gives), exactly as the window ends up with them: the choice goes through the dialog's setState
// onto a fresh dialog, and an index the combo box does not hold leaves it with none, -1.
SettingsFile::Settings effectiveSettings(const SettingsFile::Settings &loaded);
