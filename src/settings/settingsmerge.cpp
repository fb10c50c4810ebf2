/*
 * Merges two versions of the settings, with the version both started from when there is one. merge
 * walks the numbered settings: a difference made on one side alone is accepted, and one it cannot
 * settle becomes a conflict with texts for both values. Once the conflicts carry answers, which
 * decided checks, merged applies them. The helpers same, copy, nameOf and valueOf share one
 * numbering and must cover the same settings.
 */
#include "settings/settingsmerge.h"

#include "charset/charactersets.h"
#include "derive/derivation.h"

#include <algorithm>
#include <array>

namespace SettingsMerge {

namespace {

using SettingsFile::Settings;

// The order matches the names in valueOf, which are looked up by position. The five flags count as
// one setting, so that a merge does not combine the mode of one side with that of the other.
constexpr std::array<bool CharacterSettingsState::*, 5> modeFlags = {
        &CharacterSettingsState::characterAllSelected,
        &CharacterSettingsState::characterGroupedSelected,
        &CharacterSettingsState::charactersHexLowercaseSelected,
        &CharacterSettingsState::charactersHexUppercaseSelected,
        &CharacterSettingsState::charactersCustomSelected,
};

// The settings in the file's order: the hash function, the mode, the seven groups, the custom
// text, the clipboard's clearing, the backups, forgetting the master password.
enum Setting {
    Hash,
    Mode,
    FirstGroup,
    // With seven groups, the numbers 2 to 8 stand for groups and CustomText is 9. Groups after the
    // first have no enumerators, so the switches below handle them in their default branch.
    CustomText = FirstGroup + CharacterSets::groupCount,
    ClearDelay,
    BackupOption,
    ForgetOnLock,
    ForgetAfterMinutes,
    Count
};

// A new setting needs its own case here and in copy, nameOf and valueOf: without one it falls to
// default and is used as a group index past the end.
bool same(int setting, const Settings &a, const Settings &b)
{
    const CharacterSettingsState &x = a.characterSet;
    const CharacterSettingsState &y = b.characterSet;
    switch (setting) {
    case Hash:
        return a.hashIndex == b.hashIndex;
    case Mode:
        return std::all_of(modeFlags.begin(), modeFlags.end(), [&](auto flag) { return x.*flag == y.*flag; });
    case CustomText:
        return x.customCharacterSet == y.customCharacterSet;
    case ClearDelay:
        return a.clearClipboardAfterSeconds == b.clearClipboardAfterSeconds;
    case BackupOption:
        return a.backupBeforeSaving == b.backupBeforeSaving;
    case ForgetOnLock:
        return a.forgetMasterPasswordOnLock == b.forgetMasterPasswordOnLock;
    case ForgetAfterMinutes:
        return a.forgetMasterPasswordAfterMinutes == b.forgetMasterPasswordAfterMinutes;
    // Setting 4, for example, is group flag 2, the third group.
    default:
        return x.*CharacterSets::groupFlags[size_t(setting - FirstGroup)]
                == y.*CharacterSets::groupFlags[size_t(setting - FirstGroup)];
    }
}

void copy(int setting, Settings &to, const Settings &from)
{
    CharacterSettingsState &x = to.characterSet;
    const CharacterSettingsState &y = from.characterSet;
    switch (setting) {
    case Hash:
        to.hashIndex = from.hashIndex;
        break;
    case Mode:
        for (const auto flag : modeFlags)
            x.*flag = y.*flag;
        break;
    case CustomText:
        x.customCharacterSet = y.customCharacterSet;
        break;
    case ClearDelay:
        to.clearClipboardAfterSeconds = from.clearClipboardAfterSeconds;
        break;
    case BackupOption:
        to.backupBeforeSaving = from.backupBeforeSaving;
        break;
    case ForgetOnLock:
        to.forgetMasterPasswordOnLock = from.forgetMasterPasswordOnLock;
        break;
    case ForgetAfterMinutes:
        to.forgetMasterPasswordAfterMinutes = from.forgetMasterPasswordAfterMinutes;
        break;
    default:
        x.*CharacterSets::groupFlags[size_t(setting - FirstGroup)]
                = y.*CharacterSets::groupFlags[size_t(setting - FirstGroup)];
    }
}

QString nameOf(int setting)
{
    static const QStringList groups{QStringLiteral("a-z"), QStringLiteral("A-Z"), QStringLiteral("0-9")};
    switch (setting) {
    case Hash:
        return QStringLiteral("Hash function");
    case Mode:
        return QStringLiteral("Character set mode");
    case CustomText:
        return QStringLiteral("Custom character set");
    case ClearDelay:
        return QStringLiteral("Clear Clipboard After %1 Seconds").arg(SettingsFile::clearClipboardSeconds);
    case BackupOption:
        return QStringLiteral("Back Up Before Saving");
    case ForgetOnLock:
        return QStringLiteral("Forget the master password when the screen locks");
    case ForgetAfterMinutes:
        return QStringLiteral("Forget the master password when unused");
    default: {
        // The first three groups have short range names; later ones use the text from
        // CharacterSets::group, which counts from 1, so index 3 asks for group 4.
        const int group = setting - FirstGroup;
        return QStringLiteral("Group ")
                + (group < groups.size() ? groups[group] : CharacterSets::group(group + 1));
    }
    }
}

QString valueOf(int setting, const Settings &settings)
{
    const CharacterSettingsState &state = settings.characterSet;
    switch (setting) {
    case Hash:
        // An index outside the list, which a file can hold, reads as "none".
        return Derivation::hashNames().value(settings.hashIndex, QStringLiteral("none"));
    case Mode: {
        static const QStringList modes{QStringLiteral("All printable ASCII characters"),
                                       QStringLiteral("grouped"), QStringLiteral("Lowercase Hexadecimal"),
                                       QStringLiteral("Uppercase Hexadecimal"), QStringLiteral("custom")};
        QStringList chosen;
        // The flags are separate keys in a file, so none or several may be set; those that are set
        // get listed, as in "grouped, custom".
        for (size_t i = 0; i < modeFlags.size(); ++i) {
            if (state.*modeFlags[i])
                chosen << modes[qsizetype(i)];
        }
        return chosen.isEmpty() ? QStringLiteral("none") : chosen.join(QStringLiteral(", "));
    }
    case CustomText:
        // The quotes make an empty text or surrounding spaces visible.
        return QLatin1Char('"') + state.customCharacterSet + QLatin1Char('"');
    case ClearDelay:
        return settings.clearClipboardAfterSeconds > 0 ? QStringLiteral("on") : QStringLiteral("off");
    case BackupOption:
        return settings.backupBeforeSaving ? QStringLiteral("on") : QStringLiteral("off");
    case ForgetOnLock:
        return settings.forgetMasterPasswordOnLock ? QStringLiteral("on") : QStringLiteral("off");
    case ForgetAfterMinutes:
        return settings.forgetMasterPasswordAfterMinutes > 0
                ? QStringLiteral("after %1 minutes").arg(settings.forgetMasterPasswordAfterMinutes)
                : QStringLiteral("never");
    default:
        return state.*CharacterSets::groupFlags[size_t(setting - FirstGroup)] ? QStringLiteral("ticked")
                                                                              : QStringLiteral("not ticked");
    }
}

} // namespace

bool Result::decided() const
{
    // Also true when there are no conflicts at all.
    return std::all_of(conflicts.begin(), conflicts.end(),
                       [](const Conflict &c) { return c.answer.has_value(); });
}

// agreed holds our value wherever a conflict stands, so only answers for theirs need copying. A
// conflict without an answer therefore keeps ours; decided tells whether any is still open.
SettingsFile::Settings Result::merged() const
{
    Settings settings = agreed;
    for (const Conflict &conflict : conflicts) {
        if (conflict.answer == Side::Theirs)
            copy(conflict.setting, settings, theirs);
    }
    return settings;
}

// agreed starts as ours, and the settings that theirs alone changed are copied in. With a hash
// index of 0 in base, ours 0 and theirs 3 gives 3, ours 2 and theirs 0 stays 2, and ours 2 and
// theirs 3 is a conflict.
Result merge(const std::optional<Settings> &base, const Settings &ours, const Settings &theirs)
{
    Result result{ours, theirs, ours, {}};
    for (int setting = 0; setting < Count; ++setting) {
        // Without a base there is no telling which side made a change, so each difference becomes
        // a conflict.
        if (same(setting, ours, theirs) || (base && same(setting, theirs, *base)))
            continue;
        if (base && same(setting, ours, *base))
            copy(setting, result.agreed, theirs);
        else
            result.conflicts << Conflict{
                    setting, nameOf(setting), valueOf(setting, ours), valueOf(setting, theirs), {}};
    }
    return result;
}

} // namespace SettingsMerge
