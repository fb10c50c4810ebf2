#include "app/window/filesession.h"

#include "app/sites/sitecommands.h"
#include "app/widgets/messageboxes.h"
#include "charset/charactersets.h"
#include "io/backups.h"
#include "io/filecontents.h"
#include "io/portablefolder.h"
#include "settings/settingschanges.h"
#include "strings/itempath.h"
#include "strings/linechanges.h"
#include "strings/stringsfile.h"
#include "strings/treeitem.h"
#include "strings/treemodel.h"

#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QWidget>

namespace {

// Why a save failed, naming the file that failed if another.
QString failureDetail(const SaveOutcome &outcome)
{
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

bool confirmed(const MessageBoxes::Box &question, QWidget *parent)
{
    return MessageBoxes::exec(question, parent) == MessageBoxes::Answer::Overwrite;
}

} // namespace

FileSession::FileSession(QWidget *window, std::function<SettingsFile::Settings()> currentSettings)
    : QObject(window), window(window), currentSettings(std::move(currentSettings))
{
    modifiedCheck.setSingleShot(true);
    modifiedCheck.setInterval(0);
    connect(&modifiedCheck, &QTimer::timeout, this, &FileSession::updateWindowModified);
}

QList<StringsFile::Line> FileSession::readStrings()
{
    const QString fileName = portableFilePath(stringsFileName);
    const StringsFile::Contents strings = StringsFile::read(fileName);
    stringsVersion = strings.version;
    stringsReadProblem = strings.error ? strings.error->message : QString();
    // A missing file with backups beside it is a loss, not a first start: offer the newest one.
    const QList<Backups::Backup> backups = strings.version.matches(FileVersion::missing())
            ? Backups::of(fileName)
            : QList<Backups::Backup>();
    if (backups.isEmpty())
        return strings.lines;
    const StringsFile::Contents newest = StringsFile::read(backups.first().path);
    if (newest.error || newest.lines.isEmpty())
        return strings.lines;
    if (MessageBoxes::exec(MessageBoxes::restoreMissingStrings(newest.lines.size(), backups.first().written),
                           window)
        != MessageBoxes::Answer::Restore)
        return strings.lines;
    startedFromBackup = true;
    return newest.lines;
}

SettingsFile::Settings FileSession::readSettings()
{
    const SettingsFile::Loaded loaded = SettingsFile::read(portableFilePath(settingsFileName));
    settingsReadProblem = loaded.error ? loaded.error->message : QString();
    settingsSeenInFile = loaded.settings;
    return loaded.settings;
}

void FileSession::watch(const TreeModel *strings)
{
    model = strings;
    // A tree restored from a backup stands for a file that is still missing: it is all unsaved.
    savedStrings = startedFromBackup ? QByteArray() : StringsFile::bytesOf(*model);
    if (startedFromBackup)
        scheduleModifiedCheck();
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
    return StringsFile::bytesOf(*model) != savedStrings;
}

bool FileSession::settingsModified() const
{
    return currentSettings() != settingsAsSaved;
}

void FileSession::scheduleModifiedCheck()
{
    modifiedCheck.start();
}

void FileSession::updateWindowModified()
{
    modifiedCheck.stop();
    stringsUnsaved = stringsModified();
    showWindowModified();
}

void FileSession::showWindowModified()
{
    window->setWindowModified(stringsUnsaved || settingsModified());
}

BackUp FileSession::backUpBefore(bool backedUp) const
{
    return !backedUp && currentSettings().backupBeforeSaving ? BackUp::Yes : BackUp::No;
}

void FileSession::saveStrings()
{
    const QString fileName = portableFilePath(stringsFileName);
    // Other bytes than this window read or wrote (another window, a sync tool, a file read only in
    // part) are replaced only when the user says so.
    std::optional<FileVersion> expected = stringsVersion;
    QString startupProblem = stringsReadProblem;
    SaveOutcome outcome;
    for (;;) {
        outcome = StringsFile::save(fileName, *model, expected, backUpBefore(stringsBackedUp));
        if (!outcome.error || !outcome.error->asksToReplace())
            break;
        const MessageBoxes::Box question = startupProblem.isEmpty()
                ? MessageBoxes::overwriteChangedStrings(outcome.error->message)
                : MessageBoxes::overwriteUnreadStrings(startupProblem);
        if (!confirmed(question, window))
            return;
        // What another program wrote is kept as well, even when this session backed up before.
        stringsBackedUp = false;
        startupProblem.clear();
        expected = outcome.version.isKnown() ? std::optional(outcome.version) : std::nullopt;
    }
    stringsBackedUp = stringsBackedUp || outcome.saved() || !outcome.backup.isEmpty();
    if (outcome.saved()) {
        stringsVersion = outcome.version;
        stringsReadProblem.clear();
        notWrittenAtOnce.clear();
        savedStrings = outcome.version.contents(); // what was written: no need to serialise again
        stringsUnsaved = false;
        showWindowModified();
        emit stringsSaved();
        MessageBoxes::exec(MessageBoxes::stringsSaved(), window);
    } else if (outcome.error->code == FileError::Code::NotBackedUp) {
        MessageBoxes::exec(MessageBoxes::backupNotWritten(stringsFileName, failureDetail(outcome)), window);
    } else if (outcome.error->code == FileError::Code::NotWritten) {
        MessageBoxes::exec(MessageBoxes::stringsNotWritten(failureDetail(outcome)), window);
    } else {
        MessageBoxes::exec(MessageBoxes::stringsNotOpened(failureDetail(outcome)), window);
    }
}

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
        outcome = SettingsFile::save(fileName, settings, SettingsFile::IfUnread::Replace, std::nullopt,
                                     backUpBefore(settingsBackedUp));
        break;
    }
    settingsBackedUp = settingsBackedUp || outcome.saved() || !outcome.backup.isEmpty();
    if (outcome.saved()) {
        settingsReadProblem.clear();
        settingsSeenInFile = SettingsFile::parse(outcome.version.contents()).settings;
        const QStringList changes = settingsChanges(settingsAsSaved, settings);
        settingsAsSaved = settings;
        showWindowModified();
        MessageBoxes::exec(MessageBoxes::settingsSaved(changes), window);
    } else if (outcome.error->code == FileError::Code::NotBackedUp) {
        MessageBoxes::exec(MessageBoxes::backupNotWritten(settingsFileName, failureDetail(outcome)), window);
    } else {
        MessageBoxes::exec(MessageBoxes::settingsNotWritten(failureDetail(outcome)), window);
    }
}

void FileSession::saveSettingsAskingToPin(SiteCommands *sites)
{
    const SiteRecord::Settings inFile = siteSettingsInFile();
    const SiteRecord::Settings saving = siteSettingsOf(currentSettings());
    const CharacterSets::Choice fileSet = CharacterSets::resolve(inFile.choice);
    const CharacterSets::Choice windowSet = CharacterSets::resolve(saving.choice);
    const bool movesSites = inFile.hashIndex != saving.hashIndex || fileSet.output != windowSet.output
            || fileSet.set != windowSet.set;
    const SiteCommands::PinPlan plan = movesSites ? sites->planPins(inFile, saving) : SiteCommands::PinPlan();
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
    QStringList extraTexts;
    for (const QPersistentModelIndex &item : items) {
        extraTexts << item.data(TreeModel::ExtraTextRole).toString();
        changes.append({pathOf(*model, item), extraTexts.last()});
    }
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
        notWrittenAtOnce.append({items, extraTexts, what});
        MessageBoxes::exec(MessageBoxes::changeNotWrittenAtOnce(what, failureDetail(outcome)), window);
        return;
    }
    // The file holds these lines now, and whatever else it held: a file another program changed
    // stays unknown to this window, so that Save Strings still asks before replacing it.
    if (fileAsKnown)
        stringsVersion = outcome.version;
    if (std::optional<QByteArray> saved = withLineChanges(savedStrings, changes))
        savedStrings = *saved;
    scheduleModifiedCheck();
}

bool FileSession::mayClose(const std::function<void()> &saveSettingsCommand)
{
    stringsUnsaved = stringsModified();
    const bool strings = stringsUnsaved;
    const bool settings = settingsModified();
    if (!strings && !settings)
        return true;

    // Kept passwords that are still in the tree but not on disk, named first: they matter most.
    QStringList notWritten;
    for (const NotWritten &change : std::as_const(notWrittenAtOnce)) {
        bool held = true;
        for (qsizetype i = 0; i < change.items.size(); ++i)
            held = held && change.items[i].isValid()
                    && change.items[i].data(TreeModel::ExtraTextRole).toString() == change.extraTexts[i];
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
    if (settings)
        saveSettingsCommand();
    return !stringsUnsaved && !settingsModified();
}

void FileSession::reportUnreadFilesWhenShown()
{
    // Once the window is up, so the warning has its window behind it.
    if (!unreadFilesReported && (!stringsReadProblem.isEmpty() || !settingsReadProblem.isEmpty()))
        QTimer::singleShot(0, this, &FileSession::reportUnreadFiles);
    unreadFilesReported = true;
}

void FileSession::offerLostRecordsWhenShown(SiteCommands *sites)
{
    if (lostRecordsOffered)
        return;
    lostRecordsOffered = true;
    if (startedFromBackup || !stringsReadProblem.isEmpty())
        return;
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

void FileSession::restoreSiteSettingsFromBackup(SiteCommands *sites)
{
    const QList<Backups::Backup> backups = Backups::of(portableFilePath(stringsFileName));
    if (backups.isEmpty()) {
        MessageBoxes::exec(MessageBoxes::noStringsBackups(), window);
        return;
    }
    QStringList choices;
    QList<StringsFile::Contents> contents;
    for (const Backups::Backup &backup : backups) {
        contents << StringsFile::read(backup.path);
        const QString when = MessageBoxes::backupDate(backup.written);
        const QString name = QFileInfo(backup.path).fileName();
        choices << (contents.last().error ? QStringLiteral("%1 · cannot be read whole (%2)").arg(when, name)
                                          : QStringLiteral("%1 · %2 sites with own settings (%3)")
                                                    .arg(when)
                                                    .arg(siteRecordCount(contents.last().lines))
                                                    .arg(name));
    }
    bool chosen = false;
    const QString choice = QInputDialog::getItem(
            window, QStringLiteral("Restore Site Settings from a Backup"),
            QStringLiteral("Backups of morlixstrings.txt, newest first:"), choices, 0, false, &chosen);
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
    if (!stringsReadProblem.isEmpty())
        MessageBoxes::exec(MessageBoxes::stringsNotReadWhole(stringsReadProblem), window);
    if (!settingsReadProblem.isEmpty())
        MessageBoxes::exec(MessageBoxes::settingsNotReadWhole(settingsReadProblem), window);
}
