#pragma once

class QDialog;
class Ui_CharacterSetSettings;

// Fits the character set dialog's form to its fonts and texts (the rules are in fittedlayout.h); call
// it right after setupUi: the rectangles it leaves are where every fit starts.
void fitCharacterSetForm(Ui_CharacterSetSettings &ui, QDialog *dialog);
