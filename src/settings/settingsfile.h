#pragma once

#include "charset/charactersettingsstate.h"
#include "io/fileerror.h"
#include "io/replacefile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The settings file: the hash function index, the whole character set choice, whether the clipboard
// is cleared after a copy, whether saves first back up the files and when the master password is
// forgotten: eighteen keys in the INI file's General section.
namespace SettingsFile {

// The one delay the window offers for clearing the clipboard.
constexpr int clearClipboardSeconds = 10;
// The time without use the window offers for forgetting the master password, and the range a
// hand-edited file may hold instead.
constexpr int forgetUnusedMinutes = 5;
constexpr int forgetUnusedMostMinutes = 24 * 60;

struct Settings
{
    int hashIndex = 0;
    CharacterSettingsState characterSet;
    // 0: the clipboard keeps what was copied; clearClipboardSeconds: it is cleared after that long.
    int clearClipboardAfterSeconds = 0;
    // Each file's first save in a window session first keeps what it replaces (io/backups.h).
    bool backupBeforeSaving = true;
    // Whether the master password is forgotten when the screen locks or the computer sleeps.
    bool forgetMasterPasswordOnLock = true;
    // 0: never for want of use; 1 to forgetUnusedMostMinutes: after that many minutes without use.
    int forgetMasterPasswordAfterMinutes = 0;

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

// Reads only the eighteen keys, each as the text the save writes (true or false, a decimal integer,
// the custom text): a typed value ("@Variant(...)", "@ByteArray(...)") is never decoded. Missing
// keys and malformed values take their defaults.
Loaded parse(QByteArrayView bytes);
Loaded read(const QString &fileName);

// The file's bytes with the eighteen keys set: every other line, a key or not, stays as it is.
QByteArray withSettings(QByteArrayView file, const Settings &settings);

enum class IfUnread {
    Ask, // a file that cannot be read whole is left alone: Code::Malformed, the reason in its message
    Replace, // it is replaced by a file of the eighteen keys
};

// The keys whose values differ between two settings, in table order.
QStringList differingKeys(const Settings &a, const Settings &b);

// Sets the eighteen keys in the file as it is now. With expected (what the caller read or last
// saved) and IfUnread::Ask, a file whose keys hold other values is left alone: Code::Changed,
// naming the keys that differ.
SaveOutcome save(const QString &fileName, const Settings &settings, IfUnread ifUnread,
                 const std::optional<Settings> &expected = std::nullopt, BackUp backUp = BackUp::No);

} // namespace SettingsFile
