#pragma once

#include "io/savefile.h"
#include "settings/settingsfile.h"
#include "ui_mainwindow.h"

#include <QMainWindow>
#include <QTimer>

class CharacterSetSettings;
class SecretClipboard;
class QMenu;
class StringsItemDelegate;
class TreeModel;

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
    void showHelp();
    void showAboutWindow();
    void showPopupMenu();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadSettings();
    void reportUnreadFiles();
    void applyClearClipboardChoice();
    void showClearCountdown(int secondsLeft);

    TreeModel *stringsModel() const;
    // The choice that Save Settings writes, read from the widgets and the dialog.
    SettingsFile::Settings currentSettings() const;
    bool stringsModified() const;
    bool settingsModified() const;
    // Coalesces the comparison, which serialises the whole tree, into one per burst of changes.
    void scheduleModifiedCheck();
    void updateWindowModified();
    // The marker from the last comparison of the tree and a fresh, cheap one of the settings.
    void showWindowModified();
    void connectChangeTracking();
    // Commits an item editor that is still open, as Return would; false when its text was refused.
    bool commitOpenEdit();
    bool maySaveOrDiscardBeforeClosing();
    bool mayRemove(const QModelIndex &index);
    void showRefusedEdit(const QString &text);
    void handleStringsDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);

    Ui_MainWindow ui;
    QMenu *popupMenu;
    CharacterSetSettings *characterSetDialog;

    // What the strings file held when it was read or last saved, to ask before replacing other bytes.
    FileVersion stringsVersion;
    QString stringsReadProblem;
    QString settingsReadProblem;
    bool unreadFilesReported = false;
    SecretClipboard *secretClipboard;
    QString copyToolTip;
    QString copy8ToolTip;
    StringsItemDelegate *stringsDelegate = nullptr;

    // What the files hold (or stand for, when missing), as the window would write them.
    QByteArray savedStrings;
    SettingsFile::Settings savedSettings;
    bool stringsUnsaved = false; // as the last comparison of the tree found
    QTimer modifiedCheck;
};
