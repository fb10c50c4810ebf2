#pragma once

#include "charset/charactersettingsstate.h"

#include <QDialog>

#include <memory>

class Ui_CharacterSetSettings;

// The modal dialog whose widgets are the one holder of the character set choice. It opens with the
// keyboard on the choice in force: its radio button, or the custom text's field.
class CharacterSetSettings : public QDialog
{
    Q_OBJECT

public:
    explicit CharacterSetSettings(QWidget *parent = nullptr);
    ~CharacterSetSettings() override;

    CharacterSettingsState getState() const;
    void setState(CharacterSettingsState state);

    // Names the site whose own character set the dialog chooses: "Character Set Settings: posteo.de".
    void setSiteLabel(const QString &label);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    void handleRadioButtonClick();
    void handleGroupBoxClick(); // kept though no signal reaches it: part of the dialog's fixed interface

private:
    void applyTitle();

    std::unique_ptr<Ui_CharacterSetSettings> ui;
    QString formTitle;
    QString siteLabel;
};
