/*
 * Prepares the bytes of settings files and the Settings expected from reading the malformed ones.
 * settingsBytes() lets SettingsFile write its file, while the default lines and the malformed
 * files are spelled out by hand. For a MalformedValue, malformedFile() appends the bad line to
 * malformedBase, and malformedExpected() rebuilds the same base as a struct and puts one field
 * back to its default. The base text, that struct and the keys of the table therefore have to
 * change together.
 */
#pragma once

#include "settings/settingsfile.h"

#include <QByteArray>
#include <QList>

// A morlix.ini holding this hash function and character set, the rest at their defaults.
inline QByteArray settingsBytes(int hashIndex, const CharacterSettingsState &choice = {})
{
    SettingsFile::Settings settings;
    settings.hashIndex = hashIndex;
    settings.characterSet = choice;
    return SettingsFile::withSettings({}, settings);
}

// The lines the save writes for Settings() after SelectedHashfunction, in the order it writes them.
inline QByteArray defaultLinesAfterTheIndex()
{
    // These are literals, not values asked from SettingsFile, so a changed default, key name or
    // order shows up as a difference. Neither the [General] line nor SelectedHashfunction is among
    // them.
    QByteArray lines;
    for (const char *line :
         {"CharacterAllSelected=true", "CharacterGroupedSelected=false",
          "CharactersHexLowercaseSelected=false", "CharactersHexUppercaseSelected=false",
          "CharactersCustomSelected=false", "GroupAlphaLowercaseSelected=true",
          "GroupAlphaUppercaseSelected=true", "GroupNumSelected=true", "GroupSpecial1Selected=true",
          "GroupSpecial2Selected=true", "GroupSpecial3Selected=true", "GroupSpecial4Selected=true",
          "CustomCharacterSet=", "ClearClipboardAfterSeconds=0", "BackupBeforeSaving=true",
          "ForgetMasterPasswordOnLock=true", "ForgetMasterPasswordAfterMinutes=0"})
        lines += QByteArray(line) + '\n';
    return lines;
}

// Values of morlix.ini that the save never writes, each for one key of a file whose other keys are
// all set away from their defaults: the key takes its default, the rest stay.
struct MalformedValue
{
    const char *name;
    const char *key;
    // Holds its own length, which a C string could not give for the value with a NUL inside.
    QByteArray value;
};

inline const QList<MalformedValue> &malformedValues()
{
    // The NUL row passes its length, 5, because construction from a C string would stop after
    // "ab". Doubled backslashes leave the escapes as text for the INI reader to decode.
    // 99999999999 lies above 2147483647, the largest 32-bit int, and the unquoted comma in a,b
    // makes QSettings read a list.
    static const QList<MalformedValue> values{
            {"@Variant with a 3 GB length", "CustomCharacterSet",
             "@Variant(\\0\\0\\0\\n\\0\\xca\\xe4\\xa6\\xcb)"},
            {"@ByteArray", "GroupNumSelected", "@ByteArray(false)"},
            {"@Rect", "SelectedHashfunction", "@Rect(1 2 3 4)"},
            {"number too big for an int", "SelectedHashfunction", "99999999999"},
            {"empty value", "GroupSpecial1Selected", ""},
            {"value with a NUL", "CustomCharacterSet", QByteArray("ab\0cd", 5)},
            {"list", "CustomCharacterSet", "a,b"},
            {"no boolean", "GroupAlphaLowercaseSelected", "yes"},
    };
    return values;
}

// Has to end with a line break, as malformedFile() puts its own line straight after it.
inline const QByteArray malformedBase("[General]\nSelectedHashfunction=13\nCharacterAllSelected=false\n"
                                      "CharactersCustomSelected=true\nGroupAlphaLowercaseSelected=false\n"
                                      "GroupNumSelected=false\nGroupSpecial1Selected=false\n"
                                      "CustomCharacterSet=xyz\n");

// For the row "empty value" the file holds GroupSpecial1Selected=false and, at its end, the same
// key with nothing after the equals sign. The expected result is the default, true, so a reader
// that fell back to the earlier line would be noticed.
inline QByteArray malformedFile(const MalformedValue &row)
{
    return malformedBase + row.key + '=' + row.value + '\n'; // the last of a repeated key counts
}

inline SettingsFile::Settings malformedExpected(const MalformedValue &row)
{
    SettingsFile::Settings settings;
    settings.hashIndex = 13;
    settings.characterSet.characterAllSelected = false;
    settings.characterSet.charactersCustomSelected = true;
    settings.characterSet.groupAlphaLowercaseSelected = false;
    settings.characterSet.groupNumSelected = false;
    settings.characterSet.groupSpecial1Selected = false;
    settings.characterSet.customCharacterSet = QStringLiteral("xyz");
    const SettingsFile::Settings defaults;
    // The view makes == compare characters; on the bare pointer it would compare addresses. A key
    // without a branch below keeps its base value, so a new key in malformedValues() needs one
    // here.
    const QByteArrayView key(row.key);
    if (key == "SelectedHashfunction")
        settings.hashIndex = defaults.hashIndex;
    else if (key == "GroupAlphaLowercaseSelected")
        settings.characterSet.groupAlphaLowercaseSelected = defaults.characterSet.groupAlphaLowercaseSelected;
    else if (key == "GroupSpecial1Selected")
        settings.characterSet.groupSpecial1Selected = defaults.characterSet.groupSpecial1Selected;
    else if (key == "GroupNumSelected")
        settings.characterSet.groupNumSelected = defaults.characterSet.groupNumSelected;
    else if (key == "CustomCharacterSet")
        settings.characterSet.customCharacterSet = defaults.characterSet.customCharacterSet;
    return settings;
}
