#pragma once

class QMainWindow;
class QString;

// Sets the main window's title and keeps it readable: where Qt draws the title bar itself (Wayland
// without server-side decorations, as on GNOME and weston) and the window is too narrow for the
// whole title, the title bar shows "Morlix" instead of a title cut off in the middle of a word, and
// the whole title again once the window is wide enough. Elsewhere the title stays whole.
void keepTitleReadable(QMainWindow *window, const QString &title);

// What such a title bar shows of `title` in a window `frameWidth` pixels wide, frame included.
QString readableTitle(const QString &title, int frameWidth);
