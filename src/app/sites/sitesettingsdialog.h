#pragma once

#include "charset/charactersettingsstate.h"
#include "derive/siterecord.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;

// Strings › Site Settings…: a site's own hash function, character set, length, counter and rule for
// its password, or a LessPass or Spectre site's fields, and its note. It opens with what the site
// uses now, so that OK without a change keeps its password and its line; the text a renamed site is
// made from stays whatever is changed.
class SiteSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    SiteSettingsDialog(const QString &label, const QString &extraText, int windowHash,
                       const CharacterSettingsState &windowChoice, QWidget *parent = nullptr);

    // The text that OK leaves after the site's label: the one it had when nothing was changed, a
    // record that names hash and set explicitly, or empty when the site follows the window again.
    QString extraText() const;

    // What the widgets stand for, as the site would use it.
    SiteRecord::Settings settings() const;

    // Own settings on the stretched scheme, from its starting values; a stretched site keeps its own.
    void chooseStretched();

    // The rule of "Must contain at least one of each:", on the fast and the stretched scheme of a site
    // with its own settings; none when nothing is ticked or typed.
    std::optional<SiteRecord::Requirement> requirement() const;
    // OK with a rule and a change hands the dialog to find(), which finds the first counter that meets
    // the rule and shows the old/new view over the dialog; the dialog stays open when it answers false.
    void setCounterFinder(std::function<bool()> find);
    // Said under the rule, until it or a setting changes: no counter from the dialog's own upwards
    // meets it, and why, when that can be told.
    void showNoCounter(const QString &obstacle = {});
    // "No counter up to N meets the rule", the last of the counters a search from from tries.
    static QString noCounterText(quint32 from, const QString &obstacle = {});

    void accept() override;

protected:
    bool event(QEvent *event) override;

private:
    // The record OK writes for the widgets, without the note.
    SiteRecord::Record record() const;
    SiteRecord::Scheme chosenScheme() const;
    bool stretchedChosen() const;
    void handleSchemeChoice();
    void showSettings(const SiteRecord::Settings &settings);
    void chooseCharacterSet();
    void update();

    QString siteLabel; // as the titles name the site
    QString originalText;
    SiteRecord::Kind originalKind;
    QString publicText; // a renamed site's old label, which its password is still made from
    QString initialNote;
    CharacterSettingsState choice;
    int windowHash;
    CharacterSettingsState windowChoice;
    // What the widgets held when the dialog opened, to tell an OK without a change.
    bool initialOwn = false;
    QString initialRecord;

    QCheckBox *own;
    QLabel *problem;
    QComboBox *scheme;
    QComboBox *hash;
    QLabel *characterSet;
    QPushButton *characterSetButton;
    QSpinBox *length;
    QDoubleSpinBox *counter;
    // The peer schemes' own fields.
    QLineEdit *login;
    QList<QCheckBox *> rules; // lowercase, uppercase, digits, symbols
    QWidget *rulesRow;
    QLineEdit *fullName;
    QComboBox *type;
    QComboBox *algorithm;
    QComboBox *purpose;
    QLineEdit *context;
    QLabel *peerNote;
    QFormLayout *form;
    QLayout *characterSetRow;
    QPushButton *okButton;
    QLineEdit *note;
    QLabel *summary;
    QLabel *weak; // settings whose passwords depend little on the master password
    QGroupBox *ruleBox;
    QCheckBox *requireLower;
    QCheckBox *requireUpper;
    QCheckBox *requireDigit;
    QLineEdit *requireOther;
    QLabel *ruleProblem;
    std::function<bool()> counterFinder;
};
