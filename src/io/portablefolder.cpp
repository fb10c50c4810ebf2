#include "io/portablefolder.h"

#include <QCoreApplication>
#include <QDir>

QString portableFilePath(const QString &fileName)
{
    // The executable's folder is a canonical path (no links in it), so the ".." steps can be cleaned
    // away without leading elsewhere; messages then name the file as the user knows it.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../../../") + fileName);
}
