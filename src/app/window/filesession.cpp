#include "app/window/filesession.h"

#include "app/sites/sitecommands.h"
#include "app/widgets/messageboxes.h"
#include "charset/charactersets.h"
#include "io/portablefolder.h"
#include "settings/settingschanges.h"
#include "strings/itempath.h"
#include "strings/linechanges.h"
#include "strings/stringsfile.h"
#include "strings/treemodel.h"

#include <QDir>
#include <QWidget>

namespace {

// Why a save failed, naming the file that failed if another.
QString failureDetail(const SaveOutcome &outcome)
{
    const FileError &error = *outcome.error;
    return error.path.isEmpty() ? error.message
                                : QDir::cleanPath(error.path) + QStringLiteral(": ") + error.message;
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
    const StringsFile::Contents strings = StringsFile::read(portableFilePath(stringsFileName));
    stringsVersion = strings.version;
    stringsReadProblem = strings.error ? strings.error->message : QString();
    return strings.lines;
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
    savedStrings = StringsFile::bytesOf(*model);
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
    const SettingsFile::Settings &saved = settingsAsSaved;
    const SettingsFile::Settings now = currentSettings();
    const CharacterSets::Choice fileSet = CharacterSets::resolve(saved.characterSet);
    const CharacterSets::Choice windowSet = CharacterSets::resolve(now.characterSet);
    const bool movesSites = saved.hashIndex != now.hashIndex || fileSet.output != windowSet.output
            || fileSet.set != windowSet.set;
    const SiteCommands::FollowingSites following
            = movesSites ? sites->followingSites() : SiteCommands::FollowingSites();
    if (following.sites == 0) {
        saveSettings();
        return;
    }
    switch (MessageBoxes::exec(MessageBoxes::pinBeforeSavingSettings(following.sites, following.notes),
                               window)) {
    case MessageBoxes::Answer::Save:
        saveSettings();
        break;
    case MessageBoxes::Answer::Pin: {
        SiteRecord::Settings present;
        present.hashIndex = saved.hashIndex;
        present.choice = saved.characterSet;
        sites->pinAll(present);
        saveStrings();
        if (!stringsModified())
            saveSettings();
        break;
    }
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

void FileSession::reportUnreadFiles()
{
    if (!stringsReadProblem.isEmpty())
        MessageBoxes::exec(MessageBoxes::stringsNotReadWhole(stringsReadProblem), window);
    if (!settingsReadProblem.isEmpty())
        MessageBoxes::exec(MessageBoxes::settingsNotReadWhole(settingsReadProblem), window);
}
