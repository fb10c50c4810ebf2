#include "settings/settingsfile.h"

#include "io/savefile.h"
#include "io/utf8.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace SettingsFile {

namespace {

const QString hashKey = QStringLiteral("SelectedHashfunction");
const QString customKey = QStringLiteral("CustomCharacterSet");
const QString clearClipboardKey = QStringLiteral("ClearClipboardAfterSeconds");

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

// Detects a file that was cut short. Values are compared as the file holds them, UTF-8 text; one
// holding a lone surrogate half cannot be stored as it is, so only its key is checked.
bool sameContents(const QSettings &expected, const QSettings &onDisk)
{
    const QStringList keys = expected.allKeys();
    if (keys != onDisk.allKeys())
        return false;
    for (const QString &key : keys) {
        const QVariant a = expected.value(key);
        const QVariant b = onDisk.value(key);
        if (hasLoneSurrogate(a.toString()))
            continue;
        const bool isList = a.typeId() == QMetaType::QStringList || b.typeId() == QMetaType::QStringList;
        if (isList ? a.toStringList() != b.toStringList() : a.toString().toUtf8() != b.toString().toUtf8())
            return false;
    }
    return true;
}

QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

Settings load(const QString &fileName)
{
    const QSettings file(fileName, QSettings::IniFormat);
    Settings settings;
    const CharacterSettingsState defaults;
    settings.hashIndex = file.value(hashKey, QStringLiteral("0")).toInt();
    for (const FlagKey &flag : flagKeys) {
        settings.characterSet.*flag.field
                = file.value(QLatin1String(flag.key), defaults.*flag.field).toBool();
    }
    settings.characterSet.customCharacterSet = file.value(customKey, QString()).toString();
    // The window offers one delay: any other positive number (a hand-edited file) means that one.
    settings.clearClipboardAfterSeconds
            = file.value(clearClipboardKey, QStringLiteral("0")).toInt() > 0 ? clearClipboardSeconds : 0;
    return settings;
}

bool save(const QString &fileName, const Settings &settings)
{
    // QSettings writes a file this small in one buffered write, and on a full disk it reports
    // success after replacing the file with an empty one. So it writes a scratch copy, which is
    // read back and checked, and the real file is replaced by an unbuffered atomic save.
    QTemporaryDir scratchDir;
    if (!scratchDir.isValid())
        return false;
    const QString scratch = scratchDir.filePath(QStringLiteral("morlix.ini"));
    if (QFile::exists(fileName) && !QFile::copy(fileName, scratch))
        return false;

    QSettings file(scratch, QSettings::IniFormat);
    file.setValue(hashKey, settings.hashIndex);
    for (const FlagKey &flag : flagKeys)
        file.setValue(QLatin1String(flag.key), settings.characterSet.*flag.field);
    file.setValue(customKey, settings.characterSet.customCharacterSet);
    file.setValue(clearClipboardKey, settings.clearClipboardAfterSeconds);
    file.sync();
    if (file.status() != QSettings::NoError)
        return false;

    // QSettings caches what it wrote, so the check parses the bytes under a name it has not seen.
    const QByteArray bytes = readFile(scratch);
    const QString check = scratchDir.filePath(QStringLiteral("check.ini"));
    if (saveFileAtomically(check, bytes) != SaveResult::Saved
        || !sameContents(file, QSettings(check, QSettings::IniFormat))) {
        return false;
    }
    return saveFileAtomically(fileName, bytes) == SaveResult::Saved;
}

} // namespace SettingsFile
