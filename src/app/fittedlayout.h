#pragma once

class QDialog;
class QMainWindow;
class Ui_CharacterSetSettings;
class Ui_MainWindow;

// The forms place every widget at fixed coordinates drawn for one font. These keep that geometry
// wherever the texts fit and grow widgets, and the window, just enough where they do not; they
// fit again whenever a font, the style or the language of the form changes. Call them right after
// setupUi: the rectangles it leaves are where every fit starts.
void fitMainWindowForm(Ui_MainWindow &ui, QMainWindow *window);
void fitCharacterSetForm(Ui_CharacterSetSettings &ui, QDialog *dialog);
