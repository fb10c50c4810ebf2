#pragma once

#include "import/siteimport.h"

#include <QObject>

class LatestWorker;
class QAction;
class QWidget;
class StringsView;
class TreeCommands;

// File › Import Sites…: a LessPass or Spectre export's sites into a folder of the tree, one step for
// Undo. A Spectre export asks for the master password first and adds nothing unless it gives the
// export's key ID; that check costs scrypt, so it runs on a worker while the window stays usable.
class SiteImporter : public QObject
{
    Q_OBJECT

public:
    SiteImporter(QWidget *window, StringsView *tree, QAction *importAction, TreeCommands *treeCommands);

    // Asks for the file, then imports it.
    void chooseFile();
    // Reads and imports fileName; every outcome ends in one box (the summary or why nothing was added).
    void importFile(const QString &fileName);

signals:
    // The import is over: the summary or the refusal has been shown (for whoever waits for it).
    void finished();

private:
    void add(const SiteImport::Sites &sites);
    void refuse(const QString &text);

    QWidget *window;
    StringsView *tree;
    QAction *importAction;
    TreeCommands *treeCommands;
    LatestWorker *checker;
};
