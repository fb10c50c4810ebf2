#pragma once

#include "derive/siterecord.h"

#include <QObject>
#include <QPointer>

class CharacterSetSettings;
class FileSession;
class QLabel;
class QModelIndex;
class SecretClipboard;
class TreeCommands;
class Ui_MainWindow;

// The commands and views of sites with their own settings: Site Settings, New Password for This
// Site, Pin Window Settings to All Sites, the pin question before Save Settings, what Make uses for
// the current item, and the line beside the hash function that shows it. The global combo box and
// character set dialog are never changed here: they stay what Save Settings writes.
class SiteCommands : public QObject
{
    Q_OBJECT

public:
    // Every change of a site's line goes through treeCommands, so that Undo takes it back.
    SiteCommands(QWidget *window, const Ui_MainWindow &ui, CharacterSetSettings *characterSets,
                 SecretClipboard *clipboard, FileSession *files, TreeCommands *treeCommands);

    // What the item's record does over the window's current settings.
    SiteRecord::Effect effectOf(const QModelIndex &index) const;
    SiteRecord::Effect effectOf(const QString &extraText) const;

    // The password Make shows for the item; the stretched scheme's runs on a thread of its own while
    // the window keeps drawing. A site whose settings make none is refused with the box that says why.
    std::optional<Derivation::Result> make(const QModelIndex &index, const QString &masterPassword);

    void editSiteSettings();
    void newSitePassword();
    void pinWindowSettings();
    // Before Save Settings writes another hash function or character set than the file holds: the
    // pin question; false when the user cancelled, or when Pin and Save has saved everything already.
    bool maySaveSettings();

    void updateActions();
    // The line beside the hash function: the current site's own settings, or nothing.
    void showCurrentSite();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Sets the item's extra text after showing the old and the new password when they differ;
    // remark is shown with them. False when the user kept the old one.
    // command names the change for Undo.
    bool change(const QModelIndex &index, const QString &extraText, const QString &command,
                const QString &remark = {});
    QModelIndex currentIndex() const;
    SiteRecord::Settings windowSettings() const;
    // Pins settings to every item that follows the window and has no note; returns how many.
    qsizetype pinAll(const SiteRecord::Settings &settings);

    QWidget *window;
    const Ui_MainWindow &ui;
    CharacterSetSettings *characterSets;
    SecretClipboard *clipboard;
    FileSession *files;
    TreeCommands *treeCommands;
    QLabel *siteLine;
};
