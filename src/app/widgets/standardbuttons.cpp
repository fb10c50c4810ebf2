/*
 * Maps four standard dialog buttons to fixed words and writes those words onto the buttons of a
 * box.
 */
#include "app/widgets/standardbuttons.h"

#include <QAbstractButton>

#include <utility>

namespace StandardButtons {

QString text(QDialogButtonBox::StandardButton button)
{
    using D = QDialogButtonBox;
    static const std::pair<D::StandardButton, const char *> words[]{
            {D::Ok, "&OK"}, {D::Cancel, "&Cancel"}, {D::Save, "&Save"}, {D::Discard, "&Discard"}};
    for (const auto &[standard, word] : words) {
        if (standard == button)
            return QString::fromLatin1(word);
    }
    return QString();
}

void applyTexts(QDialogButtonBox *buttons)
{
    for (QAbstractButton *button : buttons->buttons()) {
        // A button added with custom text reports NoButton here, which matches no row of the
        // table, so its text stays.
        const QString word = text(buttons->standardButton(button));
        if (!word.isEmpty())
            button->setText(word);
    }
}

} // namespace StandardButtons
