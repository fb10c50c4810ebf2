#pragma once

#include "app/widgets/messageboxes.h"

#include "modalbox.h"

#include <QMetaEnum>
#include <QStringList>

// The boxes the window shows, compared with what a test saw of one: the window's own description
// is the expectation, so a test names the box instead of restating its words.

// "title | text | detail", as BoxAnswerer records a box.
inline QString boxLine(const MessageBoxes::Box &box)
{
    return box.title + QStringLiteral(" | ") + box.text + QStringLiteral(" | ") + box.informativeText;
}

inline QString iconName(QMessageBox::Icon icon)
{
    return QString::fromLatin1(QMetaEnum::fromType<QMessageBox::Icon>().valueToKey(icon));
}

// A button's word as a box shows it: its own text without its mnemonic's marker, or the offscreen
// platform's word for a standard one.
inline QString shownWord(const MessageBoxes::Button &button)
{
    using A = MessageBoxes::Answer;
    if (!button.text.isEmpty())
        return QString(button.text).remove(QLatin1Char('&'));
    const QList<std::pair<A, const char *>> words{{A::Ok, "OK"},
                                                  {A::Save, "Save"},
                                                  {A::Discard, "Discard"},
                                                  {A::Cancel, "Cancel"},
                                                  {A::Overwrite, "Overwrite"},
                                                  {A::Remove, "Remove"},
                                                  {A::Pin, "Pin and Save"},
                                                  {A::Merge, "Merge"},
                                                  {A::KeepMine, "Keep Mine"},
                                                  {A::TakeTheirs, "Take Theirs"},
                                                  {A::Restore, "Restore"},
                                                  {A::NotNow, "Not Now"},
                                                  {A::StartEmpty, "Start Empty"}};
    for (const auto &[answer, word] : words) {
        if (answer == button.answer)
            return QString::fromLatin1(word);
    }
    return QString();
}

inline QString describeBox(const QString &icon, const QString &title, const QString &text,
                           const QString &detail, QStringList buttons, const QString &defaultButton)
{
    buttons.sort();
    return QStringList{icon, title, text, detail, buttons.join(QLatin1Char(',')), defaultButton}.join(
            QStringLiteral(" | "));
}

// Everything the user sees of a box in one line: icon, title, text, detail, buttons, default.
inline QString describe(const SeenBox &seen)
{
    return describeBox(iconName(seen.icon), seen.title, seen.text, seen.informativeText, seen.buttonTexts,
                       seen.defaultButton);
}

inline QString describe(const MessageBoxes::Box &box)
{
    QStringList buttons;
    QString defaultButton;
    for (const MessageBoxes::Button &button : box.buttons) {
        buttons << shownWord(button);
        if (button.answer == box.defaultButton)
            defaultButton = shownWord(button);
    }
    return describeBox(iconName(box.icon), box.title, box.text, box.informativeText, buttons, defaultButton);
}
