#pragma once

#include "app/sites/passwordrows.h"
#include "app/widgets/messageboxes.h"
#include "derive/siterecord.h"
#include "strings/itempath.h"
#include "strings/lostrecords.h"
#include "strings/stringsmerge.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

#include <optional>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class CharacterSetSettings;
class PasswordChangeDialog;
class QDialog;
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

    // The sites that follow the window's settings, each with the settings a pin gives it.
    struct PinPlan
    {
        QList<std::pair<QPersistentModelIndex, SiteRecord::Settings>> pins;
        MessageBoxes::SiteNames made; // pinned to what their password was made with in this window
        MessageBoxes::SiteNames others; // pinned to morlix.ini's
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
    // The label of the item Make last started on: the password that arrives is this item's.
    const QString &madeFor() const { return makingFor; }
    // The result box was emptied (a copy, say): what the site line said of the password goes too.
    void resultEmptied();
    // After the character set dialog changed the window's set, which it announces no other way.
    void characterSetChanged();

    // Whether renaming the item to label changes its password: an item without children whose
    // password comes from its label.
    bool renameChangesPassword(const QModelIndex &index, const QString &label) const;
    // Renames after showing the old and the new password: the site may keep the old one, made from
    // its old label (public=), or take the new one; Cancel keeps the old label.
    void rename(const QModelIndex &index, const QString &label);

    void editSiteSettings();
    void newSitePassword();
    // Site Settings with the stretched scheme chosen; its side-by-side view is the move.
    void moveToStretched();
    // Asks, then pins what morlix.ini makes (fileSettings) to every site that follows the window.
    void pinWindowSettings(const SiteRecord::Settings &fileSettings);
    // A site is an item without children, or a folder whose password was made in this window. Each
    // is pinned to the settings its password was last made with in this window, or else to
    // fileSettings; with saving, one made with settings that make what saving makes is left out,
    // since its password does not change.
    PinPlan planPins(const SiteRecord::Settings &fileSettings,
                     const std::optional<SiteRecord::Settings> &saving = std::nullopt) const;
    // The plan's pins as one step for Undo; a note stays, as the record's note=. writeAtOnce puts
    // the pinned lines into the strings file at once, for a caller that does not save it next.
    void pin(const PinPlan &plan, const QString &command, bool writeAtOnce);
    // Puts records back onto the items at their paths, as one step for Undo; returns how many. The
    // strings are then unsaved, as after any edit.
    qsizetype restoreRecords(const QList<LostRecord> &records);

    // The master password is forgotten: a password still being made is dropped, and Site Settings or
    // the old/new view closes as Cancel. True when there was any of that.
    bool forget();

    void updateActions();
    // The line beside the hash function: the current site's own settings, or nothing.
    void showCurrentSite();
    // Wipes the mpw user keys made this session; a new master password does so by itself.
    void forgetUserKeys();

    // One item changed here and in fileName to different lines: both values and the password each
    // gives, side by side; the answer, or nothing when the user cancels the merge.
    std::optional<StringsMerge::Side> askMergeConflict(const StringsMerge::Conflict &conflict,
                                                       const QString &fileName);
    // Runs replace, which puts another tree in the view (a file read again or merged): a made
    // password stays when the current item is the same item with the same line afterwards.
    void replaceTree(const std::function<void()> &replace);

signals:
    void made(const Derivation::Result &result);
    // The made password is no longer valid: the result box empties.
    void madeDropped();
    // The current item's scheme takes the master password whole, as UTF-8 (a1, lp2, mpw), rather than
    // counting a character above U+00FF as "?" (or no longer does).
    void currentSiteTakesWholeMaster(bool whole);
    // A stretched Make started or ended.
    void makingChanged(bool making);
    // The items' records changed by a command whose change must reach the strings file at once (a
    // kept password, Site Settings, a pin); what names it for the user.
    void linesToWriteAtOnce(const QList<QPersistentModelIndex> &items, const QString &what);
    // A read or saved site was renamed after its password question: its line, at pathBefore in the
    // file, must get the new label (and a kept old password's public=) at once.
    void renameToWriteAtOnce(const QPersistentModelIndex &item, const ItemPath &pathBefore,
                             const QString &what);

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
    // Writes a change the user kept (or that keeps the password) as one step for Undo, and at once.
    bool keep(const QModelIndex &index, const QString &extraText, const QString &command, bool sameSettings);
    // A change to a record with a rule: the old/new view opens over over at once, its new side
    // "Making…" while the first counter from the record's own upwards whose password meets the rule
    // is found off the GUI thread; Keep writes the record with that counter. NoneMeets when no
    // counter tried does: nothing is written.
    enum class RuleChange { Done, NoneMeets };
    RuleChange changeMeetingRule(const QModelIndex &index, const QString &extraText, const QString &command,
                                 QWidget *over);
    // Its work on viewMaker: the old side when it is slow (oldSettings), shown in view, and the
    // first counter from start's own upwards that meets its rule, handed to found() with that
    // counter's password while view lives. stop, once set, ends a search nobody waits for.
    void searchCounter(
            PasswordChangeDialog *view, const QString &label,
            const std::optional<SiteRecord::Settings> &oldSettings, const SiteRecord::Effect &start,
            const QString &masterPassword, const std::shared_ptr<std::atomic<bool>> &stop,
            const std::function<void(const SiteRecord::CounterSearch &, const PasswordRows::Side &)> &found);
    // A site's label and effect, before or after a change.
    struct Version
    {
        QString label;
        SiteRecord::Effect effect;
    };
    // The old/new view for a change of the item from before to after, or NewKept at once when both
    // make the same password; answers a PasswordChangeDialog::Outcome. renaming offers to keep the old.
    int askAboutChange(const QModelIndex &index, const Version &before, const Version &after,
                       const QString &remark, bool renaming = false);
    using Side = PasswordRows::Side;
    // Both sides of a side-by-side view: the fast ones made now, the stretched ones' numbers returned
    // for makeSlowSides, which shows each through show when its worker is done (or why it could not
    // start, while view lives).
    QList<int> makeFastSides(const std::array<Version, 2> &versions, const QString &masterPassword,
                             std::array<Side, 2> &sides) const;
    // One side of them; true when it is slow, "Making…" for now.
    bool makeFastSide(const Version &version, const QString &masterPassword, Side &side) const;
    void makeSlowSides(const QList<int> &slow, const std::array<Version, 2> &versions,
                       const QString &masterPassword, QObject *view,
                       const std::function<void(int, const Side &)> &show);
    QModelIndex currentIndex() const;
    SiteRecord::Settings windowSettings() const;
    // The settings an item's password was last made with in this window, for this session only.
    void rememberMade(const QModelIndex &index, const SiteRecord::Settings &settings);
    void forgetMade(const QModelIndex &index);
    std::optional<SiteRecord::Settings> madeWith(const QModelIndex &index) const;

    Widgets ui;
    CharacterSetSettings *characterSets;
    SecretClipboard *clipboard;
    TreeCommands *treeCommands;
    QLabel *siteLine;
    StretchedMaker *maker;
    LatestWorker *viewMaker; // the slow sides of the old/new view
    QString makeText; // the Make button's own text, while it says "Making…"
    QString makingFor;
    std::optional<SiteRecord::Requirement> makingRule;
    bool madeBreaksRule = false; // the password shown fails its record's rule
    bool holdMade = false; // while replaceTree decides whether the made password still belongs
    QPointer<QDialog> openDialog; // Site Settings, the old/new view or a merge conflict, while open
    // Persistent indexes follow their items through edits; a removed item's becomes invalid. Few
    // items are made in a session, so a list will do (a hash would lose an index whose row moves).
    QList<std::pair<QPersistentModelIndex, SiteRecord::Settings>> madeSettings;
};
