#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

struct SeenBox
{
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Runs command(); if it opens a modal message box, records what the user would see and presses OK.
template<class Command>
SeenBox closeMessageBoxOf(Command command)
{
    SeenBox seen;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || seen.shown)
            return;
        seen = {true, box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    command();
    return seen;
}

// While it lives, answers every modal message box that opens: one with an "Overwrite" button by
// pressing the button named by answer, any other by OK. Records each as "title | text | detail".
class BoxAnswerer
{
public:
    explicit BoxAnswerer(QString answer = QStringLiteral("Cancel")) : answer(std::move(answer))
    {
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [this] { answerOpenBox(); });
        poll.start();
    }

    QStringList seen;

private:
    void answerOpenBox()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        seen << box->windowTitle() + QStringLiteral(" | ") + box->text() + QStringLiteral(" | ")
                        + box->informativeText();
        const bool isQuestion = box->icon() == QMessageBox::Question;
        for (QAbstractButton *button : box->buttons()) {
            const QString name = button->text().remove(QLatin1Char('&'));
            if (name == (isQuestion ? answer : QStringLiteral("OK"))) {
                button->click();
                return;
            }
        }
        box->reject(); // a box this helper does not know must not hang the test
    }

    QString answer;
    QTimer poll;
};
