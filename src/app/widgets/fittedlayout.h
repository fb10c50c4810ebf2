#pragma once

class QDialog;
class QLineEdit;
class QMainWindow;
class QWidget;
class Ui_CharacterSetSettings;
class Ui_MainWindow;

// The forms place every widget at fixed coordinates drawn for one font. These keep that geometry
// wherever the texts fit and grow widgets, and the window, just enough where they do not; they
// fit again whenever a font, the style or the language of the form changes. Call them right after
// setupUi: the rectangles it leaves are where every fit starts.
// The main window's fitted size is its default and its minimum (less on a screen too low for it,
// where the tree gives up rows first); a larger window gives the tree the room. Two widgets the form
// does not draw: Find stands at the top of the tree's room while it is shown, and the clipboard's
// line where the selection count is.
void fitMainWindowForm(Ui_MainWindow &ui, QMainWindow *window, QLineEdit *find, QWidget *clipboardLine);
void fitCharacterSetForm(Ui_CharacterSetSettings &ui, QDialog *dialog);
