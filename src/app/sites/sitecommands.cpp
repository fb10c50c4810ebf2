#include "app/sites/sitecommands.h"

#include "app/sites/passwordchangedialog.h"
#include "app/sites/sitesettingsdialog.h"
#include "app/sites/stretchedmaker.h"
#include "app/tree/stringsview.h"
#include "app/tree/treecommands.h"
#include "app/tree/treeeditcommands.h"
#include "app/widgets/charactersetsettings.h"
#include "app/widgets/latestworker.h"
#include "app/widgets/messageboxes.h"
#include "derive/clipboardtext.h"
#include "secure/wipe.h"
#include "strings/treemodel.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#include <array>

namespace {

using Side = PasswordChangeDialog::Side;

// Why a side of the old/new view has no password, before any is made; empty when one can be.
QString missingBeforeMaking(const QString &masterPassword, const SiteRecord::Effect &effect)
{
    if (SiteRecord::makesNoPassword(effect.kind))
        return QStringLiteral("none: these settings make no password");
    if (masterPassword.isEmpty())
        return QStringLiteral("type the master password in the window to see it");
    return {};
}

Side sideOf(Derivation::Result &result)
{
    if (result.refusal != Derivation::Refusal::None)
        return {{}, MessageBoxes::refusal(result.refusal).text};
    Side side{clipboardText(result), {}};
    wipe(result.password);
    return side;
}

// Every item of the tree, at any depth; a list of pending parents, since a tree read from a file can
// be as deep as it has lines.
template<class Visit>
void forEachIndex(const QAbstractItemModel *model, Visit visit)
{
    QList<QModelIndex> pending{QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeLast();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            pending << index;
            visit(index);
        }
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
    siteLine = new QLabel(ui.hashBox->parentWidget());
    siteLine->setObjectName(QStringLiteral("qlSiteSettings"));
    siteLine->setTextFormat(Qt::PlainText);
    siteLine->hide();
    ui.hashBox->installEventFilter(this);

    connect(ui.siteSettings, &QAction::triggered, this, &SiteCommands::editSiteSettings);
    connect(ui.newSitePassword, &QAction::triggered, this, &SiteCommands::newSitePassword);
    connect(ui.moveToStretched, &QAction::triggered, this, &SiteCommands::moveToStretched);
    connect(ui.pinSettings, &QAction::triggered, this, &SiteCommands::pinWindowSettings);
    const QItemSelectionModel *selection = ui.tree->selectionModel();
    const QAbstractItemModel *model = ui.tree->treeModel();
    connect(selection, &QItemSelectionModel::currentChanged, this, &SiteCommands::showCurrentSite);
    connect(model, &QAbstractItemModel::dataChanged, this, &SiteCommands::showCurrentSite);
    connect(model, &QAbstractItemModel::modelReset, this, &SiteCommands::showCurrentSite);
    connect(ui.hashBox, &QComboBox::currentIndexChanged, this, &SiteCommands::showCurrentSite);

    maker = new StretchedMaker(this);
    viewMaker = new LatestWorker(this);
    connect(maker, &StretchedMaker::made, this, &SiteCommands::deliver);
    connect(maker, &StretchedMaker::workingChanged, this, &SiteCommands::showWorking);

    // A made password belongs to the master password, the item, its record and the window's
    // settings it was made with: a change of any drops it, shown or still being made. The character
    // set dialog says so through characterSetChanged().
    connect(ui.masterPassword, &QLineEdit::textChanged, this, &SiteCommands::dropMade);
    connect(selection, &QItemSelectionModel::currentChanged, this, &SiteCommands::dropMade);
    connect(model, &QAbstractItemModel::dataChanged, this, &SiteCommands::handleDataChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &SiteCommands::dropMade);
    connect(ui.hashBox, &QComboBox::currentIndexChanged, this, &SiteCommands::dropMade);
}

void SiteCommands::handleDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && QItemSelectionRange(topLeft, bottomRight).contains(current))
        dropMade();
}

void SiteCommands::characterSetChanged()
{
    dropMade();
    showCurrentSite();
}

void SiteCommands::dropMade()
{
    maker->cancel();
    emit madeDropped();
}

void SiteCommands::showWorking(bool working)
{
    QPushButton *button = ui.makeButton;
    if (working) {
        makeText = button->text();
        button->setText(QStringLiteral("Making…"));
        button->setCursor(Qt::BusyCursor);
    } else {
        button->setText(makeText);
        button->unsetCursor();
    }
    button->setEnabled(!working);
}

bool SiteCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui.hashBox && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        const QRect combo = ui.hashBox->geometry();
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
    SiteRecord::Settings settings;
    settings.hashIndex = ui.hashBox->currentIndex();
    settings.choice = characterSets->getState();
    return settings;
}

SiteRecord::Effect SiteCommands::effectOf(const QString &extraText) const
{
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

void SiteCommands::make()
{
    const QModelIndex index = currentIndex();
    const QString label = index.data(Qt::DisplayRole).toString();
    const SiteRecord::Effect effect = effectOf(index);
    if (!label.isEmpty() && SiteRecord::makesNoPassword(effect.kind)) {
        refuse(MessageBoxes::siteRefused(SiteRecord::refusalText(label, effect)));
        return;
    }
    QString masterPassword = ui.masterPassword->text();
    const auto wipeMaster = qScopeGuard([&] { wipe(masterPassword); });
    if (effect.settings.scheme == SiteRecord::Scheme::Stretched) {
        maker->start({label, masterPassword, effect.settings});
        return;
    }
    Derivation::Result result = SiteRecord::derive(label, masterPassword, effect.settings);
    deliver(result);
    wipe(result.password);
}

void SiteCommands::deliver(const Derivation::Result &result)
{
    if (result.refusal != Derivation::Refusal::None)
        refuse(MessageBoxes::refusal(result.refusal));
    else
        emit made(result);
}

bool SiteCommands::change(const QModelIndex &index, const QString &extraText, const QString &command,
                          const QString &remark)
{
    const QString old = index.data(TreeModel::ExtraTextRole).toString();
    if (old == extraText)
        return true;
    const QString label = index.data(Qt::DisplayRole).toString();
    const std::array<SiteRecord::Effect, 2> effects{effectOf(old), effectOf(extraText)};
    QString masterPassword = ui.masterPassword->text();
    const auto wipeMaster = qScopeGuard([&] { wipe(masterPassword); });

    const QPersistentModelIndex item(index);
    const auto edit = [&](const QString &what) {
        if (!treeCommands->editItem(index, extraText, TreeModel::ExtraTextRole,
                                    command + QStringLiteral(" “%1”").arg(label)))
            return false;
        emit linesToWriteAtOnce({item}, what.arg(label));
        return true;
    };
    if (SiteRecord::sameSettings(effects[0], effects[1]))
        return edit(command + QStringLiteral(" for %1"));

    // A fast side is made here; a stretched one takes about 0.1 s and 64 MiB, so the view opens at
    // once and shows it when the worker is done.
    std::array<Side, 2> sides;
    QList<PasswordChangeDialog::Which> slow;
    for (PasswordChangeDialog::Which which : {PasswordChangeDialog::Old, PasswordChangeDialog::New}) {
        const SiteRecord::Effect &effect = effects[which];
        sides[which].missing = missingBeforeMaking(masterPassword, effect);
        if (!sides[which].missing.isEmpty())
            continue;
        if (effect.settings.scheme == SiteRecord::Scheme::Fast) {
            Derivation::Result result = SiteRecord::derive(label, masterPassword, effect.settings);
            sides[which] = sideOf(result);
        } else {
            sides[which].missing = QStringLiteral("Making…");
            slow << which;
        }
    }
    const auto wipeSides = qScopeGuard([&] {
        for (Side &side : sides)
            wipe(side.password);
    });
    const bool samePassword
            = slow.isEmpty() && !sides[0].password.isEmpty() && sides[0].password == sides[1].password;
    if (!samePassword) {
        PasswordChangeDialog dialog(label, sides[0], sides[1], clipboard, remark, ui.window);
        if (!slow.isEmpty()) {
            using Results = QList<std::pair<PasswordChangeDialog::Which, Derivation::Result>>;
            viewMaker->start(
                    [slow, label, masterPassword, effects] {
                        Results results;
                        for (PasswordChangeDialog::Which which : slow)
                            results.append(
                                    {which,
                                     SiteRecord::derive(label, masterPassword, effects[which].settings)});
                        return results;
                    },
                    [&dialog](Results &results) {
                        for (auto &[which, result] : results) {
                            Side side = sideOf(result);
                            dialog.showSide(which, side);
                            wipe(side.password);
                        }
                    },
                    [](Results &results) {
                        for (auto &made : results)
                            wipe(made.second.password);
                    });
        }
        const bool keep = dialog.exec() == QDialog::Accepted;
        // A password still being made must not reach the dialog once it has closed.
        viewMaker->cancel();
        if (!keep)
            return false;
    }
    return edit(QStringLiteral("New password kept for %1"));
}

void SiteCommands::editSiteSettings()
{
    openSiteSettings(false);
}

void SiteCommands::moveToStretched()
{
    openSiteSettings(true);
}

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
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString now = dialog.extraText();
    const bool replacesNote = SiteRecord::read(old).kind == SiteRecord::Kind::Note && now != old;
    change(index, now,
           stretched ? QStringLiteral("Move Site to Stretched Scheme") : QStringLiteral("Site Settings"),
           replacesNote ? QStringLiteral("The note “%1” on this site's line is replaced.").arg(old)
                        : QString());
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
    if (SiteRecord::makesNoPassword(effect.kind)) {
        refuse(MessageBoxes::siteRefused(SiteRecord::refusalText(label, effect)));
        return;
    }
    // A site that follows the window gets its settings pinned with the counter, as Site Settings does.
    SiteRecord::Record record
            = reading.kind == SiteRecord::Kind::Valid ? reading.record : SiteRecord::pinned(windowSettings());
    const quint32 counter = record.counter.value_or(0);
    if (counter == 0xFFFFFFFFu) {
        refuse(MessageBoxes::counterAtItsHighest(label));
        return;
    }
    record.counter = counter + 1;
    change(index, SiteRecord::write(record), QStringLiteral("New Password"),
           reading.kind == SiteRecord::Kind::Note
                   ? QStringLiteral("The note “%1” on this site's line is replaced.").arg(old)
                   : QString());
}

qsizetype SiteCommands::pinAll(const SiteRecord::Settings &settings)
{
    const QString record = SiteRecord::write(SiteRecord::pinned(settings));
    // One step for Undo, however many sites it pins; every item of the tree, also those Find does
    // not show.
    auto *pin = new QUndoCommand(QStringLiteral("Pin Window Settings to All Sites"));
    QList<QPersistentModelIndex> pinned;
    forEachIndex(ui.tree->treeModel(), [&](const QModelIndex &index) {
        if (index.data(TreeModel::ExtraTextRole).toString().isEmpty()) {
            new TreeEdit::EditItem(treeCommands->model(), ui.tree, index, record, {},
                                   TreeModel::ExtraTextRole, pin);
            pinned << index;
        }
    });
    if (pinned.isEmpty()) {
        delete pin;
        return 0;
    }
    treeCommands->push(pin);
    emit linesToWriteAtOnce(pinned,
                            pinned.size() == 1
                                    ? QStringLiteral("Pin Window Settings to 1 site")
                                    : QStringLiteral("Pin Window Settings to %1 sites").arg(pinned.size()));
    return pinned.size();
}

void SiteCommands::pinWindowSettings()
{
    pinAll(windowSettings());
}

SiteCommands::FollowingSites SiteCommands::followingSites() const
{
    FollowingSites following;
    forEachIndex(ui.tree->treeModel(), [&](const QModelIndex &index) {
        const SiteRecord::Kind kind = SiteRecord::read(index.data(TreeModel::ExtraTextRole).toString()).kind;
        following.sites += SiteRecord::followsWindow(kind);
        following.notes += kind == SiteRecord::Kind::Note;
    });
    return following;
}

void SiteCommands::updateActions()
{
    const bool current = currentIndex().isValid();
    ui.siteSettings->setEnabled(current);
    ui.newSitePassword->setEnabled(current);
    ui.moveToStretched->setEnabled(current);
}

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
    } else if (effect.kind == SiteRecord::Kind::Valid) {
        const SiteRecord::Settings &s = effect.settings;
        const CharacterSets::Choice set = CharacterSets::resolve(s.choice);
        const QString hash = s.scheme == SiteRecord::Scheme::Fast ? Derivation::hashNames().value(s.hashIndex)
                                                                  : QStringLiteral("a1");
        const QString chars = set.output == CharacterSets::Output::Mapped
                ? QStringLiteral("%1 chars").arg(set.set.size())
                : QStringLiteral("hex");
        text = QStringLiteral("Site: %1 · %2").arg(hash, chars);
        if (s.variation.counter > 0)
            text += QStringLiteral(" · #%1").arg(s.variation.counter);
        tip = QStringLiteral("Make Morlix uses this site's own settings: %1, %2")
                      .arg(hash, chars == QLatin1String("hex") ? QStringLiteral("hexadecimal") : chars);
        if (s.variation.length > 0)
            tip += QStringLiteral(", %1 long").arg(s.variation.length);
        if (s.variation.counter > 0)
            tip += QStringLiteral(", counter %1").arg(s.variation.counter);
        tip += QStringLiteral(". The hash function box and Character Set Settings stay what Save Settings "
                              "writes.");
    }
    siteLine->setText(text);
    siteLine->setToolTip(tip);
    siteLine->setVisible(!text.isEmpty());
    emit currentSiteStretched(effect.kind == SiteRecord::Kind::Valid
                              && effect.settings.scheme == SiteRecord::Scheme::Stretched);
}
