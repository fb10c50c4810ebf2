#include "app/widgets/charactersetsettings.h"

#include "app/widgets/charactersetfit.h"
#include "app/widgets/morlixicon.h"
#include "app/widgets/standardbuttons.h"
#include "ui_charactersetsettings.h"

#include <QEvent>
#include <QShowEvent>

#include <array>

namespace {

struct ButtonField
{
    bool CharacterSettingsState::*flag;
    QAbstractButton *button;
};

// The twelve flags of the choice and the buttons that hold them, in the record's order: the five
// radio buttons, then the seven check boxes.
std::array<ButtonField, 12> buttonFields(const Ui_CharacterSetSettings &ui)
{
    using S = CharacterSettingsState;
    return {{{&S::characterAllSelected, ui.qrbAll},
             {&S::characterGroupedSelected, ui.qrbGrouped},
             {&S::charactersHexLowercaseSelected, ui.qrbHexL},
             {&S::charactersHexUppercaseSelected, ui.qrbHexU},
             {&S::charactersCustomSelected, ui.qrbCustom},
             {&S::groupAlphaLowercaseSelected, ui.qcbAlphaL},
             {&S::groupAlphaUppercaseSelected, ui.qcbAlphaU},
             {&S::groupNumSelected, ui.qcbNum},
             {&S::groupSpecial1Selected, ui.qcbSpecial1},
             {&S::groupSpecial2Selected, ui.qcbSpecial2},
             {&S::groupSpecial3Selected, ui.qcbSpecial3},
             {&S::groupSpecial4Selected, ui.qcbSpecial4}}};
}

} // namespace

CharacterSetSettings::CharacterSetSettings(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui_CharacterSetSettings>())
{
    ui->setupUi(this);
    setWindowIcon(morlixIcon());
    StandardButtons::applyTexts(ui->buttonBox);
    formTitle = windowTitle();
    fitCharacterSetForm(*ui, this);
    handleRadioButtonClick();
}

CharacterSetSettings::~CharacterSetSettings() = default;

CharacterSettingsState CharacterSetSettings::getState() const
{
    CharacterSettingsState state;
    for (const auto &[flag, button] : buttonFields(*ui))
        state.*flag = button->isChecked();
    state.customCharacterSet = ui->qleCustom->text();
    return state;
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the dialog's interface takes the record by value.
void CharacterSetSettings::setState(CharacterSettingsState state)
{
    // The radio group refuses to uncheck its checked button: with several modes set the last
    // wins, with none the previous one stays.
    for (const auto &[flag, button] : buttonFields(*ui))
        button->setChecked(state.*flag);
    ui->qleCustom->setText(state.customCharacterSet);
    // Only a change of qrbGrouped reaches the enabling rule by itself; apply it for every mode.
    handleRadioButtonClick();
}

void CharacterSetSettings::setSiteLabel(const QString &label)
{
    siteLabel = label;
    applyTitle();
}

void CharacterSetSettings::applyTitle()
{
    // The form's title followed by the site, the way Site Settings' title names it.
    if (!siteLabel.isEmpty())
        setWindowTitle(QStringLiteral("%1: %2").arg(formTitle, siteLabel));
}

void CharacterSetSettings::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        StandardButtons::applyTexts(ui->buttonBox);
        formTitle = windowTitle();
        applyTitle();
    }
    QDialog::changeEvent(event);
}

void CharacterSetSettings::showEvent(QShowEvent *event)
{
    // The one dialog of the window keeps the focus where the last opening left it; each opening
    // starts on the choice in force, so that the arrow keys move from it and typing edits a custom set.
    if (!event->spontaneous()) {
        QWidget *choice = ui->qrbCustom->isChecked() ? static_cast<QWidget *>(ui->qleCustom) : nullptr;
        for (QRadioButton *mode : {ui->qrbAll, ui->qrbGrouped, ui->qrbHexL, ui->qrbHexU}) {
            if (mode->isChecked())
                choice = mode;
        }
        if (choice)
            choice->setFocus(Qt::OtherFocusReason);
    }
    QDialog::showEvent(event);
}

void CharacterSetSettings::handleRadioButtonClick()
{
    ui->qgbGrouped->setEnabled(false);
    ui->qleCustom->setEnabled(false);
    if (ui->qrbGrouped->isChecked())
        ui->qgbGrouped->setEnabled(true);
    else if (ui->qrbCustom->isChecked())
        ui->qleCustom->setEnabled(true);
    // Grouped's button shows no text: the group box's letter chooses it while the box is disabled,
    // and once it is enabled, leads into the groups as the box's own mnemonic.
    ui->qrbGrouped->setShortcut(
            ui->qrbGrouped->isChecked() ? QKeySequence() : QKeySequence::mnemonic(ui->qgbGrouped->title()));
}

void CharacterSetSettings::handleGroupBoxClick()
{
    ui->qgbGrouped->setEnabled(true);
    ui->qleCustom->setEnabled(false);
    ui->qrbGrouped->setChecked(true);
}
