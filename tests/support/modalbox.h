#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStringList>
#include <QTest>
#include <QTimer>

struct SeenBox
{
    bool shown = false;
    QString title;
    QString text;
    QString informativeText;
    Qt::TextFormat textFormat = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QStringList buttonTexts; // without mnemonic markers, in no particular order
    QString defaultButton;
    QString answered; // the button pressed; "Escape" when the box had to be escaped
};

namespace ModalBox {

inline QString shownText(const QAbstractButton *button)
{
    return button ? QString(button->text()).remove(QLatin1Char('&')) : QString();
}

// Presses the button of that text or, when there is none, what Escape does; a box that ignores
// Escape is closed all the same. Either way the box is gone afterwards.
inline QString answer(QMessageBox *box, const QString &buttonText)
{
    for (QAbstractButton *button : box->buttons()) {
        if (shownText(button) == buttonText) {
            button->click();
            return buttonText;
        }
    }
    QTest::keyClick(box, Qt::Key_Escape);
    if (box->isVisible())
        box->done(QMessageBox::Cancel);
    return QStringLiteral("Escape");
}

} // namespace ModalBox

// Runs command() and answers each modal message box it opens, in order: the first with the button
// named answers[0], the next with answers[1], and so on; boxes beyond the answers are escaped. Every
// box is closed on every path, so a wrong answer or a failed check makes the test fail, not hang.
// With waitForBoxes, waits up to five seconds after command() for that many boxes (queued ones).
template<class Command>
QList<SeenBox> answerMessageBoxesOf(Command command, const QStringList &answers = {}, int waitForBoxes = 0)
{
    QList<SeenBox> seen;
    QList<QPointer<QMessageBox>> handled;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || handled.contains(box))
            return;
        handled << box;
        const QString wanted = seen.size() < answers.size() ? answers.at(seen.size()) : QString();
        SeenBox shown;
        const auto closeBox = qScopeGuard([&] {
            shown.answered = ModalBox::answer(box, wanted);
            seen << shown;
        });
        shown.shown = true;
        shown.title = box->windowTitle();
        shown.text = box->text();
        shown.informativeText = box->informativeText();
        shown.textFormat = box->textFormat();
        shown.icon = box->icon();
        shown.buttons = box->standardButtons();
        for (const QAbstractButton *button : box->buttons())
            shown.buttonTexts << ModalBox::shownText(button);
        shown.defaultButton = ModalBox::shownText(box->defaultButton());
    });
    poll.start();
    command();
    if (waitForBoxes > 0)
        (void)QTest::qWaitFor([&] { return seen.size() >= waitForBoxes; });
    return seen;
}

// Runs command(); if it opens a modal message box, records what the user would see and presses OK.
template<class Command>
SeenBox closeMessageBoxOf(Command command)
{
    const QList<SeenBox> seen = answerMessageBoxesOf(command, {QStringLiteral("OK")});
    return seen.isEmpty() ? SeenBox() : seen.first();
}

// While it lives (across several commands, and boxes queued for later), answers every modal message
// box that opens: a question with the button named by answer, any other with OK. Records each as
// "title | text | detail".
class BoxAnswerer
{
public:
    // answer for every question; byText for the questions whose text begins with one of its keys.
    explicit BoxAnswerer(QString answer = QStringLiteral("Cancel"),
                         QList<std::pair<QString, QString>> byText = {})
        : answer(std::move(answer)), byText(std::move(byText))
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
        QString given = box->icon() == QMessageBox::Question ? answer : QStringLiteral("OK");
        for (const auto &[start, word] : byText) {
            if (box->text().startsWith(start))
                given = word;
        }
        ModalBox::answer(box, given);
    }

    QString answer;
    QList<std::pair<QString, QString>> byText;
    QTimer poll;
};
