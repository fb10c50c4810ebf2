#pragma once

#include <QByteArray>
#include <QString>

enum class SaveResult { Saved, OpenFailed, WriteFailed };

// Replaces fileName with bytes: they go to "<fileName>.saving", reach the disk, and only then take
// the file's place by a rename. A failure at any point (full disk, crash, kill) leaves the previous
// file whole; at most that one temporary file is left behind, and the next save reuses it.
// OpenFailed: nothing was written.
SaveResult saveFileAtomically(const QString &fileName, const QByteArray &bytes);
