#pragma once

#include "derive/fingerprint.h"

#include <QIcon>

// Icons that Morlix draws itself at any size, so they look the same with every icon theme or none.
namespace SymbolIcons {

// A fingerprint symbol in its colour, filling the square; on a dark background with a light edge.
QIcon symbol(Fingerprint::Symbol symbol, bool darkBackground);

// Stands in for a symbol that is still being computed: never a symbol of a partial password.
QIcon placeholder();

// The warning that some characters of the master password count as "?".
QIcon warning();

} // namespace SymbolIcons
