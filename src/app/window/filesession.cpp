#include "app/window/filesession.h"

#include "app/sites/sitecommands.h"
#include "app/widgets/messageboxes.h"
#include "charset/charactersets.h"
#include "io/portablefolder.h"
#include "settings/settingschanges.h"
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
    settingsInFile = loaded.settings;
    return loaded.settings;
}

void FileSession::watch(const TreeModel *strings)
{
    model = strings;
    savedStrings = StringsFile::bytesOf(*model);
    savedSettings = currentSettings();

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
    return currentSettings() != savedSettings;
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

void FileSession::saveStrings()
{
    const QString fileName = portableFilePath(stringsFileName);
    // Other bytes than this window read or wrote (another window, a sync tool, a file read only in
    // part) are replaced only when the user says so.
    std::optional<FileVersion> expected = stringsVersion;
    QString startupProblem = stringsReadProblem;
    SaveOutcome outcome;
    for (;;) {
        outcome = StringsFile::save(fileName, *model, expected);
        if (!outcome.error || !outcome.error->asksToReplace())
            break;
        const MessageBoxes::Box question = startupProblem.isEmpty()
                ? MessageBoxes::overwriteChangedStrings(outcome.error->message)
                : MessageBoxes::overwriteUnreadStrings(startupProblem);
        if (!confirmed(question, window))
            return;
        startupProblem.clear();
        expected = outcome.version.isKnown() ? std::optional(outcome.version) : std::nullopt;
    }
    if (outcome.saved()) {
        stringsVersion = outcome.version;
        stringsReadProblem.clear();
        savedStrings = outcome.version.contents(); // what was written: no need to serialise again
        stringsUnsaved = false;
        showWindowModified();
        MessageBoxes::exec(MessageBoxes::stringsSaved(), window);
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
    std::optional<SettingsFile::Settings> expected = settingsInFile;
    SaveOutcome outcome;
    for (;;) {
        outcome = SettingsFile::save(fileName, settings, SettingsFile::IfUnread::Ask, expected);
        if (!outcome.error || !outcome.error->asksToReplace())
            break;
        if (outcome.error->code == FileError::Code::Changed) {
            if (!confirmed(MessageBoxes::overwriteChangedSettings(outcome.error->message), window))
                return;
            // Asked again only if the file changes once more before this save.
            expected = SettingsFile::parse(outcome.version.contents()).settings;
            continue;
        }
        if (!confirmed(MessageBoxes::overwriteUnreadSettings(outcome.error->message), window))
            return;
        outcome = SettingsFile::save(fileName, settings, SettingsFile::IfUnread::Replace);
        break;
    }
    if (outcome.saved()) {
        settingsReadProblem.clear();
        settingsInFile = SettingsFile::parse(outcome.version.contents()).settings;
        const QStringList changes = settingsChanges(savedSettings, settings);
        savedSettings = settings;
        showWindowModified();
        MessageBoxes::exec(MessageBoxes::settingsSaved(changes), window);
    } else {
        MessageBoxes::exec(MessageBoxes::settingsNotWritten(failureDetail(outcome)), window);
    }
}

void FileSession::saveSettingsAskingToPin(SiteCommands *sites)
{
    const SettingsFile::Settings onFile = settingsOnFile();
    const SettingsFile::Settings now = currentSettings();
    const CharacterSets::Choice fileSet = CharacterSets::resolve(onFile.characterSet);
    const CharacterSets::Choice windowSet = CharacterSets::resolve(now.characterSet);
    const bool movesSites = onFile.hashIndex != now.hashIndex || fileSet.output != windowSet.output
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
        present.hashIndex = onFile.hashIndex;
        present.choice = onFile.characterSet;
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

bool FileSession::mayClose(const std::function<void()> &saveSettingsCommand)
{
    stringsUnsaved = stringsModified();
    const bool strings = stringsUnsaved;
    const bool settings = settingsModified();
    if (!strings && !settings)
        return true;

    const QStringList changes = settings ? settingsChanges(savedSettings, currentSettings()) : QStringList();
    switch (MessageBoxes::exec(MessageBoxes::unsavedChanges(strings, settings, changes), window)) {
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
