#pragma once

#include "io/savefile.h"
#include "settings/settingsfile.h"
#include "strings/stringsfile.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class SiteCommands;
class TreeModel;
class QWidget;

// The window's two files: what each held when read or last saved, what could not be read, whether
// the window shows something else now, and the saves with their questions. Every box it shows has
// the window behind it, and the window's title carries the unsaved marker.
class FileSession : public QObject
{
    Q_OBJECT

public:
    // currentSettings reads the choice that Save Settings would write from the window's widgets.
    FileSession(QWidget *window, std::function<SettingsFile::Settings()> currentSettings);

    // Start-up, in this order: the lines the tree is built from; the settings to show; then, once
    // the window shows both, watch() takes what it shows as saved and follows the tree's changes.
    QList<StringsFile::Line> readStrings();
    SettingsFile::Settings readSettings();
    void watch(const TreeModel *model);

    // What the settings file holds (or stands for, when missing), as last read or saved.
    SettingsFile::Settings settingsOnFile() const { return savedSettings; }

    bool stringsModified() const;
    bool settingsModified() const;
    // Coalesces the comparison, which serialises the whole tree, into one per burst of changes.
    void scheduleModifiedCheck();

    // Each asks before replacing bytes the window did not read, and tells how it went.
    void saveStrings();
    void saveSettings();
    // Save Settings as the command: when the window's hash function or character set differs from
    // the file's, the sites that follow the window would change with it, so it first asks whether to
    // pin them. Pin and Save saves the pins, and the settings only once the pins are on disk.
    void saveSettingsAskingToPin(SiteCommands *sites);
    // The closing question, when something is unsaved: true when the window may close. Its Save
    // runs saveSettingsCommand, the window's Save Settings with every question that command asks.
    bool mayClose(const std::function<void()> &saveSettingsCommand);

    // From the window's first show event: tells once what could not be read, over the window.
    void reportUnreadFilesWhenShown();

private:
    void updateWindowModified();
    // The marker from the last comparison of the tree and a fresh, cheap one of the settings.
    void showWindowModified();
    void reportUnreadFiles();

    QWidget *window;
    std::function<SettingsFile::Settings()> currentSettings;
    const TreeModel *model = nullptr;

    // What the strings file held when it was read or last saved, to ask before replacing other bytes.
    FileVersion stringsVersion;
    QString stringsReadProblem;
    QString settingsReadProblem;
    // The settings file's keys when read or last saved, to ask before replacing others' values.
    SettingsFile::Settings settingsInFile;
    bool unreadFilesReported = false;

    // What the files hold (or stand for, when missing), as the window would write them.
    QByteArray savedStrings;
    SettingsFile::Settings savedSettings;
    bool stringsUnsaved = false; // as the last comparison of the tree found
    QTimer modifiedCheck;
};
