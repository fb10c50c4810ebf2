#pragma once

#include "files.h"

#include <QFile>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QSettings>
#include <QString>
#include <QVariant>

// Settings files that the window and the command line must read alike: each mode flag alone, pairs,
// none true, values that are not booleans or numbers, long custom sets, custom sets holding the
// characters that a plain-text box turns into others.
struct SettingsRow
{
    const char *name;
    QList<QPair<const char *, QVariant>> values; // written with QSettings, as the window saves them
    QByteArray raw; // or these bytes, as a hand-edited file holds them
};

inline QList<SettingsRow> settingsTable()
{
    auto custom = [](const QString &set) {
        return QList<QPair<const char *, QVariant>>{{"CharacterAllSelected", false},
                                                    {"CharactersCustomSelected", true},
                                                    {"CustomCharacterSet", set}};
    };
    const QString longSet = QString(40000, QLatin1Char('a')).replace(39999, 1, QLatin1Char('b'));
    // The cut at 32,767 units falls between the two halves of a non-BMP character.
    const QString cutPair
            = QString(32766, QLatin1Char('c')) + QStringLiteral("\U0001F511") + QStringLiteral("zz");
    return {
            {"no file", {}, {}},
            {"SHA-256, all printable", {{"SelectedHashfunction", 9}, {"CharacterAllSelected", true}}, {}},
            {"only grouped", {{"CharacterGroupedSelected", true}, {"GroupNumSelected", false}}, {}},
            {"only lowercase hex", {{"CharactersHexLowercaseSelected", true}}, {}},
            {"only uppercase hex",
             {{"SelectedHashfunction", 13}, {"CharactersHexUppercaseSelected", true}},
             {}},
            {"only custom",
             {{"CharactersCustomSelected", true}, {"CustomCharacterSet", QStringLiteral("abc")}},
             {}},
            {"both hex",
             {{"CharactersHexLowercaseSelected", true}, {"CharactersHexUppercaseSelected", true}},
             {}},
            {"grouped and custom",
             {{"CharacterAllSelected", false},
              {"CharacterGroupedSelected", true},
              {"CharactersCustomSelected", true},
              {"CustomCharacterSet", QStringLiteral("0123456789")}},
             {}},
            {"custom and lowercase hex",
             {{"CharactersHexLowercaseSelected", true}, {"CharactersCustomSelected", true}},
             {}},
            {"none true", {{"SelectedHashfunction", 2}, {"CharacterAllSelected", false}}, {}},
            {"all five false",
             {},
             "[General]\nCharacterAllSelected=false\nCharacterGroupedSelected=false\n"
             "CharactersHexLowercaseSelected=false\nCharactersHexUppercaseSelected=false\n"
             "CharactersCustomSelected=false\nCustomCharacterSet=xyz\n"},
            {"garbage flag", {}, "[General]\nCharacterAllSelected=garbage\n"},
            {"garbage custom flag",
             {},
             "[General]\nCharacterAllSelected=0\nCharactersCustomSelected=yes\n"
             "CustomCharacterSet=qrs\n"},
            {"garbage hash index", {}, "[General]\nSelectedHashfunction=seven\n"},
            {"unknown hash index", {{"SelectedHashfunction", 42}}, {}},
            {"negative hash index", {{"SelectedHashfunction", -1}}, {}},
            {"empty custom set", custom(QString()), {}},
            {"no group",
             {{"CharacterAllSelected", false},
              {"CharacterGroupedSelected", true},
              {"GroupAlphaLowercaseSelected", false},
              {"GroupAlphaUppercaseSelected", false},
              {"GroupNumSelected", false},
              {"GroupSpecial1Selected", false},
              {"GroupSpecial2Selected", false},
              {"GroupSpecial3Selected", false},
              {"GroupSpecial4Selected", false}},
             {}},
            {"40,000-unit custom set", custom(longSet), {}},
            {"cut inside a surrogate pair", custom(cutPair), {}},
            {"no-break space", custom(QStringLiteral("x\u00A0y")), {}},
            {"line separator", custom(QStringLiteral("x\u2028y")), {}},
            {"paragraph separator", custom(QStringLiteral("x\u2029y")), {}},
            {"carriage return", custom(QStringLiteral("x\ry")), {}},
            {"CR and LF", custom(QStringLiteral("\r\n")), {}},
            {"U+FDD0 and U+FDD1", custom(QStringLiteral("x\uFDD0\uFDD1")), {}},
            {"tab", custom(QStringLiteral("x\ty")), {}},
            {"non-BMP character", custom(QStringLiteral("x\U0001F511y")), {}},
            {"lone surrogate",
             {},
             "[General]\nCharacterAllSelected=false\nCharactersCustomSelected=true\n"
             "CustomCharacterSet=\"x\\xd800y\"\n"},
    };
}

// Writes the row's settings file at fileName, or removes it for the row without one.
inline bool writeSettingsRow(const QString &fileName, const SettingsRow &row)
{
    QFile::remove(fileName);
    if (!row.raw.isEmpty())
        return writeFile(fileName, row.raw);
    if (row.values.isEmpty())
        return true;
    QSettings settings(fileName, QSettings::IniFormat);
    for (const auto &[key, value] : row.values)
        settings.setValue(QLatin1String(key), value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// Public strings and master passwords to make passwords for with each settings file; the strings
// file below holds the public strings.
struct MakeInput
{
    QString publicString;
    QString masterPassword;
};

inline QList<MakeInput> makeInputs()
{
    return {{QStringLiteral("HFPTW3042"), QStringLiteral("tbxrbw456&")},
            {QStringLiteral("example.org"), QStringLiteral("correct horse")},
            {QStringLiteral("café"), QStringLiteral("pässwörd€")}};
}

inline const QByteArray inputsStringsFile("HFPTW3042\nMail\n    example.org\ncaf\xE9\n");

Q_DECLARE_METATYPE(MakeInput)
