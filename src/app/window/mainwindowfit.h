#pragma once

class QLineEdit;
class QMainWindow;
class QWidget;
class Ui_MainWindow;

// Fits the main window's form to its fonts and texts (the rules are in app/widgets/fittedlayout.h);
// call it right after setupUi: the rectangles it leaves are where every fit starts.
// The fitted size is the window's default and its minimum (less on a screen too low for it, where the
// tree gives up rows first); a larger window gives the tree the room. Two widgets the form does not
// draw: Find stands at the top of the tree's room while it is shown, the clipboard's line where the
// selection count is, and the warning about a made password above the result box while it is shown
// (its room, too, comes from the tree).
void fitMainWindowForm(Ui_MainWindow &ui, QMainWindow *window, QLineEdit *find, QWidget *clipboardLine,
                       QWidget *madeWarning);
