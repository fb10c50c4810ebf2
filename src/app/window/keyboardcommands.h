#pragma once

class QMainWindow;
class Ui_MainWindow;

// Ctrl+Return makes the password from anywhere in the window (Make Morlix's own Alt+M comes from its
// text), and the window takes the keyboard back whenever one of its boxes or dialogs closes.
void installKeyboardCommands(Ui_MainWindow &ui, QMainWindow *window);
