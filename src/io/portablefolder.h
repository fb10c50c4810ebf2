#pragma once

#include <QString>

// The user's files lie three levels above the executable: the portable folder around the AppDir.
QString portableFilePath(const QString &fileName);

inline const QString stringsFileName = QStringLiteral("morlixstrings.txt");
inline const QString settingsFileName = QStringLiteral("morlix.ini");
