#pragma once

#include "charset/charactersettingsstate.h"
#include "io/savefile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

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

// What a file gave, and what of it could not be used.
struct Loaded
{
    Settings settings;
    QString problem; // why the file could not be read; empty when it could, or is missing
    QStringList malformedKeys; // keys whose value is no text the save writes; they take their defaults

    bool readWhole() const { return problem.isEmpty() && malformedKeys.isEmpty(); }
};

// Reads only the fifteen keys, each as the text the save writes (true or false, a decimal integer,
// the custom text): a typed value ("@Variant(...)", "@ByteArray(...)") is never decoded.
Loaded parse(const QByteArray &bytes);
Loaded read(const QString &fileName);
// Missing keys and malformed values take their defaults.
Settings load(const QString &fileName);

// The file's bytes with the fifteen keys set: every other line, a key or not, stays as it is.
QByteArray withSettings(const QByteArray &file, const Settings &settings);

// Sets the fifteen keys in the file as it is now. Unless replaceUnread, a file that cannot be read
// or holds a malformed value of these keys is left alone (NotConfirmed).
SaveOutcome saveFile(const QString &fileName, const Settings &settings, bool replaceUnread);
// The same, replacing what could not be read. False when the file was not written.
bool save(const QString &fileName, const Settings &settings);

} // namespace SettingsFile
