#pragma once

#include <QIcon>

// Morlix's own window icon. Read as the PNG it is: a reader left to guess the format first loads
// every image plugin to ask whether it knows the file, which a window that shows PNGs only never needs.
QIcon morlixIcon();
