#pragma once

#include <QByteArray>
#include <QString>

// Overwrites a secret's memory in a way the compiler keeps, then empties it.
void wipe(QString &secret);
void wipe(QByteArray &secret);
