#pragma once

#include "strings/itempath.h"
#include "strings/stringsfile.h"

#include <QList>
#include <QString>

class TreeModel;

// A site's own settings that a backup holds and the strings file no longer does: what an older
// Morlix leaves when it saves a file with site records (it drops every one).
struct LostRecord
{
    ItemPath path;
    QString record; // the whole text after the label, as the backup has it
};

// The items of now (found by their path of labels) whose line holds no text after the label while
// the same item in backup holds a site record (valid, damaged or newer; a note is no record).
QList<LostRecord> recordsLostSince(const QList<StringsFile::Line> &backup, const TreeModel &now);

// Whether the text after a label is a site record (valid, damaged or newer), not a note.
bool isSiteRecord(const QString &extraText);

// How many items of these lines hold a site record.
qsizetype siteRecordCount(const QList<StringsFile::Line> &lines);

// Whether lines hold a site record line (label and record) that backup does not: one a restore from
// backup could not give back.
bool holdsRecordsMissingFrom(const QList<StringsFile::Line> &lines, const QList<StringsFile::Line> &backup);
