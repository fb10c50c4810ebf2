#pragma once

#include "settings/settingsfile.h"

#include <QList>
#include <QString>

#include <optional>

// Three-way merge of the settings file's keys: a key changed on one side takes that side's value,
// and one changed on both sides to different values is the user's to decide. The five mode keys
// count as one setting, since exactly one of them is true: merged one by one, a mode chosen here and
// another chosen in the file would leave two.
namespace SettingsMerge {

enum class Side { Ours, Theirs };

struct Conflict
{
    int setting = 0; // which one, for the merge's own use
    QString name; // "Hash function", "Character set mode", "Group a-z", ...
    QString ours; // its value on each side, in the user's words
    QString theirs;
    std::optional<Side> answer;
};

struct Result
{
    SettingsFile::Settings ours;
    SettingsFile::Settings theirs;
    SettingsFile::Settings agreed; // every setting that merged; ours' values where they conflict
    QList<Conflict> conflicts;

    bool decided() const;
    // The merged settings, each conflict as answered (ours while unanswered).
    SettingsFile::Settings merged() const;
};

// Without a base (a sync tool's copy with no common ancestor), every setting that differs is asked.
Result merge(const std::optional<SettingsFile::Settings> &base, const SettingsFile::Settings &ours,
             const SettingsFile::Settings &theirs);

} // namespace SettingsMerge
