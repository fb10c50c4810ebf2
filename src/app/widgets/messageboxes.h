#pragma once

#include "derive/derivation.h"

#include <QDateTime>
#include <QList>
#include <QMessageBox>
#include <QString>

#include <optional>

class QWidget;

// Every message box the main window shows, as a value: its icon, title, texts, buttons and default.
// The window shows them with exec(); tests compare what they saw with the same function.
namespace MessageBoxes {

// What the user pressed; None when the box was closed without a button.
enum class Answer {
    None,
    Ok,
    Save,
    Discard,
    Cancel,
    Overwrite,
    Remove,
    Pin,
    Restore,
    NotNow,
    StartEmpty,
    Merge,
    KeepMine,
    TakeTheirs,
};

struct Button
{
    Answer answer;
    QString text; // empty: the answer's own word, a standard button's alike on every platform theme
};

struct Box
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QString informativeText;
    Qt::TextFormat textFormat = Qt::AutoText; // PlainText where a user's text is shown
    QList<Button> buttons;
    Answer defaultButton = Answer::None; // None: the box picks
    Answer escapeButton = Answer::None; // None: the box picks
};

// Shows the box modally over parent and waits for the answer.
Answer exec(const Box &box, QWidget *parent);

// Make Morlix: why no password was made.
Box refusal(Derivation::Refusal refusal);
// Make Morlix on the stretched scheme when its worker could not run; reason in the system's words.
Box workNotStarted(const QString &reason);
// Its sentence, also where the fingerprint and the old/new view show it.
QString workNotStartedText(const QString &reason);
// Make Morlix, Site Settings or New Password on a site whose own settings make no password; text
// says why (SiteRecord::refusalText).
Box siteRefused(const QString &text);
// New Password for This Site when the counter cannot go higher.
Box counterAtItsHighest(const QString &label);
// File › Import Sites…: why nothing was added (text names the file, the line or the field), and what
// was (SiteImport::summary).
Box importRefused(const QString &text);
Box importSummary(const QString &text);
// Sites a question names: the first few labels, and how many there are in all.
struct SiteNames
{
    QStringList labels;
    qsizetype count = 0;
};
// Save Settings with another hash function or character set than the file holds, while sites
// follow the window's settings: made are those whose password was made in this window with other
// settings than the ones being saved, which keep those; others keep fileSettings, morlix.ini's.
Box pinBeforeSavingSettings(const SiteNames &made, const SiteNames &others, const QString &fileSettings);
// Strings › Pin Window Settings to All Sites: the same sites, with the settings they get.
Box pinWindowSettings(const SiteNames &made, const SiteNames &others, const QString &fileSettings);
// An edited label that the strings file cannot hold.
Box labelNotChanged(char32_t character);
// Remove Row on an item with below strings under it.
Box removeRow(const QString &label, qsizetype below);
Box helpPageMissing(const QString &page);
Box helpViewerMissing(const QString &page);
Box about();

// At start-up, a file that could not be read whole; problem says why.
Box stringsNotReadWhole(const QString &problem);
Box settingsNotReadWhole(const QString &problem);

// Save Strings on a file that is not what the window read (reason may be empty): Merge, or Overwrite;
// or on one that could not be read whole at start-up.
Box overwriteChangedStrings(const QString &reason);
Box overwriteUnreadStrings(const QString &problem);
Box stringsSaved();
// A failed save's box keeps its own text; detail says why.
Box stringsNotOpened(const QString &detail);
Box stringsNotWritten(const QString &detail);

Box overwriteUnreadSettings(const QString &reason);
// Save Settings on a file whose keys another window or program has set since this one read it.
Box overwriteChangedSettings(const QString &reason);
// changes: what the save wrote that the file did not hold, one line each (settingsChanges).
Box settingsSaved(const QStringList &changes = {});
Box settingsNotWritten(const QString &detail);

// A file changed on disk while the window holds unsaved changes of it: Merge, Keep Mine, Take Theirs.
Box stringsChangedOnDisk();
Box settingsChangedOnDisk();
// A setting of morlix.ini changed here and in the file to different values, in the user's words.
Box settingConflict(const QString &setting, const QString &here, const QString &inFile);
// A file to merge could not be read whole; problem says why.
Box mergeFileNotRead(const QString &fileName, const QString &problem);
// A copy a sync tool left beside fileName, and when it was written; after the merge is saved, the
// question whether to remove it, and why it could not be.
Box conflictCopyFound(const QString &fileName, const QString &copyName, const QString &date);
Box removeConflictCopy(const QString &fileName, const QString &copyName);
Box conflictCopyNotRemoved(const QString &copyName, const QString &detail);

// A save that stopped because the backup of what it would replace could not be written; detail
// names the backup's file and says why.
Box backupNotWritten(const QString &fileName, const QString &detail);

// A site's change that should have reached the strings file at once (a kept password, Site
// Settings, a pin) but did not; what names it ("New password kept for mail.example"), detail says why.
Box changeNotWrittenAtOnce(const QString &what, const QString &detail);

// A backup's time as the boxes name it, alike in every locale: "2027-01-02 01:30".
QString backupDate(const QDateTime &time);
// Sites whose lines lost the records that the backup written at backupTime holds.
Box restoreLostRecords(qsizetype sites, const QDateTime &backupTime);
// File › Restore Site Settings from a Backup… on a backup after which no site lost its settings.
Box noLostRecords(const QDateTime &backupTime);
Box noStringsBackups();
// At start, morlixstrings.txt is missing and its newest backup holds strings items.
Box restoreMissingStrings(qsizetype strings, const QDateTime &backupTime);

// Closing with something unsaved; settingsChanges names what differs from the settings file,
// notWritten the sites' changes that should have been written at once ("... is not saved.").
Box unsavedChanges(bool strings, bool settings, const QStringList &settingsChanges = {},
                   const QStringList &notWritten = {});

// Make Morlix on a site that a change of the strings file on disk left with weaker settings, the
// first time in a session: label, its bits before (none: it came with the change) and now.
Box weakerSiteBeforeMaking(const QString &label, std::optional<int> bitsBefore, int bitsNow);
// The same for a site that takes the window's hash function or character set, which morlix.ini
// changed on disk.
Box weakerWindowSettingsBeforeMaking(const QString &label, std::optional<int> bitsBefore, int bitsNow);

} // namespace MessageBoxes
