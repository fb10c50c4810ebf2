#pragma once

#include <QDialog>
#include <QStringList>

// What a merge is about to do to the window's strings or settings, one line per change, with OK
// and Cancel: nothing changes before OK.
class MergePreviewDialog : public QDialog
{
    Q_OBJECT

public:
    // fileName: the file (or copy) merged in; changes: in the user's words, in the tree's order.
    MergePreviewDialog(const QString &fileName, const QStringList &changes, QWidget *parent = nullptr);
};
