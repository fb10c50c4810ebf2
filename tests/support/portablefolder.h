#pragma once

#include "files.h"
#include "io/portablefolder.h"

#include <QDir>
#include <QFile>
#include <QString>

// The window's tests run from <folder>/Morlix.AppDir/usr/bin, like the installed application, and
// find their strings and settings files in <folder>, which belongs to that one test executable.
inline QString portableFile(const QString &name)
{
    return QDir::cleanPath(portableFilePath(name));
}

inline QString portableFolder()
{
    return portableFile(QString());
}

// The two files and their numbered backups ("NAME.~N~"), which every save of a session may leave.
inline void removePortableFiles()
{
    const QDir folder(portableFolder());
    for (const QString &name : {stringsFileName, settingsFileName}) {
        QStringList entries{name};
        entries << folder.entryList({name + QStringLiteral(".~*~")},
                                    QDir::AllEntries | QDir::System | QDir::Hidden);
        for (const QString &entry : entries) {
            const QString path = folder.filePath(entry);
            QFile::remove(path);
            QDir(path).removeRecursively(); // a test may have put a directory in the file's place
        }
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
