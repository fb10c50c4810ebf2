#pragma once

// Dialogs worked as the user does: each one a command opens is handed to the next action in turn.

#include "modalbox.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <functional>

using Act = std::function<void(QDialog *)>;

// Runs command() and hands the n-th modal dialog it opens (message boxes included) to acts[n]; a
// dialog still open afterwards is rejected, so a failed check fails the test instead of hanging it.
// Returns the window titles of the dialogs seen.
inline QStringList workDialogs(const std::function<void()> &command, const QList<Act> &acts)
{
    QStringList seen;
    QList<QPointer<QWidget>> handled;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || handled.contains(dialog))
            return;
        handled << dialog;
        seen << dialog->windowTitle();
        const auto close = qScopeGuard([dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
        if (seen.size() <= acts.size())
            acts.at(seen.size() - 1)(dialog);
    });
    poll.start();
    command();
    return seen;
}

inline void pressButton(QDialog *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (ModalBox::shownText(button) == text) {
            button->click();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no button ") + text));
}

// While it lives, presses the button of that text in every dialog of that object name that opens
// (a rename's old/new view, say), so that commands which open one now and then run on.
class DialogAnswerer
{
public:
    DialogAnswerer(QString objectName, QString buttonText)
        : objectName(std::move(objectName)), buttonText(std::move(buttonText))
    {
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || dialog->objectName() != this->objectName)
                return;
            ++answered;
            pressButton(dialog, this->buttonText);
        });
        poll.start();
    }

    int answered = 0;

private:
    QString objectName;
    QString buttonText;
    QTimer poll;
};
