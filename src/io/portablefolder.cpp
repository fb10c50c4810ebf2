#include "io/portablefolder.h"

#include <QCoreApplication>

QString portableFilePath(const QString &fileName)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../../../") + fileName;
}
