#include "settings/settingsfile.h"

#include <QSettings>

namespace SettingsFile {

namespace {

const QString hashKey = QStringLiteral("SelectedHashfunction");
const QString customKey = QStringLiteral("CustomCharacterSet");

struct FlagKey
{
    const char *key;
    bool CharacterSettingsState::*field;
};

// Keys 2 to 13, in the order they are read and written; defaults are the record's own.
constexpr FlagKey flagKeys[] = {
    {"CharacterAllSelected", &CharacterSettingsState::characterAllSelected},
    {"CharacterGroupedSelected", &CharacterSettingsState::characterGroupedSelected},
    {"CharactersHexLowercaseSelected", &CharacterSettingsState::charactersHexLowercaseSelected},
    {"CharactersHexUppercaseSelected", &CharacterSettingsState::charactersHexUppercaseSelected},
    {"CharactersCustomSelected", &CharacterSettingsState::charactersCustomSelected},
    {"GroupAlphaLowercaseSelected", &CharacterSettingsState::groupAlphaLowercaseSelected},
    {"GroupAlphaUppercaseSelected", &CharacterSettingsState::groupAlphaUppercaseSelected},
    {"GroupNumSelected", &CharacterSettingsState::groupNumSelected},
    {"GroupSpecial1Selected", &CharacterSettingsState::groupSpecial1Selected},
    {"GroupSpecial2Selected", &CharacterSettingsState::groupSpecial2Selected},
    {"GroupSpecial3Selected", &CharacterSettingsState::groupSpecial3Selected},
    {"GroupSpecial4Selected", &CharacterSettingsState::groupSpecial4Selected},
};

} // namespace

Settings load(const QString &fileName)
{
    const QSettings file(fileName, QSettings::IniFormat);
    Settings settings;
    const CharacterSettingsState defaults;
    settings.hashIndex = file.value(hashKey, QStringLiteral("0")).toInt();
    for (const FlagKey &flag : flagKeys) {
        settings.characterSet.*flag.field =
            file.value(QLatin1String(flag.key), defaults.*flag.field).toBool();
    }
    settings.characterSet.customCharacterSet = file.value(customKey, QString()).toString();
    return settings;
}

bool save(const QString &fileName, const Settings &settings)
{
    QSettings file(fileName, QSettings::IniFormat);
    file.setValue(hashKey, settings.hashIndex);
    for (const FlagKey &flag : flagKeys)
        file.setValue(QLatin1String(flag.key), settings.characterSet.*flag.field);
    file.setValue(customKey, settings.characterSet.customCharacterSet);
    // A write failure shows only after sync().
    file.sync();
    return file.status() == QSettings::NoError;
}

} // namespace SettingsFile
