#pragma once

#include "derive/siterecord.h"
#include "derive/strength.h"
#include "io/conflictcopies.h"
#include "io/filecontents.h"
#include "io/fileversion.h"
#include "settings/settingsfile.h"
#include "strings/itempath.h"
#include "strings/linechanges.h"
#include "strings/lostrecords.h"
#include "strings/stringsfile.h"
#include "strings/stringsmerge.h"
#include "strings/weakersites.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPersistentModelIndex>
#include <QString>
#include <QTimer>

#include <QDateTime>
#include <QSet>

#include <functional>
#include <optional>

class FileWatch;
class SiteCommands;
class TreeModel;
class QWidget;

// The window's two files: what each held when read or last saved, what could not be read, whether
// the window shows something else now, and the saves with their questions. Every box it shows has
// the window behind it, and the window's title carries the unsaved marker.
class FileSession : public QObject
{
    Q_OBJECT

public:
    // currentSettings reads the choice that Save Settings would write from the window's widgets.
    FileSession(QWidget *window, std::function<SettingsFile::Settings()> currentSettings);

    // Start-up, in this order: the lines the tree is built from; the settings to show; then, once
    // the window shows both, watch() takes what it shows as saved and follows the tree's changes.
    QList<StringsFile::Line> readStrings();
    SettingsFile::Settings readSettings();
    void watch(const TreeModel *strings);

    // What morlix.ini makes: the hash function and character set it holds, or the defaults when
    // there is none.
    SiteRecord::Settings siteSettingsInFile() const;

    bool stringsModified() const;
    bool settingsModified() const;
    // Coalesces the comparison, which serialises the whole tree, into one per burst of changes.
    void scheduleModifiedCheck();

    // Each asks before replacing bytes the window did not read, and tells how it went.
    void saveStrings();
    void saveSettings();
    // Save Settings as the command: when the window's hash function or character set differs from
    // the file's, the sites that follow the window would change with it, so it first asks whether to
    // pin them. Pin and Save saves the pins, and the settings only once the pins are on disk.
    void saveSettingsAskingToPin(SiteCommands *sites);
    // Writes the items' present extra texts (a kept password, Site Settings, a pin) into the strings
    // file at once, under the rules of a save, into the file as it is on disk now: only these lines
    // change there, and the window's other edits stay unsaved. what names the change for the user
    // ("New password kept for mail.example"); a failure says so, and the closing question names it.
    void writeLinesAtOnce(const QList<QPersistentModelIndex> &items, const QString &what);
    // The same for a rename whose password question was answered: the item's line, found in the
    // file by the path it had before the rename, gets its new label and extra text.
    void writeRenameAtOnce(const QPersistentModelIndex &item, const ItemPath &pathBefore,
                           const QString &what);

    // The closing question, when something is unsaved: true when the window may close. Its Save
    // runs saveSettingsCommand, the window's Save Settings with every question that command asks.
    bool mayClose(const std::function<void()> &saveSettingsCommand);

    // From the window's first show event: tells once what could not be read, over the window.
    void reportUnreadFilesWhenShown();
    // Also from the first show: when the strings file holds no site record while the same items in
    // its newest backup hold some (an older Morlix saved it), offers once to restore them.
    void offerLostRecordsWhenShown(SiteCommands *sites);
    // File › Restore Site Settings from a Backup…: the user picks a backup, and the records it holds
    // for items whose lines have none go back onto them, as one step for Undo.
    void restoreSiteSettingsFromBackup(SiteCommands *sites);

    // What following the files asks of the window.
    struct Window
    {
        // Puts these lines in the tree as one undoable step named command.
        std::function<void(const QList<StringsFile::Line> &lines, const QString &command)> replaceTree;
        // Shows these settings in the hash box and the character set dialog.
        std::function<void(const SettingsFile::Settings &settings)> showSettings;
        // The user's answer to one item changed both ways; nothing cancels the merge.
        std::function<std::optional<StringsMerge::Side>(const StringsMerge::Conflict &conflict,
                                                        const QString &fileName)>
                askConflict;
        // The line under the result box.
        std::function<void(const QString &text)> notice;
        // True while a label is being typed: a change on disk waits for it, like for a box.
        std::function<bool()> busy;
    };
    // From watch() on, a change of either file on disk is followed: taken in at once while the
    // window shows what the file held, asked about otherwise (Merge, Keep Mine, Take Theirs), and
    // held back while a box, a dialog or an editor is open.
    void follow(const Window &hooks);

signals:
    // The tree as it stands is on disk now.
    void stringsSaved();
    // The tree took in lines from disk (a reload, Take Theirs, a merge): the items whose line is not
    // what it was, for those who watch a site's settings.
    void itemsChangedOnDisk(const QList<StringsMerge::ItemChange> &changes);
    // Of those, the sites whose settings the change left weak and weaker than they were, over the
    // window's settings at that moment; sent only when there is one.
    void sitesWeakenedOnDisk(const QList<WeakerSite> &sites);
    // morlix.ini changed the window's hash function or character set (a reload, Take Theirs, a
    // merge): what the sites that follow the window were made with, and what they are made with now.
    void windowSettingsChangedOnDisk(const SiteRecord::Settings &before, const SiteRecord::Settings &after);

private:
    void writeChangesAtOnce(const QList<QPersistentModelIndex> &items, const QList<LineChange> &changes,
                            const QString &what);
    void handleChangesWhenFree();
    // The file as it is now, when it is whole and not what the window last read or saved; one not
    // whole at this moment sets pending again.
    std::optional<FileContents> changedFile(const QString &fileName, const FileVersion &known,
                                            bool &pending) const;
    void stringsChangedOnDisk(const FileContents &file);
    void settingsChangedOnDisk(const FileContents &file);
    // The file's lines in the tree, as read: nothing unsaved unless the window had more. Returns the
    // sites it left weaker.
    QList<WeakerSite> takeStrings(const QList<StringsFile::Line> &lines, const FileVersion &version,
                                  const QString &command);
    // The sites changes leave weaker, over the window's settings now.
    QList<WeakerSite> weakerBy(const QList<StringsMerge::ItemChange> &changes) const;
    // Tells the tree's watchers what came in from disk, after it is in the tree.
    void tookIn(const QList<StringsMerge::ItemChange> &changes, const QList<WeakerSite> &weaker);
    // What the file holds now is the base of later merges and what a save expects to replace.
    void adoptStrings(const QList<StringsFile::Line> &lines, const FileVersion &version);
    void adoptSettings(const SettingsFile::Settings &settings, const FileVersion &version);
    // Shows settings from disk in the window and tells who follows them; how the window's own
    // settings weakened, if they did.
    std::optional<Strength::Weakening> showSettingsFromDisk(const SettingsFile::Settings &settings);
    // Merges theirs into the tree, asking about each item changed both ways and showing what it does
    // first; false when the user cancelled. Without base, a two-way union.
    bool mergeIntoTree(const std::optional<QList<StringsFile::Line>> &base,
                       const QList<StringsFile::Line> &theirs, const StringsMerge::Wording &wording,
                       const QString &fileName);
    // The base of merges: the bytes last read or saved; nothing when they were not read whole.
    std::optional<QList<StringsFile::Line>> stringsBase() const;
    // The same for the settings, setting by setting, shown in the window's widgets.
    bool mergeSettings(const std::optional<SettingsFile::Settings> &base,
                       const SettingsFile::Settings &theirs, const QString &fileName);
    // Offers, once per session, each copy a sync tool left beside either file.
    void offerConflictCopies();
    void mergeStringsCopy(const ConflictCopy &copy);
    void mergeSettingsCopy(const ConflictCopy &copy);
    // After a save of the file a copy was merged into: whether to remove the copy.
    void offerToRemoveMergedCopy(std::optional<ConflictCopy> &awaiting, const QString &fileName);
    // A file's first save in this session keeps what it replaces, while the option is on; so does a
    // save that replaces what another program wrote.
    BackUp backUpBefore(bool backedUp) const;
    // After a save of the strings: the records it wrote are in no backup (each holds a file as it was
    // before a save), and an older Morlix's save would drop them unkept. While they are missing from
    // the newest backup, what was saved becomes it, one copy per session, so that the restore offers
    // find them.
    void keepSavedRecords(const QByteArray &saved);
    void updateWindowModified();
    // The marker from the last comparison of the tree and a fresh, cheap one of the settings.
    void showWindowModified();
    void reportUnreadFiles();
    // Asks to put back what lost holds; backupTime names the backup.
    void offerRestore(SiteCommands *sites, const QList<LostRecord> &lost, const QDateTime &backupTime);

    QWidget *window;
    std::function<SettingsFile::Settings()> currentSettings;
    const TreeModel *model = nullptr;

    // What the strings file held when it was read or last saved, to ask before replacing other bytes.
    FileVersion stringsVersion;
    QString stringsReadProblem;
    QString settingsReadProblem;
    // The values the settings file held when this window last read or wrote it, to ask before
    // replacing values another window saved since (they may differ from settingsAsSaved).
    SettingsFile::Settings settingsSeenInFile;
    bool unreadFilesReported = false;
    bool lostRecordsOffered = false;
    // The tree was started from a backup of a missing strings file: nothing of it is saved yet.
    bool startedFromBackup = false;
    bool stringsBackedUp = false;
    bool settingsBackedUp = false;
    QString stringsKeptCopy; // the backup keepSavedRecords last wrote
    // Changes writeLinesAtOnce could not write, for the closing question while the tree still holds them.
    struct NotWritten
    {
        QList<QPersistentModelIndex> items;
        QStringList extraTexts;
        QStringList labels; // a rename's new label, which must still be there; empty otherwise
        QString what;
    };
    QList<NotWritten> notWrittenAtOnce;

    Window windowHooks;
    FileWatch *stringsWatch = nullptr;
    FileWatch *settingsWatch = nullptr;
    // A change was told and waits for the window to be free; the file is read again then, since a
    // save of this window's may have come in between.
    bool stringsPending = false;
    bool settingsPending = false;
    QTimer whenFree;
    bool handlingChanges = false;
    FileVersion settingsVersion;
    // When the strings file last had the bytes of stringsVersion, to tell whether they are older
    // than a sync conflict copy.
    QDateTime stringsTime;
    QDateTime settingsTime;
    QSet<QString> offeredCopies;
    // Merged into the window, not yet saved.
    std::optional<ConflictCopy> stringsCopyAwaitingSave;
    std::optional<ConflictCopy> settingsCopyAwaitingSave;

    // What the files hold (or stand for, when missing), as the window would write them.
    QByteArray savedStrings;
    SettingsFile::Settings settingsAsSaved;
    bool stringsUnsaved = false; // as the last comparison of the tree found
    QTimer modifiedCheck;
};
