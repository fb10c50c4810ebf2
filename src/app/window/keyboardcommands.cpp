/*
 * Gives the main window its keyboard handling: shortcuts that click the Make button, and an event
 * filter that reactivates the window after a dialog hides, both owned by the window.
 */
#include "app/window/keyboardcommands.h"

#include "ui_mainwindow.h"

#include <QDialog>
#include <QEvent>
#include <QShortcut>
#include <QTimer>

namespace {

// Without a window manager nobody hands the focus back when a modal box closes, and every key,
// shortcuts included, would go nowhere until the user clicks the window.
class FocusKeeper : public QObject
{
public:
    explicit FocusKeeper(QMainWindow *window) : QObject(window), window(window)
    {
        window->installEventFilter(this);
        // Covers dialogs that already exist; later ones are caught by the ChildPolished branch.
        for (QDialog *dialog : window->findChildren<QDialog *>(Qt::FindDirectChildrenOnly))
            dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // ChildAdded would be too early: the child is still under construction then, and the cast
        // to QDialog would fail.
        if (watched == window && event->type() == QEvent::ChildPolished) {
            if (auto *dialog = qobject_cast<QDialog *>(static_cast<QChildEvent *>(event)->child()))
                dialog->installEventFilter(this);
        } else if (event->type() == QEvent::Hide && qobject_cast<QDialog *>(watched)) {
            // Runs once the hiding has finished; a follow-up modal box opened meanwhile keeps the
            // focus. With the window as context, the call is dropped if the window is destroyed
            // first.
            QTimer::singleShot(0, window, [window = window] {
                if (window->isVisible() && !QApplication::activeModalWidget())
                    window->activateWindow();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QMainWindow *window;
};

} // namespace

void installKeyboardCommands(Ui_MainWindow &ui, QMainWindow *window)
{
    QPushButton *make = ui.qpbMakeMorlix;
    // Qt reports the main Return key and the keypad's Enter as different keys.
    for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(keys, window);
        QObject::connect(shortcut, &QShortcut::activated, make, &QPushButton::click);
    }
    new FocusKeeper(window);
}
