/*
 * Compares two settings records field by field and collects one readable line for each difference,
 * in a fixed order. Small formatters turn numbers and flags into words. The character set is
 * described by what its options resolve to, so a change of options that yields the same characters
 * is worded differently from a change of the characters themselves. Equal records give an empty
 * list.
 */
#include "settings/settingschanges.h"

#include "charset/charactersets.h"
#include "derive/derivation.h"

namespace {

// An index outside the table, which a settings file may hold and the loader keeps, reads as "none"
// instead of reaching past the list.
QString hashName(int index)
{
    const QStringList names = Derivation::hashNames();
    return index >= 0 && index < names.size() ? names.at(index) : QStringLiteral("none");
}

QString characterSetName(const CharacterSets::Choice &choice)
{
    switch (choice.output) {
    case CharacterSets::Output::HexLowercase:
        return QStringLiteral("hexadecimal, lower case");
    case CharacterSets::Output::HexUppercase:
        return QStringLiteral("hexadecimal, upper case");
    case CharacterSets::Output::Mapped:
        break;
    }
    return QStringLiteral("%1 characters").arg(choice.set.size());
}

// Two mapped sets share one noun, as in "94 → 62 characters"; a change to or from hexadecimal
// spells out both names, as in "94 characters → hexadecimal, lower case".
QString characterSetChange(const CharacterSettingsState &from, const CharacterSettingsState &to)
{
    const CharacterSets::Choice before = CharacterSets::resolve(from);
    const CharacterSets::Choice after = CharacterSets::resolve(to);
    const QString was = characterSetName(before);
    const QString is = characterSetName(after);
    if (was != is) {
        if (before.output == CharacterSets::Output::Mapped && after.output == CharacterSets::Output::Mapped)
            return QStringLiteral("%1 → %2 characters").arg(before.set.size()).arg(after.set.size());
        return was + QStringLiteral(" → ") + is;
    }
    // Equal names can still hide different sets: ten digits replaced by ten letters keep the name
    // "10 characters" and are reported as "10 other characters".
    if (before.set != after.set)
        return QStringLiteral("%1 other characters").arg(after.set.size());
    // Options that do not change this choice's passwords, such as the groups while All is chosen.
    return QStringLiteral("the same %1, other options").arg(is);
}

// Takes seconds, but the boolean settings pass through it too: true converts to 1 and reads "on",
// false to 0 and reads "off".
QString onOff(int seconds)
{
    return seconds > 0 ? QStringLiteral("on") : QStringLiteral("off");
}

QString afterMinutes(int minutes)
{
    if (minutes <= 0)
        return QStringLiteral("off");
    return minutes == 1 ? QStringLiteral("after 1 minute") : QStringLiteral("after %1 minutes").arg(minutes);
}

} // namespace

QStringList settingsChanges(const SettingsFile::Settings &from, const SettingsFile::Settings &to)
{
    QStringList changes;
    if (from.hashIndex != to.hashIndex)
        changes << QStringLiteral("Hash function: %1 → %2")
                           .arg(hashName(from.hashIndex), hashName(to.hashIndex));
    if (from.characterSet != to.characterSet)
        changes << QStringLiteral("Character set: ") + characterSetChange(from.characterSet, to.characterSet);
    if (from.clearClipboardAfterSeconds != to.clearClipboardAfterSeconds) {
        // The first arg fills %1 with 10, the fixed delay; the next call fills the two markers
        // left, %2 and %3.
        changes << QStringLiteral("Clear Clipboard After %1 Seconds: %2 → %3")
                           .arg(SettingsFile::clearClipboardSeconds)
                           .arg(onOff(from.clearClipboardAfterSeconds), onOff(to.clearClipboardAfterSeconds));
    }
    if (from.backupBeforeSaving != to.backupBeforeSaving) {
        changes << QStringLiteral("Back Up Before Saving: %1 → %2")
                           .arg(onOff(from.backupBeforeSaving), onOff(to.backupBeforeSaving));
    }
    if (from.forgetMasterPasswordOnLock != to.forgetMasterPasswordOnLock) {
        changes << QStringLiteral(
                           "Forget Master Password When the Screen Locks or the Computer Sleeps: %1 → %2")
                           .arg(onOff(from.forgetMasterPasswordOnLock), onOff(to.forgetMasterPasswordOnLock));
    }
    if (from.forgetMasterPasswordAfterMinutes != to.forgetMasterPasswordAfterMinutes) {
        changes << QStringLiteral("Forget Master Password Without Use: %1 → %2")
                           .arg(afterMinutes(from.forgetMasterPasswordAfterMinutes),
                                afterMinutes(to.forgetMasterPasswordAfterMinutes));
    }
    return changes;
}
