/*
 * Checks the dialog that chooses the character set, both alone and as the one MainWindow keeps and
 * reopens. The choice travels as a CharacterSettingsState: setState puts it into the widgets,
 * getState reads it back, and the tests compare whole records. In a window, runDialog opens the
 * dialog and hands it to a lambda, which must end it by OK or a rejection; afterwards the tests
 * read the kept dialog and the window's count label. Mode, groups and custom text are separate
 * parts of the record, so several tests set parts that the chosen mode does not use.
 */
#include "app/sites/sitesettingsdialog.h"
#include "app/widgets/charactersetsettings.h"
#include "app/window/mainwindow.h"
#include "charset/charactersets.h"

#include "characterdialog.h"
#include "charsetstate.h"
#include "portablefoldertest.h"
#include "shown.h"
#include "widgetlookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace {

// The order matters: the group boxes take clicks only in Grouped mode and the text field takes
// keys only in Custom mode. From the defaults it leaves Custom chosen, numbers and special group 4
// off, and "abc" typed. The clicks on the two boxes toggle, so a second call would turn them on
// again. The point near the left edge hits the indicator, since Qt ignores clicks on a check box
// or radio button beyond its indicator and label.
void changeEverything(CharacterSetSettings *dialog)
{
    QTest::mouseClick(widget(*dialog, "qrbGrouped"), Qt::LeftButton, {}, QPoint(8, 9));
    QTest::mouseClick(widget(*dialog, "qcbNum"), Qt::LeftButton, {}, QPoint(8, 9));
    QTest::mouseClick(widget(*dialog, "qcbSpecial4"), Qt::LeftButton, {}, QPoint(8, 9));
    QTest::mouseClick(widget(*dialog, "qrbCustom"), Qt::LeftButton, {}, QPoint(8, 9));
    QTest::keyClicks(widget(*dialog, "qleCustom"), QStringLiteral("abc"));
}

QString countLabel(const MainWindow &window)
{
    return widget<QLabel>(window, "qlCurrentCharacterSet")->text();
}

} // namespace

// No starting files are passed to the base class, so a window here begins with the defaults, for
// which the label shows 94 characters.
class TestCharacterSetSettings : public PortableFolderTest
{
    Q_OBJECT

private slots:
    void formWidgets_data();
    void formWidgets();
    void groupLabelsShowTheirCharacters();
    void freshDialogHoldsTheDefaults();
    void rejectingRestoresTheWholeChoice_data();
    void rejectingRestoresTheWholeChoice();
    void okKeepsTheChoiceAndRefreshesTheCount();
    void groupsAndCustomTextSurviveAnotherMode();
    void onlyTheChosenModesWidgetsAreEnabled_data();
    void onlyTheChosenModesWidgetsAreEnabled();
    void setStateWithNoOrSeveralModes();
    void groupBoxClickChoosesGrouped();
    void opensOnTheChoiceInForce_data();
    void opensOnTheChoiceInForce();
    void siteSettingsChoiceNamesTheSite();
    void altGChoosesGroupedThenLeadsIntoTheGroups();
    void languageChangeAppliesTheTextsAgain();
};

// One row per widget of the form, tested by formWidgets. The columns must keep the order and types
// in which row streams its values.
void TestCharacterSetSettings::formWidgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("enabled");

    // Builds the expected tooltip from "!" to "~": 0x7E - 0x21 + 1 = 94 characters. The space at
    // 0x20 is left out.
    QString all = QStringLiteral("All characters are: ");
    for (char16_t c = 0x21; c <= 0x7E; ++c)
        all += QChar(c);
    // The name serves twice, as the row's tag in the test report and as the object name to look
    // up.
    auto row = [](const char *name, const char *className, const char *parent, const QString &text,
                  const QString &toolTip, bool checked, bool enabled) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(className)
                            << QString::fromLatin1(parent) << text << toolTip << checked << enabled;
    };
    // The texts as shown. Where each widget is depends on the font: tst_layout.
    const char *dialog = "CharacterSetSettings";
    // The checked value is compared for buttons only; in the rows of other widgets it is a filler.
    row("buttonBox", "QDialogButtonBox", dialog, {}, {}, false, true);
    row("qrbAll", "QRadioButton", dialog, QStringLiteral("All printable ASCII characters"), all, true, true);
    row("qrbGrouped", "QRadioButton", dialog, {}, QStringLiteral("Choose from these grouped character sets"),
        false, true);
    row("qrbCustom", "QRadioButton", dialog, QStringLiteral("Custom:"),
        QStringLiteral("Type in your own character set"), false, true);
    row("qgbGrouped", "QGroupBox", dialog, QStringLiteral("Character Groups"),
        QStringLiteral("Choose from these grouped character sets"), false, false);
    // Label and tooltip of the seven groups in their order in the form; the loop below has the
    // same count written out. The boxes start checked yet disabled, because All is the mode of a
    // new dialog.
    const char *groups[][3] = {
            {"qcbAlphaL", "a-z", "All lowercase alphabetical characters: abcdefghijklmnopqrstuvwxyz"},
            {"qcbAlphaU", "A-Z", "All uppercase alphabetic characters: ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
            {"qcbNum", "0-9", "All numeric characters: 0123456789"},
            {"qcbSpecial1", "!?#-+.,;:_", "Special characters group 1"},
            {"qcbSpecial2", "<({[]})>", "Special characters group 2"},
            {"qcbSpecial3", "@$%&*=", "Special characters group 3"},
            {"qcbSpecial4", "\"'/\\^`|~", "Special characters group 4"},
    };
    for (int i = 0; i < 7; ++i) {
        row(groups[i][0], "QCheckBox", "qgbGrouped", QString::fromLatin1(groups[i][1]),
            QString::fromLatin1(groups[i][2]), true, false);
    }
    row("qleCustom", "QLineEdit", dialog, {}, {}, false, false);
    row("qrbHexL", "QRadioButton", dialog, QStringLiteral("Lowercase Hexadecimal"),
        QStringLiteral("Hash in lowercase hexadecimal representation, for example: "
                       "c9c250bbbefd882735846efea671c690e056122d"),
        false, true);
    row("qrbHexU", "QRadioButton", dialog, QStringLiteral("Uppercase Hexadecimal"),
        QStringLiteral("Hash in uppercase hexadecimal representation, for example: "
                       "C9C250BBBEFD882735846EFEA671C690E056122D"),
        false, true);
}

// Looks one widget up by name in a fresh dialog, compares what widgets have in common, and then
// what belongs to its class.
void TestCharacterSetSettings::formWidgets()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, parentName);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(bool, checked);
    QFETCH(bool, enabled);

    const CharacterSetSettings dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("CharacterSetSettings"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Character Set Settings"));
    // Lower bounds and not exact sizes, as the layout grows with the font.
    QVERIFY(dialog.width() >= 234 && dialog.height() >= 292);
    QVERIFY(!dialog.windowIcon().isNull());
    auto *w = dialog.findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    // The direct parent matters: the group check boxes must sit inside the group box for its
    // enabled state to pass on to them.
    QCOMPARE(w->parent()->objectName(), parentName);
    QCOMPARE(w->toolTip(), toolTip);
    QCOMPARE(w->isEnabled(), enabled);
    // Takes in both radio buttons and check boxes, which derive from QAbstractButton.
    if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        QCOMPARE(shownText(button->text()), text);
        QCOMPARE(button->isChecked(), checked);
    } else if (auto *box = qobject_cast<QGroupBox *>(w)) {
        QCOMPARE(shownText(box->title()), text);
        // The box must have no check mark of its own, since the radio button beside it makes the
        // choice.
        QVERIFY(!box->isCheckable());
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        QVERIFY(edit->text().isEmpty());
        // Without a validator the field takes whatever is typed, and 32767 is the length limit
        // QLineEdit has by default.
        QVERIFY(!edit->validator());
        QCOMPARE(edit->maxLength(), 32767);
    } else if (auto *buttons = qobject_cast<QDialogButtonBox *>(w)) {
        QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(buttons->orientation(), Qt::Horizontal);
    }
    QCOMPARE(w->font().pointSize(), 9);
}

void TestCharacterSetSettings::groupLabelsShowTheirCharacters()
{
    const CharacterSetSettings dialog;
    // Groups 1 to 3 are labelled as ranges, the special groups with their very characters.
    const char *special[] = {"qcbSpecial1", "qcbSpecial2", "qcbSpecial3", "qcbSpecial4"};
    // Group numbers start at 1 and the special ones at 4, so group 4 belongs to special[0] and
    // group 7 to special[3].
    for (int group = 4; group <= 7; ++group) {
        auto *box = widget<QCheckBox>(dialog, special[group - 4]);
        QCOMPARE(shownText(box->text()), CharacterSets::group(group));
    }
    // An "&" taken as a mnemonic would hide itself and underline the next character: the groups
    // show characters, not words with a letter to press (the modes have those).
    for (const QCheckBox *box : dialog.findChildren<QCheckBox *>())
        QCOMPARE(QKeySequence::mnemonic(box->text()), QKeySequence());
    // Both sides are truth values: a mode has a mnemonic exactly when it has a text. The one
    // without is qrbGrouped, whose label is the title of the group box.
    for (const QRadioButton *mode : dialog.findChildren<QRadioButton *>())
        QCOMPARE(QKeySequence::mnemonic(mode->text()).isEmpty(), mode->text().isEmpty());
}

// A default-constructed record and a new dialog must agree, or a reset through setState would
// differ from a fresh start.
void TestCharacterSetSettings::freshDialogHoldsTheDefaults()
{
    const CharacterSetSettings dialog;
    QCOMPARE(dialog.getState(), CharacterSettingsState());
    const MainWindow window;
    // The window makes its dialog along with itself and keeps it hidden, so the choice can be read
    // before the dialog was ever opened.
    QCOMPARE(dialogOf(window)->parent(), &window);
    QVERIFY(!dialogOf(window)->isVisible());
    QCOMPARE(countLabel(window), QStringLiteral("Current Character Set: 94 characters in use"));
}

// The three ways out of a dialog without OK. QDialog itself treats Escape and closing the window
// as a rejection; Cancel has to lead there too.
void TestCharacterSetSettings::rejectingRestoresTheWholeChoice_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << QStringLiteral("cancel");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("closing the window") << QStringLiteral("close");
}

// The dialog is kept between openings, so a rejected change would stay in its widgets unless the
// earlier record is put back.
void TestCharacterSetSettings::rejectingRestoresTheWholeChoice()
{
    QFETCH(QString, how);
    MainWindow window;
    CharacterSettingsState before;
    // A new record has All chosen, so that flag is cleared before another mode is set. Special
    // group 2 and the custom text play no part in the uppercase mode; they are set to show that
    // the unused parts are restored as well.
    before.characterAllSelected = false;
    before.charactersHexUppercaseSelected = true;
    before.groupSpecial2Selected = false;
    before.customCharacterSet = QStringLiteral("xyz");
    dialogOf(window)->setState(before);

    runDialog(window, [how](CharacterSetSettings *dialog) {
        changeEverything(dialog);
        // Proves that the clicks took effect; otherwise the comparison after the dialog would pass
        // without anything having been undone.
        QVERIFY(dialog->getState().charactersCustomSelected);
        if (how == QLatin1String("cancel"))
            widget<QDialogButtonBox>(*dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->close();
    });
    QCOMPARE(dialogOf(window)->getState(), before);
    // The widgets of the restored mode are the enabled ones again.
    QVERIFY(!widget(*dialogOf(window), "qleCustom")->isEnabled());
    QVERIFY(!widget(*dialogOf(window), "qgbGrouped")->isEnabled());
    // The sixteen digits 0-9 and A-F, not the 94 the window starts with.
    QCOMPARE(countLabel(window), QStringLiteral("Current Character Set: 16 characters in use"));
}

void TestCharacterSetSettings::okKeepsTheChoiceAndRefreshesTheCount()
{
    MainWindow window;
    runDialog(window, [](CharacterSetSettings *dialog) {
        changeEverything(dialog);
        widget<QDialogButtonBox>(*dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    // The defaults with what changeEverything did to them. The two groups it switched off are kept
    // in the record although Custom does not use them.
    CharacterSettingsState expected;
    expected.characterAllSelected = false;
    expected.charactersCustomSelected = true;
    expected.groupNumSelected = false;
    expected.groupSpecial4Selected = false;
    expected.customCharacterSet = QStringLiteral("abc");
    QCOMPARE(dialogOf(window)->getState(), expected);
    QCOMPARE(countLabel(window), QStringLiteral("Current Character Set: 3 characters in use"));

    // OK without a change still refreshes the label.
    widget<QLabel>(window, "qlCurrentCharacterSet")->setText(QStringLiteral("stale"));
    runDialog(window, [](CharacterSetSettings *dialog) {
        widget<QDialogButtonBox>(*dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    // A second OK stores the same record again: opening the dialog must not reset it.
    QCOMPARE(dialogOf(window)->getState(), expected);
    QCOMPARE(countLabel(window), QStringLiteral("Current Character Set: 3 characters in use"));
}

// Changes the groups and the text, then goes back to All before OK. The record must keep both for
// a later return to those modes, while the count follows All alone.
void TestCharacterSetSettings::groupsAndCustomTextSurviveAnotherMode()
{
    MainWindow window;
    runDialog(window, [](CharacterSetSettings *dialog) {
        changeEverything(dialog);
        QTest::mouseClick(widget(*dialog, "qrbAll"), Qt::LeftButton, {}, QPoint(8, 9));
        widget<QDialogButtonBox>(*dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    const CharacterSettingsState state = dialogOf(window)->getState();
    QVERIFY(state.characterAllSelected);
    QVERIFY(!state.charactersCustomSelected);
    QVERIFY(!state.groupNumSelected);
    QCOMPARE(state.customCharacterSet, QStringLiteral("abc"));
    QCOMPARE(countLabel(window), QStringLiteral("Current Character Set: 94 characters in use"));
}

void TestCharacterSetSettings::onlyTheChosenModesWidgetsAreEnabled_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("groupsEnabled");
    QTest::addColumn<bool>("customEnabled");
    // The group boxes and the custom field are never enabled together, and three of the five modes
    // need neither.
    QTest::newRow("All") << QStringLiteral("qrbAll") << false << false;
    QTest::newRow("Grouped") << QStringLiteral("qrbGrouped") << true << false;
    QTest::newRow("Custom") << QStringLiteral("qrbCustom") << false << true;
    QTest::newRow("lowercase hex") << QStringLiteral("qrbHexL") << false << false;
    QTest::newRow("uppercase hex") << QStringLiteral("qrbHexU") << false << false;
}

void TestCharacterSetSettings::onlyTheChosenModesWidgetsAreEnabled()
{
    QFETCH(QString, button);
    QFETCH(bool, groupsEnabled);
    QFETCH(bool, customEnabled);

    CharacterSetSettings dialog;
    dialog.show();
    // Mouse clicks are sent to the widgets on screen, so the test waits until the window is shown.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Start from the opposite modes so that every flag has to change.
    for (const char *start : {"qrbCustom", "qrbGrouped"}) {
        QTest::mouseClick(widget(dialog, start), Qt::LeftButton, {}, QPoint(8, 9));
        QTest::mouseClick(dialog.findChild<QWidget *>(button), Qt::LeftButton, {}, QPoint(8, 9));
        QVERIFY(dialog.findChild<QRadioButton *>(button)->isChecked());
        QCOMPARE(widget(dialog, "qgbGrouped")->isEnabled(), groupsEnabled);
        // Asks a box inside the group as well: a child of a disabled widget counts as disabled,
        // and it is the box the user clicks.
        QCOMPARE(widget(dialog, "qcbAlphaL")->isEnabled(), groupsEnabled);
        QCOMPARE(widget(dialog, "qleCustom")->isEnabled(), customEnabled);
    }
}

// Feeds records the dialog itself would not produce. Radio buttons that exclude each other keep
// exactly one checked, so with no mode set the earlier one stays, and with several the last one
// set wins.
void TestCharacterSetSettings::setStateWithNoOrSeveralModes()
{
    CharacterSetSettings dialog;
    CharacterSettingsState custom;
    custom.characterAllSelected = false;
    custom.charactersCustomSelected = true;
    dialog.setState(custom);
    QVERIFY(widget(dialog, "qleCustom")->isEnabled());

    CharacterSettingsState none = custom;
    none.charactersCustomSelected = false;
    none.groupNumSelected = false;
    dialog.setState(none);
    CharacterSettingsState state = dialog.getState();
    QVERIFY(state.charactersCustomSelected); // the previous button stays checked
    // The rest of the record is taken over even when its mode is missing.
    QVERIFY(!state.groupNumSelected);

    // Three modes at once: All is on in a new record, then Grouped and lowercase hexadecimal are
    // added.
    CharacterSettingsState several;
    several.characterGroupedSelected = true;
    several.charactersHexLowercaseSelected = true;
    dialog.setState(several);
    state = dialog.getState();
    QVERIFY(state.charactersHexLowercaseSelected); // the last in record order wins
    QVERIFY(!state.characterAllSelected && !state.characterGroupedSelected
            && !state.charactersCustomSelected);
    // Grouped was asked for too, but the enabled widgets follow the mode that won.
    QVERIFY(!widget(dialog, "qgbGrouped")->isEnabled());
    QVERIFY(!widget(dialog, "qleCustom")->isEnabled());

    // Back to a record with one mode, to see the groups enabled again after they were off.
    CharacterSettingsState groupedState;
    groupedState.characterAllSelected = false;
    groupedState.characterGroupedSelected = true;
    dialog.setState(groupedState);
    QVERIFY(widget(dialog, "qgbGrouped")->isEnabled());
}

void TestCharacterSetSettings::groupBoxClickChoosesGrouped()
{
    CharacterSetSettings dialog;
    // Calls the slot by its name through the meta-object, without a real click. invokeMethod
    // returns false when there is no such slot, so renaming it fails here at run time and not when
    // compiling.
    QVERIFY(QMetaObject::invokeMethod(&dialog, "handleGroupBoxClick"));
    QVERIFY(dialog.getState().characterGroupedSelected);
    QVERIFY(widget(dialog, "qgbGrouped")->isEnabled());
    QVERIFY(!widget(dialog, "qleCustom")->isEnabled());
}

void TestCharacterSetSettings::opensOnTheChoiceInForce_data()
{
    QTest::addColumn<QString>("choice"); // as morlix-cli takes it
    // The object name of the widget that should have the focus when the dialog opens: the radio
    // button of the mode, or for a custom set the field, so that typing can begin at once.
    QTest::addColumn<QString>("focus");

    QTest::newRow("all") << "all"
                         << "qrbAll";
    QTest::newRow("grouped") << "grouped:1110000"
                             << "qrbGrouped";
    QTest::newRow("lowercase hexadecimal") << "hexl"
                                           << "qrbHexL";
    QTest::newRow("uppercase hexadecimal") << "hexu"
                                           << "qrbHexU";
    QTest::newRow("custom: its field") << "custom:abc"
                                       << "qleCustom";
}

// The window keeps one dialog: the focus an opening left behind (here on OK) does not stay.
void TestCharacterSetSettings::opensOnTheChoiceInForce()
{
    // Two openings of the same dialog: the first stores the choice and leaves the focus on OK, the
    // second records where the focus is and what typing does.
    QFETCH(QString, choice);
    QFETCH(QString, focus);

    MainWindow window;
    window.show();
    // An application has a focus widget only while one of its windows is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    runDialog(window, [&](CharacterSetSettings *dialog) {
        dialog->setState(charsetState(choice));
        QPushButton *ok = widget<QDialogButtonBox>(*dialog, "buttonBox")->button(QDialogButtonBox::Ok);
        // Set on purpose, so that the second opening has an old focus to get rid of.
        ok->setFocus();
        ok->click();
    });
    QCOMPARE(dialogOf(window)->getState(), charsetState(choice));
    QString focused;
    QString typed;
    runDialog(window, [&](CharacterSetSettings *dialog) {
        // The dialog may become active a little after it opens, so this retries while events run.
        // Reading the focus earlier could find none.
        QTRY_COMPARE(QApplication::activeWindow(), dialog);
        focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        // Typing goes where the focus is: a custom set grows, a radio button ignores letters.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xy"));
        typed = dialog->getState().customCharacterSet;
        // Ends the dialog so that runDialog can return. The typed text was read before, as
        // rejecting takes it back.
        dialog->reject();
    });
    QCOMPARE(focused, focus);
    // "abcxy" also tells that the cursor stood at the end with nothing selected; a selected text
    // would have been replaced and left "xy".
    QCOMPARE(typed, focus == QLatin1String("qleCustom") ? QStringLiteral("abcxy") : QString());
}

// The same dialog opened from a site's settings adds the site to its title and starts on the set
// in that site's record: set=hexu must give the focus to qrbHexU.
void TestCharacterSetSettings::siteSettingsChoiceNamesTheSite()
{
    QWidget parent;
    parent.show();
    SiteSettingsDialog site(QStringLiteral("posteo.de"), QStringLiteral("morlix/1 hash=SHA-256 set=hexu"), 0,
                            CharacterSettingsState(), &parent);
    site.show();
    QVERIFY(QTest::qWaitForWindowActive(&site));
    QString title;
    QString focused;
    // Queued before the click, because the click does not return until the modal dialog closes.
    // The timer fires in the event loop the dialog runs.
    QTimer::singleShot(0, &site, [&] {
        auto *dialog = qobject_cast<CharacterSetSettings *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // Closes the dialog however the lambda ends. The test macros return early when they fail,
        // and an open dialog would then hold up the click for good.
        const auto close = qScopeGuard([dialog] { dialog->reject(); });
        title = dialog->windowTitle();
        QTRY_COMPARE(QApplication::activeWindow(), dialog);
        focused = QApplication::focusWidget()->objectName();
    });
    widget<QPushButton>(site, "qpbSiteCharacterSet")->click();
    QCOMPARE(title, QStringLiteral("Character Set Settings: posteo.de"));
    QCOMPARE(focused, QStringLiteral("qrbHexU"));
}

// Grouped's radio button has no text of its own; the group box's letter stands for it.
void TestCharacterSetSettings::altGChoosesGroupedThenLeadsIntoTheGroups()
{
    // The first Alt+G chooses Grouped and focuses its radio button; the second moves on to the
    // first check box of the groups without changing the mode.
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QString first;
    QString second;
    bool grouped = false;
    runDialog(window, [&](CharacterSetSettings *dialog) {
        QTRY_COMPARE(QApplication::activeWindow(), dialog);
        // Sent to the window and not to a chosen widget, so that the dialog decides where the
        // letter leads.
        QTest::keyClick(dialog->windowHandle(), Qt::Key_G, Qt::AltModifier);
        QTRY_VERIFY(dialog->getState().characterGroupedSelected);
        // Noted before the second key press moves the focus. The results are compared after the
        // dialog has closed.
        first = QApplication::focusWidget()->objectName();
        QTest::keyClick(dialog->windowHandle(), Qt::Key_G, Qt::AltModifier);
        second = QApplication::focusWidget()->objectName();
        grouped = dialog->getState().characterGroupedSelected;
        dialog->reject();
    });
    QCOMPARE(first, QStringLiteral("qrbGrouped"));
    QCOMPARE(second, QStringLiteral("qcbAlphaL"));
    QVERIFY(grouped);
}

// Spoils two texts by hand and then sends the event Qt uses to announce a new language. The dialog
// must set its texts again, which brings the original ones back as no translation was installed
// here.
void TestCharacterSetSettings::languageChangeAppliesTheTextsAgain()
{
    CharacterSetSettings dialog;
    widget<QRadioButton>(dialog, "qrbHexU")->setText(QStringLiteral("changed"));
    dialog.setWindowTitle(QStringLiteral("changed"));
    QEvent change(QEvent::LanguageChange);
    // sendEvent handles the event before it returns, so the event may live on the stack; postEvent
    // would need one from the heap.
    QCoreApplication::sendEvent(&dialog, &change);
    QCOMPARE(shownText(widget<QRadioButton>(dialog, "qrbHexU")->text()),
             QStringLiteral("Uppercase Hexadecimal"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Character Set Settings"));
}

// With widgets in use this main creates a QApplication, which has to exist before the first
// widget. That is why dialogs and windows are made inside the tests and not as members or globals.
QTEST_MAIN(TestCharacterSetSettings)
#include "tst_charactersetsettings.moc"
