/*
 * Drives the main window and its dialogs to check how a site's password rule leads to a counter
 * whose password meets it. Expected values come from rows of rules.tsv, from SiteRecord called
 * directly, or from both, and are compared with what the dialogs show, the record in the tree and
 * the line on disk. A test builds a Window, which writes a one-site strings file before the main
 * window exists, then triggers an action and works the dialogs from timer callbacks while their
 * modal loops run. Where Site Settings opens the old/new view over itself, pressOk handles that
 * second, nested dialog.
 */
#include "app/window/mainwindow.h"
#include "app/window/masterpasswordguard.h"
#include "derive/siterecord.h"
#include "io/portablefolder.h"
#include "strings/treemodel.h"

#include "files.h"
#include "portablefoldertest.h"
#include "settingsfiles.h"
#include "vectors.h"
#include "widgetlookup.h"
#include "workdialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeView>

#include <optional>

namespace {

// A row of tests/data/rules.tsv that searches a counter: the record with its rule, and the counter
// rules_vectors.py found from the record's own upwards (none: no counter up to 10,000 meets it).
struct RuleVector
{
    // The label and the master password are the inputs beside the record; the password is the
    // expected result, already unescaped.
    QString label;
    QString record;
    QString master;
    std::optional<quint32> counter;
    QString password;
};

// Reads the file anew on each call and returns the first row whose id matches exactly. Rows
// without exactly six tab-separated fields are passed over, and an id that is not there gives
// nullopt, so callers check the result before they dereference it.
std::optional<RuleVector> ruleVector(const QByteArray &id)
{
    const QList<QByteArray> lines = readFile(QStringLiteral(MORLIX_TEST_DATA "/rules.tsv")).split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> f = line.split('\t');
        // The size is tested before f[0] is used. In the fifth field the word NONE becomes an
        // empty counter; other text goes through toUInt, so "2" becomes 2.
        if (f.size() == 6 && f[0] == id)
            return RuleVector{QString::fromLatin1(f[1]), QString::fromLatin1(f[2]), QString::fromLatin1(f[3]),
                              f[4] == "NONE" ? std::nullopt : std::optional(f[4].toUInt()),
                              unescapeVectorField(QString::fromLatin1(f[5]))};
    }
    return std::nullopt;
}

// The record with its rule left out or replaced, and its counter set (0: none).
QString withRule(const QString &record, const std::optional<SiteRecord::Requirement> &rule,
                 std::optional<quint32> counter = std::nullopt)
{
    // Reading and writing back gives the text in SiteRecord's own spelling, so the result can be
    // compared byte for byte with what the window stores.
    SiteRecord::Record fields = SiteRecord::read(record).record;
    fields.requirement = rule;
    // Three cases: no argument leaves the record's own counter alone, 0 removes it, and a higher
    // number such as 2 replaces it. The 0 case matters because a vector may be met by counter 0,
    // which the record does not write.
    if (counter)
        fields.counter = *counter > 0 ? counter : std::nullopt;
    return SiteRecord::write(fields);
}

// The record must hold a rule: the optional is dereferenced unchecked, so a record made by
// withRule with nullopt must not be passed here.
SiteRecord::Requirement ruleOf(const QString &record)
{
    return *SiteRecord::read(record).record.requirement;
}

// Ticks the rule's groups and types its other characters into Site Settings.
void enterRule(QDialog *dialog, const SiteRecord::Requirement &rule)
{
    // Both states are set, not just the ticked ones, so the dialog ends with exactly this rule
    // whatever it showed before.
    widget<QCheckBox>(*dialog, "qcbSiteRequireLower")->setChecked(rule.lower);
    widget<QCheckBox>(*dialog, "qcbSiteRequireUpper")->setChecked(rule.upper);
    widget<QCheckBox>(*dialog, "qcbSiteRequireDigit")->setChecked(rule.digit);
    widget<QLineEdit>(*dialog, "qleSiteRequireOther")->setText(rule.oneOf);
}

// Takes the first button box found below the dialog, which must exist and have an OK button, as
// neither pointer is checked.
QPushButton *okOf(QDialog *dialog)
{
    return dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
}

// Presses OK in Site Settings and hands the old/new view that opens over it to act, closing it
// afterwards. The view has a poll of its own: OK runs the view's loop inside the caller's poll, which
// waits meanwhile. A view that closed by itself leaves Site Settings active, which is not for act.
void pressOk(QDialog *siteSettings, const Act &act)
{
    // Remembers the view already handed to act, so that one view is not worked twice. A QPointer
    // turns null when the view is deleted, so a later view at the same address still counts as
    // new.
    QPointer<QDialog> seen;
    QTimer poll;
    poll.setInterval(5);
    // The captured references stay valid because poll is a local too: the connection ends with it
    // when pressOk returns.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *view = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // The active modal widget can still be Site Settings itself, before the view opens or
        // after it has closed, so the object name decides.
        if (!view || view == seen || view->objectName() != QLatin1String("PasswordChangeDialog"))
            return;
        seen = view;
        // A failed check inside act returns from act alone and may leave the view open. The guard
        // then rejects it, since the click below comes back only once the view's loop has ended. A
        // view that act closed is left alone.
        const auto close = qScopeGuard([view] {
            if (view->isVisible())
                view->reject();
        });
        act(view);
    });
    // The poll must run before the click: click() blocks while the view is open, so a timer
    // started after it would come too late.
    poll.start();
    okOf(siteSettings)->click();
}

// The text changes while the search runs. One that starts with "Counter" tells that a counter was
// found, which is why callers wait for that word before they go on.
QString ruleLine(QDialog *view)
{
    return widget<QLabel>(*view, "qlPasswordChangeRule")->text();
}

} // namespace

// The tests share no window or record: each builds its own Window from a vector and a start
// record, and reaches the dialogs through it.
class TestSiteRules : public PortableFolderTest
{
    Q_OBJECT

public:
    // Index 0 is the window's hash function here, the same 0 the tests pass to effectOf; the two
    // must agree, or the expected passwords are made with other settings. The strings file is left
    // to Window.
    TestSiteRules() : PortableFolderTest({{settingsFileName, settingsBytes(0)}}) { }

private slots:
    void okFindsTheFirstCounterThatMeetsTheRule_data();
    void okFindsTheFirstCounterThatMeetsTheRule();
    void keepingIsOneStepAndRemovingTheRuleKeepsTheCounter();
    void aSearchThatFindsNoneKeepsTheDialogOpen();
    void aRuleTheSetCannotMeetIsSaidWhole();
    void withoutTheMasterPasswordNothingIsKept();
    void newPasswordTakesTheNextCounterThatMeetsTheRule();
    void forgettingDuringTheSearchClosesBothDialogs();

private:
    // A main window with one site, selected, and the master password typed. It takes the record
    // apart from the vector, because most tests start from the record without its rule.
    struct Window
    {
        explicit Window(const RuleVector &v, const QString &record)
        {
            // The file has to be written before the main window is made, so that the site is there
            // for index(0, 0) below. It is written as Latin-1, so label and record must fit that.
            writePortableFile(stringsFileName, (v.label + u'\t' + record + u'\n').toLatin1());
            window = std::make_unique<MainWindow>();
            tree = widget<QTreeView>(*window, "qtwStrings");
            site = tree->model()->index(0, 0);
            // The actions work on the current item, so the site is chosen before a test triggers
            // one.
            tree->setCurrentIndex(site);
            widget<QLineEdit>(*window, "qlePassword")->setText(v.master);
        }
        QString extra() const { return site.data(TreeModel::ExtraTextRole).toString(); }
        // Returns what workDialogs saw while the action ran. A view served by pressOk is not among
        // it, so Site Settings with a nested view still counts as one.
        QStringList trigger(const char *action, const QList<Act> &acts) const
        {
            return workDialogs([&] { widget<QAction>(*window, action)->trigger(); }, acts);
        }
        // Presses Make and waits up to ten seconds for a password. The result box must be empty
        // beforehand, or the text of an earlier run would be returned at once.
        QString make() const
        {
            widget<QPushButton>(*window, "qpbMakeMorlix")->click();
            auto *result = widget<QPlainTextEdit>(*window, "qteHashPassword");
            // The macro leaves the function with a bare return when it fails, which does not
            // compile in one that returns a QString; the lambda gives it a void function to leave.
            // After a timeout the failure is recorded and the text returned is empty.
            [&] { QTRY_VERIFY_WITH_TIMEOUT(!result->toPlainText().isEmpty(), 10000); }();
            return result->toPlainText();
        }
        // A pointer, because a plain member would be built before the constructor's body has
        // written the strings file. It is declared before the index, so the index is destroyed
        // first, while the model still exists.
        std::unique_ptr<MainWindow> window;
        QTreeView *tree;
        // Persistent, so it keeps pointing at the site if the model moves rows between steps.
        QPersistentModelIndex site;
    };
};

void TestSiteRules::okFindsTheFirstCounterThatMeetsTheRule_data()
{
    // The id serves as row name and as key: the test looks the vector up itself, so a misspelt id
    // fails there and not here.
    QTest::addColumn<QByteArray>("id");
    // Rules × sets on both schemes, from the counter 0 or the site's own; a set without digits.
    for (const char *id : {"require-one-of-symbols", "require-every-group", "require-hex-letter-and-digit",
                           "require-from-the-own-counter", "require-a-comma-or-percent",
                           "require-none-in-the-set", "require-a1", "require-a1-past-the-first"})
        QTest::newRow(id) << QByteArray(id);
}

// Compares three sources for one rule: the table, the core search called directly, and the window.
// The site starts without the rule but with its own counter, and the rule is entered by hand in
// Site Settings.
void TestSiteRules::okFindsTheFirstCounterThatMeetsTheRule()
{
    QFETCH(QByteArray, id);
    const std::optional<RuleVector> v = ruleVector(id);
    QVERIFY(v);
    const QString start = withRule(v->record, std::nullopt);
    Window w(*v, start);
    QString shownNew;
    QString shownLine;
    const QStringList seen
            = w.trigger("siteSettingsAction", {[&](QDialog *d) {
                            enterRule(d, ruleOf(v->record));
                            auto *problem = widget<QLabel>(*d, "qlSiteRuleProblem");
                            // Ten thousand counters tried from 0 end at 9999, the number in the
                            // sentence. This branch presses nothing, so the record must still
                            // equal start further down.
                            if (!v->counter) {
                                // Said before any counter is tried; the dialog waits for another rule or set.
                                QVERIFY(!okOf(d)->isEnabled());
                                QVERIFY(problem->isVisible());
                                QCOMPARE(problem->text(),
                                         QStringLiteral("⚠ No counter up to 9999 meets the rule: the "
                                                        "character set has no digit"));
                                return;
                            }
                            QVERIFY(!problem->isVisible());
                            // Once Keep is pressed inside the view, Site Settings has to close as
                            // well, which the check after this call confirms.
                            pressOk(d, [&](QDialog *view) {
                                // A counter that keeps the site's password closes the view by itself.
                                QTRY_VERIFY_WITH_TIMEOUT(
                                        !view->isVisible() || ruleLine(view).startsWith(u"Counter"), 20000);
                                if (!view->isVisible())
                                    return;
                                // Line and password are read before the button is pressed, since
                                // keeping closes the view.
                                shownLine = ruleLine(view);
                                shownNew = widget<QLineEdit>(*view, "qleNewPassword")->text();
                                pressButton(view, QStringLiteral("Keep the new password"));
                            });
                            QVERIFY(!d->isVisible());
                        }});
    QCOMPARE(seen.size(), 1);

    // The settings are taken from the record with its own counter, where the search has to begin.
    // Checking the core against the table first tells a wrong search apart from a wrong window.
    const SiteRecord::Effect effect = SiteRecord::effectOf(v->record, 0, {});
    const SiteRecord::CounterSearch core
            = SiteRecord::firstCounterMeeting(v->label, v->master, effect.settings, ruleOf(v->record));
    QCOMPARE(core.counter, v->counter);
    if (!v->counter) {
        QCOMPARE(w.extra(), start);
        return;
    }
    // The record holds the rule, the hash and set it was found with, and the counter; on disk at once.
    const QString kept = withRule(v->record, ruleOf(v->record), v->counter);
    QCOMPARE(w.extra(), kept);
    // The site is the file's single line, so the file must end with it. No save command was given:
    // keeping writes by itself.
    QVERIFY(readPortableFile(stringsFileName).endsWith('\t' + kept.toLatin1() + '\n'));
    // A record without a counter counts as 0. If the table also says 0, the password did not
    // change, the view closed by itself and shownLine stayed empty, so the two comparisons are
    // left out.
    const bool samePassword = *v->counter == SiteRecord::read(start).record.counter.value_or(0);
    if (!samePassword) {
        QCOMPARE(shownLine,
                 QStringLiteral("Counter %1 is the first whose password meets the rule").arg(*v->counter));
        QCOMPARE(shownNew, v->password);
    }
    // Makes the password from the kept record, which shows that the stored text leads to the
    // password the view promised.
    QCOMPARE(w.make(), v->password);
    const QString tip = widget<QLabel>(*w.window, "qlSiteSettings")->toolTip();
    QVERIFY(!tip.contains(u"does not meet the site's rule"));
    QVERIFY2(tip.contains(u", a password with "), qPrintable(tip));
}

void TestSiteRules::keepingIsOneStepAndRemovingTheRuleKeepsTheCounter()
{
    const std::optional<RuleVector> v = ruleVector("require-one-of-symbols");
    // The texts below spell out counter 2, so the test stops here if the table's row comes to hold
    // another number or none.
    QVERIFY(v && v->counter == 2u);
    const QString start = withRule(v->record, std::nullopt);
    Window w(*v, start);
    w.trigger("siteSettingsAction", {[&](QDialog *d) {
                  enterRule(d, ruleOf(v->record));
                  pressOk(d, [](QDialog *view) {
                      // Keep cannot be pressed while the search is running, so the press waits for
                      // the finished line.
                      QTRY_VERIFY(ruleLine(view).startsWith(u"Counter"));
                      pressButton(view, QStringLiteral("Keep the new password"));
                  });
              }});
    const QString found = withRule(v->record, ruleOf(v->record), 2);
    QCOMPARE(w.extra(), found);
    const QString tip = widget<QLabel>(*w.window, "qlSiteSettings")->toolTip();
    QVERIFY2(tip.contains(u", counter 2, a password with one of “!@#$” ("), qPrintable(tip));

    // One step for Undo, which gives back the old record byte for byte.
    QAction *undo = widget<QAction>(*w.window, "undoAction");
    QCOMPARE(undo->text(), QStringLiteral("Undo Site Settings “%1”").arg(v->label));
    undo->trigger();
    // Rule and counter were changed together; were they two steps, this single undo would leave
    // one of them in the record.
    QCOMPARE(w.extra(), start);
    widget<QAction>(*w.window, "redoAction")->trigger();
    QCOMPARE(w.extra(), found);

    // The dialog shows the rule it has; the peer schemes, which have rules of their own, hide it.
    w.trigger(
            "siteSettingsAction", {[&](QDialog *d) {
                QCOMPARE(widget<QLineEdit>(*d, "qleSiteRequireOther")->text(), QStringLiteral("!@#$"));
                for (const char *name : {"qcbSiteRequireLower", "qcbSiteRequireUpper", "qcbSiteRequireDigit"})
                    QVERIFY(!widget<QCheckBox>(*d, name)->isChecked());
                auto *scheme = widget<QComboBox>(*d, "qcbSiteScheme");
                auto *rule = widget<QGroupBox>(*d, "qgbSiteRule");
                QVERIFY(rule->isVisible());
                scheme->setCurrentIndex(2);
                // setCurrentIndex does not emit activated, which Qt sends for a choice by the
                // user, so the signal is sent by hand for the dialog to react as to a click.
                emit scheme->activated(2);
                QVERIFY(!rule->isVisible());
                // Rejecting throws the changed scheme away; the comparison after the call checks
                // that nothing of it reached the record.
                d->reject();
            }});
    QCOMPARE(w.extra(), found);

    // Emptied, the rule goes and the counter stays: the password is the same, so no view opens.
    const QStringList seen = w.trigger("siteSettingsAction", {[&](QDialog *d) {
                                           widget<QLineEdit>(*d, "qleSiteRequireOther")->clear();
                                           okOf(d)->click();
                                       }});
    QCOMPARE(seen.size(), 1);
    // The counter takes part in making the password, so dropping it together with the rule would
    // change the site's password.
    const QString removed = withRule(v->record, std::nullopt, 2);
    QCOMPARE(w.extra(), removed);
    QVERIFY(readPortableFile(stringsFileName).endsWith('\t' + removed.toLatin1() + '\n'));
}

void TestSiteRules::aSearchThatFindsNoneKeepsTheDialogOpen()
{
    // From the highest counter the search tries that one alone: a rule its password fails, which the
    // set could meet, is known to fail only once the search has run.
    const QString set = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    // 4294967295 is the largest quint32, so there is no counter after it to try.
    const QString start
            = QStringLiteral("morlix/1 hash=SHA-256 set=custom:%1 len=4 counter=4294967295").arg(set);
    const RuleVector v{QStringLiteral("top.example"), start, QStringLiteral("pw"), std::nullopt, {}};
    const QString password
            = SiteRecord::derive(v.label, v.master, SiteRecord::effectOf(start, 0, {}).settings).password;
    QString missing;
    // The rule asks for one of the letters the password lacks. With four characters at most four
    // letters are used, so at least 22 of the 26 are missing, and the set holds them all.
    for (QChar c : set) {
        if (!password.contains(c))
            missing += c;
    }
    QVERIFY(!missing.isEmpty());
    SiteRecord::Requirement rule;
    rule.oneOf = missing;
    Window w(v, start);
    const QStringList seen = w.trigger(
            "siteSettingsAction", {[&](QDialog *d) {
                enterRule(d, rule);
                auto *problem = widget<QLabel>(*d, "qlSiteRuleProblem");
                // Unlike a missing digit, this rule is not refused while it is typed, because the
                // set does contain the letters asked for.
                QVERIFY(!problem->isVisible());
                // The view opens for the search and goes away without an answer; Site Settings
                // must outlast it so that the rule can be changed.
                pressOk(d, [](QDialog *view) { QTRY_VERIFY(!view->isVisible()); });
                QVERIFY(d->isVisible());
                QVERIFY(problem->isVisible());
                QCOMPARE(problem->text(), QStringLiteral("⚠ No counter up to 4294967295 meets the rule."));
                // A change of the rule takes the sentence back.
                widget<QCheckBox>(*d, "qcbSiteRequireLower")->setChecked(true);
                QVERIFY(!problem->isVisible());
            }});
    QCOMPARE(seen.size(), 1);
    QCOMPARE(w.extra(), start);
}

void TestSiteRules::aRuleTheSetCannotMeetIsSaidWhole()
{
    // The sentence appears in a dialog already shown: the dialog grows to hold it, below the field.
    const QString start = QStringLiteral("morlix/1 hash=SHA-1 set=custom:%0041%0042 len=4");
    const RuleVector v{QStringLiteral("shop.example"), start, QStringLiteral("pw"), std::nullopt, {}};
    Window w(v, start);
    const QStringList seen = w.trigger(
            "siteSettingsAction", {[&](QDialog *d) {
                // Sizes and positions mean something only after the window system has shown the
                // dialog and its layout has run.
                QVERIFY(QTest::qWaitForWindowExposed(d));
                widget<QCheckBox>(*d, "qcbSiteRequireDigit")->setChecked(true);
                auto *problem = widget<QLabel>(*d, "qlSiteRuleProblem");
                auto *other = widget<QLineEdit>(*d, "qleSiteRequireOther");
                QTRY_VERIFY(problem->isVisible());
                QVERIFY(problem->text().endsWith(QStringLiteral("the character set has no digit")));
                // heightForWidth gives the height the wrapped text needs at the label's present
                // width. A smaller label would cut the sentence, and the check retries because the
                // dialog grows through later layout events.
                QTRY_VERIFY2(problem->height() >= problem->heightForWidth(problem->width()),
                             qPrintable(QStringLiteral("%1 < %2")
                                                .arg(problem->height())
                                                .arg(problem->heightForWidth(problem->width()))));
                // Both points are mapped to the dialog's coordinates. A field at y 100 that is 24
                // high ends at 124, so the label has to start at 124 or lower.
                QVERIFY(problem->mapTo(d, QPoint(0, 0)).y()
                        >= other->mapTo(d, QPoint(0, other->height())).y());
                const QWidget *box = widget<QGroupBox>(*d, "qgbSiteRule");
                // In the group box's own coordinates, the label's bottom edge must not lie beyond
                // the box's height.
                QVERIFY(problem->mapTo(box, QPoint(0, problem->height())).y() <= box->height());
                d->reject();
            }});
    QCOMPARE(seen.size(), 1);
    QCOMPARE(w.extra(), start);
}

void TestSiteRules::withoutTheMasterPasswordNothingIsKept()
{
    // As for any change without the master password, the view opens with both passwords unseen; a
    // rule's counter cannot be found without it, so there is nothing to keep.
    const std::optional<RuleVector> v = ruleVector("require-every-group");
    QVERIFY(v);
    const QString start = withRule(v->record, std::nullopt);
    Window w(*v, start);
    // Window has typed the master password already, so it is taken out again before the dialog
    // opens.
    widget<QLineEdit>(*w.window, "qlePassword")->clear();
    const QStringList seen = w.trigger(
            "siteSettingsAction", {[&](QDialog *d) {
                enterRule(d, ruleOf(v->record));
                pressOk(d, [](QDialog *view) {
                    QCOMPARE(widget<QLineEdit>(*view, "qleNewPassword")->placeholderText(),
                             QStringLiteral("type the master password in the window to see it"));
                    QCOMPARE(ruleLine(view),
                             QStringLiteral("The counter whose password meets the rule is found with the "
                                            "master password: type it in the window first."));
                    QVERIFY(!widget<QPushButton>(*view, "qpbKeepNewPassword")->isEnabled());
                    pressButton(view, QStringLiteral("Cancel"));
                });
            }});
    QCOMPARE(seen.size(), 1);
    QCOMPARE(w.extra(), start);
}

void TestSiteRules::newPasswordTakesTheNextCounterThatMeetsTheRule()
{
    const std::optional<RuleVector> v = ruleVector("require-every-group");
    QVERIFY(v && v->counter);
    // The site starts with its rule and a counter that meets it, so the search has to go past that
    // counter and not find it again.
    const QString found = withRule(v->record, ruleOf(v->record), v->counter);
    Window w(*v, found);
    QString line;
    // This action opens the old/new view without Site Settings below it, so the view reaches the
    // act directly and pressOk is not needed.
    w.trigger("newSitePasswordAction", {[&](QDialog *view) {
                  QTRY_VERIFY(ruleLine(view).startsWith(u"Counter"));
                  line = ruleLine(view);
                  pressButton(view, QStringLiteral("Keep the new password"));
              }});
    // The next counter that meets the rule, checked counter by counter here.
    SiteRecord::Settings settings = SiteRecord::effectOf(found, 0, {}).settings;
    quint32 next = *v->counter + 1;
    // Starts one above the present counter and derives password after password until one meets the
    // rule. It does not use firstCounterMeeting, so it checks that search independently. It has no
    // upper end and relies on a vector whose rule is met again soon.
    for (;; ++next) {
        settings.variation.counter = next;
        if (SiteRecord::meets(SiteRecord::derive(v->label, v->master, settings).password, ruleOf(found)))
            break;
    }
    QCOMPARE(line, QStringLiteral("Counter %1 is the first whose password meets the rule").arg(next));
    QCOMPARE(w.extra(), withRule(found, ruleOf(found), next));
}

void TestSiteRules::forgettingDuringTheSearchClosesBothDialogs()
{
    // The search for this vector must still be running when the poll hands over the view, because
    // the first check inside expects the "Making…" text.
    const std::optional<RuleVector> v = ruleVector("require-a1-past-the-first");
    QVERIFY(v);
    const QString start = withRule(v->record, std::nullopt);
    Window w(*v, start);
    bool viewSeen = false;
    w.trigger("siteSettingsAction", {[&](QDialog *d) {
                  enterRule(d, ruleOf(v->record));
                  pressOk(d, [&](QDialog *view) {
                      // Checks inside the callback count for nothing if it is not called, so the
                      // flag proves that the view did open.
                      viewSeen = true;
                      QCOMPARE(widget<QLineEdit>(*view, "qleNewPassword")->placeholderText(),
                               QStringLiteral("Making…"));
                      QVERIFY(!widget<QPushButton>(*view, "qpbKeepNewPassword")->isEnabled());
                      // The lock is acted on before forget() returns: the view is checked right
                      // after it, without waiting.
                      w.window->findChild<MasterPasswordGuard *>()->forget(
                              MasterPasswordGuard::Reason::ScreenLocked);
                      QVERIFY(!view->isVisible());
                  });
                  QVERIFY(!d->isVisible());
              }});
    QVERIFY(viewSeen);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(w.extra(), start);
    // A search broken off must leave neither a changed record nor an edit waiting to be saved.
    QVERIFY(!w.window->isWindowModified());
}

// The class is declared in a .cpp file, so its moc output is included at the end, where the class
// is already known.
QTEST_MAIN(TestSiteRules)
#include "tst_siterules.moc"
