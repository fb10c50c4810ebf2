/*
 * Shows a character set choice in a dialog and reads it back. getState and setState copy between
 * the widgets and a CharacterSettingsState, so the widgets themselves hold the current choice and
 * no second copy has to be kept in step. The two click handlers tie the group box and the custom
 * field to the mode each belongs to.
 */
#include "charset/charactersetsettings.h"

#include "app/fittedlayout.h"
#include "ui_charactersetsettings.h"

#include <QEvent>

CharacterSetSettings::CharacterSetSettings(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui_CharacterSetSettings>())
{
    ui->setupUi(this);
    // Needs the widgets that setupUi has just created.
    fitCharacterSetForm(*ui, this);
}

// Defined here, where Ui_CharacterSetSettings is a complete type, which unique_ptr needs to delete
// it.
CharacterSetSettings::~CharacterSetSettings() = default;

CharacterSettingsState CharacterSetSettings::getState() const
{
    CharacterSettingsState state;
    state.characterAllSelected = ui->qrbAll->isChecked();
    state.characterGroupedSelected = ui->qrbGrouped->isChecked();
    state.charactersHexLowercaseSelected = ui->qrbHexL->isChecked();
    state.charactersHexUppercaseSelected = ui->qrbHexU->isChecked();
    state.charactersCustomSelected = ui->qrbCustom->isChecked();
    state.groupAlphaLowercaseSelected = ui->qcbAlphaL->isChecked();
    state.groupAlphaUppercaseSelected = ui->qcbAlphaU->isChecked();
    state.groupNumSelected = ui->qcbNum->isChecked();
    state.groupSpecial1Selected = ui->qcbSpecial1->isChecked();
    state.groupSpecial2Selected = ui->qcbSpecial2->isChecked();
    state.groupSpecial3Selected = ui->qcbSpecial3->isChecked();
    state.groupSpecial4Selected = ui->qcbSpecial4->isChecked();
    state.customCharacterSet = ui->qleCustom->text();
    return state;
}

void CharacterSetSettings::setState(CharacterSettingsState state)
{
    // The radio group refuses to uncheck its checked button: with several modes set the last
    // wins, with none the previous one stays.
    ui->qrbAll->setChecked(state.characterAllSelected);
    ui->qrbGrouped->setChecked(state.characterGroupedSelected);
    ui->qrbHexL->setChecked(state.charactersHexLowercaseSelected);
    ui->qrbHexU->setChecked(state.charactersHexUppercaseSelected);
    ui->qrbCustom->setChecked(state.charactersCustomSelected);
    // Ticks and custom text are filled in whatever the mode is, so they are there when the user
    // switches to it.
    ui->qcbAlphaL->setChecked(state.groupAlphaLowercaseSelected);
    ui->qcbAlphaU->setChecked(state.groupAlphaUppercaseSelected);
    ui->qcbNum->setChecked(state.groupNumSelected);
    ui->qcbSpecial1->setChecked(state.groupSpecial1Selected);
    ui->qcbSpecial2->setChecked(state.groupSpecial2Selected);
    ui->qcbSpecial3->setChecked(state.groupSpecial3Selected);
    ui->qcbSpecial4->setChecked(state.groupSpecial4Selected);
    ui->qleCustom->setText(state.customCharacterSet);
    // Only a change of qrbGrouped reaches the enabling rule by itself; apply it for every mode.
    handleRadioButtonClick();
}

void CharacterSetSettings::changeEvent(QEvent *event)
{
    // setupUi put in the texts of the language in use at that time; they have to be set again
    // after a switch.
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QDialog::changeEvent(event);
}

void CharacterSetSettings::handleRadioButtonClick()
{
    // Both are switched off first, so All and the two hexadecimal modes, which use neither, leave
    // both disabled.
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
    // Checking this button unchecks the mode chosen before, as the radio buttons form one
    // exclusive group.
    ui->qrbGrouped->setChecked(true);
}
