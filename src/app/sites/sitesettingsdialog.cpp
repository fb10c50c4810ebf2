/*
 * Edits the settings of one site and turns them back into the extra text of its item. The
 * constructor builds the fields, fills them from the site's record (or from the window's settings)
 * and then notes what they write, as the base for telling a change. From then on a change of a
 * field that affects the password ends in update(), which fits the visible rows and ranges to the
 * scheme and rewrites the summary and warnings. settings() and requirement() read the fields,
 * record() joins them, and extraText() is the result for the caller. accept() first lets the
 * counter finder run where a rule needs a counter.
 */
#include "app/sites/sitesettingsdialog.h"

#include "app/sites/strengthtext.h"
#include "app/widgets/charactersetsettings.h"
#include "app/widgets/standardbuttons.h"
#include "charset/charactersets.h"
#include "derive/strength.h"
#include "derive/stretched.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// The largest quint32. The counter field stops here, so the casts of its value to quint32 cannot
// overflow.
constexpr double counterMaximum = 4294967295.0;
constexpr int stretchedStartLength = 20;

// Names the set by what it resolves to. The two hexadecimal outputs have a fixed alphabet, so they
// are told by name alone; a mapped set gets its kind and its size, such as "Groups, 70 characters"
// for a grouped choice that resolves to 70.
QString describeSet(const CharacterSettingsState &state)
{
    const CharacterSets::Choice choice = CharacterSets::resolve(state);
    switch (choice.output) {
    case CharacterSets::Output::HexLowercase:
        return QStringLiteral("Hexadecimal, lower case");
    case CharacterSets::Output::HexUppercase:
        return QStringLiteral("Hexadecimal, upper case");
    case CharacterSets::Output::Mapped:
        break;
    }
    // The flags are asked in this order, so "All printable" wins if both are set, and "Custom" is
    // what remains when neither is.
    const QString kind = state.characterAllSelected ? QStringLiteral("All printable")
            : state.characterGroupedSelected        ? QStringLiteral("Groups")
                                                    : QStringLiteral("Custom");
    return QStringLiteral("%1, %2 characters").arg(kind).arg(choice.set.size());
}

// The scheme combo box's items, in this order.
constexpr SiteRecord::Scheme schemes[] = {SiteRecord::Scheme::Fast, SiteRecord::Scheme::Stretched,
                                          SiteRecord::Scheme::LessPass, SiteRecord::Scheme::Spectre};

// The upper limit of the length field for these settings. Only the fast scheme's depends on the
// hash function and the output; a Spectre site falls through to the same value, which does no harm
// as its length row is hidden and settings() does not read it.
int fullLengthOf(const SiteRecord::Settings &settings)
{
    if (settings.scheme == SiteRecord::Scheme::LessPass)
        return LessPass::maxLength;
    if (settings.scheme == SiteRecord::Scheme::Stretched)
        return Stretched::maxLength;
    return Derivation::fullLength(settings.hashIndex, CharacterSets::resolve(settings.choice).output);
}

// Where the stretched scheme starts: a-z, A-Z, 0-9 and special group 1, which nearly every site takes.
CharacterSettingsState stretchedStartSet()
{
    // Only what differs is set here: the letters, the digits and special group 1 keep the values a
    // new CharacterSettingsState has, so a change of those defaults changes this set too.
    CharacterSettingsState state;
    state.characterAllSelected = false;
    state.characterGroupedSelected = true;
    state.groupSpecial2Selected = state.groupSpecial3Selected = state.groupSpecial4Selected = false;
    return state;
}

} // namespace

// The order matters. All widgets must exist before showSettings(), because that runs update(),
// which touches nearly every one of them down to the OK button. The signals are connected after
// the fields are filled, so that filling them does not run update() for each value, and the
// initial state is noted last.
SiteSettingsDialog::SiteSettingsDialog(const QString &label, const QString &extraText, int windowHash,
                                       const CharacterSettingsState &windowChoice, QWidget *parent)
    : QDialog(parent),
      siteLabel(label),
      originalText(extraText),
      windowHash(windowHash),
      windowChoice(windowChoice)
{
    setObjectName(QStringLiteral("SiteSettingsDialog"));
    setWindowTitle(QStringLiteral("Site Settings: %1").arg(label));
    auto *layout = new QVBoxLayout(this);

    own = new QCheckBox(QStringLiteral("This &site has its own settings"), this);
    own->setObjectName(QStringLiteral("qcbOwnSettings"));
    layout->addWidget(own);
    problem = new QLabel(this);
    problem->setObjectName(QStringLiteral("qlSiteProblem"));
    problem->setWordWrap(true);
    // The text is built with the site's label, which must appear as typed even if it looks like
    // markup.
    problem->setTextFormat(Qt::PlainText);
    layout->addWidget(problem);

    form = new QFormLayout;
    // The items must stay in the order of the schemes array, since chosenScheme() and
    // showSettings() turn one into the other by index.
    scheme = new QComboBox(this);
    scheme->setObjectName(QStringLiteral("qcbSiteScheme"));
    scheme->addItems({QStringLiteral("Fast (compatible)"),
                      QStringLiteral("Stretched (Argon2id, about 0.1 s)"), QStringLiteral("LessPass 2"),
                      QStringLiteral("Master Password / Spectre")});
    scheme->setToolTip(QStringLiteral("Stretched makes each guess of the master password cost about 0.1 s "
                                      "and 64 MiB, so that a leaked password of this site no longer "
                                      "exposes it. LessPass 2 and Master Password / Spectre make the "
                                      "passwords those generators make. Each changes this site's password."));
    form->addRow(QStringLiteral("Scheme:"), scheme);
    hash = new QComboBox(this);
    hash->setObjectName(QStringLiteral("qcbSiteHash"));
    hash->addItems(Derivation::hashNames());
    hash->setMaxVisibleItems(15);
    form->addRow(QStringLiteral("Hash function:"), hash);

    auto *setRow = new QHBoxLayout;
    characterSet = new QLabel(this);
    characterSet->setObjectName(QStringLiteral("qlSiteCharacterSet"));
    characterSetButton = new QPushButton(QStringLiteral("C&hoose…"), this);
    characterSetButton->setObjectName(QStringLiteral("qpbSiteCharacterSet"));
    // Push buttons in a dialog are auto-default unless told otherwise, and this one could then
    // take the Enter key from OK.
    characterSetButton->setAutoDefault(false);
    setRow->addWidget(characterSet, 1);
    setRow->addWidget(characterSetButton);
    form->addRow(QStringLiteral("Character set:"), setRow);
    characterSetRow = setRow;

    length = new QSpinBox(this);
    length->setObjectName(QStringLiteral("qsbSiteLength"));
    // A spin box shows this text in place of its minimum. With a minimum of 0, a length of 0 thus
    // reads "Full"; update() clears the text where the minimum is a real length.
    length->setSpecialValueText(QStringLiteral("Full"));
    form->addRow(QStringLiteral("Length:"), length);

    // A double holds every counter a record can: up to 4294967295, beyond a spin box's int.
    counter = new QDoubleSpinBox(this);
    counter->setObjectName(QStringLiteral("qsbSiteCounter"));
    counter->setDecimals(0);
    counter->setRange(0, counterMaximum);
    counter->setSpecialValueText(QStringLiteral("0 = original"));
    form->addRow(QStringLiteral("Counter:"), counter);

    // The rule a password must meet, for sites that tell which characters they want.
    ruleBox = new QGroupBox(QStringLiteral("Must contain at least one of each:"), this);
    ruleBox->setObjectName(QStringLiteral("qgbSiteRule"));
    auto *ruleLayout = new QVBoxLayout(ruleBox);
    auto *groupsRow = new QHBoxLayout;
    requireLower = new QCheckBox(QStringLiteral("a &lowercase letter"), ruleBox);
    requireLower->setObjectName(QStringLiteral("qcbSiteRequireLower"));
    requireUpper = new QCheckBox(QStringLiteral("an &uppercase letter"), ruleBox);
    requireUpper->setObjectName(QStringLiteral("qcbSiteRequireUpper"));
    requireDigit = new QCheckBox(QStringLiteral("a &digit"), ruleBox);
    requireDigit->setObjectName(QStringLiteral("qcbSiteRequireDigit"));
    for (QCheckBox *group : {requireLower, requireUpper, requireDigit})
        groupsRow->addWidget(group);
    groupsRow->addStretch(1);
    ruleLayout->addLayout(groupsRow);
    auto *otherRow = new QHBoxLayout;
    requireOther = new QLineEdit(ruleBox);
    requireOther->setObjectName(QStringLiteral("qleSiteRequireOther"));
    requireOther->setPlaceholderText(QStringLiteral("e.g. !@#$"));
    requireOther->setToolTip(QStringLiteral("At least one of these characters"));
    auto *otherLabel = new QLabel(QStringLiteral("One of the o&ther characters:"), ruleBox);
    otherLabel->setBuddy(requireOther);
    otherRow->addWidget(otherLabel);
    otherRow->addWidget(requireOther, 1);
    ruleLayout->addLayout(otherRow);
    ruleProblem = new QLabel(ruleBox);
    ruleProblem->setObjectName(QStringLiteral("qlSiteRuleProblem"));
    ruleProblem->setWordWrap(true);
    ruleProblem->setTextFormat(Qt::PlainText);
    ruleProblem->hide();
    ruleLayout->addWidget(ruleProblem);
    form->addRow(ruleBox);

    login = new QLineEdit(this);
    login->setObjectName(QStringLiteral("qleSiteLogin"));
    form->addRow(QStringLiteral("Login:"), login);
    rulesRow = new QWidget(this);
    auto *rulesLayout = new QHBoxLayout(rulesRow);
    rulesLayout->setContentsMargins(0, 0, 0, 0);
    // The order is a contract: showSettings() and settings() reach these boxes as rules[0] to
    // rules[3] for lower case, upper case, digits and symbols.
    const std::array<std::pair<const char *, const char *>, 4> ruleNames{{{"qcbSiteLowercase", "a-z"},
                                                                          {"qcbSiteUppercase", "A-Z"},
                                                                          {"qcbSiteDigits", "0-9"},
                                                                          {"qcbSiteSymbols", "%!@"}}};
    for (const auto &[name, text] : ruleNames) {
        auto *box = new QCheckBox(QString::fromLatin1(text), rulesRow);
        box->setObjectName(QLatin1String(name));
        rulesLayout->addWidget(box);
        rules << box;
    }
    form->addRow(QStringLiteral("Characters:"), rulesRow);
    fullName = new QLineEdit(this);
    fullName->setObjectName(QStringLiteral("qleSiteFullName"));
    form->addRow(QStringLiteral("Full name:"), fullName);
    type = new QComboBox(this);
    type->setObjectName(QStringLiteral("qcbSiteType"));
    type->addItems({QStringLiteral("Maximum"), QStringLiteral("Long"), QStringLiteral("Medium"),
                    QStringLiteral("Short"), QStringLiteral("Basic"), QStringLiteral("PIN"),
                    QStringLiteral("Name"), QStringLiteral("Phrase")}); // in the order of Spectre::Template
    form->addRow(QStringLiteral("Type:"), type);
    algorithm = new QComboBox(this);
    algorithm->setObjectName(QStringLiteral("qcbSiteAlgorithm"));
    // Index and algorithm number are the same here, so the index is stored and restored without a
    // conversion.
    algorithm->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    form->addRow(QStringLiteral("Algorithm:"), algorithm);
    purpose = new QComboBox(this);
    purpose->setObjectName(QStringLiteral("qcbSitePurpose"));
    purpose->addItems({QStringLiteral("Password"), QStringLiteral("Login name"),
                       QStringLiteral("Security answer")}); // in the order of Spectre::Purpose
    form->addRow(QStringLiteral("Purpose:"), purpose);
    context = new QLineEdit(this);
    context->setObjectName(QStringLiteral("qleSiteContext"));
    context->setPlaceholderText(QStringLiteral("none"));
    form->addRow(QStringLiteral("Context:"), context);
    // The text a renamed site is made from is taken only from a valid record. It has no field to
    // edit, just the row below, but settings() and extraText() carry it along so that an edit here
    // does not lose it.
    const SiteRecord::Reading reading = SiteRecord::read(extraText);
    if (reading.kind == SiteRecord::Kind::Valid)
        publicText = reading.record.publicText.value_or(QString());
    if (!publicText.isEmpty()) {
        auto *madeFrom = new QLabel(publicText, this);
        madeFrom->setObjectName(QStringLiteral("qlSitePublicText"));
        madeFrom->setTextFormat(Qt::PlainText);
        madeFrom->setToolTip(QStringLiteral("The site was renamed and keeps the password of this text."));
        form->addRow(QStringLiteral("Made from:"), madeFrom);
    }
    note = new QLineEdit(this);
    note->setObjectName(QStringLiteral("qleSiteNote"));
    note->setPlaceholderText(QStringLiteral("Anything to remember about this site; it makes nothing"));
    // Read from the extra text itself and not from the record above, and kept so that extraText()
    // can tell whether the note was edited.
    initialNote = SiteRecord::noteOf(extraText);
    note->setText(initialNote);
    form->addRow(QStringLiteral("&Note:"), note);
    layout->addLayout(form);
    peerNote = new QLabel(QStringLiteral("This scheme makes its password from the master password exactly as "
                                         "typed, in UTF-8: a character above U+00FF counts as itself, not as "
                                         "\"?\"."),
                          this);
    peerNote->setObjectName(QStringLiteral("qlSitePeerNote"));
    peerNote->setWordWrap(true);
    layout->addWidget(peerNote);

    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("qlSiteSummary"));
    layout->addWidget(summary);
    weak = new QLabel(this);
    weak->setObjectName(QStringLiteral("qlSiteWeak"));
    weak->setWordWrap(true);
    weak->setTextFormat(Qt::PlainText);
    layout->addWidget(weak);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    StandardButtons::applyTexts(buttons);
    okButton = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    const SiteRecord::Effect effect = SiteRecord::effectOf(reading, windowHash, windowChoice);
    originalKind = effect.kind;
    // A record that makes no password has no usable settings to show. The fields then start from
    // the window's, with the reason above them, and the own-settings box is ticked so that they
    // can be edited right away.
    const bool refused = SiteRecord::makesNoPassword(effect.kind);
    if (refused) {
        problem->setText(SiteRecord::refusalText(label, effect)
                         + QStringLiteral(" OK with new settings here replaces them."));
        SiteRecord::Settings window;
        window.hashIndex = windowHash;
        window.choice = windowChoice;
        showSettings(window);
    } else {
        showSettings(effect.settings);
    }
    if (!refused && effect.requirement) {
        requireLower->setChecked(effect.requirement->lower);
        requireUpper->setChecked(effect.requirement->upper);
        requireDigit->setChecked(effect.requirement->digit);
        requireOther->setText(effect.requirement->oneOf);
    }
    problem->setVisible(!problem->text().isEmpty());
    // Ticked for a valid record and for a refused one; any other site follows the window and
    // starts unticked.
    own->setChecked(effect.kind == SiteRecord::Kind::Valid || refused);

    connect(own, &QCheckBox::toggled, this, &SiteSettingsDialog::update);
    // activated comes only from the user's choice, unlike currentIndexChanged. Filling the fields
    // from a record therefore does not replace its length, counter and set by the scheme's
    // starting values, and chooseStretched() has to call the handler itself.
    connect(scheme, &QComboBox::activated, this, &SiteSettingsDialog::handleSchemeChoice);
    connect(hash, &QComboBox::currentIndexChanged, this, &SiteSettingsDialog::update);
    connect(length, &QSpinBox::valueChanged, this, &SiteSettingsDialog::update);
    connect(counter, &QDoubleSpinBox::valueChanged, this, &SiteSettingsDialog::update);
    connect(characterSetButton, &QPushButton::clicked, this, &SiteSettingsDialog::chooseCharacterSet);
    // The note is left out on purpose of this list: it makes nothing, so neither the summary nor
    // the warnings depend on it.
    for (QLineEdit *text : {login, fullName, context})
        connect(text, &QLineEdit::textChanged, this, &SiteSettingsDialog::update);
    for (QCheckBox *rule : std::as_const(rules))
        connect(rule, &QCheckBox::toggled, this, &SiteSettingsDialog::update);
    for (QComboBox *box : {type, algorithm, purpose})
        connect(box, &QComboBox::currentIndexChanged, this, &SiteSettingsDialog::update);
    for (QCheckBox *group : {requireLower, requireUpper, requireDigit})
        connect(group, &QCheckBox::toggled, this, &SiteSettingsDialog::update);
    connect(requireOther, &QLineEdit::textChanged, this, &SiteSettingsDialog::update);
    update();
    // Noted from the fields and not from extraText, after update() has fitted the ranges. A record
    // that is merely worded differently from what write() gives therefore does not count as
    // changed until a field is.
    initialOwn = own->isChecked();
    initialRecord = SiteRecord::write(record());
}

// The settings hold no rule, so the requirement is added to the pinned record separately; without
// that line a rule ticked here would never reach the site's text.
SiteRecord::Record SiteSettingsDialog::record() const
{
    SiteRecord::Record record = SiteRecord::pinned(settings());
    record.requirement = requirement();
    return record;
}

// The rule is nothing when the site follows the window, when the scheme is a peer one, or when
// nothing is ticked or typed. The second case is needed because the ticks survive in the hidden
// box while LessPass or Spectre is chosen.
std::optional<SiteRecord::Requirement> SiteSettingsDialog::requirement() const
{
    if (!own->isChecked() || SiteRecord::isPeerScheme(chosenScheme()))
        return std::nullopt;
    const SiteRecord::Requirement rule{requireLower->isChecked(), requireUpper->isChecked(),
                                       requireDigit->isChecked(), requireOther->text()};
    return rule.any() ? std::optional(rule) : std::nullopt;
}

// The finder is asked by accept() and answers whether the dialog may close. Without one, OK closes
// the dialog with no search for a counter.
void SiteSettingsDialog::setCounterFinder(std::function<bool()> find)
{
    counterFinder = std::move(find);
}

QString SiteSettingsDialog::noCounterText(quint32 from, const QString &obstacle)
{
    // The last counter of a search that starts at from and tries counterSearchLimit of them, from
    // included: starting at 0 it is counterSearchLimit - 1. The comparison is turned round so that
    // nothing wraps: from + limit - 1 could pass 4294967295 and come out small, so the end is held
    // at that maximum instead.
    const quint32 last = from > 0xFFFFFFFFu - (SiteRecord::counterSearchLimit - 1)
            ? 0xFFFFFFFFu
            : from + (SiteRecord::counterSearchLimit - 1);
    const QString text = QStringLiteral("No counter up to %1 meets the rule").arg(last);
    return obstacle.isEmpty() ? text + u'.' : text + QStringLiteral(": ") + obstacle;
}

// Also what update() uses for a rule that cannot be met at all; the obstacle then gives the reason
// after the colon, while an empty one ends the sentence with a full stop.
void SiteSettingsDialog::showNoCounter(const QString &obstacle)
{
    ruleProblem->setText(QStringLiteral("⚠ ") + noCounterText(quint32(counter->value()), obstacle));
    ruleProblem->show();
}

bool SiteSettingsDialog::event(QEvent *event)
{
    // The base class goes first, so that the layout request has been dealt with before the height
    // is measured.
    const bool handled = QDialog::event(event);
    // A sentence shown after the dialog opened (the rule's, the weak warning) wraps to more lines than
    // the dialog has room for: it grows to hold them rather than squeeze them over the fields.
    if (event->type() == QEvent::LayoutRequest && isVisible() && layout()->hasHeightForWidth()) {
        // The height the wrapped labels need at the present width. The dialog only grows: at a
        // height of 500, a need of 560 resizes it to 560, while a need of 450 leaves it, so a size
        // the user chose is not taken back.
        const int needed = layout()->totalHeightForWidth(width());
        if (needed > height())
            resize(width(), needed);
    }
    return handled;
}

// The finder is asked last, after the cheap conditions, because it opens a view and starts a
// search; when it answers false the dialog stays open with its fields as they are. It can also
// return after this dialog was closed as Cancel, and accepting then would turn that Cancel into an
// OK.
void SiteSettingsDialog::accept()
{
    // A rule whose counter is still to be found: the finder shows the old/new view over this dialog.
    // The site's own counter is where the search starts, so a change of anything but the note asks.
    const bool changed = own->isChecked() != initialOwn || SiteRecord::write(record()) != initialRecord;
    if (counterFinder && requirement() && changed && !counterFinder())
        return;
    // Forgetting the master password closes the dialog while the view is open.
    if (isVisible())
        QDialog::accept();
}

// The scheme, hash function and set come first, then update() derives the ranges from them, and
// only then are length and counter set. A spin box cuts a value to its present range: at its
// initial maximum of 99, a length of 120 set too early would become 99.
void SiteSettingsDialog::showSettings(const SiteRecord::Settings &settings)
{
    // The position in schemes is the index in the combo box.
    scheme->setCurrentIndex(
            int(std::find(std::begin(schemes), std::end(schemes), settings.scheme) - std::begin(schemes)));
    hash->setCurrentIndex(settings.hashIndex);
    choice = settings.choice;
    // The peer schemes' fields start from their own defaults where the site has none.
    const LessPass::Profile &lessPass = settings.lessPass;
    const SiteRecord::SpectreSettings &spectre = settings.spectre;
    login->setText(lessPass.login);
    const std::array<bool, 4> used{lessPass.rules.lowercase, lessPass.rules.uppercase, lessPass.rules.digits,
                                   lessPass.rules.symbols};
    for (int i = 0; i < 4; ++i)
        rules[i]->setChecked(used[size_t(i)]);
    fullName->setText(spectre.fullName);
    type->setCurrentIndex(int(spectre.site.type));
    algorithm->setCurrentIndex(spectre.algorithm);
    purpose->setCurrentIndex(int(spectre.site.purpose));
    context->setText(spectre.site.context);
    // From here on the ranges are those of the scheme being shown, including the counter's minimum
    // of 1 for a peer scheme.
    update();
    switch (settings.scheme) {
    case SiteRecord::Scheme::LessPass:
        length->setValue(lessPass.length);
        counter->setValue(lessPass.counter);
        break;
    case SiteRecord::Scheme::Spectre:
        counter->setValue(spectre.site.counter);
        break;
    case SiteRecord::Scheme::Fast:
    case SiteRecord::Scheme::Stretched:
        length->setMaximum(fullLengthOf(settings));
        length->setValue(settings.variation.length);
        counter->setValue(settings.variation.counter);
        break;
    }
}

// What the fields stand for at this moment. With the box unticked that is the window's hash
// function and set plus the text the site is made from, whatever the disabled fields hold. A peer
// scheme fills only its own part and leaves the window's hash function and set in place, as it
// uses neither.
SiteRecord::Settings SiteSettingsDialog::settings() const
{
    SiteRecord::Settings settings;
    settings.hashIndex = windowHash;
    settings.choice = windowChoice;
    settings.publicText = publicText;
    if (!own->isChecked())
        return settings;
    settings.scheme = chosenScheme();
    switch (settings.scheme) {
    case SiteRecord::Scheme::LessPass:
        // Filled by position: login, the four rules in the order of their boxes, length, counter.
        settings.lessPass = {
                login->text(),
                {rules[0]->isChecked(), rules[1]->isChecked(), rules[2]->isChecked(), rules[3]->isChecked()},
                length->value(),
                quint32(counter->value())};
        return settings;
    case SiteRecord::Scheme::Spectre:
        settings.spectre.fullName = fullName->text();
        settings.spectre.algorithm = algorithm->currentIndex();
        // A plain cast of the index, which is why the combo box items must keep the order of the
        // enumeration; the purpose below works the same way.
        settings.spectre.site.type = Spectre::Template(type->currentIndex());
        settings.spectre.site.purpose = Spectre::Purpose(purpose->currentIndex());
        settings.spectre.site.context = context->text();
        settings.spectre.site.counter = quint32(counter->value());
        return settings;
    case SiteRecord::Scheme::Fast:
    case SiteRecord::Scheme::Stretched:
        break;
    }
    settings.hashIndex = hash->currentIndex();
    settings.choice = choice;
    settings.variation.length = length->value();
    settings.variation.counter = quint32(counter->value());
    return settings;
}

SiteRecord::Scheme SiteSettingsDialog::chosenScheme() const
{
    // A combo box with nothing chosen has index -1, which the clamp turns into 0, the fast scheme.
    return schemes[std::clamp(scheme->currentIndex(), 0, int(std::size(schemes)) - 1)];
}

bool SiteSettingsDialog::stretchedChosen() const
{
    return chosenScheme() == SiteRecord::Scheme::Stretched;
}

// For a caller that opens the dialog to move a site. A site that is stretched already keeps its
// set, length and counter; any other gets the starting values, just as if the user had picked the
// scheme.
void SiteSettingsDialog::chooseStretched()
{
    const bool wasStretched = own->isChecked() && stretchedChosen();
    own->setChecked(true);
    // The place of the stretched scheme in schemes. Setting it in code emits no activated, hence
    // the call below.
    scheme->setCurrentIndex(1);
    if (!wasStretched)
        handleSchemeChoice();
}

void SiteSettingsDialog::handleSchemeChoice()
{
    // Moving to the stretched scheme makes a new password anyway: start from what nearly every site
    // takes, at the original counter. Back on the fast scheme the fields stay, the length cut to fit.
    // A LessPass or Spectre site starts from that generator's defaults (length 16, counter 1).
    if (stretchedChosen()) {
        choice = stretchedStartSet();
        counter->setValue(0);
        // Brings the length range to that of the stretched scheme before the length is set. If the
        // hash function chosen before allowed only 16, a start of 20 would otherwise be cut to 16.
        update();
        length->setValue(stretchedStartLength);
    } else if (SiteRecord::isPeerScheme(chosenScheme())) {
        update();
        // The peer schemes count from 1, so the 0 of an original password becomes 1, while a
        // counter of 5 stays 5.
        counter->setValue(std::max(1.0, counter->value()));
        if (chosenScheme() == SiteRecord::Scheme::LessPass)
            length->setValue(LessPass::Profile().length);
    }
    // Needed for the fast scheme, which has no branch above: this is where its rows return and its
    // length is cut. After the others it brings the summary up to date.
    update();
}

// The text for the item, from the original where possible. If neither the settings nor the note
// changed, the original comes back character for character, even when it was refused or written in
// another form. A site that followed the window and still does counts as unchanged whatever was
// tried in its fields in between.
QString SiteSettingsDialog::extraText() const
{
    const SiteRecord::Record shown = record();
    if (own->isChecked() == initialOwn && (!initialOwn || SiteRecord::write(shown) == initialRecord)
        && note->text() == initialNote)
        return originalText;
    // Following the window again keeps what makes nothing but the note: the text it is made from.
    SiteRecord::Record kept;
    if (!publicText.isEmpty())
        kept.publicText = publicText;
    // The note goes on in both cases. A site that stops having its own settings but was renamed
    // thus ends with its public text and its note, and nothing else.
    return SiteRecord::withNote(own->isChecked() ? shown : kept, note->text());
}

void SiteSettingsDialog::chooseCharacterSet()
{
    CharacterSetSettings dialog(this);
    dialog.setSiteLabel(siteLabel);
    dialog.setWindowIcon(windowIcon());
    // Starts from this site's set, and the result is taken only on OK, so Cancel leaves the choice
    // as it was.
    dialog.setState(choice);
    if (dialog.exec() == QDialog::Accepted) {
        choice = dialog.getState();
        update();
    }
}

// Brings the whole form in line with its fields, in steps that build on each other: rows, then
// ranges, then the texts read from the fitted values. Changing a range can cut a value and so run
// this again from inside; that ends by itself, as the value then fits. The name hides
// QWidget::update(), so a call here does not ask for a repaint.
void SiteSettingsDialog::update()
{
    const bool ownChecked = own->isChecked();
    const SiteRecord::Scheme chosen = chosenScheme();
    const bool stretched = chosen == SiteRecord::Scheme::Stretched;
    const bool lessPass = chosen == SiteRecord::Scheme::LessPass;
    const bool spectre = chosen == SiteRecord::Scheme::Spectre;
    const bool peer = lessPass || spectre;
    for (QWidget *widget :
         {static_cast<QWidget *>(scheme), static_cast<QWidget *>(characterSetButton),
          static_cast<QWidget *>(length), static_cast<QWidget *>(counter), static_cast<QWidget *>(rulesRow),
          static_cast<QWidget *>(login), static_cast<QWidget *>(fullName), static_cast<QWidget *>(type),
          static_cast<QWidget *>(algorithm), static_cast<QWidget *>(purpose), static_cast<QWidget *>(context),
          static_cast<QWidget *>(ruleBox)})
        widget->setEnabled(ownChecked);
    hash->setEnabled(ownChecked && !stretched); // the stretched scheme uses none
    // Each scheme shows the fields it uses.
    form->setRowVisible(hash, !peer);
    form->setRowVisible(characterSetRow, !peer);
    form->setRowVisible(length, !spectre);
    form->setRowVisible(login, lessPass);
    form->setRowVisible(rulesRow, lessPass);
    // The peer schemes have rules of their own; the ticks stay for a return to fast or stretched.
    form->setRowVisible(ruleBox, !peer);
    for (QWidget *field :
         {static_cast<QWidget *>(fullName), static_cast<QWidget *>(type), static_cast<QWidget *>(algorithm),
          static_cast<QWidget *>(purpose), static_cast<QWidget *>(context)})
        form->setRowVisible(field, spectre);
    peerNote->setVisible(peer);
    counter->setMinimum(peer ? 1 : 0);
    // The text stands for the minimum whatever that is, so it must go when the minimum is 1, or
    // counter 1 would read "0 = original".
    counter->setSpecialValueText(peer ? QString() : QStringLiteral("0 = original"));

    // The length follows the scheme, the hash function and the mode; a value beyond the new maximum is
    // cut. A stretched password has a length of its own, at least one character of each class.
    SiteRecord::Settings site;
    // Built from the fields even when the box is unticked, because the ranges belong to the fields
    // on show; settings() would give the window's then.
    site.scheme = chosen;
    site.hashIndex = hash->currentIndex();
    site.choice = choice;
    // A stretched password holds a character of each class, so it cannot be shorter than their
    // number.
    const qsizetype classes = Stretched::alphabetFor(choice).classes.size();
    length->setMinimum(lessPass            ? LessPass::minLength
                               : stretched ? int(std::max<qsizetype>(Stretched::minLength, classes))
                                           : 0);
    length->setSpecialValueText(stretched || lessPass ? QString() : QStringLiteral("Full"));
    length->setMaximum(fullLengthOf(site));
    characterSet->setText(describeSet(choice));

    // Read only now, after the ranges have cut what did not fit, so that the summary shows the
    // values that would be written.
    const SiteRecord::Settings shown = settings();
    // Each pass starts from an enabled button and the checks below may turn it off; otherwise a
    // fault the user has mended would keep it disabled.
    okButton->setEnabled(true);
    QString text;
    if (shown.scheme == SiteRecord::Scheme::LessPass) {
        // With no kind of character ticked there is nothing to make a password from, so the
        // summary asks for one and OK waits.
        const LessPass::Rules &r = shown.lessPass.rules;
        text = r.any() ? QStringLiteral("%1 characters · LessPass 2 · counter %2")
                                 .arg(shown.lessPass.length)
                                 .arg(shown.lessPass.counter)
                        + QStringLiteral(" · ") + strengthText(shown)
                       : QStringLiteral("Tick at least one kind of character");
        okButton->setEnabled(r.any());
    } else if (shown.scheme == SiteRecord::Scheme::Spectre) {
        const Spectre::Site &m = shown.spectre.site;
        text = QStringLiteral("%1 · Spectre algorithm %2 · counter %3")
                        .arg(type->currentText(), QString::number(shown.spectre.algorithm))
                        .arg(m.counter)
                + QStringLiteral(" · ") + strengthText(shown);
    } else {
        const CharacterSets::Choice resolved = CharacterSets::resolve(shown.choice);
        const int full = fullLengthOf(shown);
        // A hexadecimal output draws on 16 digits, a mapped one on its resolved set. With a full
        // length of 64, a length of 12 and counter 2, a fast hexadecimal site reads "64 characters
        // from 16 · 12 long · counter 2", followed by its strength.
        const int from = resolved.output == CharacterSets::Output::Mapped ? int(resolved.set.size()) : 16;
        const bool stretchedShown = shown.scheme == SiteRecord::Scheme::Stretched;
        text = from == 0 ? QStringLiteral("The character set is empty")
                : stretchedShown
                ? QStringLiteral("%1 characters from %2 · stretched").arg(shown.variation.length).arg(from)
                : QStringLiteral("%1 characters from %2").arg(full).arg(from);
        // The stretched text has the length in front already, and a fast length of 0 means the
        // full one, which is there as well.
        if (shown.variation.length > 0 && !stretchedShown)
            text += QStringLiteral(" · %1 long").arg(shown.variation.length);
        if (shown.variation.counter > 0)
            text += QStringLiteral(" · counter %1").arg(shown.variation.counter);
        // An empty set has no strength to tell.
        if (from > 0)
            text += QStringLiteral(" · ") + strengthText(shown);
    }
    if (!ownChecked)
        text = QStringLiteral("The window's settings: ") + text;
    summary->setText(text);
    // A rule no counter can meet is said at once, and OK waits for a rule or a set that can.
    const std::optional<SiteRecord::Requirement> rule = requirement();
    // Empty both when there is no rule and when nothing stands against it. In either case a
    // sentence left from an earlier pass, or from a search that found no counter, is hidden again.
    const QString obstacle = rule ? SiteRecord::ruleObstacle(shown, *rule) : QString();
    if (obstacle.isEmpty()) {
        ruleProblem->hide();
    } else {
        showNoCounter(obstacle);
        // Comes after the scheme's own check and can only disable, so it does not undo that one's
        // result.
        okButton->setEnabled(false);
    }
    // Judged on the settings in force, so a site that follows the window is warned about as well;
    // a weak password does not keep OK from working.
    const QString warning = Strength::weakWarning(shown);
    weak->setText(warning.isEmpty() ? QString() : QStringLiteral("⚠ ") + warning);
    weak->setVisible(!warning.isEmpty());
}
