#include "app/widgets/charactersetsettings.h"

#include "app/widgets/charactersetfit.h"
#include "app/widgets/morlixicon.h"
#include "ui_charactersetsettings.h"

#include <QEvent>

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
    fitCharacterSetForm(*ui, this);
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

void CharacterSetSettings::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QDialog::changeEvent(event);
}

void CharacterSetSettings::handleRadioButtonClick()
{
    ui->qgbGrouped->setEnabled(false);
    ui->qleCustom->setEnabled(false);
    if (ui->qrbGrouped->isChecked())
        ui->qgbGrouped->setEnabled(true);
    else if (ui->qrbCustom->isChecked())
        ui->qleCustom->setEnabled(true);
}

void CharacterSetSettings::handleGroupBoxClick()
{
    ui->qgbGrouped->setEnabled(true);
    ui->qleCustom->setEnabled(false);
    ui->qrbGrouped->setChecked(true);
}
