#include "app/window/mainwindow.h"

#include "app/secret/clipboardstatus.h"
#include "app/secret/passwordfield.h"
#include "app/secret/passwordfingerprint.h"
#include "app/secret/secretclipboard.h"
#include "app/sites/sitecommands.h"
#include "app/sites/siteimporter.h"
#include "app/tree/stringsfind.h"
#include "app/tree/stringsitemdelegate.h"
#include "app/tree/treecommands.h"
#include "app/tree/treeeditcommands.h"
#include "app/widgets/accessibility.h"
#include "app/widgets/charactersetsettings.h"
#include "app/widgets/focusedwheel.h"
#include "app/widgets/messageboxes.h"
#include "app/widgets/morlixicon.h"
#include "app/window/filesession.h"
#include "app/window/keyboardcommands.h"
#include "app/window/mainwindowfit.h"
#include "app/window/masterpasswordguard.h"
#include "app/window/weakersitesguard.h"
#include "app/window/windowtitle.h"
#include "charset/charactersets.h"
#include "derive/derivation.h"
#include "derive/strength.h"
#include "io/portablefolder.h"
#include "settings/settingsfile.h"
#include "strings/treemodel.h"
#include "version.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>

namespace {

// A label that changes the password of an item read from the file or saved since waits for the
// old/new view; a new item, a folder or a site made from a public= text takes it at once.
bool renameAsks(const TreeCommands *tree, const SiteCommands *sites, const QModelIndex &index,
                const QString &label)
{
    return tree && sites && !tree->isNewSinceSave(index) && sites->renameChangesPassword(index, label);
}

} // namespace

namespace {

const QString madeAnnouncementStart = QStringLiteral("Password made for ");

// Runs moved() whenever the watched widget moves or changes size.
class FollowGeometry : public QObject
{
public:
    FollowGeometry(QWidget *watched, std::function<void()> moved) : QObject(watched), moved(std::move(moved))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            moved();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> moved;
};

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    ui.setupUi(this);
    setWindowIcon(morlixIcon());
    // Where Monaco is missing, fall back to a monospaced face: 0/O and 1/l/I must look different.
    QFont resultFont = ui.qteHashPassword->font();
    resultFont.setStyleHint(QFont::TypeWriter);
    ui.qteHashPassword->setFont(resultFont);

    secretClipboard = new SecretClipboard(this);
    ui.qteHashPassword->setSecretClipboard(secretClipboard);
    ui.qteHashPassword->setCopyAllAction(ui.copyResultAction);
    addAction(ui.copyResultAction); // window-wide, wherever the focus is
    connect(ui.copyResultAction, &QAction::triggered, this, &MainWindow::copyWholeResult);
    // Nothing to copy: an accidental shortcut must not empty what the clipboard holds.
    ui.copyResultAction->setEnabled(false);
    connect(ui.qteHashPassword, &QPlainTextEdit::textChanged, this, [this] {
        const bool empty = ui.qteHashPassword->document()->isEmpty();
        ui.copyResultAction->setEnabled(!empty);
        // "Password made for …" no more; what the box says while empty (a forgotten password) stays.
        if (empty && ui.qteHashPassword->accessibleDescription().startsWith(madeAnnouncementStart))
            ui.qteHashPassword->setAccessibleDescription(QString());
    });
    copyToolTip = ui.qpbCopy->toolTip();
    copy8ToolTip = ui.qpbCopy8->toolTip();
    connect(secretClipboard, &SecretClipboard::secondsLeftChanged, this, &MainWindow::showClearCountdown);
    connect(ui.clearClipboardAction, &QAction::toggled, this, &MainWindow::applyClearClipboardChoice);
    auto *fingerprint = new PasswordFingerprint(ui.qlePassword);

    popupMenu = new QMenu; // without a parent on purpose: it lives until the process ends
    popupMenu->addAction(ui.insertRowAction);
    popupMenu->addAction(ui.insertChildAction);
    popupMenu->addSeparator();
    popupMenu->addAction(ui.removeRowAction);
    popupMenu->addSeparator();
    popupMenu->addAction(ui.renameAction);
    popupMenu->addAction(ui.siteSettingsAction);
    popupMenu->addAction(ui.newSitePasswordAction);
    popupMenu->addAction(ui.moveToStretchedAction);
    popupMenu->addSeparator();
    popupMenu->addAction(ui.undoAction);
    popupMenu->addAction(ui.redoAction);

    // "[*]" shows only while something is unsaved, so the title is otherwise exactly this text.
    keepTitleReadable(this,
                      QStringLiteral("Morlix ") + QStringLiteral(MORLIX_VERSION)
                              + QStringLiteral(" - strong unique passwords[*]"));
    ui.qteHashPassword->setWordWrapMode(QTextOption::WrapAnywhere);

    const QStringList headers{tr("Strings")};
    files = new FileSession(this, [this] { return currentSettings(); });
    auto *model = new TreeModel(headers, files->readStrings()); // no parent: lives until the process ends

    // The view's delegate measures a long label by its start only when the column is sized.
    stringsDelegate = ui.qtwStrings->labelDelegate();
    ui.qtwStrings->setTreeModel(model);
    stringsFind = new StringsFind(ui.qtwStrings, ui.findAction, ui.centralwidget);
    treeCommands = new TreeCommands(
            ui.qtwStrings,
            {ui.insertRowAction, ui.removeRowAction, ui.renameAction, ui.undoAction, ui.redoAction});
    for (int column = 0; column < model->columnCount(); ++column)
        ui.qtwStrings->resizeColumnToContents(column);

    connect(ui.saveStringsAction, &QAction::triggered, this, &MainWindow::saveStrings);
    connect(ui.actionSaveSettings, &QAction::triggered, this, &MainWindow::saveSettings);
    // Closing the window rather than quitting, so that Exit asks about unsaved changes like the
    // close button; the application still quits when its last window closes.
    connect(ui.exitAction, &QAction::triggered, this, &QWidget::close);
    connect(ui.qtwStrings->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::updateActions);
    // The current item can change without the selection (Ctrl+arrows, an item removed): the actions
    // follow it all the time, not only when a menu opens, for tools that invoke them from outside.
    connect(ui.qtwStrings->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &MainWindow::updateActions);
    connect(ui.actionsMenu, &QMenu::aboutToShow, this, &MainWindow::updateActions);
    connect(ui.insertRowAction, &QAction::triggered, this, &MainWindow::insertRow);
    connect(ui.removeRowAction, &QAction::triggered, this, &MainWindow::removeRow);
    connect(ui.insertChildAction, &QAction::triggered, this, &MainWindow::insertChild);
    connect(ui.renameAction, &QAction::triggered, treeCommands, &TreeCommands::rename);
    // A label still being typed is part of what Undo may take back: commit it first, as Save does.
    connect(ui.undoAction, &QAction::triggered, this, [this] {
        if (commitOpenEdit())
            treeCommands->undo();
    });
    connect(ui.redoAction, &QAction::triggered, this, [this] {
        if (commitOpenEdit())
            treeCommands->redo();
    });
    connect(ui.characterSetOptionsAction, &QAction::triggered, this, &MainWindow::handleCharacterSetOptions);
    connect(ui.actionAbout, &QAction::triggered, this, &MainWindow::showAboutWindow);
    connect(ui.actionHelp, &QAction::triggered, this, &MainWindow::showHelp);

    updateActions();

    // The settings are applied to the dialog, and the count is read back from it: keep this order.
    characterSetDialog = new CharacterSetSettings(this);
    characterSetDialog->setWindowIcon(windowIcon());
    loadSettings();
    updateNumCharLabel();

    auto *clipboardLine = new ClipboardStatus(secretClipboard, ui.qteHashPassword, ui.qlCharacterSelected,
                                              ui.centralwidget);
    // Made from weak settings: said with the password, where the eye goes to read it.
    madeWarning = new QLabel(ui.centralwidget);
    madeWarning->setObjectName(QStringLiteral("qlMadeWarning"));
    madeWarning->setTextFormat(Qt::PlainText);
    madeWarning->setWordWrap(true);
    madeWarning->hide();
    fitMainWindowForm(ui, this, stringsFind->field(), clipboardLine, madeWarning);
    installKeyboardCommands(ui, this);
    takeWheelOnlyWithFocus(ui.qcbHashAlgo);
    ui.qtwStrings->showHintWhileEmpty(ui.insertChildAction);

    siteCommands = new SiteCommands({this, ui.qtwStrings, ui.qcbHashAlgo, ui.qlePassword, ui.qpbMakeMorlix,
                                     ui.siteSettingsAction, ui.newSitePasswordAction,
                                     ui.moveToStretchedAction, ui.pinSettingsAction},
                                    characterSetDialog, secretClipboard, treeCommands);
    connect(ui.pinSettingsAction, &QAction::triggered, this,
            [this] { siteCommands->pinWindowSettings(files->siteSettingsInFile()); });
    connect(siteCommands, &SiteCommands::made, this, &MainWindow::showMade);
    // "Current Hash Password:" keeps its text; the label the password was made for follows it, and
    // goes with the password.
    madeFor = new QLabel(ui.centralwidget);
    madeFor->setObjectName(QStringLiteral("qlMadeFor"));
    madeFor->setTextFormat(Qt::PlainText);
    madeFor->hide();
    // The caption moves with the fit (a warning above the box, a larger window): the label follows.
    new FollowGeometry(ui.qlCurrentHashPassword, [this] {
        if (madeFor->isVisible())
            showMadeFor(madeFor->toolTip());
    });
    connect(ui.qteHashPassword, &QPlainTextEdit::textChanged, this, [this] {
        if (ui.qteHashPassword->document()->isEmpty()) {
            showMadeFor({});
            showMadeWarning({});
            siteCommands->resultEmptied();
        }
    });
    connect(siteCommands, &SiteCommands::linesToWriteAtOnce, files, &FileSession::writeLinesAtOnce);
    connect(siteCommands, &SiteCommands::renameToWriteAtOnce, files, &FileSession::writeRenameAtOnce);
    connect(ui.restoreSiteSettingsAction, &QAction::triggered, this, [this] {
        if (commitOpenEdit())
            files->restoreSiteSettingsFromBackup(siteCommands);
    });
    connect(siteCommands, &SiteCommands::madeDropped, ui.qteHashPassword, &QPlainTextEdit::clear);
    connect(siteCommands, &SiteCommands::currentSiteTakesWholeMaster, fingerprint,
            [fingerprint](bool whole) { fingerprint->setQuestionMarksCount(!whole); });
    new SiteImporter(this, ui.qtwStrings, ui.importSitesAction, treeCommands); // a child of the window
    updateActions();
    siteCommands->showCurrentSite();
    masterPasswordGuard
            = new MasterPasswordGuard({ui.qlePassword, ui.qteHashPassword, ui.qtwStrings, siteCommands,
                                       secretClipboard, ui.forgetOnLockAction, ui.forgetWhenUnusedAction},
                                      this);

    // An editor still open when the window goes is committed while the window is being destroyed:
    // the sink holds no pointer to the window, and none to the commands once they are gone. A label
    // that would change a kept password waits: the old/new view opens once the editor has closed.
    ui.qtwStrings->setLabelSink(
            [commands = QPointer<TreeCommands>(treeCommands),
             sites = QPointer<SiteCommands>(siteCommands)](const QModelIndex &index, const QString &text) {
                if (!commands)
                    return true;
                if (renameAsks(commands, sites, index, text)) {
                    QMetaObject::invokeMethod(
                            sites,
                            [sites, item = QPersistentModelIndex(index), text] {
                                if (sites)
                                    sites->rename(item, text);
                            },
                            Qt::QueuedConnection);
                    return false;
                }
                commands->commitLabel(index, text);
                return true;
            });
    connect(files, &FileSession::stringsSaved, treeCommands, &TreeCommands::forgetNewItems);
    weakerSites = new WeakerSitesGuard(this, ui.qtwStrings, [this] {
        SiteRecord::Settings settings;
        settings.hashIndex = ui.qcbHashAlgo->currentIndex();
        settings.choice = characterSetDialog->getState();
        return settings;
    });
    connect(files, &FileSession::sitesWeakenedOnDisk, weakerSites, &WeakerSitesGuard::remember);
    connect(files, &FileSession::windowSettingsChangedOnDisk, weakerSites, &WeakerSitesGuard::windowChanged);
    // Named where the warnings about passwords stand, whole, until a password is made: the line under
    // the box is too narrow to hold the names.
    connect(files, &FileSession::sitesWeakenedOnDisk, this, [this](const QList<WeakerSite> &sites) {
        if (ui.qteHashPassword->document()->isEmpty())
            showMadeWarning(QStringLiteral("Weaker settings from a change on disk: %1. Make Morlix asks "
                                           "before it uses them.")
                                    .arg(weakerSiteNames(sites)));
    });
    connect(files, &FileSession::windowSettingsChangedOnDisk, this,
            [this](const SiteRecord::Settings &before, const SiteRecord::Settings &after) {
                const SiteRecord::Effect was
                        = SiteRecord::effectOf(QString(), before.hashIndex, before.choice);
                const auto weaker = Strength::weakening(
                        &was, SiteRecord::effectOf(QString(), after.hashIndex, after.choice));
                if (weaker && ui.qteHashPassword->document()->isEmpty())
                    showMadeWarning(QStringLiteral("Weaker window settings from morlix.ini: %1. Make Morlix "
                                                   "asks before it uses them for a site.")
                                            .arg(Strength::weakeningWords(*weaker)));
            });
    files->watch(model);
    connectChangeTracking();
    followFiles(clipboardLine);
}

void MainWindow::followFiles(ClipboardStatus *statusLine)
{
    FileSession::Window hooks;
    hooks.replaceTree = [this](const QList<StringsFile::Line> &lines, const QString &command) {
        siteCommands->replaceTree([&] {
            treeCommands->push(
                    new TreeEdit::ReplaceTree(ui.qtwStrings->treeModel(), ui.qtwStrings, lines, command));
        });
    };
    hooks.showSettings = [this](const SettingsFile::Settings &settings) {
        showSettings(settings);
        siteCommands->characterSetChanged();
    };
    hooks.askConflict = [this](const StringsMerge::Conflict &conflict, const QString &fileName) {
        return siteCommands->askMergeConflict(conflict, fileName);
    };
    hooks.notice = [statusLine](const QString &text) { statusLine->showNotice(text); };
    hooks.busy = [this] {
        // A label editor has the focus inside the tree.
        const QWidget *focus = QApplication::focusWidget();
        return focus && ui.qtwStrings->viewport()->isAncestorOf(focus);
    };
    files->follow(hooks);
}

MainWindow::~MainWindow()
{
    // A label still being typed is committed while every part it reaches is whole. Then the model,
    // which outlives the window, tells nothing more to the parts being taken down: an editor's
    // focus-out on the way would otherwise reach their slots after they are gone.
    commitOpenEdit();
    ui.qtwStrings->treeModel()->blockSignals(true);
}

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

void MainWindow::updateNumCharLabel()
{
    const int count = CharacterSets::characterCount(characterSetDialog->getState());
    ui.qlCurrentCharacterSet->setText(
            QStringLiteral("Current Character Set: %1 characters in use").arg(count));
}

void MainWindow::connectChangeTracking()
{
    const auto check = [this] { files->scheduleModifiedCheck(); };
    connect(ui.qcbHashAlgo, &QComboBox::currentIndexChanged, this, check);
    connect(ui.clearClipboardAction, &QAction::toggled, this, check);
    connect(ui.backupBeforeSavingAction, &QAction::toggled, this, check);
    connect(ui.forgetOnLockAction, &QAction::toggled, this, check);
    connect(ui.forgetWhenUnusedAction, &QAction::toggled, this, check);

    connect(stringsDelegate, &StringsItemDelegate::editRefused, this, &MainWindow::showRefusedEdit,
            Qt::QueuedConnection);
}

SettingsFile::Settings MainWindow::currentSettings() const
{
    return {ui.qcbHashAlgo->currentIndex(),
            characterSetDialog->getState(),
            ui.clearClipboardAction->isChecked() ? SettingsFile::clearClipboardSeconds : 0,
            ui.backupBeforeSavingAction->isChecked(),
            ui.forgetOnLockAction->isChecked(),
            MasterPasswordGuard::unusedMinutes(ui.forgetWhenUnusedAction)};
}

bool MainWindow::commitOpenEdit()
{
    // An editor is only ever open on the current item: the view commits it when the current changes.
    QWidget *editor = ui.qtwStrings->indexWidget(ui.qtwStrings->selectionModel()->currentIndex());
    if (!editor)
        return true;
    // A rename that changes a kept password asks first. Out here, unlike inside the view's commit,
    // the editor can be closed before the old/new view takes the focus, and the command runs on
    // once a label is chosen; Cancel stops it with the old label.
    const auto *line = qobject_cast<QLineEdit *>(editor);
    const QModelIndex item = ui.qtwStrings->currentItem();
    if (line && !StringsFile::firstCharacterAboveLatin1(line->text())
        && renameAsks(treeCommands, siteCommands, item, line->text())) {
        const QString label = line->text();
        emit stringsDelegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        siteCommands->rename(item, label);
        return item.data(Qt::DisplayRole).toString() == label;
    }
    return stringsDelegate->commitAndClose(editor);
}

void MainWindow::showRefusedEdit(const QPersistentModelIndex &index, const QString &text)
{
    const std::optional<char32_t> character = StringsFile::firstCharacterAboveLatin1(text);
    if (!character)
        return;
    MessageBoxes::exec(MessageBoxes::labelNotChanged(*character), this);
    stringsDelegate->editAgain(index, text);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // An edit that was refused is being explained to the user: stay open.
    const bool closes = commitOpenEdit() && files->mayClose([this] { saveSettings(); });
    event->setAccepted(closes);
    // The empty text goes onto the clipboard while the surface is still there (see clearAtExit).
    if (closes && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        secretClipboard->clearAtExit();
}

void MainWindow::loadSettings()
{
    showSettings(files->readSettings());
}

void MainWindow::showSettings(const SettingsFile::Settings &settings)
{
    ui.qcbHashAlgo->setCurrentIndex(settings.hashIndex);
    characterSetDialog->setState(settings.characterSet);
    ui.clearClipboardAction->setChecked(settings.clearClipboardAfterSeconds > 0);
    ui.backupBeforeSavingAction->setChecked(settings.backupBeforeSaving);
    ui.forgetOnLockAction->setChecked(settings.forgetMasterPasswordOnLock);
    MasterPasswordGuard::showUnusedMinutes(ui.forgetWhenUnusedAction,
                                           settings.forgetMasterPasswordAfterMinutes);
    updateNumCharLabel();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    files->reportUnreadFilesWhenShown();
    files->offerLostRecordsWhenShown(siteCommands);
}

void MainWindow::saveSettings()
{
    files->saveSettingsAskingToPin(siteCommands);
}

void MainWindow::applyClearClipboardChoice()
{
    const int seconds = ui.clearClipboardAction->isChecked() ? SettingsFile::clearClipboardSeconds : 0;
    secretClipboard->setClearDelay(std::chrono::seconds(seconds));
}

void MainWindow::showClearCountdown(int secondsLeft)
{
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
    treeCommands->updateActions();
    if (siteCommands)
        siteCommands->updateActions();
}

void MainWindow::insertChild()
{
    treeCommands->insertChild();
}

void MainWindow::insertRow()
{
    treeCommands->insertRow();
}

void MainWindow::removeRow()
{
    treeCommands->removeRow();
}

void MainWindow::saveStrings()
{
    if (commitOpenEdit())
        files->saveStrings();
}

void MainWindow::handleCharacterSetOptions()
{
    const CharacterSettingsState snapshot = characterSetDialog->getState();
    if (characterSetDialog->exec() == QDialog::Rejected)
        characterSetDialog->setState(snapshot);
    updateNumCharLabel();
    if (characterSetDialog->getState() != snapshot) {
        files->scheduleModifiedCheck();
        siteCommands->characterSetChanged();
    }
}

void MainWindow::handleHideStateChanged(int)
{
    ui.qlePassword->setEchoMode(ui.qcbHide->isChecked() ? QLineEdit::Password : QLineEdit::Normal);
}

void MainWindow::handleMakeMorlixButtonClick()
{
    ui.qteHashPassword->clear();
    showMadeWarning({}); // also the names of weaker sites, which stand there while the box is empty
    if (!commitOpenEdit())
        return;
    // A site a change on disk left weaker is named once before its password is made.
    if (!weakerSites->mayMake(ui.qtwStrings->currentItem()))
        return;
    // The current item's own settings over the window's; the combo box and the dialog stay as they are.
    // The password comes through SiteCommands::made, a stretched site's a moment later.
    siteCommands->make();
}

void MainWindow::showMade(const Derivation::Result &result)
{
    if (result.output == CharacterSets::Output::Mapped)
        ui.qteHashPassword->appendPlainText(result.password);
    else
        ui.qteHashPassword->insertPlainText(result.password);
    // Every change of what made it drops the password, so the current item's settings made it.
    const SiteRecord::Effect effect = siteCommands->effectOf(ui.qtwStrings->currentItem());
    const QString warning = Strength::weakWarning(effect.settings);
    // A screen reader hears what happened: the focus stays on Make.
    const QString site = siteCommands->madeFor();
    const qsizetype length = result.password.toUcs4().size();
    QString announcement = madeAnnouncementStart
            + (length == 1 ? QStringLiteral("%1: 1 character").arg(site)
                           : QStringLiteral("%1: %2 characters").arg(site).arg(length));
    if (!warning.isEmpty())
        announcement += QStringLiteral(". ") + warning;
    Accessibility::announce(ui.qteHashPassword, announcement);
    showMadeFor(siteCommands->madeFor());
    showMadeWarning(warning);
}

void MainWindow::showMadeWarning(const QString &warning)
{
    madeWarning->setText(warning.isEmpty() ? QString() : QStringLiteral("⚠ ") + warning);
    madeWarning->setAccessibleName(warning);
    madeWarning->setVisible(!warning.isEmpty());
}

void MainWindow::showMadeFor(const QString &label)
{
    const QRect caption = ui.qlCurrentHashPassword->geometry();
    const int left = caption.left() + ui.qlCurrentHashPassword->sizeHint().width() + caption.height() / 3;
    const int right = ui.qteHashPassword->geometry().right();
    madeFor->setGeometry(left, caption.y(), std::max(0, right - left + 1), caption.height());
    // A label of megabytes would cost seconds to measure: its start is what shows anyway.
    constexpr qsizetype shownCharacters = 200;
    const QString shown
            = label.size() > shownCharacters ? label.first(shownCharacters) + QChar(0x2026) : label;
    madeFor->setText(madeFor->fontMetrics().elidedText(shown, Qt::ElideRight, madeFor->width()));
    madeFor->setToolTip(shown);
    madeFor->setVisible(!label.isEmpty());
}

void MainWindow::updateNumberSelectedCharsLabel()
{
    const qsizetype count = ui.qteHashPassword->textCursor().selectedText().size();
    ui.qlCharacterSelected->setText(QStringLiteral("Characters Selected: %1").arg(count));
}

void MainWindow::handleCopy8ButtonClick()
{
    // With fewer than eight characters, what there is.
    secretClipboard->copy(ui.qteHashPassword->toPlainText().left(8));
    ui.qteHashPassword->clear();
}

void MainWindow::handleCopyButtonClick()
{
    const QString selected = ui.qteHashPassword->selectedPlainText();
    secretClipboard->copy(selected.isEmpty() ? ui.qteHashPassword->toPlainText() : selected);
    ui.qteHashPassword->clear();
}

void MainWindow::copyWholeResult()
{
    secretClipboard->copy(ui.qteHashPassword->toPlainText());
    ui.qteHashPassword->clear();
}

void MainWindow::showHelp()
{
    // Beside the user's files, wherever Morlix was started from. The executable's folder is a
    // canonical path, so cleaning the ".." steps away cannot lead elsewhere.
    const QString page = QDir::cleanPath(portableFilePath(QStringLiteral("Help/index.html")));
    if (!QFileInfo(page).isFile())
        MessageBoxes::exec(MessageBoxes::helpPageMissing(page), this);
    // A file path, not a URL to parse: "#", "?" or "%" in a folder name must stay in the path.
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        MessageBoxes::exec(MessageBoxes::helpViewerMissing(page), this);
}

void MainWindow::showAboutWindow()
{
    MessageBoxes::exec(MessageBoxes::about(), this);
}

void MainWindow::showPopupMenu()
{
    popupMenu->popup(ui.qtwStrings->contextMenuPosition());
}
