#pragma once

#include "derive/derivation.h"
#include "settings/settingsfile.h"
#include "ui_mainwindow.h"

#include <QMainWindow>

class CharacterSetSettings;
class ClipboardStatus;
class FileSession;
class MasterPasswordGuard;
class SecretClipboard;
class QLabel;
class QMenu;
class StringsFind;
class StringsItemDelegate;
class TreeCommands;
class SiteCommands;
class WeakerSitesGuard;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Thin readers of the widgets and the dialog; the logic lives in morlix_core. byte2hex, sortString
    // and getCharacterSetFromGrouped/Custom have no caller here: they are kept as the window's fixed
    // interface and only hand on to the core, so they are not dead code to remove.
    static int byte2hex(unsigned char *bytes, unsigned int count, char *out, bool upper,
                        bool countTerminator);
    static QString sortString(QString text);
    QString getCharacterSetFromGrouped() const;
    QString getCharacterSetFromCustom() const;
    void updateNumCharLabel();

public slots:
    void updateActions();

protected:
    // Closing the window, Exit and Ctrl+Q all end here: unsaved changes are asked about once.
    void closeEvent(QCloseEvent *event) override;

private slots:
    void insertChild();
    void insertRow();
    void removeRow();
    void saveStrings();
    void saveSettings();
    void handleCharacterSetOptions();
    void handleHideStateChanged(int);
    void handleMakeMorlixButtonClick();
    void updateNumberSelectedCharsLabel();
    void handleCopy8ButtonClick();
    void handleCopyButtonClick();
    void copyWholeResult();
    void showHelp();
    void showAboutWindow();
    void showPopupMenu();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadSettings();
    // The hash box, the character set dialog and the clipboard option as these settings have them.
    void showSettings(const SettingsFile::Settings &settings);
    // Changes of the two files on disk are taken in, or asked about, from here on.
    void followFiles(ClipboardStatus *statusLine);
    void applyClearClipboardChoice();
    void showClearCountdown(int secondsLeft);

    // The choice that Save Settings writes, read from the widgets and the dialog.
    SettingsFile::Settings currentSettings() const;
    void connectChangeTracking();
    // Commits an item editor that is still open, as Return would; false when its text was refused.
    bool commitOpenEdit();
    void showRefusedEdit(const QPersistentModelIndex &index, const QString &text);
    // Into the result box, with the label it was made for after "Current Hash Password:".
    void showMade(const Derivation::Result &result);
    void showMadeFor(const QString &label);
    // Above the result box, while the password shown there comes from weak settings; empty hides it.
    void showMadeWarning(const QString &warning);

    Ui_MainWindow ui;
    QMenu *popupMenu;
    CharacterSetSettings *characterSetDialog;

    FileSession *files;
    SecretClipboard *secretClipboard;
    QString copyToolTip;
    QString copy8ToolTip;
    StringsItemDelegate *stringsDelegate = nullptr;
    StringsFind *stringsFind = nullptr;
    TreeCommands *treeCommands = nullptr;
    SiteCommands *siteCommands = nullptr;
    QLabel *madeFor = nullptr;
    QLabel *madeWarning = nullptr;
    WeakerSitesGuard *weakerSites = nullptr;
    MasterPasswordGuard *masterPasswordGuard = nullptr;
};
