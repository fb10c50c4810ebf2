/*
 * Keeps the strings tree and the window's settings in step with their two files: it reads them at
 * start, saves them, merges outside changes and offers backups. For each file it remembers what
 * was last read or written, which tells a save what it may replace, and a snapshot that tells
 * whether the window has unsaved changes. The read methods come first, then watch() takes the
 * snapshots, and follow() starts the file watches. Changes on disk are marked pending and handled
 * once no box, menu or editor is open.
 */
#include "app/window/filesession.h"

#include "app/sites/sitecommands.h"
#include "app/widgets/mergepreviewdialog.h"
#include "app/widgets/messageboxes.h"
#include "charset/charactersets.h"
#include "io/backups.h"
#include "io/filecontents.h"
#include "io/filewatch.h"
#include "io/portablefolder.h"
#include "settings/settingschanges.h"
#include "settings/settingsmerge.h"
#include "strings/itempath.h"
#include "strings/linechanges.h"
#include "strings/stringsfile.h"
#include "strings/treeitem.h"
#include "strings/treemodel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLocale>
#include <QWidget>

namespace {

// Why a save failed, naming the file that failed if another.
QString failureDetail(const SaveOutcome &outcome)
{
    // Reads the error without testing for one, so this is for outcomes that failed.
    const FileError &error = *outcome.error;
    return error.path.isEmpty() ? error.message
                                : QDir::cleanPath(error.path) + QStringLiteral(": ") + error.message;
}

SiteRecord::Settings siteSettingsOf(const SettingsFile::Settings &settings)
{
    SiteRecord::Settings site;
    site.hashIndex = settings.hashIndex;
    site.choice = settings.characterSet;
    return site;
}

// What a site with no record of its own makes with these settings.
SiteRecord::Effect windowEffectOf(const SettingsFile::Settings &settings)
{
    return SiteRecord::effectOf(QString(), settings.hashIndex, settings.characterSet);
}

bool confirmed(const MessageBoxes::Box &question, QWidget *parent)
{
    // For questions whose go-ahead button is Overwrite; another answer, or closing the box, counts
    // as no.
    return MessageBoxes::exec(question, parent) == MessageBoxes::Answer::Overwrite;
}

// Three-way only with a base older than both the file and the copy, which both may have changed
// since; otherwise every difference is asked.
bool olderThanBoth(const QDateTime &time, const QString &fileName, const ConflictCopy &copy)
{
    // With a file from 12:00 and a copy from 11:00, a base of 10:00 passes and one of 11:30 does
    // not, since the copy may not stem from it. Equal times fail too, and so does an invalid time.
    return time.isValid() && time < std::min(QFileInfo(fileName).lastModified(), copy.modified);
}

} // namespace

FileSession::FileSession(QWidget *window, std::function<SettingsFile::Settings()> currentSettings)
    : QObject(window), window(window), currentSettings(std::move(currentSettings))
{
    // An interval of zero runs the check when control returns to the event loop, so a burst of
    // model signals costs one comparison of the whole tree instead of one per signal.
    modifiedCheck.setSingleShot(true);
    modifiedCheck.setInterval(0);
    connect(&modifiedCheck, &QTimer::timeout, this, &FileSession::updateWindowModified);
}

// Returns the lines the tree is to start with and remembers the file's version, time and read
// problem for later saves and merges. The lines may come from a backup while the remembered
// version still describes the missing file.
QList<StringsFile::Line> FileSession::readStrings()
{
    const QString fileName = portableFilePath(stringsFileName);
    const StringsFile::Contents strings = StringsFile::read(fileName);
    stringsVersion = strings.version;
    stringsTime = QFileInfo(portableFilePath(stringsFileName)).lastModified();
    stringsReadProblem = strings.error ? strings.error->message : QString();
    // A missing file with backups beside it is a loss, not a first start: offer the newest one.
    const QList<Backups::Backup> backups = strings.version.matches(FileVersion::missing())
            ? Backups::of(fileName)
            : QList<Backups::Backup>();
    if (backups.isEmpty())
        return strings.lines;
    const StringsFile::Contents newest = StringsFile::read(backups.first().path);
    // One backup is tried, the newest. If it cannot be read whole or holds nothing, there is
    // nothing worth offering and the start goes on with what the file gave.
    if (newest.error || newest.lines.isEmpty())
        return strings.lines;
    if (MessageBoxes::exec(MessageBoxes::restoreMissingStrings(newest.lines.size(), backups.first().written),
                           window)
        != MessageBoxes::Answer::Restore)
        return strings.lines;
    // Makes watch() count the tree as unsaved, and keeps offerLostRecordsWhenShown() from
    // comparing the tree with the backup it came from.
    startedFromBackup = true;
    return newest.lines;
}

SettingsFile::Settings FileSession::readSettings()
{
    const FileContents file = readRegularFile(portableFilePath(settingsFileName));
    SettingsFile::Loaded loaded;
    // An unreadable file is not parsed, so the settings stay as a fresh Loaded has them. The
    // problem's text is kept for reportUnreadFiles(), and the settings are returned either way.
    if (file.unreadable())
        loaded.error = file.error;
    else
        loaded = SettingsFile::parse(file.bytes);
    // After an error the bytes are not recorded as a version this window knows.
    settingsVersion = loaded.error ? FileVersion::unknown() : file.version();
    settingsTime = QFileInfo(portableFilePath(settingsFileName)).lastModified();
    settingsReadProblem = loaded.error ? loaded.error->message : QString();
    settingsSeenInFile = loaded.settings;
    return loaded.settings;
}

// Call this once the tree is filled and the window shows its settings: both snapshots are taken
// here, and later changes are measured against them.
void FileSession::watch(const TreeModel *strings)
{
    model = strings;
    // A tree restored from a backup stands for a file that is still missing: it is all unsaved.
    savedStrings = startedFromBackup ? QByteArray() : StringsFile::bytesOf(*model);
    if (startedFromBackup)
        scheduleModifiedCheck();
    // Taken from the window and not from the file, so that a value the window shows in another
    // form than the file does not pass for a change by the user.
    settingsAsSaved = currentSettings();

    const auto check = [this] { scheduleModifiedCheck(); };
    connect(model, &QAbstractItemModel::dataChanged, this, check);
    connect(model, &QAbstractItemModel::rowsInserted, this, check);
    connect(model, &QAbstractItemModel::rowsRemoved, this, check);
    connect(model, &QAbstractItemModel::rowsMoved, this, check);
    connect(model, &QAbstractItemModel::columnsInserted, this, check);
    connect(model, &QAbstractItemModel::columnsRemoved, this, check);
    connect(model, &QAbstractItemModel::layoutChanged, this, check);
    connect(model, &QAbstractItemModel::modelReset, this, check);
}

SiteRecord::Settings FileSession::siteSettingsInFile() const
{
    return siteSettingsOf(settingsAsSaved);
}

bool FileSession::stringsModified() const
{
    // Compares whole contents instead of keeping a flag, so an edit that is taken back counts as
    // no change. The price is writing out the tree in memory, which is why stringsUnsaved holds
    // the last result.
    return StringsFile::bytesOf(*model) != savedStrings;
}

bool FileSession::settingsModified() const
{
    return currentSettings() != settingsAsSaved;
}

void FileSession::scheduleModifiedCheck()
{
    // Starting a running timer restarts it, so further signals do not queue further checks.
    modifiedCheck.start();
}

void FileSession::updateWindowModified()
{
    // This call does the work of a check that may still be waiting.
    modifiedCheck.stop();
    stringsUnsaved = stringsModified();
    showWindowModified();
}

void FileSession::showWindowModified()
{
    // Uses the remembered result for the strings and compares the settings afresh. Callers that
    // changed the tree or its snapshot must refresh stringsUnsaved first, or go through
    // updateWindowModified().
    window->setWindowModified(stringsUnsaved || settingsModified());
}

BackUp FileSession::backUpBefore(bool backedUp) const
{
    // backedUp is the session's flag for one file: once a backup exists, later saves make no more.
    // The flag is taken back when content from elsewhere is about to be replaced or has been
    // merged in, so that the next save makes a backup again.
    return !backedUp && currentSettings().backupBeforeSaving ? BackUp::Yes : BackUp::No;
}

// Writes the whole tree, asking first when the file is not what this window expects. Cancelling a
// question leaves the tree unsaved.
void FileSession::saveStrings()
{
    const QString fileName = portableFilePath(stringsFileName);
    // Other bytes than this window read or wrote (another window, a sync tool, a file read only in
    // part) are replaced only when the user says so.
    std::optional<FileVersion> expected = stringsVersion;
    QString startupProblem = stringsReadProblem;
    SaveOutcome outcome;
    // Each pass saves, fails for good, or finds other content and asks. Merge and Overwrite both
    // move expected on to the version just seen, so another question comes only if the file
    // changes again in between.
    for (;;) {
        outcome = StringsFile::save(fileName, *model, expected, backUpBefore(stringsBackedUp));
        if (!outcome.error || !outcome.error->asksToReplace())
            break;
        const MessageBoxes::Box question = startupProblem.isEmpty()
                ? MessageBoxes::overwriteChangedStrings(outcome.error->message)
                : MessageBoxes::overwriteUnreadStrings(startupProblem);
        const MessageBoxes::Answer answer = MessageBoxes::exec(question, window);
        if (answer == MessageBoxes::Answer::Merge) {
            // The file as it is now comes into the tree first; the save then writes both sides.
            if (!outcome.version.isKnown()) {
                MessageBoxes::exec(MessageBoxes::mergeFileNotRead(QStringLiteral("morlixstrings.txt"),
                                                                  outcome.error->message),
                                   window);
                return;
            }
            const QList<StringsFile::Line> theirs
                    = StringsFile::parse(StringsFile::textOf(outcome.version.contents()));
            if (!mergeIntoTree(stringsBase(), theirs, {}, QStringLiteral("morlixstrings.txt")))
                return;
            // Must follow the merge, which takes its base from the version remembered until now.
            // From here on the file's content is the snapshot, so the user's own edits in the
            // merged tree still count as unsaved.
            adoptStrings(theirs, outcome.version);
            expected = outcome.version;
            continue;
        }
        if (answer != MessageBoxes::Answer::Overwrite)
            return;
        // What another program wrote is kept as well, even when this session backed up before.
        stringsBackedUp = false;
        startupProblem.clear();
        // Contents that could not be taken in give no version to compare with, so the next pass
        // goes without an expectation.
        expected = outcome.version.isKnown() ? std::optional(outcome.version) : std::nullopt;
    }
    // A backup made by a save that then failed counts as well: the next attempt needs no second
    // one.
    stringsBackedUp = stringsBackedUp || outcome.saved() || !outcome.backup.isEmpty();
    if (outcome.saved()) {
        stringsVersion = outcome.version;
        stringsTime = QFileInfo(fileName).lastModified();
        // There is no watch before follow(). Telling it the new version marks these bytes as the
        // window's own.
        if (stringsWatch)
            stringsWatch->setKnown(outcome.version);
        stringsReadProblem.clear();
        notWrittenAtOnce.clear();
        savedStrings = outcome.version.contents(); // what was written: no need to serialise again
        keepSavedRecords(savedStrings);
        // The state is brought up to date before the box opens, because a modal box runs the event
        // loop and other handlers may look at it meanwhile.
        stringsUnsaved = false;
        showWindowModified();
        emit stringsSaved();
        MessageBoxes::exec(MessageBoxes::stringsSaved(), window);
        // Asked last, when what was merged from the copy is in the file.
        offerToRemoveMergedCopy(stringsCopyAwaitingSave, QStringLiteral("morlixstrings.txt"));
    } else if (outcome.error->code == FileError::Code::NotBackedUp) {
        MessageBoxes::exec(MessageBoxes::backupNotWritten(stringsFileName, failureDetail(outcome)), window);
    } else if (outcome.error->code == FileError::Code::NotWritten) {
        MessageBoxes::exec(MessageBoxes::stringsNotWritten(failureDetail(outcome)), window);
    } else {
        MessageBoxes::exec(MessageBoxes::stringsNotOpened(failureDetail(outcome)), window);
    }
}

// Saves what the window shows. Unlike the strings, the file is compared by its values and not by
// its bytes, with settingsSeenInFile as the expectation.
void FileSession::saveSettings()
{
    const SettingsFile::Settings settings = currentSettings();
    const QString fileName = portableFilePath(settingsFileName);
    // Values another window saved since this one read the file are replaced only when the user says
    // so; so is a file that cannot be read whole.
    std::optional<SettingsFile::Settings> expected = settingsSeenInFile;
    SaveOutcome outcome;
    for (;;) {
        outcome = SettingsFile::save(fileName, settings, SettingsFile::IfUnread::Ask, expected,
                                     backUpBefore(settingsBackedUp));
        if (!outcome.error || !outcome.error->asksToReplace())
            break;
        settingsBackedUp = false; // what another program wrote, or what cannot be read, is kept too
        if (outcome.error->code == FileError::Code::Changed) {
            if (!confirmed(MessageBoxes::overwriteChangedSettings(outcome.error->message), window))
                return;
            // Asked again only if the file changes once more before this save.
            expected = SettingsFile::parse(outcome.version.contents()).settings;
            continue;
        }
        if (!confirmed(MessageBoxes::overwriteUnreadSettings(outcome.error->message), window))
            return;
        // The user has agreed to lose what cannot be read, so this save does not ask and expects
        // nothing. Its failure, if it fails, is reported below like that of the first.
        outcome = SettingsFile::save(fileName, settings, SettingsFile::IfUnread::Replace, std::nullopt,
                                     backUpBefore(settingsBackedUp));
        break;
    }
    settingsBackedUp = settingsBackedUp || outcome.saved() || !outcome.backup.isEmpty();
    if (outcome.saved()) {
        settingsReadProblem.clear();
        // Parsed back from the bytes written, so that the next save compares with what the file
        // really gives.
        settingsSeenInFile = SettingsFile::parse(outcome.version.contents()).settings;
        settingsVersion = outcome.version;
        if (settingsWatch)
            settingsWatch->setKnown(outcome.version);
        settingsTime = QFileInfo(fileName).lastModified();
        // Must come before the next line, which replaces the old side of this comparison.
        const QStringList changes = settingsChanges(settingsAsSaved, settings);
        settingsAsSaved = settings;
        showWindowModified();
        MessageBoxes::exec(MessageBoxes::settingsSaved(changes), window);
        offerToRemoveMergedCopy(settingsCopyAwaitingSave, QStringLiteral("morlix.ini"));
    } else if (outcome.error->code == FileError::Code::NotBackedUp) {
        MessageBoxes::exec(MessageBoxes::backupNotWritten(settingsFileName, failureDetail(outcome)), window);
    } else {
        MessageBoxes::exec(MessageBoxes::settingsNotWritten(failureDetail(outcome)), window);
    }
}

// Sites without settings of their own follow the window's, so saving another hash function or
// character set would change the passwords they make. This offers to give such sites their present
// settings first.
void FileSession::saveSettingsAskingToPin(SiteCommands *sites)
{
    const SiteRecord::Settings inFile = siteSettingsInFile();
    const SiteRecord::Settings saving = siteSettingsOf(currentSettings());
    const CharacterSets::Choice fileSet = CharacterSets::resolve(inFile.choice);
    const CharacterSets::Choice windowSet = CharacterSets::resolve(saving.choice);
    // The resolved sets are compared, not the choices: two choices that lead to the same set and
    // output leave the sites' passwords alone and need no question.
    const bool movesSites = inFile.hashIndex != saving.hashIndex || fileSet.output != windowSet.output
            || fileSet.set != windowSet.set;
    const SiteCommands::PinPlan plan = movesSites ? sites->planPins(inFile, saving) : SiteCommands::PinPlan();
    // Reached with an empty plan when the settings move no site, or when planPins() found none to
    // pin.
    if (plan.pins.isEmpty()) {
        saveSettings();
        return;
    }
    switch (MessageBoxes::exec(
            MessageBoxes::pinBeforeSavingSettings(plan.made, plan.others, SiteRecord::summary(inFile)),
            window)) {
    case MessageBoxes::Answer::Save:
        saveSettings();
        break;
    case MessageBoxes::Answer::Pin:
        sites->pin(plan, QStringLiteral("Pin Settings Before Saving"), false);
        saveStrings();
        // The settings follow only if the pins reached the disk. If the strings save was cancelled
        // or failed, new settings in morlix.ini would change the sites whose pins were not
        // written.
        if (!stringsModified())
            saveSettings();
        break;
    default:
        break;
    }
}

void FileSession::writeLinesAtOnce(const QList<QPersistentModelIndex> &items, const QString &what)
{
    QList<LineChange> changes;
    // No label is given, so the line keeps the one it has. The item's path must therefore still be
    // the one in the file; a renamed item goes through writeRenameAtOnce().
    for (const QPersistentModelIndex &item : items)
        changes.append({pathOf(*model, item), item.data(TreeModel::ExtraTextRole).toString(), {}});
    writeChangesAtOnce(items, changes, what);
}

void FileSession::writeRenameAtOnce(const QPersistentModelIndex &item, const ItemPath &pathBefore,
                                    const QString &what)
{
    // The file still holds the item under its old path: the line is found by that, then relabelled.
    writeChangesAtOnce({item},
                       {{pathBefore, item.data(TreeModel::ExtraTextRole).toString(),
                         item.data(Qt::DisplayRole).toString()}},
                       what);
}

// Changes the given lines in the file as it is now and leaves its other lines alone, so unrelated
// edits in the tree stay unsaved. items and changes run in parallel, one change for each item. The
// function passed to replaceFile() returns either the new bytes or the error that stops the write.
void FileSession::writeChangesAtOnce(const QList<QPersistentModelIndex> &items,
                                     const QList<LineChange> &changes, const QString &what)
{
    bool fileAsKnown = false;
    const SaveOutcome outcome = replaceFile(
            portableFilePath(stringsFileName),
            [&](const FileContents &current) -> std::variant<QByteArray, FileError> {
                if (current.unreadable())
                    return *current.error;
                if (current.bytes.contains('\0'))
                    return FileError{FileError::Code::Malformed,
                                     QStringLiteral("It holds a zero byte, and nothing after it is read."),
                                     {}};
                // Decided here, on the same contents the change is applied to; a second read after
                // the write could no longer tell whether the file had been changed from outside.
                fileAsKnown = current.version().matches(stringsVersion);
                // Changed on disk meanwhile: the change goes on top of what the file holds now.
                if (std::optional<QByteArray> bytes = withLineChanges(current.bytes, changes))
                    return *bytes;
                return FileError{FileError::Code::Changed,
                                 QStringLiteral("Its line is not in morlixstrings.txt: the item is new or "
                                                "renamed, or the file changed on disk."),
                                 {}};
            },
            backUpBefore(stringsBackedUp));
    stringsBackedUp = stringsBackedUp || outcome.saved() || !outcome.backup.isEmpty();
    if (!outcome.saved()) {
        // Keeps the texts and labels that failed to reach the file, so that mayClose() can tell
        // later whether the tree still holds them or the user has moved on.
        NotWritten notWritten{items, {}, {}, what};
        for (const LineChange &change : changes) {
            notWritten.extraTexts << change.extraText;
            notWritten.labels << change.label.value_or(QString());
        }
        notWrittenAtOnce.append(notWritten);
        MessageBoxes::exec(MessageBoxes::changeNotWrittenAtOnce(what, failureDetail(outcome)), window);
        return;
    }
    // The file holds these lines now, and whatever else it held: a file another program changed
    // stays unknown to this window, so that Save Strings still asks before replacing it.
    if (fileAsKnown)
        stringsVersion = outcome.version;
    // The snapshot gets the same change, so these lines stop counting as unsaved while other edits
    // still do. A snapshot without the line, as for an item not saved yet, stays as it was.
    if (std::optional<QByteArray> saved = withLineChanges(savedStrings, changes))
        savedStrings = *saved;
    keepSavedRecords(outcome.version.contents());
    scheduleModifiedCheck();
}

// Sees to it that some backup holds the site records just saved. If the newest one can be read and
// lacks none of them, nothing is written.
void FileSession::keepSavedRecords(const QByteArray &saved)
{
    // A file without a record has nothing an older Morlix would drop.
    if (!currentSettings().backupBeforeSaving || !saved.contains("\tmorlix/"))
        return;
    const QString fileName = portableFilePath(stringsFileName);
    const QList<Backups::Backup> backups = Backups::of(fileName);
    if (!backups.isEmpty()) {
        const StringsFile::Contents newest = StringsFile::read(backups.first().path);
        if (!newest.error
            && !holdsRecordsMissingFrom(StringsFile::parse(StringsFile::textOf(saved)), newest.lines))
            return;
    }
    // The save itself went well: a copy that cannot be made now is tried again after the next one.
    const std::variant<QString, FileError> kept = Backups::keepSaved(fileName, saved, stringsKeptCopy);
    // Remembered and passed to the next call; after a failure the earlier path stays.
    if (const auto *path = std::get_if<QString>(&kept))
        stringsKeptCopy = *path;
}

// Returns whether the window may close: yes with nothing unsaved, after Discard, or after a save
// that left nothing unsaved. Cancel, or closing the box, keeps the window open.
bool FileSession::mayClose(const std::function<void()> &saveSettingsCommand)
{
    // Compared now, because a scheduled check may not have run yet and the remembered result could
    // be out of date.
    stringsUnsaved = stringsModified();
    const bool strings = stringsUnsaved;
    const bool settings = settingsModified();
    if (!strings && !settings)
        return true;

    // Kept passwords that are still in the tree but not on disk, named first: they matter most.
    QStringList notWritten;
    for (const NotWritten &change : std::as_const(notWrittenAtOnce)) {
        // A failed write is named only while each of its items still exists with the text that was
        // to be written, and with the new label if it was a rename. An item deleted or changed
        // since would make the sentence untrue.
        bool held = true;
        for (qsizetype i = 0; i < change.items.size(); ++i)
            held = held && change.items[i].isValid()
                    && change.items[i].data(TreeModel::ExtraTextRole).toString() == change.extraTexts[i]
                    && (change.labels[i].isEmpty()
                        || change.items[i].data(Qt::DisplayRole).toString() == change.labels[i]);
        if (held)
            notWritten << change.what + QStringLiteral(" is not saved.");
    }
    const QStringList changes
            = settings ? settingsChanges(settingsAsSaved, currentSettings()) : QStringList();
    switch (MessageBoxes::exec(MessageBoxes::unsavedChanges(strings, settings, changes, notWritten),
                               window)) {
    case MessageBoxes::Answer::Discard:
        return true;
    case MessageBoxes::Answer::Save:
        break;
    default:
        return false;
    }
    // Both saves are tried, each with its own box; the window stays open unless both succeeded.
    if (strings)
        saveStrings();
    // The caller supplies this step, so closing can take the same way as its own save command,
    // questions included.
    if (settings)
        saveSettingsCommand();
    return !stringsUnsaved && !settingsModified();
}

void FileSession::reportUnreadFilesWhenShown()
{
    // Once the window is up, so the warning has its window behind it; then the copies a sync tool
    // left beside the strings file.
    if (!unreadFilesReported) {
        QTimer::singleShot(0, this, [this] {
            reportUnreadFiles();
            offerConflictCopies();
        });
    }
    // Set when the report is scheduled, not when it has run, so a second call before the event
    // loop turns does not show the boxes twice.
    unreadFilesReported = true;
}

// Starts following both files from the versions read at start, so it comes after readStrings() and
// readSettings(). The adopt methods use the watches created here without testing for them.
void FileSession::follow(const Window &hooks)
{
    windowHooks = hooks;
    stringsWatch = new FileWatch(portableFilePath(stringsFileName), this);
    stringsWatch->setKnown(stringsVersion);
    settingsWatch = new FileWatch(portableFilePath(settingsFileName), this);
    settingsWatch->setKnown(settingsVersion);
    connect(stringsWatch, &FileWatch::changed, this, [this] {
        // The signal just leaves a mark: whether there is something to take in is found out later,
        // from the file as it is then.
        stringsPending = true;
        handleChangesWhenFree();
    });
    connect(settingsWatch, &FileWatch::changed, this, [this] {
        settingsPending = true;
        handleChangesWhenFree();
    });
    whenFree.setSingleShot(true);
    // How long to wait before looking again while something is open or a file is not whole.
    whenFree.setInterval(200);
    connect(&whenFree, &QTimer::timeout, this, &FileSession::handleChangesWhenFree);
}

void FileSession::handleChangesWhenFree()
{
    // The boxes opened below run the event loop, so a watch or the timer can call this again. The
    // mark set by then stays, and the outer call starts the timer for it at its end.
    if (handlingChanges)
        return;
    // Not under an open box, menu, dialog or label editor: what it asks about may be about to change.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()
        || (windowHooks.busy && windowHooks.busy())) {
        whenFree.start();
        return;
    }
    handlingChanges = true;
    // The mark is cleared before the work, so a change that arrives during it is not lost.
    // changedFile() gets the same mark and may set it again.
    if (std::exchange(stringsPending, false)) {
        if (const auto file = changedFile(portableFilePath(stringsFileName), stringsVersion, stringsPending))
            stringsChangedOnDisk(*file);
    }
    if (std::exchange(settingsPending, false)) {
        if (const auto file
            = changedFile(portableFilePath(settingsFileName), settingsVersion, settingsPending))
            settingsChangedOnDisk(*file);
    }
    handlingChanges = false;
    // Changes that came while this one's boxes were open, or a file not whole at this moment.
    if (stringsPending || settingsPending)
        whenFree.start();
}

std::optional<FileContents> FileSession::changedFile(const QString &fileName, const FileVersion &known,
                                                     bool &pending) const
{
    FileContents file = readRegularFile(fileName);
    // A file that is gone does not empty the tree, and one whose bytes are already known, such as
    // after this window's own write, needs no reaction.
    if (file.missing() || file.version().matches(known))
        return std::nullopt;
    if (file.unreadable() || file.bytes.contains('\0')) {
        // Another program may be in the middle of writing. The mark makes handleChangesWhenFree()
        // start its timer, so the file is read again until it is whole or gone.
        pending = true; // looked at again shortly
        return std::nullopt;
    }
    return file;
}

void FileSession::stringsChangedOnDisk(const FileContents &file)
{
    const QList<StringsFile::Line> theirs = StringsFile::contentsOf(file).lines;
    // With nothing unsaved there is nothing to lose, so the file is taken without a question and a
    // notice tells of it.
    if (!stringsModified()) {
        const QList<WeakerSite> weaker
                = takeStrings(theirs, file.version(), QStringLiteral("Reload morlixstrings.txt"));
        QString notice = QStringLiteral("morlixstrings.txt changed on disk: reloaded");
        if (!weaker.isEmpty())
            notice += QStringLiteral(". Weaker settings: ") + weakerSiteNames(weaker);
        windowHooks.notice(notice);
        offerConflictCopies();
        return;
    }
    switch (MessageBoxes::exec(MessageBoxes::stringsChangedOnDisk(), window)) {
    case MessageBoxes::Answer::Merge:
        // Adopted only after the merge was accepted. If it is given up, the old version stays
        // known, and Save Strings will find other bytes than it expects and ask.
        if (mergeIntoTree(stringsBase(), theirs, {}, QStringLiteral("morlixstrings.txt")))
            adoptStrings(theirs, file.version());
        break;
    case MessageBoxes::Answer::TakeTheirs:
        if (const QList<WeakerSite> weaker
            = takeStrings(theirs, file.version(), QStringLiteral("Take morlixstrings.txt"));
            !weaker.isEmpty())
            windowHooks.notice(QStringLiteral("Weaker settings from morlixstrings.txt: ")
                               + weakerSiteNames(weaker));
        break;
    default:
        // Keep Mine: the file stays as it is; Save asks before replacing it.
        return;
    }
    offerConflictCopies();
}

QList<WeakerSite> FileSession::takeStrings(const QList<StringsFile::Line> &lines, const FileVersion &version,
                                           const QString &command)
{
    // What changed is a merge of the whole tree with itself as the base: each changed line once.
    const QList<StringsFile::Line> shown
            = StringsFile::parse(StringsFile::textOf(StringsFile::bytesOf(*model)));
    // With the shown lines as both base and own side, each difference comes from the file alone,
    // so no conflict can arise.
    const QList<StringsMerge::ItemChange> changes = StringsMerge::merge(&shown, shown, lines).changedItems();
    QList<WeakerSite> weaker = weakerBy(changes);
    windowHooks.replaceTree(lines, command);
    // After the tree is replaced, because adopting ends with a comparison of tree and snapshot.
    // The signals come last, when both agree.
    adoptStrings(lines, version);
    tookIn(changes, weaker);
    return weaker;
}

QList<WeakerSite> FileSession::weakerBy(const QList<StringsMerge::ItemChange> &changes) const
{
    // Sites without settings of their own are judged by what the window shows now.
    const SettingsFile::Settings settings = currentSettings();
    return weakerSites(changes, settings.hashIndex, settings.characterSet);
}

void FileSession::tookIn(const QList<StringsMerge::ItemChange> &changes, const QList<WeakerSite> &weaker)
{
    emit itemsChangedOnDisk(changes);
    if (!weaker.isEmpty())
        emit sitesWeakenedOnDisk(weaker);
}

// Records the file's content as the state the window starts from; the tree itself is not touched.
// Afterwards the window counts as modified exactly when the tree differs from these lines.
void FileSession::adoptStrings(const QList<StringsFile::Line> &lines, const FileVersion &version)
{
    stringsVersion = version;
    stringsTime = QFileInfo(portableFilePath(stringsFileName)).lastModified();
    stringsReadProblem.clear();
    // Written out from the lines instead of using the file's raw bytes, so that differences which
    // parsing drops do not show as unsaved changes.
    savedStrings = StringsFile::bytesOf(lines);
    stringsWatch->setKnown(version);
    updateWindowModified();
}

std::optional<QList<StringsFile::Line>> FileSession::stringsBase() const
{
    // Without a base the merge cannot tell which side changed a line.
    if (!stringsVersion.isKnown())
        return std::nullopt;
    return StringsFile::parse(StringsFile::textOf(stringsVersion.contents()));
}

// Merges theirs into the tree and returns false if the user leaves a conflict unanswered or
// rejects the preview; until then nothing has changed. It does not adopt a version: the callers do
// that when theirs is the strings file itself, and not when it is a copy beside it.
bool FileSession::mergeIntoTree(const std::optional<QList<StringsFile::Line>> &base,
                                const QList<StringsFile::Line> &theirs, const StringsMerge::Wording &wording,
                                const QString &fileName)
{
    const QByteArray shown = StringsFile::bytesOf(*model);
    const QList<StringsFile::Line> ours = StringsFile::parse(StringsFile::textOf(shown));
    StringsMerge::Result result = StringsMerge::merge(base ? &*base : nullptr, ours, theirs, wording);
    // The answers are written into the result itself, so the changes and lines asked of it below
    // already follow them.
    for (StringsMerge::Conflict &conflict : result.conflicts()) {
        conflict.answer = windowHooks.askConflict(conflict, fileName);
        if (!conflict.answer)
            return false;
    }
    // The sites it leaves weaker are named before anything changes, each with its old and new bits.
    const QList<StringsMerge::ItemChange> changes = result.changedItems();
    const QList<WeakerSite> weaker = weakerBy(changes);
    QStringList listed = result.changes();
    for (const WeakerSite &site : weaker)
        listed << QStringLiteral("Weaker settings for ") + weakerSiteWords(site);
    MergePreviewDialog preview(fileName, listed, window);
    if (preview.exec() != QDialog::Accepted)
        return false;
    // What the merge took in came from another copy: the next save first keeps the file it replaces.
    stringsBackedUp = false;
    const QList<StringsFile::Line> merged = result.lines();
    // A merge that gives what is already shown leaves the tree alone but still succeeds, so the
    // caller can go on to adopt the file's version.
    if (StringsFile::bytesOf(merged) != shown) {
        windowHooks.replaceTree(merged, QStringLiteral("Merge %1").arg(fileName));
        tookIn(changes, weaker);
    }
    return true;
}

void FileSession::settingsChangedOnDisk(const FileContents &file)
{
    const SettingsFile::Loaded loaded = SettingsFile::parse(file.bytes);
    // Values no save writes: left for Save Settings to ask about, as at start-up.
    if (loaded.error)
        return;
    const SettingsFile::Settings &theirs = loaded.settings;
    if (SettingsFile::differingKeys(theirs, settingsSeenInFile).isEmpty()) {
        // The values are the same, so the snapshot is passed back unchanged and the user's unsaved
        // changes stay unsaved; what moves on is the version.
        adoptSettings(settingsAsSaved, file.version()); // other lines only
        return;
    }
    if (!settingsModified()) {
        const std::optional<Strength::Weakening> weaker = showSettingsFromDisk(theirs);
        // After the window shows the new values, since adopting compares the window with them to
        // set its modified mark.
        adoptSettings(theirs, file.version());
        QString notice = QStringLiteral("morlix.ini changed on disk: reloaded");
        if (weaker)
            notice += QStringLiteral(". Weaker window settings: ") + Strength::weakeningWords(*weaker);
        windowHooks.notice(notice);
        offerConflictCopies();
        return;
    }
    switch (MessageBoxes::exec(MessageBoxes::settingsChangedOnDisk(), window)) {
    case MessageBoxes::Answer::Merge:
        // The file's values become the snapshot while the window shows the merged ones. What the
        // user's side contributed is therefore still unsaved.
        if (mergeSettings(settingsSeenInFile, theirs, QStringLiteral("morlix.ini")))
            adoptSettings(theirs, file.version());
        break;
    case MessageBoxes::Answer::TakeTheirs:
        if (const auto weaker = showSettingsFromDisk(theirs))
            windowHooks.notice(QStringLiteral("Weaker window settings from morlix.ini: ")
                               + Strength::weakeningWords(*weaker));
        adoptSettings(theirs, file.version());
        break;
    default:
        // Nothing is adopted, so settingsSeenInFile keeps the older values and Save Settings asks
        // before it replaces the newer ones.
        break;
    }
}

bool FileSession::mergeSettings(const std::optional<SettingsFile::Settings> &base,
                                const SettingsFile::Settings &theirs, const QString &fileName)
{
    const SettingsFile::Settings ours = currentSettings();
    SettingsMerge::Result result = SettingsMerge::merge(base, ours, theirs);
    for (SettingsMerge::Conflict &conflict : result.conflicts) {
        switch (MessageBoxes::exec(
                MessageBoxes::settingConflict(conflict.name, conflict.ours, conflict.theirs), window)) {
        case MessageBoxes::Answer::KeepMine:
            conflict.answer = SettingsMerge::Side::Ours;
            break;
        case MessageBoxes::Answer::TakeTheirs:
            conflict.answer = SettingsMerge::Side::Theirs;
            break;
        default:
            // A box closed without a choice gives up the whole merge, and answers already given
            // have no effect.
            return false;
        }
    }
    const SettingsFile::Settings merged = result.merged();
    // Listed against what the window shows, so the preview names what will change here and not
    // what differs from the file.
    QStringList listed = settingsChanges(ours, merged);
    const SiteRecord::Effect before = windowEffectOf(ours);
    if (const auto weaker = Strength::weakening(&before, windowEffectOf(merged)))
        listed << QStringLiteral("Weaker window settings: ") + Strength::weakeningWords(*weaker);
    MergePreviewDialog preview(fileName, listed, window);
    if (preview.exec() != QDialog::Accepted)
        return false;
    settingsBackedUp = false; // as for the strings: the next save keeps the file it replaces
    // The weakening it returns is dropped, as the preview has already named it.
    showSettingsFromDisk(merged);
    return true;
}

std::optional<Strength::Weakening> FileSession::showSettingsFromDisk(const SettingsFile::Settings &settings)
{
    const SettingsFile::Settings shown = currentSettings();
    windowHooks.showSettings(settings);
    // Read back from the window rather than taken from the argument, so the comparison is between
    // what was shown and what is shown now.
    const SettingsFile::Settings now = currentSettings();
    // These two are what windowEffectOf() depends on, so a change of other settings can neither
    // weaken a site nor needs the signal.
    if (shown.hashIndex == now.hashIndex && shown.characterSet == now.characterSet)
        return std::nullopt;
    emit windowSettingsChangedOnDisk(siteSettingsOf(shown), siteSettingsOf(now));
    const SiteRecord::Effect before = windowEffectOf(shown);
    return Strength::weakening(&before, windowEffectOf(now));
}

void FileSession::adoptSettings(const SettingsFile::Settings &settings, const FileVersion &version)
{
    // Both records of the file move together here. saveSettings() sets them apart: one from the
    // written bytes, one from the window.
    settingsSeenInFile = settings;
    settingsAsSaved = settings;
    settingsVersion = version;
    settingsTime = QFileInfo(portableFilePath(settingsFileName)).lastModified();
    settingsReadProblem.clear();
    settingsWatch->setKnown(version);
    showWindowModified();
}

void FileSession::offerConflictCopies()
{
    if (!stringsWatch)
        return; // not following the files (yet)
    const auto offer = [this](const QString &fileName, const auto &merge) {
        for (const ConflictCopy &copy : conflictCopiesOf(portableFilePath(fileName))) {
            if (offeredCopies.contains(copy.path))
                continue;
            // Noted before the box opens, so each copy is offered once in a session, whatever the
            // answer, and a call that comes in while the box is open skips it.
            offeredCopies.insert(copy.path);
            const QString date = QLocale::system().toString(copy.modified, QLocale::ShortFormat);
            if (MessageBoxes::exec(MessageBoxes::conflictCopyFound(fileName, copy.name, date), window)
                == MessageBoxes::Answer::Merge)
                merge(copy);
        }
    };
    offer(stringsFileName, [this](const ConflictCopy &copy) { mergeStringsCopy(copy); });
    offer(settingsFileName, [this](const ConflictCopy &copy) { mergeSettingsCopy(copy); });
}

void FileSession::mergeStringsCopy(const ConflictCopy &copy)
{
    const StringsFile::Contents contents = StringsFile::read(copy.path);
    // A copy that has vanished since it was found brings no error of its own, so the version is
    // tested as well.
    if (contents.error || !contents.version.isKnown()) {
        MessageBoxes::exec(MessageBoxes::mergeFileNotRead(copy.name,
                                                          contents.error ? contents.error->message
                                                                         : QStringLiteral("It is gone.")),
                           window);
        return;
    }
    // The newest backup from before both, or what this window read.
    const QString fileName = portableFilePath(stringsFileName);
    std::optional<QList<StringsFile::Line>> base;
    for (const Backups::Backup &backup : Backups::of(fileName)) {
        // The list runs from newest to oldest. With the file from 12:00 and the copy from 11:00, a
        // backup of 11:30 is passed over and one of 10:00 is used. The search ends at the first
        // old enough, even if that one cannot be read.
        if (!olderThanBoth(backup.written, fileName, copy))
            continue;
        if (const StringsFile::Contents backupContents = StringsFile::read(backup.path);
            !backupContents.error)
            base = backupContents.lines;
        break;
    }
    // Applies when the file was written again after this window read it. If it is still the one
    // read, the two times are equal, the test fails, and the merge goes without a base.
    if (!base && olderThanBoth(stringsTime, fileName, copy))
        base = stringsBase();
    if (mergeIntoTree(base, contents.lines, {QStringLiteral("the copy")}, copy.name)) {
        // Remembered until Save Strings succeeds. The file's version is not touched, as the copy's
        // content is so far just in the tree.
        stringsCopyAwaitingSave = copy;
        updateWindowModified();
    }
}

void FileSession::mergeSettingsCopy(const ConflictCopy &copy)
{
    const FileContents file = readRegularFile(copy.path);
    const std::optional<FileError> problem = file.error ? file.error : SettingsFile::parse(file.bytes).error;
    if (problem) {
        MessageBoxes::exec(MessageBoxes::mergeFileNotRead(copy.name, problem->message), window);
        return;
    }
    // As for the strings, what this window read serves as the base only if both the file and the
    // copy are newer; here no backups are searched.
    const std::optional<SettingsFile::Settings> base
            = olderThanBoth(settingsTime, portableFilePath(settingsFileName), copy)
            ? std::optional(settingsSeenInFile)
            : std::nullopt;
    if (mergeSettings(base, SettingsFile::parse(file.bytes).settings, copy.name)) {
        settingsCopyAwaitingSave = copy;
        showWindowModified();
    }
}

void FileSession::offerToRemoveMergedCopy(std::optional<ConflictCopy> &awaiting, const QString &fileName)
{
    if (!awaiting)
        return;
    // Cleared before asking, so the question comes once for each merged copy and a copy that is
    // kept is not asked about at the next save.
    const ConflictCopy copy = *std::exchange(awaiting, std::nullopt);
    if (MessageBoxes::exec(MessageBoxes::removeConflictCopy(fileName, copy.name), window)
        != MessageBoxes::Answer::Remove)
        return;
    if (const std::optional<FileError> error = removeConflictCopy(copy))
        MessageBoxes::exec(MessageBoxes::conflictCopyNotRemoved(copy.name, error->message), window);
}

void FileSession::offerLostRecordsWhenShown(SiteCommands *sites)
{
    if (lostRecordsOffered)
        return;
    lostRecordsOffered = true;
    // A tree that came from the backup has nothing to win back from it, and one read only in part
    // would make records look lost that are still in the file.
    if (startedFromBackup || !stringsReadProblem.isEmpty())
        return;
    // Runs from the event loop, so sites must still exist by then.
    QTimer::singleShot(0, this, [this, sites] {
        // An older Morlix drops every record when it saves; a file that still holds one was saved
        // by this one, and a record the user removed is not taken for lost.
        bool holdsRecords = false;
        model->forEachItem([&](const TreeItem &item, int) {
            const QString *extra = item.extraText();
            holdsRecords = holdsRecords || (extra && isSiteRecord(*extra));
        });
        const QList<Backups::Backup> backups = Backups::of(portableFilePath(stringsFileName));
        if (holdsRecords || backups.isEmpty())
            return;
        // Most backups hold no record at all: the search for one costs less than reading the tree.
        const FileContents file = readRegularFile(backups.first().path);
        if (file.error || !file.bytes.contains("\tmorlix/"))
            return;
        const StringsFile::Contents newest = StringsFile::contentsOf(file);
        if (newest.error)
            return;
        // What counts is a record in the newest backup that the tree lacks; older backups are left
        // to restoreSiteSettingsFromBackup().
        const QList<LostRecord> lost = recordsLostSince(newest.lines, *model);
        if (!lost.isEmpty())
            offerRestore(sites, lost, backups.first().written);
    });
}

void FileSession::offerRestore(SiteCommands *sites, const QList<LostRecord> &lost,
                               const QDateTime &backupTime)
{
    if (MessageBoxes::exec(MessageBoxes::restoreLostRecords(lost.size(), backupTime), window)
        == MessageBoxes::Answer::Restore)
        sites->restoreRecords(lost);
}

// Lets the user pick a backup and offers the records that the tree lost since then. The tree
// changes only after the second question is answered with Restore.
void FileSession::restoreSiteSettingsFromBackup(SiteCommands *sites)
{
    const QList<Backups::Backup> backups = Backups::of(portableFilePath(stringsFileName));
    if (backups.isEmpty()) {
        MessageBoxes::exec(MessageBoxes::noStringsBackups(), window);
        return;
    }
    QStringList choices;
    // choices, contents and backups stay in the same order, so one index serves all three.
    QList<StringsFile::Contents> contents;
    for (const Backups::Backup &backup : backups) {
        contents << StringsFile::read(backup.path);
        const QString when = MessageBoxes::backupDate(backup.written);
        const QString name = QFileInfo(backup.path).fileName();
        const qsizetype sites = contents.last().error ? 0 : siteRecordCount(contents.last().lines);
        choices << (contents.last().error ? QStringLiteral("%1 · cannot be read whole (%2)").arg(when, name)
                            : sites == 1
                            ? QStringLiteral("%1 · 1 site with own settings (%2)").arg(when, name)
                            : QStringLiteral("%1 · %2 sites with own settings (%3)")
                                      .arg(when)
                                      .arg(sites)
                                      .arg(name));
    }
    bool chosen = false;
    const QString choice = QInputDialog::getItem(
            window, QStringLiteral("Restore Site Settings from a Backup"),
            QStringLiteral("Backups of morlixstrings.txt, newest first:"), choices, 0, false, &chosen);
    // The dialog returns the text, so its place is looked up. The file name in each entry tells
    // apart backups written in the same minute.
    const qsizetype picked = choices.indexOf(choice);
    if (!chosen || picked < 0)
        return;
    const QList<LostRecord> lost = recordsLostSince(contents[picked].lines, *model);
    if (lost.isEmpty())
        MessageBoxes::exec(MessageBoxes::noLostRecords(backups[picked].written), window);
    else
        offerRestore(sites, lost, backups[picked].written);
}

void FileSession::reportUnreadFiles()
{
    // The strings come first, and each box waits for its answer before the next one opens.
    if (!stringsReadProblem.isEmpty())
        MessageBoxes::exec(MessageBoxes::stringsNotReadWhole(stringsReadProblem), window);
    if (!settingsReadProblem.isEmpty())
        MessageBoxes::exec(MessageBoxes::settingsNotReadWhole(settingsReadProblem), window);
}
