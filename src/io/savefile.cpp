#include "io/savefile.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

// Not QSaveFile: killed between naming its temporary file and the rename, it leaves a file with a
// new random name each time, and those pile up. A fixed temporary name cannot pile up.
SaveResult saveFileAtomically(const QString &fileName, const QByteArray &bytes)
{
    QFileInfo info(fileName);
    if (info.isSymLink()) // replace what the link points to, not the link
        info.setFile(info.symLinkTarget());
    if (info.isDir())
        return SaveResult::OpenFailed;
    const QString target = info.absoluteFilePath();
    const QString temporary = target + QStringLiteral(".saving");

    QFile file(temporary);
    // Unbuffered, so that a full disk shows in write() and not only when it is too late.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return SaveResult::OpenFailed;
    const bool written = file.write(bytes) == bytes.size() && fsync(file.handle()) == 0;
    file.close();
    if (written && info.exists())
        QFile::setPermissions(temporary, QFile::permissions(target));
    if (!written
        || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temporary);
        return SaveResult::WriteFailed;
    }
    return SaveResult::Saved;
}
