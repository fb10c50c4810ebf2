/*
 * Holds the wording and the buttons of the program's message boxes, apart from the code that shows
 * them. Functions such as refusal() or removeRow() only fill in a Box; nothing appears until
 * exec() turns that Box into a QMessageBox, waits for the user and returns an Answer. Buttons are
 * named by Answer throughout, and one table says how each looks and which role it has. Small
 * builders such as okBox(), warning() and overwriteQuestion() keep the defaults of similar boxes
 * alike. No state is kept between calls.
 */
#include "app/widgets/messageboxes.h"

#include "app/widgets/standardbuttons.h"
#include "derive/siterecord.h"
#include "version.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

namespace MessageBoxes {

namespace {

using B = QMessageBox;

// Every answer's button: a standard one where the platform has it (so that Escape and the button
// order follow the platform), or one of our own in its role; each with its word and mnemonic.
struct AnswerButton
{
    Answer answer;
    QMessageBox::StandardButton standard;
    QMessageBox::ButtonRole role; // of a button of our own
    const char *word; // of a button of our own; a standard one's is StandardButtons::text
};
// A row takes one of two shapes: a standard button, whose role and word are then unused, or
// NoButton with both a role and a word. addButton() tells them apart by `standard` alone, so a row
// without a standard button must have a word. The rows are searched by answer, so their order here
// does not set the order on screen. The role matters beyond looks: the platform places a button by
// it.
constexpr AnswerButton answerButtons[]{
        {Answer::Ok, B::Ok, B::InvalidRole, nullptr},
        {Answer::Save, B::Save, B::InvalidRole, nullptr},
        {Answer::Discard, B::Discard, B::InvalidRole, nullptr},
        {Answer::Cancel, B::Cancel, B::InvalidRole, nullptr},
        {Answer::Overwrite, B::NoButton, B::AcceptRole, "&Overwrite"},
        {Answer::Remove, B::NoButton, B::DestructiveRole, "&Remove"},
        {Answer::Pin, B::NoButton, B::AcceptRole, "&Pin and Save"},
        {Answer::Merge, B::NoButton, B::AcceptRole, "&Merge"},
        {Answer::KeepMine, B::NoButton, B::RejectRole, "&Keep Mine"},
        {Answer::TakeTheirs, B::NoButton, B::DestructiveRole, "&Take Theirs"},
        {Answer::Restore, B::NoButton, B::AcceptRole, "&Restore"},
        {Answer::NotNow, B::NoButton, B::RejectRole, "&Not Now"},
        {Answer::StartEmpty, B::NoButton, B::RejectRole, "&Start Empty"},
};

// Finds the answer's row, adds that button to the box and returns it, still owned by the box. An
// answer without a row, such as Answer::None, adds nothing and gives nullptr.
QPushButton *addButton(QMessageBox &box, const Button &button)
{
    for (const AnswerButton &kind : answerButtons) {
        if (kind.answer != button.answer)
            continue;
        const bool standard = kind.standard != B::NoButton;
        // The cast works because QMessageBox and QDialogButtonBox give their standard buttons the
        // same values. It lets message boxes and dialogs take their words from one place.
        const QString word = standard
                ? StandardButtons::text(QDialogButtonBox::StandardButton(int(kind.standard)))
                : QString::fromLatin1(kind.word);
        QPushButton *added = standard ? box.addButton(kind.standard) : box.addButton(word, kind.role);
        // The text is set on standard buttons too, replacing the platform's own word. A Button
        // with a text of its own overrides the usual word but keeps the role and the answer:
        // Cancel shown as "&Keep It" still comes back as Answer::Cancel.
        added->setText(button.text.isEmpty() ? word : button.text);
        return added;
    }
    return nullptr;
}

// What the static QMessageBox functions show: one OK, which is the default.
Box okBox(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    // No escape button is named: with a single button Qt lets Escape press that one, so the box
    // still answers Ok. AutoText lets Qt decide whether the text is markup, so a caller that
    // passes text from outside has to change the format, as importSummary() does.
    return {icon, title, text, {}, Qt::AutoText, {{Answer::Ok, {}}}, Answer::Ok, Answer::None};
}

// A warning whose OK the box itself makes the default.
Box warning(const QString &title, const QString &text, const QString &informativeText = {},
            Qt::TextFormat format = Qt::AutoText)
{
    // The format governs the main text only; exec() shows the informative text as plain text
    // whatever is given here.
    return {B::Warning, title, text, informativeText, format, {{Answer::Ok, {}}}, Answer::None, Answer::None};
}

// Cancel is the default: Return must not replace a file.
Box overwriteQuestion(const QString &title, const QString &text, const QString &informativeText)
{
    // The escape answer can stay None because Qt takes a standard Cancel button for Escape on its
    // own.
    return {B::Question,     title,        text,
            informativeText, Qt::AutoText, {{Answer::Cancel, {}}, {Answer::Overwrite, {}}},
            Answer::Cancel,  Answer::None};
}

// Save Strings' question, with why the file is not what the window read when that is known.
Box overwriteStrings(const QString &text, const QString &reason)
{
    // A known reason becomes a paragraph ahead of the question; without one the question stands
    // alone, with no blank lines above it.
    return overwriteQuestion(QStringLiteral("Save Strings"), text,
                             (reason.isEmpty() ? QString() : reason + QStringLiteral("\n\n"))
                                     + QStringLiteral("Overwrite it with the strings shown here?"));
}

// The character as the user typed it, and its code, which also names one that cannot be shown.
QString describeCharacter(char32_t character)
{
    // At least four hexadecimal digits, padded with zeros: é (0xE9) gives U+00E9, while 0x1F600
    // keeps its five digits and gives U+1F600. toUpper() is there for the digits, which arg()
    // writes in lower case.
    QString code = QStringLiteral("U+%1").arg(uint(character), 4, 16, QLatin1Char('0')).toUpper();
    // Half of a surrogate pair is no character by itself and has nothing to show between the
    // quotes, so only its code is given.
    if (QChar::isSurrogate(character))
        return code;
    return QStringLiteral("“%1” (%2)").arg(QString::fromUcs4(&character, 1), code);
}

} // namespace

// Shows the box modally and returns the answer of the button that closed it. Buttons are added in
// the order the Box lists them, though the platform may arrange them by role. When no button
// counts as clicked, as after Escape in a box for which Qt knows no escape button, the result is
// Answer::None, which callers must be ready for.
Answer exec(const Box &box, QWidget *parent)
{
    QMessageBox shown(box.icon, box.title, box.text, B::NoButton, parent);
    shown.setTextFormat(box.textFormat);
    if (!box.informativeText.isEmpty()) {
        // The label is looked up only after this call, since QMessageBox makes it when it first
        // gets an informative text. Its name is internal to Qt, hence the test for a label that is
        // not found.
        shown.setInformativeText(box.informativeText);
        // The detail carries file names, link targets and the system's words: never markup.
        if (auto *detail = shown.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
            detail->setTextFormat(Qt::PlainText);
    }
    QList<std::pair<QAbstractButton *, Answer>> answers;
    for (const Button &button : box.buttons) {
        QPushButton *added = addButton(shown, button);
        answers.append({added, button.answer});
        // A Box whose defaultButton or escapeButton is None matches no listed button here, which
        // leaves the choice to Qt.
        if (button.answer == box.defaultButton)
            shown.setDefaultButton(added);
        if (button.answer == box.escapeButton)
            shown.setEscapeButton(added);
    }
    shown.exec();
    for (const auto &[button, answer] : answers) {
        // Both sides can be null: addButton() returns nullptr for an answer it has no row for, and
        // clickedButton() does when nothing was clicked. Without the first test, two nulls would
        // compare equal and give an answer nobody chose.
        if (button && button == shown.clickedButton())
            return answer;
    }
    return Answer::None;
}

// Turns the reason for which no password was made into the box that explains it, each text saying
// what the user can do about it. Where two reasons have the same remedy they share a case.
Box refusal(Derivation::Refusal refusal)
{
    using R = Derivation::Refusal;
    // There is no default case, so that a compiler can warn when a new Refusal has no text yet.
    // None only leaves the switch and gets the empty Box below, which has nothing to tell the
    // user; test for None before showing the result.
    switch (refusal) {
    case R::EmptyPublicString:
        return okBox(B::Warning, QStringLiteral("No Public String selected"),
                     QStringLiteral("There is no public string selected, please choose one from the tree!"));
    case R::EmptyMasterPassword:
        return okBox(B::Warning, QStringLiteral("Empty Password"),
                     QStringLiteral(
                             "The current master password is empty, please type it in the password field!"));
    case R::UnknownHash:
        return okBox(B::Warning, QStringLiteral("Error"),
                     QStringLiteral("The currently selected Hash function isn't recognized!"));
    case R::EmptyCharacterSet:
        return okBox(B::Warning, QStringLiteral("Error"),
                     QStringLiteral("The current character set is empty, check Options to set one up!"));
    // The stretched scheme's own: its settings are the site's, so Site Settings is where to mend them.
    case R::CharacterSetTooLarge:
        return okBox(
                B::Warning, QStringLiteral("Error"),
                QStringLiteral("This site's character set has more than 65536 characters, more than the "
                               "stretched scheme can draw from. Choose a smaller one in Site Settings."));
    case R::LengthOutOfRange:
    case R::LengthBelowClasses:
        return okBox(B::Warning, QStringLiteral("Error"),
                     QStringLiteral("This site's length does not fit its character set on the stretched "
                                    "scheme. Choose another in Site Settings."));
    case R::OutOfMemory:
        return okBox(B::Warning, QStringLiteral("Not Enough Memory"),
                     QStringLiteral("The stretched scheme needs 64 MiB of memory, which the system did not "
                                    "give. No password was made; close other programs and try again."));
    case R::UserKeyOutOfMemory:
        return okBox(
                B::Warning, QStringLiteral("Not Enough Memory"),
                QStringLiteral(
                        "The Master Password / Spectre scheme needs 32 MiB of memory for the user's key, "
                        "which the system did not give. No password was made; close other "
                        "programs and try again."));
    case R::StreamExhausted:
        return okBox(B::Warning, QStringLiteral("No Password"),
                     QStringLiteral("This site's settings found no password that holds a character of every "
                                    "kind its character set asks for. Choose a longer length or fewer groups "
                                    "in Site Settings."));
    case R::None:
        break;
    }
    return {};
}

// Plain text matters here: the refused character is quoted in the message and might be one that
// markup gives a meaning. describeCharacter() adds its code, so that an invisible character can be
// told as well.
Box labelNotChanged(char32_t character)
{
    return warning(QStringLiteral("Label not changed"),
                   QStringLiteral("%1 cannot be used in a label. The strings file holds only Latin-1 "
                                  "characters: it would be saved as “?”, and every such "
                                  "character counts as “?” in the password, so different "
                                  "labels would give the same password. Change the selected character, "
                                  "or press Escape to keep the old label.")
                           .arg(describeCharacter(character)),
                   {}, Qt::PlainText);
}

QString workNotStartedText(const QString &reason)
{
    return QStringLiteral("Morlix could not start the work for this password: %1.").arg(reason);
}

Box workNotStarted(const QString &reason)
{
    return okBox(B::Warning, QStringLiteral("Error"), workNotStartedText(reason));
}

Box siteRefused(const QString &text)
{
    return warning(QStringLiteral("Site Settings"), text, {}, Qt::PlainText);
}

Box importRefused(const QString &text)
{
    return warning(QStringLiteral("Import Sites"), text, {}, Qt::PlainText);
}

Box importSummary(const QString &text)
{
    Box box = okBox(QMessageBox::Information, QStringLiteral("Import Sites"), text);
    // okBox() leaves the format at AutoText, under which a summary that happens to look like HTML
    // would be rendered as such.
    box.textFormat = Qt::PlainText;
    return box;
}

Box counterAtItsHighest(const QString &label)
{
    return warning(QStringLiteral("Site Settings"),
                   QStringLiteral("The counter of “%1” is at its highest, 4294967295: it cannot give a new "
                                  "password. Give the site a new label instead.")
                           .arg(label),
                   {}, Qt::PlainText);
}

namespace {

// "a, b and 3 more": a long label is cut, so that the box stays readable.
QString namesOf(const SiteNames &names)
{
    constexpr qsizetype shownCharacters = 40;
    QStringList shown;
    // Only the shown form is cut: a label of 41 characters appears as its first 40 and an ellipsis
    // (U+2026), one of 40 appears whole.
    for (const QString &label : names.labels)
        shown << (label.size() > shownCharacters ? label.first(shownCharacters) + QChar(0x2026) : label);
    // `count` may be larger than the list of labels, which need not name every site. Labels a and
    // b with a count of 5 leave 3 over and give "a, b and 3 more"; with a count of 2 nothing is
    // left over and the last name is joined by "and" instead.
    const qsizetype more = names.count - shown.size();
    if (more > 0)
        return shown.join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(more);
    // takeLast() also shortens `shown`, so the next test asks whether there was more than one
    // name. a, b, c becomes "a, b and c"; a alone stays "a"; an empty list gives an empty string.
    const QString last = shown.isEmpty() ? QString() : shown.takeLast();
    return shown.isEmpty() ? last : shown.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// What each kind of site keeps, in one sentence: "b keeps the password made a moment ago; a, c keep
// theirs (MD2 · 94 characters)."
QString whatSitesKeep(const SiteNames &made, const SiteNames &others, const QString &fileSettings)
{
    // Up to two clauses, the sites with a password just made first; a group with a count of 0 is
    // left out. The settings in brackets belong to the second clause only, as they are those of
    // the file.
    QStringList parts;
    if (made.count > 0)
        parts << namesOf(made)
                        + (made.count == 1 ? QStringLiteral(" keeps the password made a moment ago")
                                           : QStringLiteral(" keep the passwords made a moment ago"));
    if (others.count > 0) {
        // After a first clause the word "password" has been said, so the second can be short. With
        // one site made and one other: "b keeps the password made a moment ago; a keeps its own
        // (…)." With the other alone: "a keeps its password (…)."
        const QString keep = made.count > 0
                ? (others.count == 1 ? QStringLiteral(" keeps its own") : QStringLiteral(" keep theirs"))
                : (others.count == 1 ? QStringLiteral(" keeps its password")
                                     : QStringLiteral(" keep their passwords"));
        parts << namesOf(others) + keep + QStringLiteral(" (%1)").arg(fileSettings);
    }
    return parts.join(QStringLiteral("; ")) + u'.';
}

} // namespace

// Asks before a save that would change the passwords of sites without settings of their own. The
// two groups must not overlap, as their counts are added for the total in the question.
Box pinBeforeSavingSettings(const SiteNames &made, const SiteNames &others, const QString &fileSettings)
{
    const qsizetype sites = made.count + others.count;
    const QString text = sites == 1
            ? QStringLiteral("The password of the one site that uses the window's settings will change. Pin "
                             "its present settings to it first?")
            : QStringLiteral("The passwords of the %1 sites that use the window's settings will change. Pin "
                             "their present settings to them first?")
                      .arg(sites);
    // whatSitesKeep() ends with a full stop, so each continuation begins with a space. Singular or
    // plural follows the total of both groups, not either group's own count, to agree with the
    // question above.
    const QString detail = whatSitesKeep(made, others, fileSettings)
            + (sites == 1 ? QStringLiteral(" Pin and Save gives it those settings as its own, and saves the "
                                           "strings and the settings.")
                          : QStringLiteral(" Pin and Save gives them those settings as their own, and saves "
                                           "the strings and the settings."));
    // Pinning keeps every password: it answers Return. Escape saves nothing. Labels are text.
    return {B::Question,   QStringLiteral("Save Settings"),
            text,          detail,
            Qt::PlainText, {{Answer::Pin, {}}, {Answer::Save, {}}, {Answer::Cancel, {}}},
            Answer::Pin,   Answer::Cancel};
}

// Like pinBeforeSavingSettings(), but pinning is the whole request here and no save is offered.
// The question itself names the settings that will be pinned, so the user sees them before
// agreeing.
Box pinWindowSettings(const SiteNames &made, const SiteNames &others, const QString &fileSettings)
{
    const qsizetype sites = made.count + others.count;
    const QString text = sites == 1
            ? QStringLiteral("Pin the settings of morlix.ini (%1) to the one site that uses the window's "
                             "settings?")
                      .arg(fileSettings)
            : QStringLiteral("Pin the settings of morlix.ini (%1) to the %2 sites that use the window's "
                             "settings?")
                      .arg(fileSettings)
                      .arg(sites);
    const QString detail = whatSitesKeep(made, others, fileSettings)
            + (sites == 1 ? QStringLiteral(" Once pinned, a change of the window's settings no longer "
                                           "changes it.")
                          : QStringLiteral(" Once pinned, a change of the window's settings no longer "
                                           "changes them."));
    // The button gets its own text because the table's word for Pin, "&Pin and Save", speaks of a
    // save this question does not mention. The answer is Answer::Pin all the same.
    return {B::Question,   QStringLiteral("Pin Window Settings to All Sites"),
            text,          detail,
            Qt::PlainText, {{Answer::Pin, QStringLiteral("&Pin")}, {Answer::Cancel, {}}},
            Answer::Pin,   Answer::Cancel};
}

Box removeRow(const QString &fullLabel, qsizetype below)
{
    // A box lays its text out whole: a label of megabytes would freeze it, and could not be read.
    constexpr qsizetype shownCharacters = 200;
    // A label of 250 characters is shown as its first 200 and an ellipsis; one of exactly 200 is
    // left whole. This affects the question only, not the row.
    const QString label = fullLabel.size() > shownCharacters
            ? fullLabel.first(shownCharacters) + QChar(0x2026)
            : fullLabel;
    // The number is made a string so that one arg() call can fill both places in a single pass.
    // With two calls in a row, a label that itself contains "%2" would have the number put into
    // it.
    const QString question = below == 1
            ? QStringLiteral("Remove “%1” and the string below it?").arg(label)
            : QStringLiteral("Remove “%1” and the %2 strings below it?").arg(label, QString::number(below));
    // Cancel answers Return and Escape alike: nothing is destroyed by a reflex. A label is text,
    // never markup.
    return {B::Question,    QStringLiteral("Remove Row"),
            question,       {},
            Qt::PlainText,  {{Answer::Remove, {}}, {Answer::Cancel, {}}},
            Answer::Cancel, Answer::Cancel};
}

// toNativeSeparators() changes the path only for display: on Windows the user sees backslashes, as
// in the system's own windows.
Box helpPageMissing(const QString &page)
{
    return warning(QStringLiteral("Help"),
                   QStringLiteral("The help page %1 was not found.").arg(QDir::toNativeSeparators(page)), {},
                   Qt::PlainText);
}

Box helpViewerMissing(const QString &page)
{
    return warning(QStringLiteral("Help"),
                   QStringLiteral("No program was found to show the help page %1.")
                           .arg(QDir::toNativeSeparators(page)),
                   {}, Qt::PlainText);
}

Box about()
{
    // MORLIX_VERSION must be a string literal, because QStringLiteral builds its data from it at
    // compile time.
    return okBox(B::Information, QStringLiteral("About"),
                 QStringLiteral("This is Morlix ") + QStringLiteral(MORLIX_VERSION)
                         + QStringLiteral(" by Dravok\n") + SiteRecord::supportedText());
}

// A warning with OK only: the user decides nothing yet. The problem itself comes first in the
// detail, then what it means for the tree and for the next save.
Box stringsNotReadWhole(const QString &problem)
{
    return warning(QStringLiteral("Error"),
                   QStringLiteral("The file morlixstrings.txt could not be read whole!"),
                   problem
                           + QStringLiteral("\n\nThe tree shows what could be read. Save Strings asks "
                                            "before replacing the file."));
}

Box settingsNotReadWhole(const QString &problem)
{
    return warning(QStringLiteral("Error"), QStringLiteral("The file morlix.ini could not be read whole!"),
                   problem + QStringLiteral("\n\nSave Settings asks before replacing the file."));
}

// Starts from the common overwrite question and adds a third way out, with its explanation after
// the question.
Box overwriteChangedStrings(const QString &reason)
{
    Box box = overwriteStrings(QStringLiteral("The file morlixstrings.txt has changed since Morlix read it."),
                               reason);
    box.informativeText += QStringLiteral(" Merge combines its changes with the ones here first.");
    // Inserted at 1, Merge stands between Cancel and Overwrite in the list. Cancel stays the
    // default since the Box names it by answer, not by position.
    box.buttons.insert(1, {Answer::Merge, {}});
    return box;
}

// Unlike overwriteChangedStrings(), this offers no Merge: only Cancel and Overwrite.
Box overwriteUnreadStrings(const QString &problem)
{
    return overwriteStrings(
            QStringLiteral("The file morlixstrings.txt could not be read whole when Morlix started."),
            problem);
}

Box stringsSaved()
{
    return okBox(B::Information, QStringLiteral("Strings saved"),
                 QStringLiteral("The strings have been saved to morlixstrings.txt"));
}

Box stringsNotOpened(const QString &detail)
{
    return warning(QStringLiteral("Error"), QStringLiteral("The file morlixstrings.txt could not be opened!"),
                   detail);
}

Box stringsNotWritten(const QString &detail)
{
    return warning(QStringLiteral("Error"),
                   QStringLiteral("The file morlixstrings.txt could not be written!"), detail);
}

// The question warns of a loss because overwriting also removes the part of the file that never
// reached the window. Cancel as the default comes from overwriteQuestion().
Box overwriteUnreadSettings(const QString &reason)
{
    return overwriteQuestion(QStringLiteral("Save Settings"),
                             QStringLiteral("The file morlix.ini could not be read whole."),
                             reason
                                     + QStringLiteral("\n\nOverwrite it with the current settings? "
                                                      "What could not be read is lost."));
}

Box overwriteChangedSettings(const QString &reason)
{
    return overwriteQuestion(QStringLiteral("Save Settings"),
                             QStringLiteral("The file morlix.ini has changed since Morlix read it."),
                             reason + QStringLiteral("\n\nOverwrite it with the current settings?"));
}

Box settingsSaved(const QStringList &changes)
{
    Box box = okBox(
            B::Information, QStringLiteral("Settings Saved"),
            QStringLiteral(
                    "Character set and the current selected Hashfunction have been saved to morlix.ini"));
    // One change per line. An empty list joins to an empty string, for which exec() sets no
    // informative text, so the box then shows just the main sentence.
    box.informativeText = changes.join(QLatin1Char('\n'));
    return box;
}

Box settingsNotWritten(const QString &detail)
{
    return warning(QStringLiteral("Error"), QStringLiteral("The file morlix.ini could not be written!"),
                   detail);
}

// The three answers to a file that changed on disk: Merge is the default, since it loses nothing.
Box changedOnDisk(const QString &fileName, const QString &what)
{
    // `what` fills both %1 places of the detail, since arg() replaces every occurrence of the
    // lowest number: "the strings changed here" and "the file's strings". Escape answers KeepMine,
    // which leaves the file alone, so closing the box decides nothing that cannot be taken up
    // later.
    return {B::Question,
            QStringLiteral("File Changed"),
            QStringLiteral("%1 was changed by another program since Morlix read it.").arg(fileName),
            QStringLiteral("Merge combines its changes with the %1 changed here, and shows what it does "
                           "first. Keep Mine leaves the file as it is until Save. Take Theirs shows the "
                           "file's %1 instead; Undo brings these back.")
                    .arg(what),
            Qt::AutoText,
            {{Answer::Merge, {}}, {Answer::KeepMine, {}}, {Answer::TakeTheirs, {}}},
            Answer::Merge,
            Answer::KeepMine};
}

Box stringsChangedOnDisk()
{
    return changedOnDisk(QStringLiteral("morlixstrings.txt"), QStringLiteral("strings"));
}

Box settingsChangedOnDisk()
{
    return changedOnDisk(QStringLiteral("morlix.ini"), QStringLiteral("settings"));
}

// Asks about one setting that both sides changed and shows the two values under each other for
// comparison. Return keeps the value here, while Escape is a separate answer, Cancel, so the
// caller can tell "keep mine" from "stop asking".
Box settingConflict(const QString &setting, const QString &here, const QString &inFile)
{
    return {B::Question,
            QStringLiteral("Merge Settings"),
            QStringLiteral("%1 was changed here and in morlix.ini.").arg(setting),
            QStringLiteral("Here: %1\nIn morlix.ini: %2").arg(here, inFile),
            Qt::PlainText,
            {{Answer::KeepMine, {}}, {Answer::TakeTheirs, {}}, {Answer::Cancel, {}}},
            Answer::KeepMine,
            Answer::Cancel};
}

Box mergeFileNotRead(const QString &fileName, const QString &problem)
{
    return warning(QStringLiteral("Merge"),
                   QStringLiteral("%1 could not be read whole, so nothing was merged.").arg(fileName),
                   problem, Qt::PlainText);
}

// `date` arrives as finished text and is shown as given. The three strings go through one arg()
// call, so a percent sign in a file name is not taken for a place to fill.
Box conflictCopyFound(const QString &fileName, const QString &copyName, const QString &date)
{
    return {B::Question,
            QStringLiteral("Sync Conflict Copy"),
            QStringLiteral("A sync conflict copy of %1 is beside it: %2 (%3). Merge it in?")
                    .arg(fileName, copyName, date),
            QStringLiteral("Merge shows what it changes first. The copy stays until the merge is saved."),
            Qt::PlainText,
            {{Answer::Merge, {}}, {Answer::NotNow, {}}},
            Answer::Merge,
            Answer::NotNow};
}

// Return and Escape both keep the copy; removing the file takes a deliberate choice. The second
// button is a standard Cancel with another text, so the caller has to look for Answer::Cancel, not
// for an answer of its own.
Box removeConflictCopy(const QString &fileName, const QString &copyName)
{
    return {B::Question,
            QStringLiteral("Sync Conflict Copy"),
            QStringLiteral("%1 now holds what was merged from %2. Remove the copy?").arg(fileName, copyName),
            {},
            Qt::PlainText,
            {{Answer::Remove, {}}, {Answer::Cancel, QStringLiteral("&Keep It")}},
            Answer::Cancel,
            Answer::Cancel};
}

Box conflictCopyNotRemoved(const QString &copyName, const QString &detail)
{
    return warning(QStringLiteral("Sync Conflict Copy"), QStringLiteral("%1 was not removed.").arg(copyName),
                   detail, Qt::PlainText);
}

Box backupNotWritten(const QString &fileName, const QString &detail)
{
    return warning(
            QStringLiteral("Error"),
            QStringLiteral("The file %1 was not saved: its backup could not be written!").arg(fileName),
            detail
                    + QStringLiteral("\n\nThe file is as it was. To save without a backup, turn off "
                                     "Options › Back Up Before Saving."),
            Qt::PlainText);
}

// The format is fixed, with the year first and a 24-hour clock, so it does not follow the user's
// locale. Seconds are dropped: two backups from the same minute read alike. An invalid time gives
// an empty string.
QString backupDate(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The places differ between the two texts: for one site the date is %1, as the number is written
// out, while for several the count is %1 and the date %2. The order of the arg() calls must
// follow.
Box restoreLostRecords(qsizetype sites, const QDateTime &backupTime)
{
    const QString text = sites == 1
            ? QStringLiteral("1 site lost its own settings since the backup of %1 (an older Morlix may have "
                             "saved this file). Restore them?")
                      .arg(backupDate(backupTime))
            : QStringLiteral("%1 sites lost their own settings since the backup of %2 (an older Morlix may "
                             "have saved this file). Restore them?")
                      .arg(sites)
                      .arg(backupDate(backupTime));
    return {B::Question,
            QStringLiteral("Site Settings"),
            text,
            QStringLiteral("Restore puts the backup's settings back onto those sites and changes nothing "
                           "else; the strings are then unsaved, and Undo takes it back."),
            Qt::PlainText,
            {{Answer::Restore, {}}, {Answer::NotNow, {}}},
            Answer::Restore,
            Answer::NotNow};
}

Box noLostRecords(const QDateTime &backupTime)
{
    return okBox(B::Information, QStringLiteral("Site Settings"),
                 QStringLiteral("No site lost its own settings since the backup of %1.")
                         .arg(backupDate(backupTime)));
}

Box noStringsBackups()
{
    return okBox(B::Information, QStringLiteral("Site Settings"),
                 QStringLiteral("There is no backup of morlixstrings.txt beside it."));
}

// Both answers settle how the window begins, so there is no Cancel: Escape means StartEmpty, and
// Return means Restore. The detail says that restoring writes nothing by itself.
Box restoreMissingStrings(qsizetype strings, const QDateTime &backupTime)
{
    return {B::Question,
            QStringLiteral("Strings"),
            QStringLiteral("morlixstrings.txt is missing. The newest backup, of %1, holds %2 strings.")
                    .arg(backupDate(backupTime))
                    .arg(strings),
            QStringLiteral("Restore shows the backup's strings, not yet saved: Save Strings writes them "
                           "back. Start Empty starts with no strings."),
            Qt::PlainText,
            {{Answer::Restore, {}}, {Answer::StartEmpty, {}}},
            Answer::Restore,
            Answer::StartEmpty};
}

// `what` opens the sentence, so it has to be a phrase that can stand at its start, capital letter
// included.
Box changeNotWrittenAtOnce(const QString &what, const QString &detail)
{
    return warning(QStringLiteral("Error"),
                   QStringLiteral("%1 could not be written to morlixstrings.txt!").arg(what),
                   detail
                           + QStringLiteral("\n\nThe window keeps it: Save Strings saves it with the other "
                                            "changes."),
                   Qt::PlainText);
}

Box unsavedChanges(bool strings, bool settings, const QStringList &settingsChanges,
                   const QStringList &notWritten)
{
    // At least one of the two flags must be true: with both false, the last branch would still
    // claim that the settings have unsaved changes.
    const QString what = strings && settings
            ? QStringLiteral("The strings and the settings have unsaved changes.")
            : strings ? QStringLiteral("The strings have unsaved changes.")
                      : QStringLiteral("The settings have unsaved changes.");
    // The changes that could not be written are listed ahead of those to the settings. With both
    // lists empty, the detail starts directly with the question and no blank lines come before it.
    const QStringList named = notWritten + settingsChanges;
    return {B::Question,
            QStringLiteral("Unsaved changes"),
            what,
            (named.isEmpty() ? QString() : named.join(QLatin1Char('\n')) + QStringLiteral("\n\n"))
                    + QStringLiteral("Save them before Morlix closes? Discarded changes are lost, "
                                     "and a password made with them may not be made again."),
            Qt::AutoText,
            {{Answer::Save, {}}, {Answer::Discard, {}}, {Answer::Cancel, {}}},
            Answer::Save,
            Answer::Cancel};
}

namespace {

// Cancel is the default: Return must not make the password without a look.
Box weakerBeforeMaking(const QString &text)
{
    // Going on comes back as Answer::Ok, though its button says Make Anyway. Return, Escape and a
    // click on Cancel all give Answer::Cancel, so the password is made only after a deliberate
    // choice.
    return {B::Warning,
            QStringLiteral("Weaker Site Settings"),
            text,
            QStringLiteral("A password this weak depends little on your master password: whoever changed "
                           "the file may know it. Look at Site Settings before you use it for an account.\n\n"
                           "Make the password anyway?"),
            Qt::PlainText,
            {{Answer::Cancel, {}}, {Answer::Ok, QStringLiteral("&Make Anyway")}},
            Answer::Cancel,
            Answer::Cancel};
}

} // namespace

Box weakerSiteBeforeMaking(const QString &label, std::optional<int> bitsBefore, int bitsNow)
{
    // No earlier strength means there is nothing to compare with, so the text only gives the
    // present one. With 20 bits now and none before it says "about 20 bits"; with 60 before, it
    // says "about 20 bits, where they carried about 60".
    if (!bitsBefore) {
        return weakerBeforeMaking(QStringLiteral("%1 came with a change on disk, with weak settings: its "
                                                 "passwords carry about %2 bits.")
                                          .arg(label)
                                          .arg(bitsNow));
    }
    return weakerBeforeMaking(QStringLiteral("The settings of %1 changed on disk and are weaker now: its "
                                             "passwords carry about %2 bits, where they carried about %3.")
                                      .arg(label)
                                      .arg(bitsNow)
                                      .arg(*bitsBefore));
}

// For a site whose strength changed through the window's settings and not its own, so the text
// names morlix.ini as the cause and the site as what it affects.
Box weakerWindowSettingsBeforeMaking(const QString &label, std::optional<int> bitsBefore, int bitsNow)
{
    QString text = QStringLiteral("morlix.ini changed on disk, and %1 takes the window's hash function or "
                                  "character set: its passwords carry about %2 bits now")
                           .arg(label)
                           .arg(bitsNow);
    // The sentence is left open above so that this clause can follow; the full stop is added last,
    // whether or not there was an earlier value.
    if (bitsBefore)
        text += QStringLiteral(", where they carried about %1").arg(*bitsBefore);
    return weakerBeforeMaking(text + QLatin1Char('.'));
}

} // namespace MessageBoxes
