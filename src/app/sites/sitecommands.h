#pragma once

#include "derive/siterecord.h"

#include <QObject>
#include <QPersistentModelIndex>

#include <functional>

class CharacterSetSettings;
class LatestWorker;
class StretchedMaker;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SecretClipboard;
class StringsView;
class TreeCommands;

namespace MessageBoxes {
struct Box;
}

// The commands and views of sites with their own settings: Site Settings, New Password for This
// Site, Pin Window Settings to All Sites, what Make uses for the current item, and the line beside
// the hash function that shows it. The global combo box and character set dialog are never changed
// here: they stay what Save Settings writes.
class SiteCommands : public QObject
{
    Q_OBJECT

public:
    // What the commands read and drive; the window owns all of it.
    struct Widgets
    {
        QWidget *window; // over which boxes and dialogs open
        StringsView *tree;
        QComboBox *hashBox;
        QLineEdit *masterPassword;
        QPushButton *makeButton;
        QAction *siteSettings;
        QAction *newSitePassword;
        QAction *moveToStretched;
        QAction *pinSettings;
    };

    // The sites a change of the window's settings would move, and the notes among them.
    struct FollowingSites
    {
        qsizetype sites = 0;
        qsizetype notes = 0;
    };

    // Every change of a site's line goes through treeCommands, so that Undo takes it back.
    SiteCommands(const Widgets &widgets, CharacterSetSettings *characterSets, SecretClipboard *clipboard,
                 TreeCommands *treeCommands);

    // What the item's record does over the window's current settings.
    SiteRecord::Effect effectOf(const QModelIndex &index) const;
    SiteRecord::Effect effectOf(const QString &extraText) const;

    // Make for the current item with the master password in its field: the password comes through
    // made(), at once or, for a stretched site, from a worker thread unless a change drops it first.
    // A refusal shows its box instead.
    void make();
    // After the character set dialog changed the window's set, which it announces no other way.
    void characterSetChanged();

    void editSiteSettings();
    void newSitePassword();
    // Site Settings with the stretched scheme chosen; its side-by-side view is the move.
    void moveToStretched();
    void pinWindowSettings();
    // Pins settings to every item that follows the window and has no note; returns how many.
    qsizetype pinAll(const SiteRecord::Settings &settings);
    FollowingSites followingSites() const;

    void updateActions();
    // The line beside the hash function: the current site's own settings, or nothing.
    void showCurrentSite();

signals:
    void made(const Derivation::Result &result);
    // The made password is no longer valid: the result box empties.
    void madeDropped();
    // The current item is on the stretched scheme (or no longer is).
    void currentSiteStretched(bool stretched);
    // The items' records changed by a command whose change must reach the strings file at once (a
    // kept password, Site Settings, a pin); what names it for the user.
    void linesToWriteAtOnce(const QList<QPersistentModelIndex> &items, const QString &what);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openSiteSettings(bool stretched);
    // The Make button says that it is working, and takes no second click meanwhile.
    void showWorking(bool working);
    void handleDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    // Drops the made password, shown or still being made, when it no longer belongs to what the
    // window shows: the constructor lists every change that does.
    void dropMade();
    void deliver(const Derivation::Result &result);
    // The one place a command's refusal is shown.
    void refuse(const MessageBoxes::Box &box);
    // Sets the item's extra text after showing the old and the new password when they differ;
    // remark is shown with them. False when the user kept the old one.
    // command names the change for Undo.
    bool change(const QModelIndex &index, const QString &extraText, const QString &command,
                const QString &remark = {});
    QModelIndex currentIndex() const;
    SiteRecord::Settings windowSettings() const;

    Widgets ui;
    CharacterSetSettings *characterSets;
    SecretClipboard *clipboard;
    TreeCommands *treeCommands;
    QLabel *siteLine;
    StretchedMaker *maker;
    LatestWorker *viewMaker; // the stretched sides of the old/new view
    QString makeText; // the Make button's own text, while it says "Making…"
};
