#pragma once

#include <QByteArrayView>

// All of bytes to fd, through short writes and interruptions; false with errno set when it fails.
bool writeAll(int fd, QByteArrayView bytes);
