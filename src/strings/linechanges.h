#pragma once

#include "strings/itempath.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// A change of one item's extra text (a site's own settings, or a note), and for a rename its label,
// to be written into a copy of the strings file that may hold other lines than the window's tree:
// the item is found there by its path of labels (before the rename), and nothing else of that copy
// changes.
struct LineChange
{
    ItemPath path;
    QString extraText; // empty for none
    std::optional<QString> label; // the new label of a rename
};

// The file's bytes with each change made, written as Save Strings writes them; nothing when the
// file holds no item at one of the paths.
std::optional<QByteArray> withLineChanges(QByteArrayView file, const QList<LineChange> &changes);
