/*
 * Brings the sites of an export file into a folder of the tree as one undoable step. The file is
 * read and parsed first; LessPass sites then go straight to add(), while a Spectre export has its
 * master password checked on the worker, and only a match leads there. add() plans the items
 * against what the folder already holds and pushes an ImportSites command. add(), refuse() and a
 * cancelled password question each emit finished(), which whoever started the import can wait for.
 */
#include "app/sites/siteimporter.h"

#include "app/tree/stringsview.h"
#include "app/tree/treecommands.h"
#include "app/widgets/latestworker.h"
#include "app/widgets/messageboxes.h"
#include "io/filecontents.h"
#include "secure/wipe.h"
#include "strings/treemodel.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QUndoCommand>

namespace {

// The import's items in their folder, as one step: Undo takes out exactly what it added.
class ImportSites : public QUndoCommand
{
public:
    ImportSites(TreeModel *model, StringsView *view, const QString &folder,
                const QList<SiteImport::Item> &items)
        : QUndoCommand(QStringLiteral("Import Sites into “%1”").arg(folder)),
          model(model),
          view(view),
          folder(folder),
          items(items)
    { }

    void redo() override
    {
        // The report of what was added is taken anew on each run, because a redo after an undo
        // adds the items again and undo() must take back what the latest run put in.
        added = SiteImport::addTo(*model, folder, items);
        const QModelIndex folderIndex = model->index(added.folderRow, 0);
        view->setExpanded(folderIndex, true);
        view->setCurrentItem(folderIndex);
    }

    void undo() override { SiteImport::takeBack(*model, added); }

private:
    TreeModel *model;
    StringsView *view;
    QString folder;
    QList<SiteImport::Item> items;
    SiteImport::Added added;
};

} // namespace

SiteImporter::SiteImporter(QWidget *window, StringsView *tree, QAction *importAction,
                           TreeCommands *treeCommands)
    : QObject(window),
      window(window),
      tree(tree),
      importAction(importAction),
      treeCommands(treeCommands),
      checker(new LatestWorker(this))
{
    connect(importAction, &QAction::triggered, this, &SiteImporter::chooseFile);
    // One import at a time: a second one while the key ID is checked would race it.
    connect(checker, &LatestWorker::workingChanged, importAction,
            [this](bool working) { this->importAction->setEnabled(!working); });
}

void SiteImporter::chooseFile()
{
    const QString fileName = QFileDialog::getOpenFileName(
            window, QStringLiteral("Import Sites"), QDir::homePath(),
            QStringLiteral(
                    "LessPass and Spectre exports (*.json *.csv *.mpsites *.mpjson *.txt);;All files (*)"));
    if (!fileName.isEmpty())
        importFile(fileName);
}

void SiteImporter::refuse(const QString &text)
{
    MessageBoxes::exec(MessageBoxes::importRefused(text), window);
    emit finished();
}

void SiteImporter::importFile(const QString &fileName)
{
    FileContents file = readRegularFile(fileName);
    if (file.error) {
        refuse(QStringLiteral("“%1” cannot be read: %2")
                       .arg(QDir::toNativeSeparators(fileName), file.error->message));
        return;
    }
    std::variant<SiteImport::Sites, SiteImport::Error> parsed = SiteImport::parse(file.bytes);
    // Wiped before the result is looked at, so that the refusal below and the import both have it
    // behind them.
    wipe(file.bytes); // a LessPass CSV holds passwords
    if (const auto *error = std::get_if<SiteImport::Error>(&parsed)) {
        refuse(QStringLiteral("“%1” cannot be imported: %2.")
                       .arg(QDir::toNativeSeparators(fileName), error->message));
        return;
    }
    const SiteImport::Sites sites = std::get<SiteImport::Sites>(std::move(parsed));
    if (sites.source == SiteImport::Source::LessPass) {
        add(sites);
        return;
    }
    // Tells Cancel from an empty answer: Cancel ends the import without a box, while an empty
    // password accepted with OK goes on to the check.
    bool given = false;
    QString masterPassword = QInputDialog::getText(
            window, QStringLiteral("Import Sites"),
            QStringLiteral(
                    "The master password of “%1”. Morlix adds nothing unless it gives the export's key ID.")
                    .arg(sites.fullName),
            QLineEdit::Password, {}, &given);
    if (!given) {
        wipe(masterPassword);
        emit finished();
        return;
    }
    // The worker gets the sites and the password by value, since this function returns before the
    // check ends; the lambda is mutable so that it can wipe what it holds.
    checker->start(
            [sites, masterPassword]() mutable {
                const SiteImport::KeyCheck check = SiteImport::checkMasterPassword(sites, masterPassword);
                wipe(masterPassword);
                return check;
            },
            [this, sites](SiteImport::KeyCheck check) {
                if (check == SiteImport::KeyCheck::Matches)
                    add(sites);
                else if (check == SiteImport::KeyCheck::OutOfMemory)
                    refuse(QStringLiteral(
                            "Checking the key ID needs 32 MiB of memory, which the system did not "
                            "give. Nothing was added; close other programs and try again."));
                else
                    refuse(QStringLiteral(
                            "This master password does not give the export's key ID. Nothing was "
                            "added."));
            });
    // Reached while the check may still be running, which works from the lambda's own password.
    wipe(masterPassword);
}

void SiteImporter::add(const SiteImport::Sites &sites)
{
    TreeModel *model = treeCommands->model();
    const QString folder = SiteImport::folderName(sites.source, QDate::currentDate());
    // The folder's name depends on the source and the day, so a second import on one day is
    // planned against the items of the first.
    const SiteImport::Plan plan = SiteImport::planFor(sites, SiteImport::itemsIn(*model, folder));
    // With nothing new, Undo gets no empty step; the summary is shown all the same.
    if (!plan.added.isEmpty())
        treeCommands->push(new ImportSites(model, tree, folder, plan.added));
    MessageBoxes::exec(MessageBoxes::importSummary(SiteImport::summary(sites, plan, folder)), window);
    emit finished();
}
