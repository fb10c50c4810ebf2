#pragma once

#include <QDialogButtonBox>
#include <QString>

// The standard buttons' words with their mnemonics, alike under every platform theme: Qt's own
// theme says "OK", "Cancel", "Save" and "Discard" with none, so Alt and a letter would reach none.
namespace StandardButtons {

// The word of a standard button the window shows; empty for one it does not use.
QString text(QDialogButtonBox::StandardButton button);

// Gives each standard button of buttons its word.
void applyTexts(QDialogButtonBox *buttons);

} // namespace StandardButtons
