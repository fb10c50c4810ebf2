#include "app/sites/sitesettingsdialog.h"

#include "app/sites/strengthtext.h"
#include "app/widgets/charactersetsettings.h"
#include "charset/charactersets.h"
#include "derive/stretched.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr double counterMaximum = 4294967295.0;
constexpr int stretchedStartLength = 20;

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
    const QString kind = state.characterAllSelected ? QStringLiteral("All printable")
            : state.characterGroupedSelected        ? QStringLiteral("Groups")
                                                    : QStringLiteral("Custom");
    return QStringLiteral("%1, %2 characters").arg(kind).arg(choice.set.size());
}

int fullLengthOf(const SiteRecord::Settings &settings)
{
    if (settings.scheme == SiteRecord::Scheme::Stretched)
        return Stretched::maxLength;
    return Derivation::fullLength(settings.hashIndex, CharacterSets::resolve(settings.choice).output);
}

// Where the stretched scheme starts: a-z, A-Z, 0-9 and special group 1, which nearly every site takes.
CharacterSettingsState stretchedStartSet()
{
    CharacterSettingsState state;
    state.characterAllSelected = false;
    state.characterGroupedSelected = true;
    state.groupSpecial2Selected = state.groupSpecial3Selected = state.groupSpecial4Selected = false;
    return state;
}

} // namespace

SiteSettingsDialog::SiteSettingsDialog(const QString &label, const QString &extraText, int windowHash,
                                       const CharacterSettingsState &windowChoice, QWidget *parent)
    : QDialog(parent), originalText(extraText), windowHash(windowHash), windowChoice(windowChoice)
{
    setObjectName(QStringLiteral("SiteSettingsDialog"));
    setWindowTitle(QStringLiteral("Site Settings: %1").arg(label));
    auto *layout = new QVBoxLayout(this);

    own = new QCheckBox(QStringLiteral("This site has its own settings"), this);
    own->setObjectName(QStringLiteral("qcbOwnSettings"));
    layout->addWidget(own);
    problem = new QLabel(this);
    problem->setObjectName(QStringLiteral("qlSiteProblem"));
    problem->setWordWrap(true);
    problem->setTextFormat(Qt::PlainText);
    layout->addWidget(problem);

    auto *form = new QFormLayout;
    scheme = new QComboBox(this);
    scheme->setObjectName(QStringLiteral("qcbSiteScheme"));
    scheme->addItems(
            {QStringLiteral("Fast (compatible)"), QStringLiteral("Stretched (Argon2id, about 0.1 s)")});
    scheme->setToolTip(QStringLiteral("Stretched makes each guess of the master password cost about 0.1 s "
                                      "and 64 MiB, so that a leaked password of this site no longer "
                                      "exposes it. It changes this site's password."));
    form->addRow(QStringLiteral("Scheme:"), scheme);
    hash = new QComboBox(this);
    hash->setObjectName(QStringLiteral("qcbSiteHash"));
    hash->addItems(Derivation::hashNames());
    hash->setMaxVisibleItems(15);
    form->addRow(QStringLiteral("Hash function:"), hash);

    auto *setRow = new QHBoxLayout;
    characterSet = new QLabel(this);
    characterSet->setObjectName(QStringLiteral("qlSiteCharacterSet"));
    characterSetButton = new QPushButton(QStringLiteral("Choose…"), this);
    characterSetButton->setObjectName(QStringLiteral("qpbSiteCharacterSet"));
    characterSetButton->setAutoDefault(false);
    setRow->addWidget(characterSet, 1);
    setRow->addWidget(characterSetButton);
    form->addRow(QStringLiteral("Character set:"), setRow);

    length = new QSpinBox(this);
    length->setObjectName(QStringLiteral("qsbSiteLength"));
    length->setSpecialValueText(QStringLiteral("Full"));
    form->addRow(QStringLiteral("Length:"), length);

    // A double holds every counter a record can: up to 4294967295, beyond a spin box's int.
    counter = new QDoubleSpinBox(this);
    counter->setObjectName(QStringLiteral("qsbSiteCounter"));
    counter->setDecimals(0);
    counter->setRange(0, counterMaximum);
    counter->setSpecialValueText(QStringLiteral("0 = original"));
    form->addRow(QStringLiteral("Counter:"), counter);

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
    initialNote = SiteRecord::noteOf(extraText);
    note->setText(initialNote);
    form->addRow(QStringLiteral("&Note:"), note);
    layout->addLayout(form);

    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("qlSiteSummary"));
    layout->addWidget(summary);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    const SiteRecord::Effect effect = SiteRecord::effectOf(reading, windowHash, windowChoice);
    originalKind = effect.kind;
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
    problem->setVisible(!problem->text().isEmpty());
    own->setChecked(effect.kind == SiteRecord::Kind::Valid || refused);

    connect(own, &QCheckBox::toggled, this, &SiteSettingsDialog::update);
    connect(scheme, &QComboBox::activated, this, &SiteSettingsDialog::handleSchemeChoice);
    connect(hash, &QComboBox::currentIndexChanged, this, &SiteSettingsDialog::update);
    connect(length, &QSpinBox::valueChanged, this, &SiteSettingsDialog::update);
    connect(counter, &QDoubleSpinBox::valueChanged, this, &SiteSettingsDialog::update);
    connect(characterSetButton, &QPushButton::clicked, this, &SiteSettingsDialog::chooseCharacterSet);
    update();
    initialOwn = own->isChecked();
    initialRecord = SiteRecord::write(SiteRecord::pinned(settings()));
}

void SiteSettingsDialog::showSettings(const SiteRecord::Settings &settings)
{
    scheme->setCurrentIndex(settings.scheme == SiteRecord::Scheme::Stretched ? 1 : 0);
    hash->setCurrentIndex(settings.hashIndex);
    choice = settings.choice;
    length->setMaximum(fullLengthOf(settings));
    length->setValue(settings.variation.length);
    counter->setValue(settings.variation.counter);
}

SiteRecord::Settings SiteSettingsDialog::settings() const
{
    SiteRecord::Settings settings;
    settings.publicText = publicText;
    if (!own->isChecked()) {
        settings.hashIndex = windowHash;
        settings.choice = windowChoice;
        return settings;
    }
    settings.scheme = stretchedChosen() ? SiteRecord::Scheme::Stretched : SiteRecord::Scheme::Fast;
    settings.hashIndex = hash->currentIndex();
    settings.choice = choice;
    settings.variation.length = length->value();
    settings.variation.counter = quint32(counter->value());
    return settings;
}

bool SiteSettingsDialog::stretchedChosen() const
{
    return scheme->currentIndex() == 1;
}

void SiteSettingsDialog::chooseStretched()
{
    const bool wasStretched = own->isChecked() && stretchedChosen();
    own->setChecked(true);
    scheme->setCurrentIndex(1);
    if (!wasStretched)
        handleSchemeChoice();
}

void SiteSettingsDialog::handleSchemeChoice()
{
    // Moving to the stretched scheme makes a new password anyway: start from what nearly every site
    // takes, at the original counter. Back on the fast scheme the fields stay, the length cut to fit.
    if (stretchedChosen()) {
        choice = stretchedStartSet();
        counter->setValue(0);
        update();
        length->setValue(stretchedStartLength);
    }
    update();
}

QString SiteSettingsDialog::extraText() const
{
    const QString record = SiteRecord::write(SiteRecord::pinned(settings()));
    if (own->isChecked() == initialOwn && (!initialOwn || record == initialRecord)
        && note->text() == initialNote)
        return originalText;
    // Following the window again keeps what makes nothing but the note: the text it is made from.
    SiteRecord::Record kept;
    if (!publicText.isEmpty())
        kept.publicText = publicText;
    return SiteRecord::withNote(own->isChecked() ? SiteRecord::pinned(settings()) : kept, note->text());
}

void SiteSettingsDialog::chooseCharacterSet()
{
    CharacterSetSettings dialog(this);
    dialog.setWindowIcon(windowIcon());
    dialog.setState(choice);
    if (dialog.exec() == QDialog::Accepted) {
        choice = dialog.getState();
        update();
    }
}

void SiteSettingsDialog::update()
{
    const bool ownChecked = own->isChecked();
    const bool stretched = stretchedChosen();
    for (QWidget *widget : {static_cast<QWidget *>(scheme), static_cast<QWidget *>(characterSetButton),
                            static_cast<QWidget *>(length), static_cast<QWidget *>(counter)})
        widget->setEnabled(ownChecked);
    hash->setEnabled(ownChecked && !stretched); // the stretched scheme uses none
    // The length follows the scheme, the hash function and the mode; a value beyond the new maximum is
    // cut. A stretched password has a length of its own, at least one character of each class.
    SiteRecord::Settings site;
    site.scheme = stretched ? SiteRecord::Scheme::Stretched : SiteRecord::Scheme::Fast;
    site.hashIndex = hash->currentIndex();
    site.choice = choice;
    const qsizetype classes = Stretched::alphabetFor(choice).classes.size();
    length->setMinimum(stretched ? int(std::max<qsizetype>(Stretched::minLength, classes)) : 0);
    length->setSpecialValueText(stretched ? QString() : QStringLiteral("Full"));
    length->setMaximum(fullLengthOf(site));
    characterSet->setText(describeSet(choice));

    const SiteRecord::Settings shown = settings();
    const CharacterSets::Choice resolved = CharacterSets::resolve(shown.choice);
    const int full = fullLengthOf(shown);

    const int from = resolved.output == CharacterSets::Output::Mapped ? int(resolved.set.size()) : 16;
    const bool stretchedShown = shown.scheme == SiteRecord::Scheme::Stretched;
    QString text = from == 0 ? QStringLiteral("The character set is empty")
            : stretchedShown
            ? QStringLiteral("%1 characters from %2 · stretched").arg(shown.variation.length).arg(from)
            : QStringLiteral("%1 characters from %2").arg(full).arg(from);
    if (shown.variation.length > 0 && !stretchedShown)
        text += QStringLiteral(" · %1 long").arg(shown.variation.length);
    if (shown.variation.counter > 0)
        text += QStringLiteral(" · counter %1").arg(shown.variation.counter);
    if (from > 0)
        text += QStringLiteral(" · ") + strengthText(shown);
    if (!ownChecked)
        text = QStringLiteral("The window's settings: ") + text;
    summary->setText(text);
}
