#pragma once

#include <QByteArray>
#include <QString>

enum class SaveResult { Saved, OpenFailed, WriteFailed };

// Replaces fileName with bytes through a temporary file and a rename, so that a failure at any
// point (full disk, crash, kill) leaves the previous file whole. OpenFailed: nothing was written.
SaveResult saveFileAtomically(const QString &fileName, const QByteArray &bytes);
