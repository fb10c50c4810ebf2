#pragma once

#include "charset/charactersettingsstate.h"
#include "io/fileerror.h"
#include "io/replacefile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The settings file: the hash function index, the whole character set choice and whether the
// clipboard is cleared after a copy, and whether saves first back up the files: sixteen keys in the
// INI file's General section.
namespace SettingsFile {

// The one delay the window offers for clearing the clipboard.
constexpr int clearClipboardSeconds = 10;

struct Settings
{
    int hashIndex = 0;
    CharacterSettingsState characterSet;
    // 0: the clipboard keeps what was copied; clearClipboardSeconds: it is cleared after that long.
    int clearClipboardAfterSeconds = 0;
    // Each file's first save in a window session first keeps what it replaces (io/backups.h).
    bool backupBeforeSaving = true;

    bool operator==(const Settings &) const = default;
};

// What a file gave, and what of it could not be used.
struct Loaded
{
    Settings settings;
    QStringList malformedKeys; // keys whose value is no text the save writes; they take their defaults
    // SelectedHashfunction is a number but names none of the hash functions: kept as it is, so
    // that the window selects none and Make says so, rather than making passwords with another.
    bool hashIndexOutOfRange = false;
    // Why the file was not read whole: the system's reason, or Code::Malformed naming the malformed
    // keys and an index out of range. None when it was read whole, or is missing.
    std::optional<FileError> error;
};

// Reads only the sixteen keys, each as the text the save writes (true or false, a decimal integer,
// the custom text): a typed value ("@Variant(...)", "@ByteArray(...)") is never decoded. Missing
// keys and malformed values take their defaults.
Loaded parse(QByteArrayView bytes);
Loaded read(const QString &fileName);

// The file's bytes with the sixteen keys set: every other line, a key or not, stays as it is.
QByteArray withSettings(QByteArrayView file, const Settings &settings);

enum class IfUnread {
    Ask, // a file that cannot be read whole is left alone: Code::Malformed, the reason in its message
    Replace, // it is replaced by a file of the sixteen keys
};

// The keys whose values differ between two settings, in table order.
QStringList differingKeys(const Settings &a, const Settings &b);

// Sets the sixteen keys in the file as it is now. With expected (what the caller read or last
// saved) and IfUnread::Ask, a file whose keys hold other values is left alone: Code::Changed,
// naming the keys that differ.
SaveOutcome save(const QString &fileName, const Settings &settings, IfUnread ifUnread,
                 const std::optional<Settings> &expected = std::nullopt, BackUp backUp = BackUp::No);

} // namespace SettingsFile
