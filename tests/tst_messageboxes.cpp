/*
 * Pins the words, buttons, default button and answers of the message boxes. Functions of
 * MessageBoxes return a Box, a plain description of a dialog, and MessageBoxes::exec() shows it
 * and returns an Answer; the tests check the description by itself and then the real dialog made
 * from it. Since exec() blocks until the box is closed, whatever looks at the open box or presses
 * a key has to be arranged beforehand, by a helper or a zero timer. Tests that do so themselves
 * also see to it that the box closes when a check fails.
 */
#include "app/widgets/messageboxes.h"
#include "version.h"

#include "boxdescription.h"
#include "modalbox.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using MessageBoxes::Answer;
using MessageBoxes::Box;

// Lets Box and Answer be columns of a test table: QFETCH takes them out of the row by their meta
// type.
Q_DECLARE_METATYPE(MessageBoxes::Box)
Q_DECLARE_METATYPE(MessageBoxes::Answer)

// Every box the window shows, with its exact words, buttons and default, and what exec() shows of
// it. The window tests compare with these functions; this is where their words are pinned.
class TestMessageBoxes : public QObject
{
    Q_OBJECT

private slots:
    void eachBoxShowsItsOwnWords_data();
    void eachBoxShowsItsOwnWords();
    void aDetailIsShownAsItIs();
    void pinQuestionsSpeakOfOneSiteInTheSingular_data();
    void pinQuestionsSpeakOfOneSiteInTheSingular();
    void aLetterAloneAnswersNothing_data();
    void aLetterAloneAnswersNothing();
};

// One row for each case of a box: the Box as its function returns it, its full description, the
// button or key to press, and the answer that must come back. Button names stand in alphabetical
// order within a row. A box without detail leaves that field empty, and an empty last field means
// that no default button is set.
void TestMessageBoxes::eachBoxShowsItsOwnWords_data()
{
    QTest::addColumn<Box>("box");
    QTest::addColumn<QString>("seen"); // icon | title | text | detail | buttons | default
    // Speaks of the main text only. It is true where a label or file name goes into that text, as
    // for removeRow(): "<b>Mail</b>" has to appear with its tags.
    QTest::addColumn<bool>("plainText");
    QTest::addColumn<QString>("press");
    QTest::addColumn<Answer>("answer");

    using R = Derivation::Refusal;
    // The refusals of a derivation come first, each with words of its own, so that the user learns
    // what to change.
    QTest::newRow("no public string")
            << MessageBoxes::refusal(R::EmptyPublicString)
            << "Warning | No Public String selected | There is no public string selected, please choose one "
               "from the tree! |  | OK | OK"
            << false << "OK" << Answer::Ok;
    // Escape on a box whose one button is OK counts as OK, not as a cancel.
    QTest::newRow("empty password")
            << MessageBoxes::refusal(R::EmptyMasterPassword)
            << "Warning | Empty Password | The current master password is empty, please type it in the "
               "password field! |  | OK | OK"
            << false << "Escape" << Answer::Ok;
    QTest::newRow("unknown hash")
            << MessageBoxes::refusal(R::UnknownHash)
            << "Warning | Error | The currently selected Hash function isn't recognized! "
               "|  | OK | OK"
            << false << "OK" << Answer::Ok;
    QTest::newRow("empty set") << MessageBoxes::refusal(R::EmptyCharacterSet)
                               << "Warning | Error | The current character set is empty, check Options to "
                                  "set one up! |  | OK | OK"
                               << false << "OK" << Answer::Ok;
    // The two schemes that need much memory have separate refusals, so each box can name its own
    // amount: 64 MiB here, 32 MiB in the next row.
    QTest::newRow("stretched scheme without memory")
            << MessageBoxes::refusal(R::OutOfMemory)
            << "Warning | Not Enough Memory | The stretched scheme needs 64 MiB of memory, which the system "
               "did "
               "not give. No password was made; close other programs and try again. |  | OK | OK"
            << false << "OK" << Answer::Ok;
    QTest::newRow("mpw user key without memory")
            << MessageBoxes::refusal(R::UserKeyOutOfMemory)
            << "Warning | Not Enough Memory | The Master Password / Spectre scheme needs 32 MiB of memory "
               "for the "
               "user's key, which the system did not give. No password was made; close other programs and "
               "try again. |  | OK | OK"
            << false << "OK" << Answer::Ok;
    QTest::newRow("stretched stream ran out") << MessageBoxes::refusal(R::StreamExhausted)
                                              << "Warning | No Password | This site's settings found no "
                                                 "password that holds a character of every "
                                                 "kind its character set asks for. Choose a longer length or "
                                                 "fewer groups in Site Settings. |  | "
                                                 "OK | OK"
                                              << false << "OK" << Answer::Ok;
    // The system's reason comes without a full stop; the box adds it to end the sentence.
    QTest::newRow("stretched work not started")
            << MessageBoxes::workNotStarted(QStringLiteral("Resource temporarily unavailable"))
            << "Warning | Error | Morlix could not start the work for this password: Resource temporarily "
               "unavailable. |  | OK | OK"
            << false << "OK" << Answer::Ok;
    // The function takes a code point and writes it both as a character and as a number: U'€'
    // becomes “€” (U+20AC). The euro sign is a good case because Latin-1 does not have it.
    QTest::newRow("label not changed")
            << MessageBoxes::labelNotChanged(U'€')
            << "Warning | Label not changed | “€” (U+20AC) cannot be used in a label. The strings file holds "
               "only Latin-1 characters: it would be saved as “?”, and every such character counts as “?” in "
               "the password, so different labels would give the same password. Change the selected "
               "character, or press Escape to keep the old label. |  | OK | "
            << true << "OK" << Answer::Ok;
    // Half of a surrogate pair is no character that could be shown, so the box gives the number
    // alone, without quotation marks.
    QTest::newRow("label not changed, unpaired surrogate")
            << MessageBoxes::labelNotChanged(0xD800)
            << "Warning | Label not changed | U+D800 cannot be used in a label. The strings file holds only "
               "Latin-1 characters: it would be saved as “?”, and every such character counts as “?” in the "
               "password, so different labels would give the same password. Change the selected character, "
               "or press Escape to keep the old label. |  | OK | "
            << true << "OK" << Answer::Ok;
    // A count of 1 reads "the string below it"; the next row, with 3, has the number and the
    // plural. Cancel is the default, so Enter pressed by reflex removes nothing.
    QTest::newRow("remove one below, Remove") << MessageBoxes::removeRow(QStringLiteral("<b>Mail</b>"), 1)
                                              << "Question | Remove Row | Remove “<b>Mail</b>” and the "
                                                 "string below it? |  | Cancel,Remove | Cancel"
                                              << true << "Remove" << Answer::Remove;
    QTest::newRow("remove three below, Escape")
            << MessageBoxes::removeRow(QStringLiteral("Mail"), 3)
            << "Question | Remove Row | Remove “Mail” and the 3 strings below it? |  | Cancel,Remove | Cancel"
            << true << "Escape" << Answer::Cancel;
    QTest::newRow("help page missing")
            << MessageBoxes::helpPageMissing(QStringLiteral("/p/Help/index.html"))
            << "Warning | Help | The help page /p/Help/index.html was not found. |  | OK | " << true << "OK"
            << Answer::Ok;
    QTest::newRow("no help viewer")
            << MessageBoxes::helpViewerMissing(QStringLiteral("/p/Help/index.html"))
            << "Warning | Help | No program was found to show the help page /p/Help/index.html. |  | OK | "
            << true << "OK" << Answer::Ok;
    // The version and the scheme names are written out here, not built from MORLIX_VERSION, so
    // this row must follow when the box says something new.
    QTest::newRow("about") << MessageBoxes::about()
                           << "Information | About | This is Morlix 2.1.0 by Dravok\nSite settings: morlix/1 "
                              "(schemes fast, a1, lp2 and mpw) |  | OK | OK"
                           << false << "OK" << Answer::Ok;
    // The detail puts the reason first, then an empty line, then what it means for the user. The
    // boxes below that take a reason and ask a question keep the same order.
    QTest::newRow("strings not read whole")
            << MessageBoxes::stringsNotReadWhole(QStringLiteral("Permission denied"))
            << "Warning | Error | The file morlixstrings.txt could not be read whole! | Permission "
               "denied\n\nThe "
               "tree shows what could be read. Save Strings asks before replacing the file. | OK | "
            << false << "OK" << Answer::Ok;
    QTest::newRow("settings not read whole")
            << MessageBoxes::settingsNotReadWhole(QStringLiteral("Malformed values"))
            << "Warning | Error | The file morlix.ini could not be read whole! | Malformed values\n\nSave "
               "Settings asks before replacing the file. | OK | "
            << false << "OK" << Answer::Ok;
    // With no reason given, the detail starts with the question itself: no empty line is left at
    // the top. The next row passes a reason and gets it in front, followed by the empty line.
    QTest::newRow("strings changed, Overwrite")
            << MessageBoxes::overwriteChangedStrings(QString())
            << "Question | Save Strings | The file morlixstrings.txt has changed since Morlix read it. | "
               "Overwrite it with the strings shown here? Merge combines its changes with the ones here "
               "first. "
               "| Cancel,Merge,Overwrite | Cancel"
            << false << "Overwrite" << Answer::Overwrite;
    QTest::newRow("strings changed with a reason, Escape")
            << MessageBoxes::overwriteChangedStrings(QStringLiteral("It is gone."))
            << "Question | Save Strings | The file morlixstrings.txt has changed since Morlix read it. | It "
               "is gone.\n\nOverwrite it with the strings shown here? Merge combines its changes with the "
               "ones "
               "here first. | Cancel,Merge,Overwrite | Cancel"
            << false << "Merge" << Answer::Merge;
    // Unlike a file that merely changed, one that was not read whole offers no Merge, only Cancel
    // and Overwrite.
    QTest::newRow("strings unread at start-up, Cancel")
            << MessageBoxes::overwriteUnreadStrings(QStringLiteral("Permission denied"))
            << "Question | Save Strings | The file morlixstrings.txt could not be read whole when Morlix "
               "started. | Permission denied\n\nOverwrite it with the strings shown here? | Cancel,Overwrite "
               "| "
               "Cancel"
            << false << "Cancel" << Answer::Cancel;
    // The file name is passed in, so the same box serves both files. It says that nothing was
    // saved, so the user knows the old file still stands.
    QTest::newRow("backup not written")
            << MessageBoxes::backupNotWritten(QStringLiteral("morlix.ini"),
                                              QStringLiteral("/p/morlix.ini.backing-up: Permission denied"))
            << "Warning | Error | The file morlix.ini was not saved: its backup could not be written! | "
               "/p/morlix.ini.backing-up: Permission denied\n\nThe file is as it was. To save without a "
               "backup, turn off Options › Back Up Before Saving. | OK | "
            << true << "OK" << Answer::Ok;
    QTest::newRow("strings saved") << MessageBoxes::stringsSaved()
                                   << "Information | Strings saved | The strings have been saved to "
                                      "morlixstrings.txt |  | OK | OK"
                                   << false << "OK" << Answer::Ok;
    QTest::newRow("strings not opened")
            << MessageBoxes::stringsNotOpened(QStringLiteral("Is a directory"))
            << "Warning | Error | The file morlixstrings.txt could not be opened! | Is a directory | OK | "
            << false << "OK" << Answer::Ok;
    QTest::newRow("strings not written")
            << MessageBoxes::stringsNotWritten(QStringLiteral("/p/x.lock: No space left on device"))
            << "Warning | Error | The file morlixstrings.txt could not be written! | /p/x.lock: No space "
               "left "
               "on device | OK | "
            << false << "OK" << Answer::Ok;
    // An unread file gets a sentence more than a changed one: overwriting it loses what could not
    // be read.
    QTest::newRow("settings unread, Overwrite")
            << MessageBoxes::overwriteUnreadSettings(QStringLiteral("Malformed values: SelectedHashfunction"))
            << "Question | Save Settings | The file morlix.ini could not be read whole. | Malformed values: "
               "SelectedHashfunction\n\nOverwrite it with the current settings? What could not be read is "
               "lost. | Cancel,Overwrite | Cancel"
            << false << "Overwrite" << Answer::Overwrite;
    QTest::newRow("settings changed, Overwrite")
            << MessageBoxes::overwriteChangedSettings(
                       QStringLiteral("Keys that differ: SelectedHashfunction."))
            << "Question | Save Settings | The file morlix.ini has changed since Morlix read it. | Keys that "
               "differ: SelectedHashfunction.\n\nOverwrite it with the current settings? | Cancel,Overwrite "
               "| "
               "Cancel"
            << false << "Overwrite" << Answer::Overwrite;
    QTest::newRow("settings saved")
            << MessageBoxes::settingsSaved()
            << "Information | Settings Saved | Character set and the current selected "
               "Hashfunction have been saved to morlix.ini |  | OK | OK"
            << false << "OK" << Answer::Ok;
    QTest::newRow("settings not written")
            << MessageBoxes::settingsNotWritten(QStringLiteral("Is a directory"))
            << "Warning | Error | The file morlix.ini could not be written! | Is a directory | OK | " << false
            << "OK" << Answer::Ok;

    // The end shared by the rows that have no lines of their own in the detail. It begins with the
    // bar between text and detail and ends with the default, which is Save: Enter pressed by
    // reflex keeps the work.
    const QString closing
            = QStringLiteral(" | Save them before Morlix closes? Discarded changes are lost, and a "
                             "password made with them may not be made again. | "
                             "Cancel,Discard,Save | Save");
    QTest::newRow("unsaved strings, Save")
            << MessageBoxes::unsavedChanges(true, false)
            << "Question | Unsaved changes | The strings have unsaved changes." + closing << false << "Save"
            << Answer::Save;
    QTest::newRow("unsaved settings, Discard")
            << MessageBoxes::unsavedChanges(false, true)
            << "Question | Unsaved changes | The settings have unsaved changes." + closing << false
            << "Discard" << Answer::Discard;
    // "%1" stands twice and both are filled by one arg(), with "strings" or "settings". The file
    // name is put in front by each row, because it is not simply that word.
    const QString onDisk
            = " was changed by another program since Morlix read it. | Merge combines its "
              "changes with the %1 changed here, and shows what it does first. Keep Mine leaves "
              "the file as it is until Save. Take Theirs shows the file's %1 instead; Undo brings "
              "these back. | Keep Mine,Merge,Take Theirs | Merge";
    QTest::newRow("strings changed on disk, Merge")
            << MessageBoxes::stringsChangedOnDisk()
            << "Question | File Changed | morlixstrings.txt" + onDisk.arg(QStringLiteral("strings")) << false
            << "Merge" << Answer::Merge;
    // There is no Cancel in this box: Escape means Keep Mine, the choice that leaves the file and
    // the window as they are.
    QTest::newRow("settings changed on disk, Escape")
            << MessageBoxes::settingsChangedOnDisk()
            << "Question | File Changed | morlix.ini" + onDisk.arg(QStringLiteral("settings")) << false
            << "Escape" << Answer::KeepMine;
    QTest::newRow("strings changed on disk, Take Theirs")
            << MessageBoxes::stringsChangedOnDisk()
            << "Question | File Changed | morlixstrings.txt" + onDisk.arg(QStringLiteral("strings")) << false
            << "Take Theirs" << Answer::TakeTheirs;
    // The arguments are the setting's name, the value here and the value in the file, in this
    // order; the detail shows them as "Here" and "In morlix.ini". The setting's name is in the
    // main text, so that is plain text.
    QTest::newRow("setting changed both ways, Take Theirs")
            << MessageBoxes::settingConflict(QStringLiteral("Hash function"), QStringLiteral("SHA-256"),
                                             QStringLiteral("MD5"))
            << "Question | Merge Settings | Hash function was changed here and in morlix.ini. | Here: "
               "SHA-256\nIn morlix.ini: MD5 | Cancel,Keep Mine,Take Theirs | Keep Mine"
            << true << "Take Theirs" << Answer::TakeTheirs;
    // A file the user picks can have a name that looks like markup, and it must be shown letter by
    // letter.
    QTest::newRow("file to merge not read")
            << MessageBoxes::mergeFileNotRead(QStringLiteral("<b>x</b>.txt"),
                                              QStringLiteral("It is a folder."))
            << "Warning | Merge | <b>x</b>.txt could not be read whole, so nothing was merged. | It is a "
               "folder. | OK | "
            << true << "OK" << Answer::Ok;
    // The time comes in as finished text, so the row does not depend on the date format of the
    // system.
    QTest::newRow("conflict copy, Merge")
            << MessageBoxes::conflictCopyFound(QStringLiteral("morlixstrings.txt"),
                                               QStringLiteral("morlixstrings.sync-conflict-1.txt"),
                                               QStringLiteral("1 Jan 2026 22:30"))
            << "Question | Sync Conflict Copy | A sync conflict copy of morlixstrings.txt is beside it: "
               "morlixstrings.sync-conflict-1.txt (1 Jan 2026 22:30). Merge it in? | Merge shows what it "
               "changes first. The copy stays until the merge is saved. | Merge,Not Now | Merge"
            << true << "Merge" << Answer::Merge;
    // Escape gives Answer::Cancel although the button is labelled Keep It: the label suits the
    // question, the answer is the general one for doing nothing. Keep It is the default too.
    QTest::newRow("remove conflict copy, Escape")
            << MessageBoxes::removeConflictCopy(QStringLiteral("morlixstrings.txt"),
                                                QStringLiteral("morlixstrings.sync-conflict-1.txt"))
            << "Question | Sync Conflict Copy | morlixstrings.txt now holds what was merged from "
               "morlixstrings.sync-conflict-1.txt. Remove the copy? |  | Keep It,Remove | Keep It"
            << true << "Escape" << Answer::Cancel;
    QTest::newRow("conflict copy not removed")
            << MessageBoxes::conflictCopyNotRemoved(QStringLiteral("c.txt"), QStringLiteral("It is a link."))
            << "Warning | Sync Conflict Copy | c.txt was not removed. | It is a link. | OK | " << true << "OK"
            << Answer::Ok;
    QTest::newRow("unsaved both, Escape")
            << MessageBoxes::unsavedChanges(true, true)
            << "Question | Unsaved changes | The strings and the settings have unsaved changes." + closing
            << false << "Escape" << Answer::Cancel;
    // The lines about the strings are the last argument but come first in the detail, in the order
    // in which the main text names the two. Each has a line of its own, and an empty line parts
    // them from the question.
    QTest::newRow("unsaved with a kept password not written, Cancel")
            << MessageBoxes::unsavedChanges(
                       true, true, {QStringLiteral("Hash function: MD2 → MD5")},
                       {QStringLiteral("New password kept for noted.example is not saved.")})
            << "Question | Unsaved changes | The strings and the settings have unsaved changes. | New "
               "password "
               "kept for noted.example is not saved.\nHash function: MD2 → MD5\n\nSave them before Morlix "
               "closes? Discarded changes are lost, and a password made with them may not be made again. | "
               "Cancel,Discard,Save | Save"
            << false << "Cancel" << Answer::Cancel;
    // The change is described by the caller and put at the start of the sentence, so it may hold a
    // label and is shown as plain text.
    QTest::newRow("change not written at once") << MessageBoxes::changeNotWrittenAtOnce(
            QStringLiteral("New password kept for <b>x</b>"), QStringLiteral("Permission denied"))
                                                << "Warning | Error | New password kept for <b>x</b> could "
                                                   "not be written to morlixstrings.txt! | "
                                                   "Permission denied\n\nThe window keeps it: Save Strings "
                                                   "saves it with the other changes. | OK | "
                                                << true << "OK" << Answer::Ok;

    // The 59 seconds show that the minute is cut, not rounded: the boxes say 01:30, not 01:31.
    const QDateTime time(QDate(2027, 1, 2), QTime(1, 30, 59));
    QTest::newRow("records lost, Restore")
            << MessageBoxes::restoreLostRecords(5, time)
            << "Question | Site Settings | 5 sites lost their own settings since the backup of 2027-01-02 "
               "01:30 "
               "(an older Morlix may have saved this file). Restore them? | Restore puts the backup's "
               "settings "
               "back onto those sites and changes nothing else; the strings are then unsaved, and Undo takes "
               "it back. | Not Now,Restore | Restore"
            << true << "Restore" << Answer::Restore;
    // One site takes the singular, "1 site lost its own settings". Escape gives NotNow, so nothing
    // is restored unless Restore is chosen; Enter, though, restores, as that is the default.
    QTest::newRow("one record lost, Escape")
            << MessageBoxes::restoreLostRecords(1, time)
            << "Question | Site Settings | 1 site lost its own settings since the backup of 2027-01-02 01:30 "
               "(an older Morlix may have saved this file). Restore them? | Restore puts the backup's "
               "settings "
               "back onto those sites and changes nothing else; the strings are then unsaved, and Undo takes "
               "it back. | Not Now,Restore | Restore"
            << true << "Escape" << Answer::NotNow;
    QTest::newRow("nothing lost")
            << MessageBoxes::noLostRecords(time)
            << "Information | Site Settings | No site lost its own settings since the backup of 2027-01-02 "
               "01:30. |  | OK | OK"
            << false << "OK" << Answer::Ok;
    QTest::newRow("no backups") << MessageBoxes::noStringsBackups()
                                << "Information | Site Settings | There is no backup of morlixstrings.txt "
                                   "beside it. |  | OK | OK"
                                << false << "OK" << Answer::Ok;
    // The default restores, because that writes nothing yet: the strings from the backup are only
    // shown until they are saved.
    QTest::newRow("strings missing, Start Empty")
            << MessageBoxes::restoreMissingStrings(12, time)
            << "Question | Strings | morlixstrings.txt is missing. The newest backup, of 2027-01-02 01:30, "
               "holds "
               "12 strings. | Restore shows the backup's strings, not yet saved: Save Strings writes them "
               "back. "
               "Start Empty starts with no strings. | Restore,Start Empty | Restore"
            << true << "Start Empty" << Answer::StartEmpty;
    // Shared by the three rows below. The plus signs that join it bind tighter than the << of the
    // table, so each row still gets one string.
    const QString weakerDetail = QStringLiteral(
            "A password this weak depends little on your master password: whoever changed the file may "
            "know it. Look at Site Settings before you use it for an account.\n\nMake the password anyway?");
    // The numbers are bits before and after: 104 and 6 give "about 6 bits, where they carried
    // about 104". Make Anyway comes back as Answer::Ok, and Cancel is the default, so a weak
    // password takes a deliberate press.
    QTest::newRow("weaker site, Make Anyway")
            << MessageBoxes::weakerSiteBeforeMaking(QStringLiteral("bank.example"), 104, 6)
            << "Warning | Weaker Site Settings | The settings of bank.example changed on disk and are weaker "
               "now: its passwords carry about 6 bits, where they carried about 104. | "
                    + weakerDetail + " | Cancel,Make Anyway | Cancel"
            << true << "Make Anyway" << Answer::Ok;
    // std::nullopt means that there is no earlier figure, since the site is new; the comparison
    // with the former strength is then left out. A strength of 0 is a valid value and is shown.
    QTest::newRow("new weak site, Escape")
            << MessageBoxes::weakerSiteBeforeMaking(QStringLiteral("new.example"), std::nullopt, 0)
            << "Warning | Weaker Site Settings | new.example came with a change on disk, with weak settings: "
               "its passwords carry about 0 bits. | "
                    + weakerDetail + " | Cancel,Make Anyway | Cancel"
            << true << "Escape" << Answer::Cancel;
    // Here the site itself did not change but the window's settings, which it uses, did; the box
    // therefore names morlix.ini as the cause.
    QTest::newRow("weaker window settings, Cancel")
            << MessageBoxes::weakerWindowSettingsBeforeMaking(QStringLiteral("bank.example"), 104, 16)
            << "Warning | Weaker Site Settings | morlix.ini changed on disk, and bank.example takes the "
               "window's hash function or character set: its passwords carry about 16 bits now, where they "
               "carried about 104. | "
                    + weakerDetail + " | Cancel,Make Anyway | Cancel"
            << true << "Cancel" << Answer::Cancel;
}

// Checks each box twice, first as a description and then as the dialog on the screen. An error in
// the words fails at the first comparison, one in exec() at a later one.
void TestMessageBoxes::eachBoxShowsItsOwnWords()
{
    QFETCH(Box, box);
    QFETCH(QString, seen);
    QFETCH(bool, plainText);
    QFETCH(QString, press);
    QFETCH(Answer, answer);

    QCOMPARE(describe(box), seen);
    QCOMPARE(box.textFormat == Qt::PlainText, plainText);

    QWidget window;
    // None is the answer of no row, so a press that never reaches the box cannot pass as a right
    // answer.
    Answer answered = Answer::None;
    const QList<SeenBox> shown
            = answerMessageBoxesOf([&] { answered = MessageBoxes::exec(box, &window); }, {press});
    // Exactly one box: a second would mean that exec() asked again. It also has to be checked
    // before first(), which needs a list that is not empty.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(describe(shown.first()), seen);
    QCOMPARE(shown.first().textFormat, box.textFormat);
    // What was pressed has to be a button or key the real box took, and the Answer must then match
    // it: the two checks together tie the label to its meaning.
    QCOMPARE(shown.first().answered, press);
    QCOMPARE(answered, answer);
}

// Both questions about pinning speak of the same sites, so each row holds the expected words of
// both. A row gives how many sites had a password made in this window and how many did not; the
// sum decides between singular and plural.
void TestMessageBoxes::pinQuestionsSpeakOfOneSiteInTheSingular_data()
{
    QTest::addColumn<int>("made"); // sites made in this window; the others come after them
    QTest::addColumn<int>("others");
    QTest::addColumn<QString>("saving"); // Save Settings' question: text | detail
    QTest::addColumn<QString>("pinning"); // Pin Window Settings to All Sites': text | detail

    const QString one = QStringLiteral(
            "The password of the one site that uses the window's settings will change. Pin its present "
            "settings to it first? | %1 Pin and Save gives it those settings as its own, and saves the "
            "strings and the settings.");
    // In the plural texts the number goes into %1 and the sentence on what is kept into %2, which
    // is why arg(sites) must come before arg(keep). The singular texts have only the sentence.
    const QString many = QStringLiteral(
            "The passwords of the %1 sites that use the window's settings will change. Pin their present "
            "settings to them first? | %2 Pin and Save gives them those settings as their own, and saves "
            "the strings and the settings.");
    const QString pinOne = QStringLiteral(
            "Pin the settings of morlix.ini (MD2 · 94 characters) to the one site that uses the window's "
            "settings? | %1 Once pinned, a change of the window's settings no longer changes it.");
    const QString pinMany = QStringLiteral(
            "Pin the settings of morlix.ini (MD2 · 94 characters) to the %1 sites that use the window's "
            "settings? | %2 Once pinned, a change of the window's settings no longer changes them.");
    // Takes just the sentence that differs from row to row and builds the two full texts around
    // it. With 1 and 1 there are 2 sites, hence the plural, although each kind has only one.
    const auto row = [&](const char *name, int made, int others, const QString &keep) {
        const int sites = made + others;
        QTest::newRow(name) << made << others << (sites == 1 ? one.arg(keep) : many.arg(sites).arg(keep))
                            << (sites == 1 ? pinOne.arg(keep) : pinMany.arg(sites).arg(keep));
    };
    row("1 site", 0, 1, QStringLiteral("s1 keeps its password (MD2 · 94 characters)."));
    // A site whose password was made here is said to keep that password; the settings are not
    // repeated in the sentence.
    row("1 site made here", 1, 0, QStringLiteral("s1 keeps the password made a moment ago."));
    row("2 sites", 0, 2, QStringLiteral("s1 and s2 keep their passwords (MD2 · 94 characters)."));
    // Both kinds at once: s1 was made here and s2 was not, so each gets its own half of the
    // sentence, and "its own" is in the singular because that kind has one site.
    row("2 sites, 1 made here", 1, 1,
        QStringLiteral("s1 keeps the password made a moment ago; s2 keeps its own (MD2 · 94 characters)."));
    // Five labels are the most that are written out. With six, in the next row, the sentence names
    // the first five and ends with "and 1 more".
    row("5 sites", 0, 5, QStringLiteral("s1, s2, s3, s4 and s5 keep their passwords (MD2 · 94 characters)."));
    row("6 sites", 0, 6,
        QStringLiteral("s1, s2, s3, s4, s5 and 1 more keep their passwords (MD2 · 94 characters)."));
}

// Makes both boxes from the same names and compares text and detail joined by a bar, as the table
// writes them.
void TestMessageBoxes::pinQuestionsSpeakOfOneSiteInTheSingular()
{
    QFETCH(int, made);
    QFETCH(int, others);
    QFETCH(QString, saving);
    QFETCH(QString, pinning);
    // As the site commands name them: the first five labels of each kind, and the count.
    const auto names = [](int first, int count) {
        MessageBoxes::SiteNames names;
        // Stops at five labels while the count below stays the full one. For names(1, 6) that is
        // s1 to s5 with a count of 6, from which the box gets its "1 more". With a count of 0 the
        // list stays empty.
        for (int i = first; i < first + count && names.labels.size() < 5; ++i)
            names.labels << QStringLiteral("s%1").arg(i);
        names.count = count;
        return names;
    };
    const QString settings = QStringLiteral("MD2 · 94 characters");
    // The second group begins where the first ends, so no label appears twice: with 1 made and 1
    // other, the groups are s1 and s2.
    const Box save = MessageBoxes::pinBeforeSavingSettings(names(1, made), names(1 + made, others), settings);
    QCOMPARE(save.text + QStringLiteral(" | ") + save.informativeText, saving);
    const Box pin = MessageBoxes::pinWindowSettings(names(1, made), names(1 + made, others), settings);
    QCOMPARE(pin.text + QStringLiteral(" | ") + pin.informativeText, pinning);
}

// Looks at the label inside the dialog, because the box's own textFormat does not settle this:
// stringsNotWritten() has a main text that is not marked as plain, yet its detail must be.
void TestMessageBoxes::aDetailIsShownAsItIs()
{
    // A link's target or a folder name may look like markup; the box shows it as it is.
    const QString detail = QStringLiteral("/home/x/<b>sync</b>/morlixstrings.txt is a link to <i>y</i>");
    QWidget window;
    // Starts with a value other than the expected one, so the test fails if the callback never
    // gets as far as the label.
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    // Started before exec(), which does not return while the box is open; the callback runs in the
    // box's own event loop.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        // Closes the box on each way out of the callback. A failed QVERIFY returns from the lambda
        // only, and exec() would otherwise wait for ever.
        const auto close = qScopeGuard([box] { box->reject(); });
        // This is the object name Qt itself gives to the label of the informative text;
        // QMessageBox has no public way to reach that label.
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
        QVERIFY(label);
        format = label->textFormat();
        text = label->text();
    });
    MessageBoxes::exec(MessageBoxes::stringsNotWritten(detail), &window);
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(text, detail);
}

void TestMessageBoxes::aLetterAloneAnswersNothing_data()
{
    QTest::addColumn<Box>("box");
    // The key is kept as an int, a type the table knows already, and turned back into Qt::Key when
    // it is pressed.
    QTest::addColumn<int>("letter");
    QTest::addColumn<Answer>("answer");

    // The second R of Remove Row's Ctrl+R, R pressed once too often; a reflex at closing.
    QTest::newRow("Remove") << MessageBoxes::removeRow(QStringLiteral("Mail"), 3) << int(Qt::Key_R)
                            << Answer::Remove;
    // Unlike Remove and Discard, the next row has a box with a single button: there too the bare
    // letter must not close it.
    QTest::newRow("Discard") << MessageBoxes::unsavedChanges(true, false) << int(Qt::Key_D)
                             << Answer::Discard;
    QTest::newRow("OK") << MessageBoxes::stringsSaved() << int(Qt::Key_O) << Answer::Ok;
}

// A box that opens while the user types, or just after a key chord, must not take a letter for an
// answer: only Alt and the underlined letter press a button.
void TestMessageBoxes::aLetterAloneAnswersNothing()
{
    QFETCH(Box, box);
    QFETCH(int, letter);
    QFETCH(Answer, answer);

    QWidget window;
    // Set only after the bare letters were pressed. Should the callback return early, it stays
    // false and the check after exec() fails.
    bool openAfterLetter = false;
    QTimer::singleShot(0, [&] {
        auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(shown);
        // Needed only when a check below fails while the box is still open. The pointer is still
        // good at the end, because exec() cannot return before this callback, which runs inside
        // its event loop, has finished.
        const auto close = qScopeGuard([shown] {
            if (shown->isVisible())
                shown->done(QMessageBox::Cancel);
        });
        // Mnemonics work only in the active window; without this wait the letters might do nothing
        // merely because the box was not ready.
        QVERIFY(QTest::qWaitForWindowActive(shown));
        // The keys go to the native window, not to one of the buttons, so Qt passes them on as it
        // would keys from the keyboard, shortcuts included.
        QTest::keyClick(shown->windowHandle(), Qt::Key(letter));
        // A capital letter is no answer either.
        QTest::keyClick(shown->windowHandle(), Qt::Key(letter), Qt::ShiftModifier);
        // Gives a button pressed by mistake time to close the box before its state is read.
        QTest::qWait(50);
        openAfterLetter = shown->isVisible();
        // The same letter with Alt has to work, or the test would also pass for a box that takes
        // no keys at all.
        QTest::keyClick(shown->windowHandle(), Qt::Key(letter), Qt::AltModifier);
        QTRY_VERIFY(!shown->isVisible());
    });
    const Answer answered = MessageBoxes::exec(box, &window);
    // Checked outside the callback, where a failure ends the test itself and not only the lambda.
    QVERIFY(openAfterLetter);
    QCOMPARE(answered, answer);
}

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
