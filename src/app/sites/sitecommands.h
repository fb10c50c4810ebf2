#pragma once

#include "derive/siterecord.h"

#include <QObject>
#include <QPointer>

class CharacterSetSettings;
class FileSession;
class StretchedMaker;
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

    // The password Make shows for the item. A stretched site's is made on a worker thread and comes
    // through made(), unless a change of the password, the item or its record drops it first; then
    // this answers nothing. A site whose settings make none is refused with the box that says why.
    std::optional<Derivation::Result> make(const QModelIndex &index, const QString &masterPassword);

    void editSiteSettings();
    void newSitePassword();
    // Site Settings with the stretched scheme chosen; its side-by-side view is the move.
    void moveToStretched();
    void pinWindowSettings();
    // Before Save Settings writes another hash function or character set than the file holds: the
    // pin question; false when the user cancelled, or when Pin and Save has saved everything already.
    bool maySaveSettings();

    void updateActions();
    // The line beside the hash function: the current site's own settings, or nothing.
    void showCurrentSite();

signals:
    void made(const Derivation::Result &result);
    // The current item is on the stretched scheme (or no longer is).
    void currentSiteStretched(bool stretched);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openSiteSettings(bool stretched);
    // The Make button says that it is working, and takes no second click meanwhile.
    void showWorking(bool working);
    void handleDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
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
    StretchedMaker *maker;
    QString makeText; // the Make button's own text, while it says "Making…"
};
