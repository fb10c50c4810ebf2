#include "app/sites/sitecommands.h"

#include "app/sites/passwordchangedialog.h"
#include "app/sites/sitesettingsdialog.h"
#include "app/sites/stretchedmaker.h"
#include "app/tree/treecommands.h"
#include "app/tree/treeeditcommands.h"
#include "app/widgets/charactersetsettings.h"
#include "app/widgets/messageboxes.h"
#include "app/window/filesession.h"
#include "derive/clipboardtext.h"
#include "secure/wipe.h"
#include "strings/treemodel.h"
#include "ui_mainwindow.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>

namespace {

// The side-by-side view opens with both passwords. The stretched scheme's takes about 0.1 s and 64 MiB:
// never on the GUI thread. The window keeps painting meanwhile but takes no input, so nothing it
// shows changes under the computation.
Derivation::Result deriveOffThread(const QString &label, const QString &masterPassword,
                                   const SiteRecord::Settings &settings)
{
    if (settings.scheme == SiteRecord::Scheme::Fast)
        return SiteRecord::derive(label, masterPassword, settings);
    Derivation::Result result;
    QEventLoop loop;
    QThread *worker = QThread::create([&] { result = SiteRecord::derive(label, masterPassword, settings); });
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    delete worker;
    return result;
}

// What the side-by-side view shows for one side.
PasswordChangeDialog::Side sideOf(const QString &label, const QString &masterPassword,
                                  const SiteRecord::Effect &effect)
{
    if (SiteRecord::makesNoPassword(effect.kind))
        return {{}, QStringLiteral("none: these settings make no password")};
    if (masterPassword.isEmpty())
        return {{}, QStringLiteral("type the master password in the window to see it")};
    Derivation::Result result = deriveOffThread(label, masterPassword, effect.settings);
    if (result.refusal != Derivation::Refusal::None)
        return {{}, MessageBoxes::refusal(result.refusal).text};
    PasswordChangeDialog::Side side{clipboardText(result), {}};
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

SiteCommands::SiteCommands(QWidget *window, const Ui_MainWindow &ui, CharacterSetSettings *characterSets,
                           SecretClipboard *clipboard, FileSession *files, TreeCommands *treeCommands)
    : QObject(window),
      window(window),
      ui(ui),
      characterSets(characterSets),
      clipboard(clipboard),
      files(files),
      treeCommands(treeCommands)
{
    // Beside the hash function, where the eye looks for what Make uses; placed with the combo box.
    siteLine = new QLabel(ui.centralwidget);
    siteLine->setObjectName(QStringLiteral("qlSiteSettings"));
    siteLine->setTextFormat(Qt::PlainText);
    siteLine->hide();
    ui.qcbHashAlgo->installEventFilter(this);

    connect(ui.siteSettingsAction, &QAction::triggered, this, &SiteCommands::editSiteSettings);
    connect(ui.newSitePasswordAction, &QAction::triggered, this, &SiteCommands::newSitePassword);
    connect(ui.moveToStretchedAction, &QAction::triggered, this, &SiteCommands::moveToStretched);
    connect(ui.pinSettingsAction, &QAction::triggered, this, &SiteCommands::pinWindowSettings);
    connect(ui.qtwStrings->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &SiteCommands::showCurrentSite);
    connect(ui.qtwStrings->treeModel(), &QAbstractItemModel::dataChanged, this,
            &SiteCommands::showCurrentSite);
    connect(ui.qtwStrings->treeModel(), &QAbstractItemModel::modelReset, this,
            &SiteCommands::showCurrentSite);
    connect(ui.qcbHashAlgo, &QComboBox::currentIndexChanged, this, &SiteCommands::showCurrentSite);

    // A stretched password belongs to the password, the item and the record it was asked for: any
    // change drops it, as the result box is emptied.
    maker = new StretchedMaker(this);
    connect(maker, &StretchedMaker::made, this, &SiteCommands::made);
    connect(maker, &StretchedMaker::workingChanged, this, &SiteCommands::showWorking);
    connect(ui.qlePassword, &QLineEdit::textChanged, maker, &StretchedMaker::cancel);
    connect(ui.qtwStrings->selectionModel(), &QItemSelectionModel::currentChanged, maker,
            &StretchedMaker::cancel);
    connect(ui.qtwStrings->treeModel(), &QAbstractItemModel::dataChanged, this,
            &SiteCommands::handleDataChanged);
    connect(ui.qtwStrings->treeModel(), &QAbstractItemModel::modelReset, maker, &StretchedMaker::cancel);
}

void SiteCommands::handleDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && QItemSelectionRange(topLeft, bottomRight).contains(current))
        maker->cancel();
}

void SiteCommands::showWorking(bool working)
{
    QPushButton *button = ui.qpbMakeMorlix;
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
    if (watched == ui.qcbHashAlgo && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        const QRect combo = ui.qcbHashAlgo->geometry();
        const int left = combo.right() + 1 + combo.height() / 3;
        const int right = ui.qtwStrings->geometry().right();
        siteLine->setGeometry(left, combo.y(), std::max(0, right - left + 1), combo.height());
    }
    return QObject::eventFilter(watched, event);
}

QModelIndex SiteCommands::currentIndex() const
{
    return ui.qtwStrings->currentItem();
}

SiteRecord::Settings SiteCommands::windowSettings() const
{
    SiteRecord::Settings settings;
    settings.hashIndex = ui.qcbHashAlgo->currentIndex();
    settings.choice = characterSets->getState();
    return settings;
}

SiteRecord::Effect SiteCommands::effectOf(const QString &extraText) const
{
    return SiteRecord::effectOf(SiteRecord::read(extraText), ui.qcbHashAlgo->currentIndex(),
                                characterSets->getState());
}

SiteRecord::Effect SiteCommands::effectOf(const QModelIndex &index) const
{
    return effectOf(index.data(TreeModel::ExtraTextRole).toString());
}

std::optional<Derivation::Result> SiteCommands::make(const QModelIndex &index, const QString &masterPassword)
{
    const QString label = index.data(Qt::DisplayRole).toString();
    const SiteRecord::Effect effect = effectOf(index);
    if (!label.isEmpty() && SiteRecord::makesNoPassword(effect.kind)) {
        MessageBoxes::exec(MessageBoxes::siteRefused(SiteRecord::refusalText(label, effect)), window);
        return std::nullopt;
    }
    if (effect.settings.scheme == SiteRecord::Scheme::Stretched) {
        maker->start({label, masterPassword, effect.settings});
        return std::nullopt;
    }
    return SiteRecord::derive(label, masterPassword, effect.settings);
}

bool SiteCommands::change(const QModelIndex &index, const QString &extraText, const QString &command,
                          const QString &remark)
{
    const QString old = index.data(TreeModel::ExtraTextRole).toString();
    if (old == extraText)
        return true;
    const QString label = index.data(Qt::DisplayRole).toString();
    const SiteRecord::Effect before = effectOf(old);
    const SiteRecord::Effect after = effectOf(extraText);
    QString masterPassword = ui.qlePassword->text();
    const auto wipeMaster = qScopeGuard([&] { wipe(masterPassword); });

    bool same = SiteRecord::sameSettings(before, after);
    PasswordChangeDialog::Side oldSide;
    PasswordChangeDialog::Side newSide;
    if (!same) {
        oldSide = sideOf(label, masterPassword, before);
        newSide = sideOf(label, masterPassword, after);
        same = !oldSide.password.isEmpty() && oldSide.password == newSide.password;
    }
    if (!same) {
        PasswordChangeDialog dialog(label, oldSide, newSide, clipboard, remark, window);
        const bool keep = dialog.exec() == QDialog::Accepted;
        wipe(oldSide.password);
        wipe(newSide.password);
        if (!keep)
            return false;
    }
    return treeCommands->editItem(index, extraText, TreeModel::ExtraTextRole,
                                  command + QStringLiteral(" “%1”").arg(label));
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
    SiteSettingsDialog dialog(label, old, ui.qcbHashAlgo->currentIndex(), characterSets->getState(), window);
    dialog.setWindowIcon(window->windowIcon());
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
        MessageBoxes::exec(MessageBoxes::siteRefused(SiteRecord::refusalText(label, effect)), window);
        return;
    }
    // A site that follows the window gets its settings pinned with the counter, as Site Settings does.
    SiteRecord::Record record
            = reading.kind == SiteRecord::Kind::Valid ? reading.record : SiteRecord::pinned(windowSettings());
    const quint32 counter = record.counter.value_or(0);
    if (counter == 0xFFFFFFFFu) {
        MessageBoxes::exec(MessageBoxes::counterAtItsHighest(label), window);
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
    qsizetype pinned = 0;
    forEachIndex(ui.qtwStrings->treeModel(), [&](const QModelIndex &index) {
        if (index.data(TreeModel::ExtraTextRole).toString().isEmpty()) {
            new TreeEdit::EditItem(treeCommands->model(), ui.qtwStrings, index, record, {},
                                   TreeModel::ExtraTextRole, pin);
            ++pinned;
        }
    });
    if (pinned > 0)
        treeCommands->push(pin);
    else
        delete pin;
    return pinned;
}

void SiteCommands::pinWindowSettings()
{
    pinAll(windowSettings());
}

bool SiteCommands::maySaveSettings()
{
    const SettingsFile::Settings onFile = files->settingsOnFile();
    const CharacterSets::Choice fileSet = CharacterSets::resolve(onFile.characterSet);
    const CharacterSets::Choice windowSet = CharacterSets::resolve(characterSets->getState());
    if (onFile.hashIndex == ui.qcbHashAlgo->currentIndex() && fileSet.output == windowSet.output
        && fileSet.set == windowSet.set)
        return true;

    qsizetype sites = 0;
    qsizetype notes = 0;
    forEachIndex(ui.qtwStrings->treeModel(), [&](const QModelIndex &index) {
        const SiteRecord::Kind kind = SiteRecord::read(index.data(TreeModel::ExtraTextRole).toString()).kind;
        sites += SiteRecord::followsWindow(kind);
        notes += kind == SiteRecord::Kind::Note;
    });
    if (sites == 0)
        return true;
    switch (MessageBoxes::exec(MessageBoxes::pinBeforeSavingSettings(sites, notes), window)) {
    case MessageBoxes::Answer::Save:
        return true;
    case MessageBoxes::Answer::Pin: {
        SiteRecord::Settings present;
        present.hashIndex = onFile.hashIndex;
        present.choice = onFile.characterSet;
        pinAll(present);
        files->saveStrings();
        // The settings only once the pins are on disk: otherwise those sites would change after all.
        if (!files->stringsModified())
            files->saveSettings();
        return false;
    }
    default:
        return false;
    }
}

void SiteCommands::updateActions()
{
    const bool current = currentIndex().isValid();
    ui.siteSettingsAction->setEnabled(current);
    ui.newSitePasswordAction->setEnabled(current);
    ui.moveToStretchedAction->setEnabled(current);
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
