#pragma once

#include <QByteArray>
#include <QString>

// Overwrites a secret's memory in a way the compiler keeps, then empties it.
void wipe(QString &secret);
void wipe(QByteArray &secret);
// Overwrites the buffer that a copy shares with its original, such as a widget's own text, without
// detaching: the original reads as zeros until it is replaced, which the caller does next.
void wipeShared(const QString &secret);
