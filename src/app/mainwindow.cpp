#include "app/mainwindow.h"

#include "app/fittedlayout.h"
#include "app/keyboardcommands.h"
#include "app/treehelpers.h"
#include "app/passwordfingerprint.h"
#include "app/secretclipboard.h"
#include "charset/charactersets.h"
#include "charset/charactersetsettings.h"
#include "derive/derivation.h"
#include "io/portablefolder.h"
#include "settings/settingsfile.h"
#include "strings/treemodel.h"
#include "version.h"

#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>

#include <chrono>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    ui.setupUi(this);
    // Where Monaco is missing, fall back to a monospaced face: 0/O and 1/l/I must look different.
    QFont resultFont = ui.qteHashPassword->font();
    resultFont.setStyleHint(QFont::TypeWriter);
    ui.qteHashPassword->setFont(resultFont);

    secretClipboard = new SecretClipboard(this);
    ui.qteHashPassword->setSecretClipboard(secretClipboard);
    copyToolTip = ui.qpbCopy->toolTip();
    copy8ToolTip = ui.qpbCopy8->toolTip();
    connect(secretClipboard, &SecretClipboard::secondsLeftChanged, this, &MainWindow::showClearCountdown);
    connect(ui.clearClipboardAction, &QAction::toggled, this, &MainWindow::applyClearClipboardChoice);
    new PasswordFingerprint(ui.qlePassword);

    popupMenu = new QMenu;
    popupMenu->addAction(ui.insertRowAction);
    popupMenu->addAction(ui.insertChildAction);
    popupMenu->addSeparator();
    popupMenu->addAction(ui.removeRowAction);

    setWindowTitle(QStringLiteral("Morlix ") + QStringLiteral(MORLIX_VERSION)
                   + QStringLiteral(" - strong unique passwords"));
    ui.qteHashPassword->setWordWrapMode(QTextOption::WrapAnywhere);

    const QStringList headers{tr("Strings")};
    auto *model = new TreeModel(headers, TreeModel::textFromFile(portableFilePath(stringsFileName)));

    ui.qtwStrings->setModel(model);
    for (int column = 0; column < model->columnCount(); ++column)
        ui.qtwStrings->resizeColumnToContents(column);

    connect(ui.saveStringsAction, &QAction::triggered, this, &MainWindow::saveStrings);
    connect(ui.actionSaveSettings, &QAction::triggered, this, &MainWindow::saveSettings);
    connect(ui.exitAction, &QAction::triggered, qApp, &QCoreApplication::quit);
    connect(ui.qtwStrings->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::updateActions);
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

    fitMainWindowForm(ui, this);
    installKeyboardCommands(ui, this);
    showHintWhileEmpty(ui.qtwStrings, ui.insertChildAction);
    searchWholeTreeWhileTyping(ui.qtwStrings);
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

void MainWindow::updateNumCharLabel()
{
    const int count = CharacterSets::characterCount(characterSetDialog->getState());
    ui.qlCurrentCharacterSet->setText(
            QStringLiteral("Current Character Set: %1 characters in use").arg(count));
}

void MainWindow::loadSettings()
{
    const SettingsFile::Settings settings = SettingsFile::load(portableFilePath(settingsFileName));
    ui.qcbHashAlgo->setCurrentIndex(settings.hashIndex);
    characterSetDialog->setState(settings.characterSet);
    ui.clearClipboardAction->setChecked(settings.clearClipboardAfterSeconds > 0);
}

void MainWindow::saveSettings()
{
    const SettingsFile::Settings settings{
            ui.qcbHashAlgo->currentIndex(), characterSetDialog->getState(),
            ui.clearClipboardAction->isChecked() ? SettingsFile::clearClipboardSeconds : 0};
    if (SettingsFile::save(portableFilePath(settingsFileName), settings)) {
        QMessageBox::information(
                this, QStringLiteral("Settings Saved"),
                QStringLiteral(
                        "Character set and the current selected Hashfunction have been saved to morlix.ini"),
                QMessageBox::Ok, QMessageBox::NoButton);
    } else {
        QMessageBox::warning(this, QStringLiteral("Error"),
                             QStringLiteral("The file morlix.ini could not be written!"), QMessageBox::Ok,
                             QMessageBox::NoButton);
    }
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
    const QModelIndex current = ui.qtwStrings->selectionModel()->currentIndex();
    const bool hasCurrent = current.isValid();
    ui.insertRowAction->setEnabled(hasCurrent);
    ui.removeRowAction->setEnabled(hasCurrent);
    if (hasCurrent)
        ui.qtwStrings->closePersistentEditor(current);
}

void MainWindow::insertChild()
{
    const QModelIndex parent = ui.qtwStrings->selectionModel()->currentIndex();
    QAbstractItemModel *model = ui.qtwStrings->model();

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
    ui.qtwStrings->selectionModel()->setCurrentIndex(model->index(0, 0, parent),
                                                     QItemSelectionModel::ClearAndSelect);
    updateActions();
}

void MainWindow::insertRow()
{
    const QModelIndex current = ui.qtwStrings->selectionModel()->currentIndex();
    QAbstractItemModel *model = ui.qtwStrings->model();
    const int row = current.row();
    const QModelIndex parent = current.parent();

    if (!model->insertRows(row + 1, 1, parent))
        return;
    updateActions();
    for (int column = 0; column < model->columnCount(parent); ++column)
        model->setData(model->index(row + 1, column, parent), QStringLiteral("[No data]"), Qt::EditRole);
}

void MainWindow::removeRow()
{
    const QModelIndex current = ui.qtwStrings->selectionModel()->currentIndex();
    if (ui.qtwStrings->model()->removeRows(current.row(), 1, current.parent()))
        updateActions();
}

void MainWindow::saveStrings()
{
    auto *model = static_cast<TreeModel *>(ui.qtwStrings->model());
    switch (model->save(portableFilePath(stringsFileName))) {
    case TreeModel::SaveResult::Saved:
        QMessageBox::information(this, QStringLiteral("Strings saved"),
                                 QStringLiteral("The strings have been saved to morlixstrings.txt"),
                                 QMessageBox::Ok, QMessageBox::NoButton);
        break;
    case TreeModel::SaveResult::OpenFailed:
        QMessageBox::warning(this, QStringLiteral("Error"),
                             QStringLiteral("The file morlixstrings.txt could not be opened!"),
                             QMessageBox::Ok, QMessageBox::NoButton);
        break;
    case TreeModel::SaveResult::WriteFailed:
        QMessageBox::warning(this, QStringLiteral("Error"),
                             QStringLiteral("The file morlixstrings.txt could not be written!"),
                             QMessageBox::Ok, QMessageBox::NoButton);
        break;
    }
}

void MainWindow::handleCharacterSetOptions()
{
    const CharacterSettingsState snapshot = characterSetDialog->getState();
    if (characterSetDialog->exec() == QDialog::Rejected)
        characterSetDialog->setState(snapshot);
    updateNumCharLabel();
}

void MainWindow::handleHideStateChanged(int)
{
    ui.qlePassword->setEchoMode(ui.qcbHide->isChecked() ? QLineEdit::Password : QLineEdit::Normal);
}

void MainWindow::handleMakeMorlixButtonClick()
{
    ui.qteHashPassword->clear();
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
    const QString selected = ui.qteHashPassword->textCursor().selectedText();
    secretClipboard->copy(selected.isEmpty() ? ui.qteHashPassword->toPlainText() : selected);
    ui.qteHashPassword->clear();
}

void MainWindow::showHelp()
{
    // A file path, not a URL to parse: "#", "?" or "%" in the working directory must stay in the path.
    QString path = QDir::currentPath();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += QStringLiteral("../../../Help/index.html");
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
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
    popupMenu->popup(QCursor::pos());
}
