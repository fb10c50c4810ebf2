#pragma once

#include "io/savefile.h"
#include "ui_mainwindow.h"

#include <QMainWindow>

class CharacterSetSettings;
class SecretClipboard;
class QMenu;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Thin readers of the widgets and the dialog; the logic lives in morlix_core.
    static int byte2hex(unsigned char *bytes, unsigned int count, char *out, bool upper,
                        bool countTerminator);
    static QString sortString(QString text);
    QString getCharacterSetFromGrouped() const;
    QString getCharacterSetFromCustom() const;
    void updateNumCharLabel();

public slots:
    void updateActions();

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
};
