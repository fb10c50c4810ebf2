/*
 * Joins the tree of strings, the master password field and the character set dialog to the code
 * that derives passwords, reads and writes two files and fills the clipboard. The constructor
 * loads both files into the widgets and then takes snapshots of that state. Later changes are
 * found by comparing the live state with the snapshots, which drives the mark in the title and the
 * question on closing. A snapshot is replaced after a successful save. The result field is cleared
 * when one of its inputs changes or when the password is copied.
 */
#include "app/mainwindow.h"

#include "app/fittedlayout.h"
#include "app/keyboardcommands.h"
#include "app/passwordfingerprint.h"
#include "app/secretclipboard.h"
#include "app/stringsitemdelegate.h"
#include "app/treehelpers.h"
#include "charset/charactersets.h"
#include "charset/charactersetsettings.h"
#include "derive/derivation.h"
#include "io/portablefolder.h"
#include "settings/settingsfile.h"
#include "strings/stringsfile.h"
#include "strings/treemodel.h"
#include "version.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionRange>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <chrono>

namespace {

// A failed save's box keeps its designed text and adds why, naming the file that failed if another.
void showSaveFailure(QWidget *parent, const QString &text, const SaveOutcome &outcome)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"), text, QMessageBox::Ok, parent);
    // The optional is dereferenced without a test, so this may only be called with an outcome that
    // carries an error.
    const FileError &error = *outcome.error;
    box.setInformativeText(error.path.isEmpty()
                                   ? error.message
                                   : QDir::cleanPath(error.path) + QStringLiteral(": ") + error.message);
    box.exec();
}

// Returns true only for a click on Overwrite. Cancel is the default button and the one Escape
// picks, so a hasty key press leaves the file as it is.
bool confirmOverwrite(QWidget *parent, const QString &title, const QString &text, const QString &detail)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Cancel, parent);
    QPushButton *overwrite = box.addButton(QStringLiteral("Overwrite"), QMessageBox::AcceptRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setInformativeText(detail);
    box.exec();
    return box.clickedButton() == overwrite;
}

// The character as the user typed it, and its code, which also names one that cannot be shown.
QString describeCharacter(char32_t character)
{
    // Four digits are a minimum: 0xE9 is padded to U+00E9, while 0x1F600 gives U+1F600.
    const QString code = QStringLiteral("U+%1").arg(uint(character), 4, 16, QLatin1Char('0')).toUpper();
    // A lone surrogate is half of a UTF-16 pair and has no glyph of its own, so the code stands
    // alone.
    if (QChar::isSurrogate(character))
        return code;
    return QStringLiteral("“%1” (%2)").arg(QString::fromUcs4(&character, 1), code);
}

} // namespace

// Change tracking is connected last, once the model, the settings and both snapshots are in place,
// so that filling the window does not count as a change by the user.
MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    ui.setupUi(this);
    // Where Monaco is missing, fall back to a monospaced face: 0/O and 1/l/I must look different.
    QFont resultFont = ui.qteHashPassword->font();
    resultFont.setStyleHint(QFont::TypeWriter);
    ui.qteHashPassword->setFont(resultFont);

    secretClipboard = new SecretClipboard(this);
    ui.qteHashPassword->setSecretClipboard(secretClipboard);
    // The designed tool tips are kept because showClearCountdown builds each tip from them anew;
    // adding to the live tip would pile up one countdown line per second.
    copyToolTip = ui.qpbCopy->toolTip();
    copy8ToolTip = ui.qpbCopy8->toolTip();
    connect(secretClipboard, &SecretClipboard::secondsLeftChanged, this, &MainWindow::showClearCountdown);
    // Connected before loadSettings runs, so a loaded choice that differs from the form's initial
    // one reaches the clipboard through this signal.
    connect(ui.clearClipboardAction, &QAction::toggled, this, &MainWindow::applyClearClipboardChoice);
    new PasswordFingerprint(ui.qlePassword);

    popupMenu = new QMenu; // without a parent on purpose: it lives until the process ends
    popupMenu->addAction(ui.insertRowAction);
    popupMenu->addAction(ui.insertChildAction);
    popupMenu->addSeparator();
    popupMenu->addAction(ui.removeRowAction);

    // "[*]" shows only while something is unsaved, so the title is otherwise exactly this text.
    setWindowTitle(QStringLiteral("Morlix ") + QStringLiteral(MORLIX_VERSION)
                   + QStringLiteral(" - strong unique passwords[*]"));
    // Wrapping is display only: the line breaks it shows are not part of the text that gets copied
    // or counted.
    ui.qteHashPassword->setWordWrapMode(QTextOption::WrapAnywhere);

    const QStringList headers{tr("Strings")};
    const StringsFile::Contents strings = StringsFile::read(portableFilePath(stringsFileName));
    // This version is what saveStrings later expects to find on disk. A read error is kept as
    // text, because there is no visible window yet to show it on.
    stringsVersion = strings.version;
    stringsReadProblem = strings.error ? strings.error->message : QString();
    auto *model = new TreeModel(headers, strings.lines); // no parent: lives until the process ends

    ui.qtwStrings->setModel(model);
    for (int column = 0; column < model->columnCount(); ++column)
        ui.qtwStrings->resizeColumnToContents(column);

    connect(ui.saveStringsAction, &QAction::triggered, this, &MainWindow::saveStrings);
    connect(ui.actionSaveSettings, &QAction::triggered, this, &MainWindow::saveSettings);
    // Closing the window rather than quitting, so that Exit asks about unsaved changes like the
    // close button; the application still quits when its last window closes.
    connect(ui.exitAction, &QAction::triggered, this, &QWidget::close);
    // setModel gives the view a new selection model, so this connection, like those in
    // connectChangeTracking, must be made after it.
    connect(ui.qtwStrings->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::updateActions);
    // Refreshed on opening as well, since the current index can change without the selection
    // changing.
    connect(ui.actionsMenu, &QMenu::aboutToShow, this, &MainWindow::updateActions);
    connect(ui.insertRowAction, &QAction::triggered, this, &MainWindow::insertRow);
    connect(ui.removeRowAction, &QAction::triggered, this, &MainWindow::removeRow);
    connect(ui.insertChildAction, &QAction::triggered, this, &MainWindow::insertChild);
    connect(ui.characterSetOptionsAction, &QAction::triggered, this, &MainWindow::handleCharacterSetOptions);
    connect(ui.actionAbout, &QAction::triggered, this, &MainWindow::showAboutWindow);
    connect(ui.actionHelp, &QAction::triggered, this, &MainWindow::showHelp);

    updateActions();

    // The settings are applied to the dialog, and the count is read back from it: keep this order.
    characterSetDialog = new CharacterSetSettings(this);
    characterSetDialog->setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    loadSettings();
    updateNumCharLabel();

    // Comes after updateNumCharLabel, so the first fit already measures the real count text.
    fitMainWindowForm(ui, this);
    installKeyboardCommands(ui, this);
    showHintWhileEmpty(ui.qtwStrings, ui.insertChildAction);
    searchWholeTreeWhileTyping(ui.qtwStrings);

    stringsDelegate = new StringsItemDelegate(ui.qtwStrings);
    ui.qtwStrings->setItemDelegate(stringsDelegate);
    // The baseline is serialised from the model, not taken from the file's bytes. A file that the
    // program would write in a slightly different form therefore does not mark the window as
    // modified at startup.
    savedStrings = StringsFile::bytesOf(*model);
    // Read back from the widgets for the same reason: what they made of the loaded values is the
    // baseline.
    savedSettings = currentSettings();
    connectChangeTracking();
}

MainWindow::~MainWindow() = default;

int MainWindow::byte2hex(unsigned char *bytes, unsigned int count, char *out, bool upper,
                         bool countTerminator)
{
    return Derivation::byte2hex(bytes, count, out, upper, countTerminator);
}

QString MainWindow::sortString(QString text)
{
    return CharacterSets::sortString(std::move(text));
}

QString MainWindow::getCharacterSetFromGrouped() const
{
    return CharacterSets::groupedSet(characterSetDialog->getState());
}

QString MainWindow::getCharacterSetFromCustom() const
{
    return CharacterSets::customSet(characterSetDialog->getState());
}

// Nothing here connects this to the dialog, so code that changes the dialog's state must call it
// afterwards, as the constructor and handleCharacterSetOptions do.
void MainWindow::updateNumCharLabel()
{
    const int count = CharacterSets::characterCount(characterSetDialog->getState());
    ui.qlCurrentCharacterSet->setText(
            QStringLiteral("Current Character Set: %1 characters in use").arg(count));
}

void MainWindow::connectChangeTracking()
{
    // A single shot with interval 0 fires when control is back in the event loop. Inserting a row
    // and filling its columns sends several signals, but the tree is serialised once for them.
    modifiedCheck.setSingleShot(true);
    modifiedCheck.setInterval(0);
    connect(&modifiedCheck, &QTimer::timeout, this, &MainWindow::updateWindowModified);

    QAbstractItemModel *model = ui.qtwStrings->model();
    // Without parameters, this lambda can be connected to signals that carry different arguments.
    const auto check = [this] { scheduleModifiedCheck(); };
    connect(model, &QAbstractItemModel::dataChanged, this, check);
    connect(model, &QAbstractItemModel::rowsInserted, this, check);
    connect(model, &QAbstractItemModel::rowsRemoved, this, check);
    connect(model, &QAbstractItemModel::rowsMoved, this, check);
    connect(model, &QAbstractItemModel::columnsInserted, this, check);
    connect(model, &QAbstractItemModel::columnsRemoved, this, check);
    connect(model, &QAbstractItemModel::layoutChanged, this, check);
    connect(model, &QAbstractItemModel::modelReset, this, check);
    connect(ui.qcbHashAlgo, &QComboBox::currentIndexChanged, this, check);
    connect(ui.clearClipboardAction, &QAction::toggled, this, check);

    // A result stays only while it belongs to what the window shows: the public string, its text,
    // the hash function, the character set and the master password.
    connect(model, &QAbstractItemModel::dataChanged, this, &MainWindow::handleStringsDataChanged);
    // Follows the current index and not the selection, because handleMakeMorlixButtonClick derives
    // from the current index.
    connect(ui.qtwStrings->selectionModel(), &QItemSelectionModel::currentChanged, ui.qteHashPassword,
            &QPlainTextEdit::clear);
    connect(ui.qcbHashAlgo, &QComboBox::currentIndexChanged, ui.qteHashPassword, &QPlainTextEdit::clear);
    connect(ui.qlePassword, &QLineEdit::textChanged, ui.qteHashPassword, &QPlainTextEdit::clear);

    // Queued, so that the modal box opens after the code that emitted the signal has returned, and
    // not in the middle of closing an editor.
    connect(stringsDelegate, &StringsItemDelegate::editRefused, this, &MainWindow::showRefusedEdit,
            Qt::QueuedConnection);
}

void MainWindow::handleStringsDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    // The range test compares the parent as well as row and column: a change to row 2 below one
    // string does not clear a result made from row 2 below another.
    const QModelIndex current = ui.qtwStrings->selectionModel()->currentIndex();
    if (current.isValid() && QItemSelectionRange(topLeft, bottomRight).contains(current))
        ui.qteHashPassword->clear();
}

TreeModel *MainWindow::stringsModel() const
{
    // The cast is unchecked, so the view must keep the TreeModel that the constructor gave it.
    return static_cast<TreeModel *>(ui.qtwStrings->model());
}

SettingsFile::Settings MainWindow::currentSettings() const
{
    // The values go in by position and must keep this order. The clipboard choice is stored as a
    // number of seconds, 0 meaning off; loadSettings checks the action for any number above 0, so
    // a different positive number turns into clearClipboardSeconds here.
    return {ui.qcbHashAlgo->currentIndex(), characterSetDialog->getState(),
            ui.clearClipboardAction->isChecked() ? SettingsFile::clearClipboardSeconds : 0};
}

bool MainWindow::stringsModified() const
{
    // Compares the serialised bytes, so typing a label back to its old text counts as unmodified.
    // Each call walks the whole tree, which is why model signals go through the timer.
    return StringsFile::bytesOf(*stringsModel()) != savedStrings;
}

bool MainWindow::settingsModified() const
{
    return currentSettings() != savedSettings;
}

void MainWindow::scheduleModifiedCheck()
{
    // Starting a timer that is already running restarts it, so repeated calls still lead to one
    // check.
    modifiedCheck.start();
}

void MainWindow::updateWindowModified()
{
    // A check that is still waiting would only repeat this one.
    modifiedCheck.stop();
    stringsUnsaved = stringsModified();
    showWindowModified();
}

void MainWindow::showWindowModified()
{
    // Uses the remembered answer for the tree and compares just the settings afresh. A caller that
    // knows the tree's state has changed must set stringsUnsaved first; an edit still waiting for
    // its check is caught when the timer fires.
    setWindowModified(stringsUnsaved || settingsModified());
}

bool MainWindow::commitOpenEdit()
{
    // An editor is only ever open on the current item: the view commits it when the current changes.
    QWidget *editor = ui.qtwStrings->indexWidget(ui.qtwStrings->selectionModel()->currentIndex());
    // With no current row indexWidget returns null, which counts as nothing to commit. On false
    // the model does not hold the typed text, so callers must stop before saving or deriving.
    return !editor || stringsDelegate->commitAndClose(editor);
}

void MainWindow::showRefusedEdit(const QString &text)
{
    // Searches the refused text again to name the first offending character; without one there is
    // nothing to explain.
    const std::optional<char32_t> character = StringsFile::firstCharacterAboveLatin1(text);
    if (!character)
        return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Label not changed"),
                    QStringLiteral("%1 cannot be used in a label. The strings file holds only Latin-1 "
                                   "characters: it would be saved as “?”, and every such "
                                   "character counts as “?” in the password, so different "
                                   "labels would give the same password. The label keeps its old text.")
                            .arg(describeCharacter(*character)),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Exit and the close button both end up here. Ignoring the event keeps the window open, and
    // with it the application.
    if (maySaveOrDiscardBeforeClosing())
        event->accept();
    else
        event->ignore();
}

bool MainWindow::maySaveOrDiscardBeforeClosing()
{
    // Text in an open editor is not in the model yet. Committing it comes before the comparison,
    // or the last edit would be lost without a question.
    if (!commitOpenEdit())
        return false; // the user is about to learn why the edit was refused
    // Compared at once, because the timer's check may not have run since the last edit.
    stringsUnsaved = stringsModified();
    const bool strings = stringsUnsaved;
    const bool settings = settingsModified();
    if (!strings && !settings)
        return true;

    const QString what = strings && settings
            ? QStringLiteral("The strings and the settings have unsaved changes.")
            : strings ? QStringLiteral("The strings have unsaved changes.")
                      : QStringLiteral("The settings have unsaved changes.");
    QMessageBox box(QMessageBox::Question, QStringLiteral("Unsaved changes"), what,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setInformativeText(QStringLiteral("Save them before Morlix closes? Discarded changes are lost, "
                                          "and a password made with them may not be made again."));
    // The same words on every desktop, whatever the platform theme calls these buttons.
    box.button(QMessageBox::Save)->setText(QStringLiteral("Save"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("Discard"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancel"));
    box.setDefaultButton(QMessageBox::Save);
    // Escape or closing the box must count as Cancel, so that neither discards anything.
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();

    if (box.clickedButton() == box.button(QMessageBox::Discard))
        return true;
    if (box.clickedButton() != box.button(QMessageBox::Save))
        return false;
    // Both saves are tried, each with its own box; the window stays open unless both succeeded.
    if (strings)
        saveStrings();
    if (settings)
        saveSettings();
    // A save that failed, or that the user declined to let overwrite, leaves its part unsaved and
    // so yields false here. For the tree the flag is enough, since saveStrings resets it only on
    // success.
    return !stringsUnsaved && !settingsModified();
}

void MainWindow::loadSettings()
{
    // What was read is applied even when an error came with it; the error's text waits for
    // reportUnreadFiles.
    const SettingsFile::Loaded loaded = SettingsFile::read(portableFilePath(settingsFileName));
    ui.qcbHashAlgo->setCurrentIndex(loaded.settings.hashIndex);
    characterSetDialog->setState(loaded.settings.characterSet);
    ui.clearClipboardAction->setChecked(loaded.settings.clearClipboardAfterSeconds > 0);
    settingsReadProblem = loaded.error ? loaded.error->message : QString();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Once the window is up, so the warning has its window behind it.
    if (!unreadFilesReported && (!stringsReadProblem.isEmpty() || !settingsReadProblem.isEmpty()))
        QTimer::singleShot(0, this, &MainWindow::reportUnreadFiles);
    // Set even when there was nothing to report, so that later show events, such as after
    // minimising, stay silent.
    unreadFilesReported = true;
}

void MainWindow::reportUnreadFiles()
{
    // Two separate tests, so when both files had problems the boxes appear one after the other.
    if (!stringsReadProblem.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"),
                        QStringLiteral("The file morlixstrings.txt could not be read whole!"),
                        QMessageBox::Ok, this);
        box.setInformativeText(stringsReadProblem
                               + QStringLiteral("\n\nThe tree shows what could be read. Save Strings asks "
                                                "before replacing the file."));
        box.exec();
    }
    if (!settingsReadProblem.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"),
                        QStringLiteral("The file morlix.ini could not be read whole!"), QMessageBox::Ok,
                        this);
        box.setInformativeText(settingsReadProblem
                               + QStringLiteral("\n\nSave Settings asks before replacing the file."));
        box.exec();
    }
}

void MainWindow::saveSettings()
{
    // Taken once, before any box opens, so that the values written are the same ones that become
    // the new snapshot.
    const SettingsFile::Settings settings = currentSettings();
    const QString fileName = portableFilePath(settingsFileName);
    // The first attempt may come back asking whether to replace a file that could not be read
    // whole. Only after the user agrees is the save repeated with Replace.
    SaveOutcome outcome = SettingsFile::save(fileName, settings, SettingsFile::IfUnread::Ask);
    if (outcome.error && outcome.error->asksToReplace()) {
        if (!confirmOverwrite(this, QStringLiteral("Save Settings"),
                              QStringLiteral("The file morlix.ini could not be read whole."),
                              outcome.error->message
                                      + QStringLiteral("\n\nOverwrite it with the current settings? "
                                                       "What could not be read is lost.")))
            return;
        outcome = SettingsFile::save(fileName, settings, SettingsFile::IfUnread::Replace);
    }
    if (outcome.saved()) {
        // The file now holds what was just written, so the problem found at startup no longer
        // applies.
        settingsReadProblem.clear();
        savedSettings = settings;
        showWindowModified();
        QMessageBox::information(
                this, QStringLiteral("Settings Saved"),
                QStringLiteral(
                        "Character set and the current selected Hashfunction have been saved to morlix.ini"),
                QMessageBox::Ok, QMessageBox::NoButton);
    } else {
        showSaveFailure(this, QStringLiteral("The file morlix.ini could not be written!"), outcome);
    }
}

void MainWindow::applyClearClipboardChoice()
{
    // Off is passed as 0 seconds, the same value currentSettings stores for it.
    const int seconds = ui.clearClipboardAction->isChecked() ? SettingsFile::clearClipboardSeconds : 0;
    secretClipboard->setClearDelay(std::chrono::seconds(seconds));
}

void MainWindow::showClearCountdown(int secondsLeft)
{
    // Stays empty for 0 or less, which puts the designed tool tips back. A value of 1 gets its own
    // text for the singular.
    QString countdown;
    if (secondsLeft == 1)
        countdown = QStringLiteral("\nThe clipboard will be cleared in 1 second.");
    else if (secondsLeft > 1)
        countdown = QStringLiteral("\nThe clipboard will be cleared in %1 seconds.").arg(secondsLeft);
    ui.qpbCopy->setToolTip(copyToolTip + countdown);
    ui.qpbCopy8->setToolTip(copy8ToolTip + countdown);
}

void MainWindow::updateActions()
{
    // insertChildAction is left alone: without a current row insertChild adds at the top level,
    // whereas the other two actions need a row to work on.
    const QModelIndex current = ui.qtwStrings->selectionModel()->currentIndex();
    const bool hasCurrent = current.isValid();
    ui.insertRowAction->setEnabled(hasCurrent);
    ui.removeRowAction->setEnabled(hasCurrent);
    if (hasCurrent)
        ui.qtwStrings->closePersistentEditor(current);
}

void MainWindow::insertChild()
{
    // Without a current row this is an invalid index, which the model takes as the root, so the
    // new string lands at the top level.
    const QModelIndex parent = ui.qtwStrings->selectionModel()->currentIndex();
    QAbstractItemModel *model = ui.qtwStrings->model();

    // A parent without columns has no cell to put a label in, so it gets one column before the
    // row.
    if (model->columnCount(parent) == 0 && !model->insertColumn(0, parent))
        return;
    if (!model->insertRows(0, 1, parent))
        return;
    for (int column = 0; column < model->columnCount(parent); ++column) {
        model->setData(model->index(0, column, parent), QStringLiteral("[No data]"), Qt::EditRole);
        if (!model->headerData(column, Qt::Horizontal, Qt::DisplayRole).isValid()) {
            model->setHeaderData(column, Qt::Horizontal, QStringLiteral("[No header]"), Qt::EditRole);
        }
    }
    // Moving the current index to the new row also clears the result, through the currentChanged
    // connection.
    ui.qtwStrings->selectionModel()->setCurrentIndex(model->index(0, 0, parent),
                                                     QItemSelectionModel::ClearAndSelect);
    updateActions();
}

void MainWindow::insertRow()
{
    const QModelIndex current = ui.qtwStrings->selectionModel()->currentIndex();
    QAbstractItemModel *model = ui.qtwStrings->model();
    // Read before the insertion: with row 2 current the new row becomes row 3 under the same
    // parent. Without a current index row() is -1 and the new row would go to the top, but
    // updateActions disables the action then.
    const int row = current.row();
    const QModelIndex parent = current.parent();

    if (!model->insertRows(row + 1, 1, parent))
        return;
    updateActions();
    for (int column = 0; column < model->columnCount(parent); ++column)
        model->setData(model->index(row + 1, column, parent), QStringLiteral("[No data]"), Qt::EditRole);
}

bool MainWindow::mayRemove(const QModelIndex &index)
{
    if (!index.isValid())
        return true; // nothing to remove; the model refuses
    // A row with nothing below it is removed without a question; only the loss of a whole branch
    // is confirmed.
    const qsizetype below = TreeModel::descendantCount(index);
    if (below == 0)
        return true;
    const QString label = index.data(Qt::DisplayRole).toString();
    // Label and number go into a single arg call, so a label that itself contains "%2" is shown as
    // it is and not filled in.
    const QString question = below == 1
            ? QStringLiteral("Remove “%1” and the string below it?").arg(label)
            : QStringLiteral("Remove “%1” and the %2 strings below it?").arg(label, QString::number(below));
    QMessageBox box(QMessageBox::Question, QStringLiteral("Remove Row"), question, QMessageBox::NoButton,
                    this);
    box.setTextFormat(Qt::PlainText); // a label is text, never markup
    QPushButton *remove = box.addButton(QStringLiteral("Remove"), QMessageBox::DestructiveRole);
    QAbstractButton *cancel = box.addButton(QMessageBox::Cancel);
    cancel->setText(QStringLiteral("Cancel"));
    // Cancel is both the default and the escape button; removal takes a deliberate click on
    // Remove.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == remove;
}

void MainWindow::removeRow()
{
    const QModelIndex current = ui.qtwStrings->selectionModel()->currentIndex();
    if (!mayRemove(current))
        return;
    // Removing the row can move or end the current index, so the actions are brought up to date.
    if (ui.qtwStrings->model()->removeRows(current.row(), 1, current.parent()))
        updateActions();
}

void MainWindow::saveStrings()
{
    // The text of an open editor has to reach the model first, or the file would be written
    // without it. A refused edit ends the save.
    if (!commitOpenEdit())
        return;
    const TreeModel *model = stringsModel();
    const QString fileName = portableFilePath(stringsFileName);
    // Other bytes than this window read or wrote (another window, a sync tool, a file read only in
    // part) are replaced only when the user says so.
    std::optional<FileVersion> expected = stringsVersion;
    QString startupProblem = stringsReadProblem;
    SaveOutcome outcome;
    // Runs until a save needs no confirmation. Agreeing covers the version the last attempt found,
    // so if the file changes again while the box is open, the next attempt asks again.
    for (;;) {
        outcome = StringsFile::save(fileName, *model, expected);
        if (!outcome.error || !outcome.error->asksToReplace())
            break;
        const QString text = startupProblem.isEmpty()
                ? QStringLiteral("The file morlixstrings.txt has changed since Morlix read it.")
                : QStringLiteral("The file morlixstrings.txt could not be read whole when Morlix started.");
        const QString reason = startupProblem.isEmpty() ? outcome.error->message : startupProblem;
        if (!confirmOverwrite(this, QStringLiteral("Save Strings"), text,
                              (reason.isEmpty() ? QString() : reason + QStringLiteral("\n\n"))
                                      + QStringLiteral("Overwrite it with the strings shown here?")))
            return;
        // The startup problem explains the first question only. A further one means the file has
        // changed since, and its text then says so.
        startupProblem.clear();
        expected = outcome.version.isKnown() ? std::optional(outcome.version) : std::nullopt;
    }
    if (outcome.saved()) {
        // The next save expects the bytes just written, so saving twice in a row asks nothing.
        stringsVersion = outcome.version;
        stringsReadProblem.clear();
        savedStrings = outcome.version.contents(); // what was written: no need to serialise again
        stringsUnsaved = false;
        showWindowModified();
        QMessageBox::information(this, QStringLiteral("Strings saved"),
                                 QStringLiteral("The strings have been saved to morlixstrings.txt"),
                                 QMessageBox::Ok, QMessageBox::NoButton);
    } else if (outcome.error->code == FileError::Code::NotWritten) {
        showSaveFailure(this, QStringLiteral("The file morlixstrings.txt could not be written!"), outcome);
    } else {
        showSaveFailure(this, QStringLiteral("The file morlixstrings.txt could not be opened!"), outcome);
    }
}

void MainWindow::handleCharacterSetOptions()
{
    // The dialog's widgets hold the state themselves, so undoing a cancelled change needs this
    // copy.
    const CharacterSettingsState snapshot = characterSetDialog->getState();
    if (characterSetDialog->exec() == QDialog::Rejected)
        characterSetDialog->setState(snapshot);
    updateNumCharLabel();
    // After Cancel the state equals the copy again, and OK without a change does too; in both
    // cases the result still fits its inputs and stays.
    if (characterSetDialog->getState() != snapshot) {
        ui.qteHashPassword->clear();
        scheduleModifiedCheck();
    }
}

void MainWindow::handleHideStateChanged(int)
{
    // Reads the check box itself, so the value passed with the signal does not matter.
    ui.qlePassword->setEchoMode(ui.qcbHide->isChecked() ? QLineEdit::Password : QLineEdit::Normal);
}

void MainWindow::handleMakeMorlixButtonClick()
{
    // Cleared first, so that a refused edit or a refused derivation does not leave an earlier
    // password on show.
    ui.qteHashPassword->clear();
    if (!commitOpenEdit())
        return;
    // Without a current row data() gives an invalid variant and the public string is empty; derive
    // gets it like any other and answers with its refusal or a result.
    const QString publicString
            = ui.qtwStrings->selectionModel()->currentIndex().data(Qt::DisplayRole).toString();
    const Derivation::Result result
            = Derivation::derive(publicString, ui.qlePassword->text(), ui.qcbHashAlgo->currentIndex(),
                                 characterSetDialog->getState());

    if (result.refusal != Derivation::Refusal::None) {
        const Derivation::Warning warning = Derivation::warningFor(result.refusal);
        QMessageBox::warning(this, warning.title, warning.text, QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    if (result.output == CharacterSets::Output::Mapped)
        ui.qteHashPassword->appendPlainText(result.password);
    else
        ui.qteHashPassword->insertPlainText(result.password);
}

void MainWindow::updateNumberSelectedCharsLabel()
{
    // Counts UTF-16 units, so a character beyond U+FFFF counts as two.
    const qsizetype count = ui.qteHashPassword->textCursor().selectedText().size();
    ui.qlCharacterSelected->setText(QStringLiteral("Characters Selected: %1").arg(count));
}

void MainWindow::handleCopy8ButtonClick()
{
    // With fewer than eight characters, what there is.
    secretClipboard->copy(ui.qteHashPassword->toPlainText().left(8));
    // The password leaves the window once it is copied; to copy another part of it, it has to be
    // made again.
    ui.qteHashPassword->clear();
}

void MainWindow::handleCopyButtonClick()
{
    const QString selected = ui.qteHashPassword->textCursor().selectedText();
    // With nothing selected the whole password is copied.
    secretClipboard->copy(selected.isEmpty() ? ui.qteHashPassword->toPlainText() : selected);
    ui.qteHashPassword->clear();
}

void MainWindow::showHelp()
{
    // Beside the user's files, wherever Morlix was started from. The executable's folder is a
    // canonical path, so cleaning the ".." steps away cannot lead elsewhere.
    const QString page = QDir::cleanPath(portableFilePath(QStringLiteral("Help/index.html")));
    // Stays empty on success. Both failure texts keep their %1 until the box is built, where the
    // path is filled in once for either.
    QString problem;
    if (!QFileInfo(page).isFile())
        problem = QStringLiteral("The help page %1 was not found.");
    // A file path, not a URL to parse: "#", "?" or "%" in a folder name must stay in the path.
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        problem = QStringLiteral("No program was found to show the help page %1.");
    if (problem.isEmpty())
        return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Help"), problem.arg(QDir::toNativeSeparators(page)),
                    QMessageBox::Ok, this);
    // A folder name may hold characters that would otherwise be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void MainWindow::showAboutWindow()
{
    QMessageBox::information(this, QStringLiteral("About"),
                             QStringLiteral("This is Morlix ") + QStringLiteral(MORLIX_VERSION)
                                     + QStringLiteral(" by Dravok"),
                             QMessageBox::Ok, QMessageBox::NoButton);
}

void MainWindow::showPopupMenu()
{
    // popup returns at once while the menu is still open, so the menu has to outlive this call and
    // cannot be a local object.
    popupMenu->popup(QCursor::pos());
}
