#pragma once

#include "derive/derivation.h"

#include <QString>

// Where the window's Copy takes its text from: the whole result box, or the user's selection in it.
enum class CopySource { WholeText, Selection };

// The text that the window's Copy hands to the clipboard for a derived password, once the result
// box has taken it: the box splits paragraphs at LF, CR, CR LF, U+2029, U+FDD0 and U+FDD1, and gives
// each paragraph end and U+2028 as LF and U+00A0 as a space. A selection of the whole result gives
// the same text as the whole: one password, one clipboard text. Empty for a refused derivation.
QString clipboardText(const Derivation::Result &result, CopySource source = CopySource::WholeText);
