#pragma once

#include "files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

// The window's tests run from <folder>/Morlix.AppDir/usr/bin, like the installed application, and
// find their strings and settings files in <folder>, which belongs to that one test executable.
inline QString portableFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../../.."));
}

inline QString portableFile(const QString &name)
{
    return portableFolder() + QLatin1Char('/') + name;
}

inline void removePortableFiles()
{
    for (const char *name : {"morlixstrings.txt", "morlix.ini"}) {
        const QString path = portableFile(QLatin1String(name));
        QFile::remove(path);
        QDir(path).removeRecursively(); // a test may have put a directory in the file's place
    }
}

inline bool writePortableFile(const QString &name, const QByteArray &bytes)
{
    return writeFile(portableFile(name), bytes);
}

inline QByteArray readPortableFile(const QString &name)
{
    return readFile(portableFile(name));
}
