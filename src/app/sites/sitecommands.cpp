/*
 * Finds the settings that make an item's password, makes it, and shows the old and the new
 * password before an edit of the record is kept. make derives a fast scheme at once and gives the
 * others to a worker; both results arrive in deliver. Edits compare the effects of the old and the
 * new record, ask when they differ, and go through treeCommands for Undo. A second worker serves
 * the open dialog and is cancelled when that closes. dropMade hears the changes a made password
 * depends on. madeSettings notes which settings an item's password was made with, for the pin
 * plan.
 */
#include "app/sites/sitecommands.h"

#include "app/sites/mergeconflictdialog.h"
#include "app/sites/passwordchangedialog.h"
#include "app/sites/sitesettingsdialog.h"
#include "app/sites/strengthtext.h"
#include "app/sites/stretchedmaker.h"
#include "app/tree/stringsview.h"
#include "app/tree/treecommands.h"
#include "app/tree/treeeditcommands.h"
#include "app/widgets/charactersetsettings.h"
#include "app/widgets/elidinglabel.h"
#include "app/widgets/latestworker.h"
#include "app/widgets/messageboxes.h"
#include "derive/clipboardtext.h"
#include "derive/strength.h"
#include "secure/secrettext.h"
#include "secure/wipe.h"
#include "strings/itempath.h"
#include "strings/treemodel.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

#include <array>
#include <atomic>
#include <memory>
#include <utility>

namespace {

using Side = PasswordChangeDialog::Side;

// Why a side of the old/new view has no password, before any is made; empty when one can be.
QString missingBeforeMaking(const QString &masterPassword, const SiteRecord::Effect &effect)
{
    // Asked before the master password, because typing that would not help a record that makes no
    // password.
    if (SiteRecord::makesNoPassword(effect.kind))
        return QStringLiteral("none: these settings make no password");
    if (masterPassword.isEmpty())
        return QStringLiteral("type the master password in the window to see it");
    return {};
}

// A site rule as the site line says it: "a lowercase letter, a digit and one of “!@#$”".
QString ruleWords(const SiteRecord::Requirement &rule)
{
    QStringList groups;
    if (rule.lower)
        groups << QStringLiteral("a lowercase letter");
    if (rule.upper)
        groups << QStringLiteral("an uppercase letter");
    if (rule.digit)
        groups << QStringLiteral("a digit");
    if (!rule.oneOf.isEmpty())
        groups << QStringLiteral("one of “%1”").arg(rule.oneOf);
    // Takes the last group off to put “and” before it: groups a, b and c become “a, b and c”, a
    // single one stands alone. The rule must ask for at least one group, since takeLast needs an
    // entry to take.
    const QString last = groups.takeLast();
    return groups.isEmpty() ? last : groups.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// Turns a result into what a row shows, and uses it up: the result's password is wiped once its
// text is in the Side. The caller then has the Side's password to wipe. A refused result gives a
// Side with the reason and no password.
Side sideOf(Derivation::Result &result)
{
    if (result.refusal != Derivation::Refusal::None)
        return {{}, MessageBoxes::refusal(result.refusal).text};
    Side side{clipboardText(result), {}};
    wipe(result.password);
    return side;
}

// Every item of the tree, at any depth, in the order the tree shows them; a list of pending items,
// since a tree read from a file can be as deep as it has lines.
template<class Visit>
void forEachIndex(const QAbstractItemModel *model, Visit visit)
{
    QList<QModelIndex> pending;
    const auto addChildren = [&](const QModelIndex &parent) {
        // Rows go in from last to first because takeLast takes from the end. For children A and B
        // the list is B, A: A is visited, then A's own children are added behind B and come before
        // it. The visitor must not insert or remove rows, as the waiting indexes would no longer
        // fit.
        for (int row = model->rowCount(parent) - 1; row >= 0; --row)
            pending << model->index(row, 0, parent);
    };
    addChildren(QModelIndex());
    while (!pending.isEmpty()) {
        const QModelIndex index = pending.takeLast();
        visit(index);
        addChildren(index);
    }
}

} // namespace

SiteCommands::SiteCommands(const Widgets &widgets, CharacterSetSettings *characterSets,
                           SecretClipboard *clipboard, TreeCommands *treeCommands)
    : QObject(widgets.window),
      ui(widgets),
      characterSets(characterSets),
      clipboard(clipboard),
      treeCommands(treeCommands)
{
    // Beside the hash function, where the eye looks for what Make uses; placed with the combo box.
    siteLine = new ElidingLabel(ui.hashBox->parentWidget());
    siteLine->setObjectName(QStringLiteral("qlSiteSettings"));
    siteLine->setTextFormat(Qt::PlainText);
    siteLine->hide();
    // The line has no place in a layout; eventFilter moves it each time the combo box moves or
    // changes size.
    ui.hashBox->installEventFilter(this);

    connect(ui.siteSettings, &QAction::triggered, this, &SiteCommands::editSiteSettings);
    connect(ui.newSitePassword, &QAction::triggered, this, &SiteCommands::newSitePassword);
    connect(ui.moveToStretched, &QAction::triggered, this, &SiteCommands::moveToStretched);
    const QItemSelectionModel *selection = ui.tree->selectionModel();
    const QAbstractItemModel *model = ui.tree->treeModel();
    connect(selection, &QItemSelectionModel::currentChanged, this, &SiteCommands::showCurrentSite);
    connect(model, &QAbstractItemModel::dataChanged, this, &SiteCommands::showCurrentSite);
    connect(model, &QAbstractItemModel::modelReset, this, &SiteCommands::showCurrentSite);
    connect(ui.hashBox, &QComboBox::currentIndexChanged, this, &SiteCommands::showCurrentSite);

    // The tree's mark judges a record over the window's settings, as Make does.
    ui.tree->labelDelegate()->setSiteKind(
            [commands = QPointer<SiteCommands>(this)](const QString &extraText) {
                // The delegate can still call this when the SiteCommands object is gone. The kind
                // then comes from the record alone, without the window's settings.
                return commands ? commands->effectOf(extraText).kind : SiteRecord::read(extraText).kind;
            });
    // Two workers, because they end at different times: closing a dialog cancels viewMaker and
    // leaves a password that Make is still working on alone.
    maker = new StretchedMaker(this);
    viewMaker = new LatestWorker(this);
    connect(maker, &StretchedMaker::made, this, &SiteCommands::deliver);
    connect(maker, &StretchedMaker::workingChanged, this, &SiteCommands::showWorking);
    connect(maker, &StretchedMaker::failed, this,
            [this](const QString &reason) { refuse(MessageBoxes::workNotStarted(reason)); });

    // A made password belongs to the master password, the item, its record and the window's
    // settings it was made with: a change of any drops it, shown or still being made. The character
    // set dialog says so through characterSetChanged().
    connect(ui.masterPassword, &QLineEdit::textChanged, this, &SiteCommands::dropMade);
    // A user key belongs to one master password: it goes as soon as another is typed.
    connect(ui.masterPassword, &QLineEdit::textChanged, this, &SiteCommands::forgetUserKeys);
    connect(selection, &QItemSelectionModel::currentChanged, this, &SiteCommands::dropMade);
    // Goes through a handler of its own, unlike the signals around it, since an edit elsewhere in
    // the tree leaves the made password valid.
    connect(model, &QAbstractItemModel::dataChanged, this, &SiteCommands::handleDataChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &SiteCommands::dropMade);
    connect(ui.hashBox, &QComboBox::currentIndexChanged, this, &SiteCommands::dropMade);
}

void SiteCommands::handleDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    const QModelIndex current = currentIndex();
    // With row 2 current, a change of row 5 keeps the made password and a change of rows 1 to 3
    // under the same parent drops it. Without a current item there is nothing to compare.
    if (current.isValid() && QItemSelectionRange(topLeft, bottomRight).contains(current))
        dropMade();
}

void SiteCommands::characterSetChanged()
{
    dropMade();
    showCurrentSite();
}

void SiteCommands::resultEmptied()
{
    // Takes the flag back and redraws the site line in one go, but just when the flag was set:
    // only then can the line hold the warning about the rule.
    if (std::exchange(madeBreaksRule, false))
        showCurrentSite();
}

void SiteCommands::dropMade()
{
    // Set by replaceTree while it swaps the tree. The signals of that swap would drop a password
    // that may still be right, so replaceTree decides itself once the new tree is there.
    if (holdMade)
        return;
    // Covers both states of a password: cancel ends one that is still being made, and madeDropped
    // tells the listeners to let go of one already delivered.
    maker->cancel();
    resultEmptied();
    emit madeDropped();
}

void SiteCommands::forgetUserKeys()
{
    // The jobs of viewMaker are given this same store, so one clear serves Make and the dialogs
    // alike.
    maker->userKeys()->clear();
}

void SiteCommands::showWorking(bool working)
{
    QPushButton *button = ui.makeButton;
    if (working) {
        // The button's own text is saved at the start and put back at the end, so the calls must
        // alternate: a second start without an end between them would save “Making…” as the normal
        // text.
        makeText = button->text();
        button->setText(QStringLiteral("Making…"));
        button->setCursor(Qt::BusyCursor);
    } else {
        button->setText(makeText);
        button->unsetCursor();
    }
    button->setEnabled(!working);
    emit makingChanged(working);
}

bool SiteCommands::forget()
{
    // Read before the cancels below, which change what isWorking answers. The caller learns from
    // it whether something was interrupted.
    const bool pending = maker->isWorking() || viewMaker->isWorking() || openDialog;
    viewMaker->cancel();
    maker->cancel();
    forgetUserKeys();
    if (openDialog) {
        // A dialog of its own over it (Site Settings' character set) closes first.
        for (QDialog *over : openDialog->findChildren<QDialog *>()) {
            if (over->isVisible())
                over->reject();
        }
        // Makes the exec() that waits in one of the methods below return as cancelled, so that
        // method goes on as if the user had pressed Cancel and keeps the record as it was.
        openDialog->reject();
    }
    return pending;
}

bool SiteCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui.hashBox && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        const QRect combo = ui.hashBox->geometry();
        // QRect::right() is the last pixel inside, hence the + 1 here and in the width. A combo
        // box at x 10, 200 wide and 24 high ends at 209, so the line starts at 218, a third of the
        // height further on. If the tree's right edge is 500, the line is 283 wide; if it lies
        // left of the start, the width is 0.
        const int left = combo.right() + 1 + combo.height() / 3;
        const int right = ui.tree->geometry().right();
        siteLine->setGeometry(left, combo.y(), std::max(0, right - left + 1), combo.height());
    }
    return QObject::eventFilter(watched, event);
}

QModelIndex SiteCommands::currentIndex() const
{
    return ui.tree->currentItem();
}

SiteRecord::Settings SiteCommands::windowSettings() const
{
    // The window sets just the hash function and the character set. The other fields keep the
    // defaults of Settings.
    SiteRecord::Settings settings;
    settings.hashIndex = ui.hashBox->currentIndex();
    settings.choice = characterSets->getState();
    return settings;
}

SiteRecord::Effect SiteCommands::effectOf(const QString &extraText) const
{
    // The answer depends on the combo box and the character set as they are now, so an effect kept
    // across a change of either is out of date.
    return SiteRecord::effectOf(SiteRecord::read(extraText), ui.hashBox->currentIndex(),
                                characterSets->getState());
}

SiteRecord::Effect SiteCommands::effectOf(const QModelIndex &index) const
{
    return effectOf(index.data(TreeModel::ExtraTextRole).toString());
}

void SiteCommands::refuse(const MessageBoxes::Box &box)
{
    MessageBoxes::exec(box, ui.window);
}

// Makes the password of the current item. Settings that make none are refused first; a fast scheme
// is derived here and delivered before this returns, and another scheme returns at once and
// reaches deliver later through StretchedMaker::made. Both ways end in the same slot, so the rule
// is checked in one place.
void SiteCommands::make()
{
    const QModelIndex index = currentIndex();
    const QString label = index.data(Qt::DisplayRole).toString();
    makingFor = label;
    const SiteRecord::Effect effect = effectOf(index);
    // Kept in a member because the made signal brings deliver a result and not the rule it has to
    // be checked against.
    makingRule = effect.requirement;
    // The box names the site by its label, so an item with an empty label is not refused here and
    // goes on to the making below.
    if (!label.isEmpty() && SiteRecord::makesNoPassword(effect.kind)) {
        refuse(MessageBoxes::siteRefused(SiteRecord::refusalText(label, effect)));
        return;
    }
    QString masterPassword = ui.masterPassword->text();
    // Runs on each way out of the method, the early return for the slower schemes included. The
    // other methods that read the master password use the same guard.
    const auto wipeMaster = qScopeGuard([&] { wipe(masterPassword); });
    if (effect.settings.scheme != SiteRecord::Scheme::Fast) {
        maker->start({label, SecretText(masterPassword), effect.settings});
        return;
    }
    Derivation::Result result = SiteRecord::derive(label, masterPassword, effect.settings);
    // A stretched site always has its own record, so only a fast one can follow the window.
    if (result.refusal == Derivation::Refusal::None)
        rememberMade(index, effect.settings);
    // The password is wiped as soon as deliver returns, so whoever hears made has to use the
    // result while the signal is being emitted.
    deliver(result);
    wipe(result.password);
}

void SiteCommands::rememberMade(const QModelIndex &index, const SiteRecord::Settings &settings)
{
    // Removing the old entry first keeps at most one per item, which lets madeWith take the first
    // match.
    forgetMade(index);
    // A persistent index follows the item when rows are inserted or moved, and turns invalid when
    // the item is removed.
    madeSettings.append({QPersistentModelIndex(index), settings});
}

void SiteCommands::forgetMade(const QModelIndex &index)
{
    // Also clears out the entries of items that have been removed since, so the list does not grow
    // with them.
    madeSettings.removeIf([&](const auto &entry) { return !entry.first.isValid() || entry.first == index; });
}

// The settings the item's password was last noted with, which can differ from the window's now.
// Nothing means that no making is noted for the item, and planPins then falls back on the file's
// settings.
std::optional<SiteRecord::Settings> SiteCommands::madeWith(const QModelIndex &index) const
{
    for (const auto &[item, settings] : madeSettings) {
        if (item == index)
            return settings;
    }
    return std::nullopt;
}

void SiteCommands::deliver(const Derivation::Result &result)
{
    // A refusal ends here with its box: made is not emitted, and what is shown of an earlier
    // password is not touched by this method.
    if (result.refusal != Derivation::Refusal::None) {
        refuse(MessageBoxes::refusal(result.refusal));
        return;
    }
    emit made(result);
    // breaksRule takes an effect, of which only the requirement is known here; the rest stays at
    // its defaults.
    SiteRecord::Effect rule;
    rule.requirement = makingRule;
    // Set after made has been emitted: a call of resultEmptied while the listeners put the new
    // password in place would clear the flag again.
    madeBreaksRule = SiteRecord::breaksRule(rule, result.password);
    if (madeBreaksRule)
        showCurrentSite();
}

bool SiteCommands::change(const QModelIndex &index, const QString &extraText, const QString &command,
                          const QString &remark)
{
    const QString old = index.data(TreeModel::ExtraTextRole).toString();
    // Nothing to do counts as success, and no empty step for Undo is made.
    if (old == extraText)
        return true;
    const QString label = index.data(Qt::DisplayRole).toString();
    const Version before{label, effectOf(old)};
    const Version after{label, effectOf(extraText)};
    // Compares what the two records do, not how they are written. A change of the note alone, for
    // example, alters the text and not the password, and is kept without a question.
    const bool sameSettings = SiteRecord::sameSettings(before.effect, after.effect);
    if (!sameSettings && askAboutChange(index, before, after, remark) != PasswordChangeDialog::NewKept)
        return false;
    return keep(index, extraText, command, sameSettings);
}

// Writes the new extra text as one step for Undo and then asks for the line to be saved. The
// caller has already settled with the user that the password may change; sameSettings just chooses
// the words of the message.
bool SiteCommands::keep(const QModelIndex &index, const QString &extraText, const QString &command,
                        bool sameSettings)
{
    const QString label = index.data(Qt::DisplayRole).toString();
    // Made before the edit, so that the signal afterwards names the item by an index that has
    // followed it through the change.
    const QPersistentModelIndex item(index);
    if (!treeCommands->editItem(index, extraText, TreeModel::ExtraTextRole,
                                command + QStringLiteral(" “%1”").arg(label)))
        return false;
    emit linesToWriteAtOnce(
            {item},
            (sameSettings ? command + QStringLiteral(" for %1") : QStringLiteral("New password kept for %1"))
                    .arg(label));
    return true;
}

// Like change, for a record whose rule the password has to meet: the dialog opens at once, a
// worker looks for the counter, and the record is written with the counter found once the user
// keeps it. NoneMeets means that the search ended without one. Done covers the rest: kept,
// cancelled, or no master password to search with. Over is the widget the dialog belongs to.
SiteCommands::RuleChange SiteCommands::changeMeetingRule(const QModelIndex &index, const QString &extraText,
                                                         const QString &command, QWidget *over)
{
    const QPersistentModelIndex item(index);
    const QString label = index.data(Qt::DisplayRole).toString();
    const Version before{label, effectOf(index)};
    const SiteRecord::Reading reading = SiteRecord::read(extraText);
    const SiteRecord::Effect start = effectOf(extraText);
    // Without a rule there is no counter to look for, and the ordinary question is enough. Its
    // answer needs no passing on, since kept and cancelled are both Done.
    if (!start.requirement) {
        change(index, extraText, command);
        return RuleChange::Done;
    }
    const auto withCounter = [&reading](quint32 counter) {
        SiteRecord::Record record = reading.record;
        // Counter 0 is written as no counter at all, so a record that needs no counter does not
        // gain one.
        record.counter = counter > 0 ? std::optional(counter) : std::nullopt;
        return SiteRecord::write(record);
    };
    QString masterPassword = ui.masterPassword->text();
    const auto wipeMaster = qScopeGuard([&] { wipe(masterPassword); });

    std::array<Side, 2> sides;
    // The old side is made here if its scheme is fast. If not, oldSlow has the search job make it
    // along with the new one.
    const bool oldSlow = makeFastSide(before, masterPassword, sides[PasswordChangeDialog::Old]);
    sides[PasswordChangeDialog::New].missing = missingBeforeMaking(masterPassword, start);
    // Which password is new depends on the counter, so the row starts without one even for a fast
    // scheme.
    if (sides[PasswordChangeDialog::New].missing.isEmpty())
        sides[PasswordChangeDialog::New].missing = QStringLiteral("Making…");
    const auto wipeSides = qScopeGuard([&] {
        for (Side &side : sides)
            wipe(side.password);
    });
    PasswordChangeDialog dialog(label, sides[0], sides[1], clipboard, {}, over);
    if (!SiteRecord::makesNoPassword(before.effect.kind))
        dialog.showStrength(PasswordChangeDialog::Old, strengthText(before.effect.settings));
    dialog.showStrength(PasswordChangeDialog::New, strengthText(start.settings));
    // Over Site Settings, forgetting the master password closes that dialog, and this view with it.
    if (!qobject_cast<QDialog *>(over))
        openDialog = &dialog;

    std::optional<quint32> found;
    bool noneMeets = false;
    // Shared with the job on the worker thread, which can still be running when this method has
    // returned and its locals are gone.
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    if (masterPassword.isEmpty()) {
        dialog.showNoCounter(QStringLiteral("The counter whose password meets the rule is found with the "
                                            "master password: type it in the window first."));
    } else {
        dialog.awaitCounter();
        // The old settings go along just when the old side is still to be made. With nothing
        // there, the job leaves that row alone.
        searchCounter(&dialog, label, oldSlow ? std::optional(before.effect.settings) : std::nullopt, start,
                      masterPassword, stop, [&](const SiteRecord::CounterSearch &search, const Side &side) {
                          if (!search.counter) {
                              // Set before the reject, because exec() returns the same value for
                              // it as for the user's Cancel, and the two lead to different answers
                              // of this method.
                              noneMeets = true;
                              dialog.reject();
                              return;
                          }
                          found = search.counter;
                          // The counter found makes the password the site has now: nothing to show.
                          if (SiteRecord::sameSettings(before.effect, effectOf(withCounter(*found)))) {
                              dialog.done(PasswordChangeDialog::NewKept);
                              return;
                          }
                          // The row is filled before showCounter enables the button, so the
                          // password is there by the time it can be kept.
                          dialog.showSide(PasswordChangeDialog::New, side);
                          dialog.showCounter(*found);
                      });
    }
    const int outcome = dialog.exec();
    // A search nobody waits for ends at its next counter.
    stop->store(true);
    // The callbacks use this method's dialog and variables by reference, so no result may arrive
    // once it has returned.
    viewMaker->cancel();
    if (noneMeets)
        return RuleChange::NoneMeets;
    // The dialog ran an event loop, in which the item may have been removed; the persistent index
    // tells. Without a counter found there is no record to write either.
    if (outcome != PasswordChangeDialog::NewKept || !found || !item.isValid())
        return RuleChange::Done;
    const QString kept = withCounter(*found);
    const SiteRecord::Effect after = effectOf(kept);
    // Noted even when the text below turns out unchanged: the password with this counter is the
    // one the site is known to have.
    rememberMade(item, after.settings);
    if (kept != item.data(TreeModel::ExtraTextRole).toString())
        keep(item, kept, command, SiteRecord::sameSettings(before.effect, after));
    return RuleChange::Done;
}

void SiteCommands::searchCounter(
        PasswordChangeDialog *view, const QString &label,
        const std::optional<SiteRecord::Settings> &oldSettings, const SiteRecord::Effect &start,
        const QString &masterPassword, const std::shared_ptr<std::atomic<bool>> &stop,
        const std::function<void(const SiteRecord::CounterSearch &, const Side &)> &found)
{
    // Heard only while the view lives; a search that cannot be done leaves nothing to keep.
    const auto cannot = [view](const QString &why) {
        // The reason goes into the password's row and into the rule line, and showNoCounter
        // disables keeping. The dialog stays open, so that the user can read it.
        view->showSide(PasswordChangeDialog::New, Side{{}, why});
        view->showNoCounter(why);
    };
    // With the view as context the connection ends when the dialog goes, so a failure in a later
    // search is not told to an earlier one.
    connect(viewMaker, &LatestWorker::failed, view,
            [cannot](const QString &reason) { cannot(MessageBoxes::workNotStartedText(reason)); });
    // One result for the whole job, so both rows are filled at the same moment: a slow old
    // password is shown when the search has ended, not before.
    struct Search
    {
        std::optional<Derivation::Result> old;
        SiteRecord::CounterSearch search;
        Derivation::Result made; // the found counter's password
    };
    // What the job needs is captured by value, because it runs on another thread while the window
    // goes on, and it touches no widget. It is mutable since it sets the found counter in its own
    // copy of the settings.
    viewMaker->start(
            [label, oldSettings, settings = start.settings, rule = *start.requirement,
             secret = SecretText(masterPassword), userKeys = maker->userKeys(), stop]() mutable {
                Search result;
                if (oldSettings)
                    result.old = SiteRecord::derive(label, secret.text(), *oldSettings, userKeys.get());
                result.search = SiteRecord::firstCounterMeeting(label, secret.text(), settings, rule,
                                                                SiteRecord::counterSearchLimit,
                                                                [&stop] { return stop->load(); });
                if (result.search.counter) {
                    settings.variation.counter = *result.search.counter;
                    // Makes the password for the New row with the counter the search has just
                    // answered, and with the same settings otherwise.
                    result.made = SiteRecord::derive(label, secret.text(), settings);
                }
                return result;
            },
            [view, cannot, found](Search &result) {
                if (result.old) {
                    Side side = sideOf(*result.old);
                    view->showSide(PasswordChangeDialog::Old, side);
                    wipe(side.password);
                }
                // A refused search is not the same as one that found nothing: found is not called,
                // so the caller does not take it for NoneMeets.
                if (result.search.refusal != Derivation::Refusal::None) {
                    cannot(MessageBoxes::refusal(result.search.refusal).text);
                    return;
                }
                // Without a counter the Side is empty. The caller looks at search.counter first
                // and leaves the Side unused then.
                Side side = result.search.counter ? sideOf(result.made) : Side();
                found(result.search, side);
                wipe(side.password);
            },
            [](Search &result) {
                // sideOf wipes a password as it turns it into a Side. This is for results that did
                // not get that far, such as one whose search was refused.
                if (result.old)
                    wipe(result.old->password);
                wipe(result.made.password);
            });
}

QList<int> SiteCommands::makeFastSides(const std::array<Version, 2> &versions, const QString &masterPassword,
                                       std::array<Side, 2> &sides) const
{
    // A fast side is made here; a slow one (a1, lp2, mpw) takes up to a few tenths of a second, so the
    // view opens at once and shows it when the worker is done.
    QList<int> slow;
    // The position in versions is also the row number in the dialog. With a fast old side and a
    // stretched new one, sides[0] is filled here and the list returned is just 1, the row
    // makeSlowSides has to fill.
    for (int which = 0; which < 2; ++which) {
        if (makeFastSide(versions[which], masterPassword, sides[which]))
            slow << which;
    }
    return slow;
}

// True just when the worker has to make the side. False means that it is settled, with a password
// or with a reason for none.
bool SiteCommands::makeFastSide(const Version &version, const QString &masterPassword, Side &side) const
{
    side.missing = missingBeforeMaking(masterPassword, version.effect);
    // Comes before the look at the scheme, so that a slow side without a master password gets its
    // reason and no job is started for it.
    if (!side.missing.isEmpty())
        return false;
    if (version.effect.settings.scheme != SiteRecord::Scheme::Fast) {
        side.missing = QStringLiteral("Making…");
        return true;
    }
    Derivation::Result result = SiteRecord::derive(version.label, masterPassword, version.effect.settings);
    // Replaces the whole Side: a refusal in the making puts its own text into missing, and a
    // password leaves that empty.
    side = sideOf(result);
    return false;
}

// Makes the sides that makeFastSides left, all in one job, and hands each to show with its row
// number. The view is the context of the failure message; the caller cancels viewMaker after
// exec(), before what show refers to is gone.
void SiteCommands::makeSlowSides(const QList<int> &slow, const std::array<Version, 2> &versions,
                                 const QString &masterPassword, QObject *view,
                                 const std::function<void(int, const Side &)> &show)
{
    if (slow.isEmpty())
        return;
    // Heard only while the view lives: a worker that could not start says so on its slow sides.
    connect(viewMaker, &LatestWorker::failed, view, [slow, show](const QString &reason) {
        for (int which : slow)
            show(which, Side{{}, MessageBoxes::workNotStartedText(reason)});
    });
    using Results = QList<std::pair<int, Derivation::Result>>;
    // The versions and the list are captured by value, as the job can outlast the call that
    // started it. Derivation uses the shared user keys, so a key already there can serve the next
    // view.
    viewMaker->start(
            [slow, versions, secret = SecretText(masterPassword), userKeys = maker->userKeys()] {
                Results results;
                for (int which : slow)
                    results.append({which,
                                    SiteRecord::derive(versions[which].label, secret.text(),
                                                       versions[which].effect.settings, userKeys.get())});
                return results;
            },
            [show](Results &results) {
                for (auto &[which, result] : results) {
                    Side side = sideOf(result);
                    show(which, side);
                    // The Side is a second holder of the password beside the result, so it is
                    // wiped as soon as the view has been given it.
                    wipe(side.password);
                }
            },
            [](Results &results) {
                for (auto &made : results)
                    wipe(made.second.password);
            });
}

// Asks about one conflict and returns the side to keep, or nothing to cancel the merge. It writes
// nothing itself; the caller applies the answer.
std::optional<StringsMerge::Side> SiteCommands::askMergeConflict(const StringsMerge::Conflict &conflict,
                                                                 const QString &fileName)
{
    // Ours first, theirs second, as in MergeConflictDialog::Which, so that positions here are row
    // numbers there. Each side has its own label, since a rename can be part of what differs.
    const std::array<Version, 2> versions{Version{conflict.oursLabel, effectOf(conflict.oursExtra)},
                                          Version{conflict.theirsLabel, effectOf(conflict.theirsExtra)}};
    QString masterPassword = ui.masterPassword->text();
    const auto wipeMaster = qScopeGuard([&] { wipe(masterPassword); });
    QStringList fields;
    for (const RecordMerge::FieldConflict &field : conflict.fields) {
        fields << QStringLiteral("%1: %2 here, %3 in %4")
                          .arg(RecordMerge::fieldName(field.field),
                               RecordMerge::valueWords(field.field, field.ours),
                               RecordMerge::valueWords(field.field, field.theirs), fileName);
    }
    std::array<Side, 2> sides;
    const QList<int> slow = makeFastSides(versions, masterPassword, sides);
    const auto wipeSides = qScopeGuard([&] {
        for (Side &side : sides)
            wipe(side.password);
    });
    MergeConflictDialog dialog(conflict.oursLabel, fileName, fields, sides[0], sides[1], clipboard,
                               ui.window);
    openDialog = &dialog; // it shows two passwords: forgetting closes it as Cancel
    makeSlowSides(slow, versions, masterPassword, &dialog, [&dialog](int which, const Side &side) {
        dialog.showSide(MergeConflictDialog::Which(which), side);
    });
    const int answer = dialog.exec();
    viewMaker->cancel();
    // Cancel and a dialog closed by forget() match neither answer and fall through to nothing.
    if (answer == MergeConflictDialog::KeepMine)
        return StringsMerge::Side::Ours;
    if (answer == MergeConflictDialog::TakeTheirs)
        return StringsMerge::Side::Theirs;
    return std::nullopt;
}

// Runs replace, which puts another tree in place, and keeps the made password if the current item
// is still the same one. The path and the line of the item are compared, because no index from the
// old tree can be looked up in the new one.
void SiteCommands::replaceTree(const std::function<void()> &replace)
{
    const auto lineOf = [](const QModelIndex &index) {
        // Label and extra text joined by a tab, so one comparison notices a change of either. A
        // new extra text can mean another password just as a new label can.
        return index.data(Qt::DisplayRole).toString() + QLatin1Char('\t')
                + index.data(TreeModel::ExtraTextRole).toString();
    };
    const QModelIndex before = currentIndex();
    // Line and path are read out before the swap. Afterwards the old index is asked only whether
    // there was an item at all.
    const QString line = before.isValid() ? lineOf(before) : QString();
    const ItemPath path = before.isValid() ? pathOf(*ui.tree->treeModel(), before) : ItemPath();
    holdMade = true;
    replace();
    holdMade = false;
    const QModelIndex after = currentIndex();
    // Dropped when there was no current item before or is none now, when its line differs, or when
    // it sits at another path. This has to come after holdMade is false again, or dropMade would
    // return without doing anything.
    if (!before.isValid() || !after.isValid() || lineOf(after) != line
        || pathOf(*ui.tree->treeModel(), after) != path)
        dropMade();
    showCurrentSite();
}

// Shows the passwords of two versions of an item and returns the outcome of PasswordChangeDialog;
// it does not edit the item. For a change of settings the labels are the same and the effects
// differ, for a rename it is the other way round.
int SiteCommands::askAboutChange(const QModelIndex &index, const Version &before, const Version &after,
                                 const QString &remark, bool renaming)
{
    const std::array<Version, 2> versions{before, after};
    QString masterPassword = ui.masterPassword->text();
    const auto wipeMaster = qScopeGuard([&] { wipe(masterPassword); });

    std::array<Side, 2> sides;
    const QList<int> slow = makeFastSides(versions, masterPassword, sides);
    const auto wipeSides = qScopeGuard([&] {
        for (Side &side : sides)
            wipe(side.password);
    });
    // Different settings can still make the same password, and then there is nothing to ask. Two
    // sides without a password do not count as equal: nothing has been compared yet, for instance
    // because no master password is typed.
    if (slow.isEmpty() && !sides[0].password.isEmpty() && sides[0].password == sides[1].password)
        return PasswordChangeDialog::NewKept;

    PasswordChangeDialog dialog(before.label, sides[0], sides[1], clipboard, remark, ui.window);
    for (PasswordChangeDialog::Which which : {PasswordChangeDialog::Old, PasswordChangeDialog::New}) {
        if (!SiteRecord::makesNoPassword(versions[which].effect.kind))
            dialog.showStrength(which, strengthText(versions[which].effect.settings));
    }
    openDialog = &dialog;
    // Done before exec(), so that the button for the old password is there when the dialog opens.
    if (renaming)
        dialog.offerKeepingTheOld(before.label);
    makeSlowSides(slow, versions, masterPassword, &dialog, [&dialog](int which, const Side &side) {
        dialog.showSide(PasswordChangeDialog::Which(which), side);
    });
    const int outcome = dialog.exec();
    // A password still being made must not reach the dialog once it has closed.
    viewMaker->cancel();
    // With the new password kept, the note of what the item was made with follows it. A slow side
    // still has “Making…” in missing here, so it is recognised by its place in the slow list; a
    // side without any password takes the old note away.
    if (outcome != PasswordChangeDialog::NewKept)
        return outcome;
    // The user saw the new password (or could have, had the master password been typed).
    if (sides[PasswordChangeDialog::New].missing.isEmpty() || slow.contains(int(PasswordChangeDialog::New)))
        rememberMade(index, after.effect.settings);
    else
        forgetMade(index);
    return outcome;
}

// Whether a new label means a new password. An item with children is left out, as is one that
// already makes its password from a public text, since the label then plays no part in it.
bool SiteCommands::renameChangesPassword(const QModelIndex &index, const QString &label) const
{
    if (!index.isValid() || index.model()->hasChildren(index)
        || index.data(Qt::DisplayRole).toString() == label)
        return false;
    const SiteRecord::Effect effect = effectOf(index);
    return !SiteRecord::makesNoPassword(effect.kind) && effect.settings.publicText.isEmpty();
}

// Asks about the password and then renames the item, or leaves it alone on Cancel. Meant for items
// where renameChangesPassword is true: keeping the old password writes the old label as public
// text, over one that is already there.
void SiteCommands::rename(const QModelIndex &index, const QString &label)
{
    if (!index.isValid())
        return;
    const QString old = index.data(Qt::DisplayRole).toString();
    const QString extraText = index.data(TreeModel::ExtraTextRole).toString();
    const SiteRecord::Effect effect = effectOf(extraText);
    const QString command = QStringLiteral("Rename “%1”").arg(old);
    const QPersistentModelIndex item(index);
    // Read while the item still has its old label. The signal sends it along, so that the receiver
    // knows where the item stood before the edit.
    const ItemPath pathBefore = pathOf(*treeCommands->model(), index);
    switch (askAboutChange(index, {old, effect}, {label, effect}, {}, true)) {
    case PasswordChangeDialog::NewKept:
        // The record stays as it is here: the new label alone makes the new password.
        if (treeCommands->editItem(index, label, Qt::EditRole, command))
            emit renameToWriteAtOnce(item, pathBefore, QStringLiteral("New password kept for %1").arg(label));
        break;
    case PasswordChangeDialog::OldKept: {
        // The new label, and the old one as the text its password is made from: one step for Undo.
        const SiteRecord::Reading reading = SiteRecord::read(extraText);
        // An item without a valid record starts from an empty one, which then holds no more than
        // the public text.
        SiteRecord::Record record
                = reading.kind == SiteRecord::Kind::Valid ? reading.record : SiteRecord::Record();
        // If “mail” becomes “post”, the item is shown as “post” and its password is still made
        // from “mail”.
        record.publicText = old;
        auto *step = new QUndoCommand(command);
        // Both edits are children of step, which owns them and runs them in this order; Undo takes
        // them back together, so label and public text cannot come apart.
        new TreeEdit::EditItem(treeCommands->model(), ui.tree, index, label, {}, Qt::EditRole, step);
        new TreeEdit::EditItem(treeCommands->model(), ui.tree, index,
                               SiteRecord::withNote(record, SiteRecord::noteOf(extraText)), {},
                               TreeModel::ExtraTextRole, step);
        treeCommands->push(step);
        emit renameToWriteAtOnce(item, pathBefore, QStringLiteral("Old password kept for %1").arg(label));
        break;
    }
    default:
        break; // the old label stays
    }
}

void SiteCommands::editSiteSettings()
{
    openSiteSettings(false);
}

void SiteCommands::moveToStretched()
{
    openSiteSettings(true);
}

// Opens Site Settings for the current item, with the stretched scheme already chosen if asked, and
// passes the text it gives to change. With a rule in it, the counter finder does the work while
// the dialog is still open.
void SiteCommands::openSiteSettings(bool stretched)
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    const QString label = index.data(Qt::DisplayRole).toString();
    const QString old = index.data(TreeModel::ExtraTextRole).toString();
    SiteSettingsDialog dialog(label, old, ui.hashBox->currentIndex(), characterSets->getState(), ui.window);
    dialog.setWindowIcon(ui.window->windowIcon());
    if (stretched)
        dialog.chooseStretched();
    openDialog = &dialog;
    const QString command
            = stretched ? QStringLiteral("Move Site to Stretched Scheme") : QStringLiteral("Site Settings");
    // A rule's counter is found while the dialog stays open: when none meets the rule, the user
    // changes the rule or the set there.
    bool handled = false;
    dialog.setCounterFinder([&] {
        // The rule's dialog is opened over this one. NoneMeets leaves Site Settings open with an
        // explanation; both a kept and a cancelled change return true.
        if (changeMeetingRule(index, dialog.extraText(), command, &dialog) == RuleChange::NoneMeets) {
            dialog.showNoCounter();
            return false;
        }
        handled = true;
        return true;
    });
    // When handled is set, changeMeetingRule has already written the record or had the change
    // declined. Going on to change would ask a second time.
    if (dialog.exec() != QDialog::Accepted || handled)
        return;
    change(index, dialog.extraText(), command);
}

void SiteCommands::newSitePassword()
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    const QString label = index.data(Qt::DisplayRole).toString();
    const QString old = index.data(TreeModel::ExtraTextRole).toString();
    const SiteRecord::Reading reading = SiteRecord::read(old);
    const SiteRecord::Effect effect = effectOf(old);
    // A damaged record or one with newer settings is refused here and not overwritten with a
    // counter.
    if (SiteRecord::makesNoPassword(effect.kind)) {
        refuse(MessageBoxes::siteRefused(SiteRecord::refusalText(label, effect)));
        return;
    }
    // A site that follows the window gets its settings pinned with the counter, as Site Settings does.
    SiteRecord::Record record
            = reading.kind == SiteRecord::Kind::Valid ? reading.record : SiteRecord::pinned(windowSettings());
    // No counter counts as 0, so the first new password gets counter 1, and a site at 4 goes on to
    // 5.
    const quint32 counter = record.counter.value_or(0);
    // The highest value a quint32 holds: adding 1 would wrap round to 0.
    if (counter == 0xFFFFFFFFu) {
        refuse(MessageBoxes::counterAtItsHighest(label));
        return;
    }
    record.counter = counter + 1;
    // The note is taken from the old text and put back, since the record written here would
    // otherwise replace it.
    const QString text = SiteRecord::withNote(record, SiteRecord::noteOf(old));
    // A site with a rule gets the next counter whose password meets it.
    if (record.requirement) {
        if (changeMeetingRule(index, text, QStringLiteral("New Password"), ui.window)
            == RuleChange::NoneMeets)
            refuse(MessageBoxes::siteRefused(SiteSettingsDialog::noCounterText(
                    counter + 1, SiteRecord::ruleObstacle(effectOf(text).settings, *record.requirement))));
        return;
    }
    change(index, text, QStringLiteral("New Password"));
}

// Lists the items whose password would change if the window's settings did, each with the settings
// to pin. An item is pinned to what its password was made with, if that is noted, and otherwise to
// the file's settings. Without saving, no new settings are compared, and the items that follow the
// window are listed whatever the window holds.
SiteCommands::PinPlan SiteCommands::planPins(const SiteRecord::Settings &fileSettings,
                                             const std::optional<SiteRecord::Settings> &saving) const
{
    constexpr qsizetype namedSites = 5;
    const auto effectWith = [](const SiteRecord::Settings &settings) {
        SiteRecord::Effect effect;
        effect.settings = settings;
        return effect;
    };
    const QAbstractItemModel *model = ui.tree->treeModel();
    PinPlan plan;
    // Every item of the tree, also those Find does not show.
    forEachIndex(model, [&](const QModelIndex &index) {
        const SiteRecord::Reading reading = SiteRecord::read(index.data(TreeModel::ExtraTextRole).toString());
        if (!SiteRecord::takesWindowSettings(reading))
            return;
        const std::optional<SiteRecord::Settings> madeSettings = madeWith(index);
        // An item with children is taken as a branch and left out, unless a password has been made
        // for it.
        if (!madeSettings && model->hasChildren(index))
            return;
        // Made with what is being saved: the password stays without a pin.
        if (madeSettings && saving
            && SiteRecord::sameSettings(effectWith(*madeSettings),
                                        SiteRecord::effectOf(reading, saving->hashIndex, saving->choice)))
            return;
        // One that makes no password with the pin's settings gains one with the new settings.
        const SiteRecord::Settings pinned = madeSettings.value_or(fileSettings);
        // Say the file has hash function 1 and 3 is being saved. An item last made with 3 has
        // already been passed over; one with no making noted is judged with 1 here, differs from 3
        // below, and gets a pin to 1.
        const SiteRecord::Effect before = SiteRecord::effectOf(reading, pinned.hashIndex, pinned.choice);
        if (SiteRecord::makesNoPassword(before.kind))
            return;
        // A record that holds what is being saved (a hash function of its own while only the
        // window's changes) makes the same password after the save: nothing to keep.
        if (!madeSettings && saving
            && SiteRecord::sameSettings(before,
                                        SiteRecord::effectOf(reading, saving->hashIndex, saving->choice)))
            return;
        // Persistent, because a question box can be open between the plan and the pinning, and
        // items may go in that time.
        plan.pins.append({QPersistentModelIndex(index), pinned});
        MessageBoxes::SiteNames &names = madeSettings ? plan.made : plan.others;
        // The question names the first five and counts the rest: for 8 sites there are 5 labels
        // and a count of 8.
        if (names.labels.size() < namedSites)
            names.labels << index.data(Qt::DisplayRole).toString();
        ++names.count;
    });
    return plan;
}

void SiteCommands::pin(const PinPlan &plan, const QString &command, bool writeAtOnce)
{
    // One step for Undo, however many sites it pins.
    auto *step = new QUndoCommand(command);
    QList<QPersistentModelIndex> pinned;
    for (const auto &[index, settings] : plan.pins) {
        // An item removed since the plan was made is passed over; the others are still pinned.
        if (!index.isValid())
            continue;
        new TreeEdit::EditItem(
                treeCommands->model(), ui.tree, index,
                SiteRecord::pinnedText(index.data(TreeModel::ExtraTextRole).toString(), settings), {},
                TreeModel::ExtraTextRole, step);
        pinned << index;
    }
    if (pinned.isEmpty()) {
        // A step that was not pushed still belongs to this method. With no item left to pin,
        // pushing it would give Undo a step that does nothing.
        delete step;
        return;
    }
    treeCommands->push(step);
    if (writeAtOnce)
        emit linesToWriteAtOnce(
                pinned,
                pinned.size() == 1 ? QStringLiteral("Pin Window Settings to 1 site")
                                   : QStringLiteral("Pin Window Settings to %1 sites").arg(pinned.size()));
}

// Puts lost records back as one step for Undo, without asking about passwords, and returns how
// many found their item. A record whose path leads to no item is skipped, so the number can be
// lower than the list is long.
qsizetype SiteCommands::restoreRecords(const QList<LostRecord> &records)
{
    auto *restore = new QUndoCommand(QStringLiteral("Restore Site Settings"));
    qsizetype restored = 0;
    for (const LostRecord &lost : records) {
        const QModelIndex index = indexAt(*treeCommands->model(), lost.path);
        if (!index.isValid())
            continue;
        new TreeEdit::EditItem(treeCommands->model(), ui.tree, index, lost.record, {},
                               TreeModel::ExtraTextRole, restore);
        ++restored;
    }
    if (restored > 0)
        treeCommands->push(restore);
    else
        delete restore;
    return restored;
}

void SiteCommands::pinWindowSettings(const SiteRecord::Settings &fileSettings)
{
    // Planned without settings being saved, so no site is left out for already matching them.
    const PinPlan plan = planPins(fileSettings);
    if (plan.pins.isEmpty())
        return;
    const MessageBoxes::Box question
            = MessageBoxes::pinWindowSettings(plan.made, plan.others, SiteRecord::summary(fileSettings));
    if (MessageBoxes::exec(question, ui.window) == MessageBoxes::Answer::Pin)
        pin(plan, QStringLiteral("Pin Window Settings to All Sites"), true);
}

void SiteCommands::updateActions()
{
    const bool current = currentIndex().isValid();
    ui.siteSettings->setEnabled(current);
    ui.newSitePassword->setEnabled(current);
    ui.moveToStretched->setEnabled(current);
}

// Builds the site line and its tooltip from scratch for the current item: first what its record
// says, then the warnings on top. An item that just follows the window has no text of its own and
// leaves the line hidden, unless its settings are weak.
void SiteCommands::showCurrentSite()
{
    const QModelIndex index = currentIndex();
    const SiteRecord::Effect effect = index.isValid() ? effectOf(index) : SiteRecord::Effect();
    QString text;
    QString tip;
    if (SiteRecord::makesNoPassword(effect.kind)) {
        text = effect.kind == SiteRecord::Kind::Newer ? QStringLiteral("⚠ Site: newer settings")
                                                      : QStringLiteral("⚠ Site: damaged settings");
        tip = SiteRecord::refusalText(index.data().toString(), effect);
    } else if (effect.kind == SiteRecord::Kind::Valid && SiteRecord::isPeerScheme(effect.settings.scheme)) {
        const SiteRecord::Settings &s = effect.settings;
        const QString site
                = s.publicText.isEmpty() ? QString() : QStringLiteral(" for “%1”").arg(s.publicText);
        if (s.scheme == SiteRecord::Scheme::LessPass) {
            text = QStringLiteral("Site: LessPass · %1 chars · #%2")
                           .arg(s.lessPass.length)
                           .arg(s.lessPass.counter);
            tip = QStringLiteral(
                          "Make Morlix makes this site's LessPass password%1: login “%2”, rules %3, %4 "
                          "characters, counter %5.")
                          .arg(site, s.lessPass.login, SiteRecord::rulesWord(s.lessPass.rules))
                          .arg(s.lessPass.length)
                          .arg(s.lessPass.counter);
        } else {
            const Spectre::Site &m = s.spectre.site;
            text = QStringLiteral("Site: Spectre · %1 · #%2")
                           .arg(Spectre::templateWord(m.type))
                           .arg(m.counter);
            // Authentication is left unsaid in the short line; the tooltip names the purpose in
            // each case.
            if (m.purpose != Spectre::Purpose::Authentication)
                text += QStringLiteral(" · ") + Spectre::purposeWord(m.purpose);
            tip = QStringLiteral(
                          "Make Morlix makes this site's Spectre result%1: “%2”, type %3, algorithm %4, "
                          "counter %5, purpose %6%7.")
                          .arg(site, s.spectre.fullName, Spectre::templateWord(m.type))
                          .arg(s.spectre.algorithm)
                          .arg(m.counter)
                          .arg(Spectre::purposeWord(m.purpose),
                               m.context.isEmpty() ? QString()
                                                   : QStringLiteral(", context “%1”").arg(m.context));
        }
        tip += QStringLiteral(" It takes no setting from the window.");
    } else if (effect.kind == SiteRecord::Kind::Valid) {
        const SiteRecord::Settings &s = effect.settings;
        const CharacterSets::Choice set = CharacterSets::resolve(s.choice);
        // The hash index counts for the fast scheme alone, so another scheme is named by its own
        // word and not by a hash function.
        const QString hash = s.scheme == SiteRecord::Scheme::Fast ? Derivation::hashNames().value(s.hashIndex)
                                                                  : QStringLiteral("Stretched");
        const QString chars = set.output == CharacterSets::Output::Mapped
                ? QStringLiteral("%1 chars").arg(set.set.size())
                : QStringLiteral("hex");
        text = QStringLiteral("Site: %1 · %2").arg(hash, chars);
        // A length or counter of 0 is left out. A set of 64 characters with length 20 and counter
        // 2 reads “64 chars · 20 long · #2”, followed by the strength.
        if (s.variation.length > 0)
            text += QStringLiteral(" · %1 long").arg(s.variation.length);
        if (s.variation.counter > 0)
            text += QStringLiteral(" · #%1").arg(s.variation.counter);
        text += QStringLiteral(" · ") + strengthText(s);
        tip = QStringLiteral("Make Morlix uses this site's own settings: %1, %2")
                      .arg(s.scheme == SiteRecord::Scheme::Fast ? hash
                                                                : QStringLiteral("the stretched scheme"),
                           chars == QLatin1String("hex") ? QStringLiteral("hexadecimal") : chars);
        if (s.variation.length > 0)
            tip += QStringLiteral(", %1 long").arg(s.variation.length);
        if (s.variation.counter > 0)
            tip += QStringLiteral(", counter %1").arg(s.variation.counter);
        if (!s.publicText.isEmpty())
            tip += QStringLiteral(", made from “%1”").arg(s.publicText);
        if (effect.requirement)
            tip += QStringLiteral(", a password with %1").arg(ruleWords(*effect.requirement));
        tip += QStringLiteral(" (%1). The hash function box and Character Set Settings stay what Save "
                              "Settings writes.")
                       .arg(strengthText(s));
    }
    // Stands just as long as the password that breaks the rule: dropMade and resultEmptied take
    // the flag back. The text before it stays, with the warning in front.
    if (madeBreaksRule && effect.requirement) {
        text = QStringLiteral("⚠ ") + text;
        tip = QStringLiteral("This password does not meet the site's rule (require=%1): its record was "
                             "edited by hand. New Password for This Site finds the next counter that does. ")
                        .arg(SiteRecord::requirementWord(*effect.requirement))
                + tip;
    }
    // Weak settings are said wherever they come from, the site's record or the window.
    const QString weak = SiteRecord::makesNoPassword(effect.kind) || !index.isValid()
            ? QString()
            : Strength::weakWarning(effect.settings);
    // A weak setting takes the place of the whole line, so that the narrow space shows the
    // warning. What the line would have said in full is still in the tooltip, below it.
    if (!weak.isEmpty()) {
        text = QStringLiteral("⚠ ") + weak;
        tip = tip.isEmpty() ? weak : weak + QLatin1Char('\n') + tip;
    }
    siteLine->setText(text);
    siteLine->setToolTip(tip);
    ui.tree->viewport()->update(); // the marks follow the window's settings
    // Decided last, when the text is final: either warning can give a line to show where the
    // record alone gave none.
    siteLine->setVisible(!text.isEmpty());
    // Sent at each redraw, also when the answer is the same as before, so a listener has to cope
    // with repeats. It is true for a valid record with any scheme but the fast one.
    emit currentSiteTakesWholeMaster(effect.kind == SiteRecord::Kind::Valid
                                     && effect.settings.scheme != SiteRecord::Scheme::Fast);
}
