#pragma once

#include "charset/charactersettingsstate.h"

#include <QDialog>

#include <memory>

class Ui_CharacterSetSettings;

// The modal dialog whose widgets are the one holder of the character set choice.
class CharacterSetSettings : public QDialog
{
    Q_OBJECT

public:
    explicit CharacterSetSettings(QWidget *parent = nullptr);
    ~CharacterSetSettings() override;

    CharacterSettingsState getState() const;
    void setState(CharacterSettingsState state);

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void handleRadioButtonClick();
    void handleGroupBoxClick(); // kept though no signal reaches it: part of the dialog's fixed interface

private:
    std::unique_ptr<Ui_CharacterSetSettings> ui;
};
