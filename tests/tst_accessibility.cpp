#include "app/widgets/charactersetsettings.h"
#include "app/window/mainwindow.h"

#include "portablefoldertest.h"
#include "widgetlookup.h"
#include "windowmake.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

// Qt turns its accessibility on only when a screen reader or another client asks the platform's
// bridge; a test has no bridge, and only Qt's platform interface can switch it on.
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

// What reached the accessibility bus: every event, with the texts it carries.
struct Heard
{
    QPointer<QObject> object;
    QAccessible::Event type;
    QString carried;
    int child;
};
QList<Heard> heard;

QString carriedBy(QAccessibleEvent *event)
{
    switch (event->type()) {
    case QAccessible::TextInserted:
        return static_cast<QAccessibleTextInsertEvent *>(event)->textInserted();
    case QAccessible::TextRemoved:
        return static_cast<QAccessibleTextRemoveEvent *>(event)->textRemoved();
    case QAccessible::TextUpdated: {
        const auto *update = static_cast<QAccessibleTextUpdateEvent *>(event);
        return update->textRemoved() + update->textInserted();
    }
    case QAccessible::ValueChanged:
        return static_cast<QAccessibleValueChangeEvent *>(event)->value().toString();
    default:
        return {};
    }
}

void hear(QAccessibleEvent *event)
{
    heard.append({event->object(), event->type(), carriedBy(event), event->child()});
}

QList<Heard> heardFrom(const QObject *object, QAccessible::Event type)
{
    QList<Heard> found;
    for (const Heard &event : std::as_const(heard))
        if (event.object == object && event.type == type)
            found.append(event);
    return found;
}

// What a screen reader says a control is: its name, or for a combo box (whose name on Linux is its
// current text) the label that labels it.
QString spokenName(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    if (!face)
        return QStringLiteral("(no interface)");
    if (face->role() != QAccessible::ComboBox)
        return face->text(QAccessible::Name);
    const auto labels = face->relations(QAccessible::Label);
    return labels.isEmpty() ? QString()
                            : labels.first().first->text(QAccessible::Name).remove(QLatin1Char(':'));
}

// Letters that no label, mask or name of the window holds.
const QString secret = QStringLiteral("Qz7#Kx");

bool holdsSecretCharacter(const QString &text)
{
    return std::any_of(secret.cbegin(), secret.cend(), [&text](QChar c) { return text.contains(c); });
}

} // namespace

class TestAccessibility : public PortableFolderTest
{
    Q_OBJECT

public:
    TestAccessibility() : PortableFolderTest({{stringsFileName, "Mail\n    example.org\n"}}) { }

private slots:
    void initTestCase();
    void init();
    void typedPasswordNeverReachesTheBus_data();
    void typedPasswordNeverReachesTheBus();
    void controlsAreNamed_data();
    void controlsAreNamed();
    void everyFocusableControlHasAName();
    void resultBoxIsReachedByItsLabel();
    void makeAndCopyAreAnnounced();
    void tabIntoTheTreeSelectsAndNamesItsItem();
};

void TestAccessibility::initTestCase()
{
    // Before the first window: the window's filter hands every event on to what was there first,
    // this recorder, where the platform's bridge stands in a real session.
    QAccessible::installUpdateHandler(&hear);
    QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform);
    platform->setActive(true);
    QVERIFY(QAccessible::isActive());
}

void TestAccessibility::init()
{
    PortableFolderTest::init();
    heard.clear();
}

void TestAccessibility::typedPasswordNeverReachesTheBus_data()
{
    QTest::addColumn<bool>("hide");
    QTest::newRow("Hide on") << true;
    QTest::newRow("Hide off") << false;
}

void TestAccessibility::typedPasswordNeverReachesTheBus()
{
    QFETCH(bool, hide);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    widget<QCheckBox>(window, "qcbHide")->setChecked(hide);
    auto *field = widget<QLineEdit>(window, "qlePassword");
    field->setFocus();
    heard.clear();

    // Typing, correcting, and the window's own setText and clear (a lock forgets the password).
    QTest::keyClicks(field, secret);
    // The events still came, one per key, each saying one character changed: nothing is silenced.
    const QList<Heard> inserted = heardFrom(field, QAccessible::TextInserted);
    QCOMPARE(inserted.size(), secret.size());
    for (const Heard &event : inserted)
        QCOMPARE(event.carried.size(), 1);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    field->setText(secret);
    field->clear();

    for (const Heard &event : std::as_const(heard))
        QVERIFY2(!holdsSecretCharacter(event.carried),
                 qPrintable(
                         QStringLiteral("event %1 carried \"%2\"").arg(int(event.type)).arg(event.carried)));
    QVERIFY(!heardFrom(field, QAccessible::TextRemoved).isEmpty());

    // Asked, the field is a password text in both modes; hidden, it reads as what the screen shows.
    field->setText(secret);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(field);
    QVERIFY(face->state().passwordEdit);
    QVERIFY(face->textInterface());
    const QString value = face->text(QAccessible::Value);
    const QString text = face->textInterface()->text(0, face->textInterface()->characterCount());
    QCOMPARE(value, hide ? field->displayText() : secret);
    QCOMPARE(text, value);
    QCOMPARE(holdsSecretCharacter(value), !hide);
}

void TestAccessibility::controlsAreNamed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QString>("label");

    QTest::newRow("qlePassword") << "qlePassword"
                                 << "Password"
                                 << "qlPassword";
    QTest::newRow("qtwStrings") << "qtwStrings"
                                << "Public strings"
                                << "";
    QTest::newRow("qcbHide") << "qcbHide"
                             << "Hide"
                             << "";
    QTest::newRow("qteHashPassword") << "qteHashPassword"
                                     << "Current Hash Password"
                                     << "qlCurrentHashPassword";
    QTest::newRow("qpbMakeMorlix") << "qpbMakeMorlix"
                                   << "Make Morlix"
                                   << "";
    QTest::newRow("qcbHashAlgo") << "qcbHashAlgo"
                                 << "Hashfunction"
                                 << "qlCurrentHashfunction";
    QTest::newRow("qpbCopy") << "qpbCopy"
                             << "Copy"
                             << "";
    QTest::newRow("qpbCopy8") << "qpbCopy8"
                              << "Copy first 8 Chars"
                              << "";
    QTest::newRow("qleFind") << "qleFind"
                             << "Find"
                             << "";
    QTest::newRow("qleCustom") << "qleCustom"
                               << "Custom characters"
                               << "";
    QTest::newRow("qrbGrouped") << "qrbGrouped"
                                << "Character Groups"
                                << "";
}

void TestAccessibility::controlsAreNamed()
{
    QFETCH(QString, name);
    QFETCH(QString, accessibleName);
    QFETCH(QString, label);

    MainWindow window;
    auto *control = window.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(spokenName(control), accessibleName);
    if (!label.isEmpty())
        QCOMPARE(window.findChild<QLabel *>(label)->buddy(), control);
}

void TestAccessibility::everyFocusableControlHasAName()
{
    // Whatever a later change adds: each control the keyboard reaches says what it is.
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QList<QWidget *> controls = window.findChildren<QWidget *>();
    int checked = 0;
    for (QWidget *control : controls) {
        if (control->focusPolicy() == Qt::NoFocus || control->focusProxy() || control->isWindow())
            continue;
        // Qt's own inner parts (a combo box's list, a scroll bar) are named by their owners.
        if (control->objectName().isEmpty() || control->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QVERIFY2(!spokenName(control).isEmpty(), qPrintable(control->objectName()));
        ++checked;
    }
    QVERIFY(checked >= 15); // the window's controls and the character set dialog's
}

void TestAccessibility::resultBoxIsReachedByItsLabel()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *box = widget<QPlainTextEdit>(window, "qteHashPassword");
    QCOMPARE(box->focusPolicy(), Qt::ClickFocus); // off the Tab path, as before
    widget<QLineEdit>(window, "qlePassword")->setFocus();
    QTest::keyClick(&window, Qt::Key_C, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), box);
}

void TestAccessibility::makeAndCopyAreAnnounced()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.findChild<QAction *>(QStringLiteral("clearClipboardAction"))->setChecked(true);
    QVERIFY(selectPublicString(window, QStringLiteral("example.org")));
    auto *box = widget<QPlainTextEdit>(window, "qteHashPassword");
    widget<QLineEdit>(window, "qlePassword")->setText(QStringLiteral("master"));
    heard.clear();
    widget<QPushButton>(window, "qpbMakeMorlix")->click();

    // The default all-printable set gives one character per digest byte: MD2's 16.
    QCOMPARE(box->toPlainText().size(), 16);
    QCOMPARE(box->accessibleDescription(), QStringLiteral("Password made for example.org: 16 characters"));
    QCOMPARE(heardFrom(box, QAccessible::Alert).size(), 1);
    QCOMPARE(heardFrom(box, QAccessible::DescriptionChanged).size(), 1);

    auto *status = window.findChild<QWidget *>(QStringLiteral("clipboardStatus"));
    auto *bar = window.findChild<QWidget *>(QStringLiteral("qprClipboardClearing"));
    heard.clear();
    widget<QPushButton>(window, "qpbCopy")->click();
    QCOMPARE(box->accessibleDescription(), QString()); // the box is empty again
    QAccessibleInterface *line = QAccessible::queryAccessibleInterface(status);
    QCOMPARE(line->role(), QAccessible::StatusBar);
    QCOMPARE(line->text(QAccessible::Name), QStringLiteral("Copied \u00B7 clearing in 10 s"));
    QCOMPARE(status->accessibleDescription(), line->text(QAccessible::Name));
    QCOMPARE(heardFrom(status, QAccessible::Alert).size(), 1);
    // The bar's percentages are not heard, and it is no child of the line: the words say it all.
    QTest::qWait(1300);
    QCOMPARE(line->text(QAccessible::Name), QStringLiteral("Copied \u00B7 clearing in 9 s"));
    QVERIFY(bar->isVisible());
    for (const Heard &event : std::as_const(heard))
        QVERIFY2(event.object != bar, qPrintable(QString::number(int(event.type))));
    QCOMPARE(line->childCount(), 0);
}

void TestAccessibility::tabIntoTheTreeSelectsAndNamesItsItem()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *tree = widget<QTreeView>(window, "qtwStrings");
    auto *insertRow = window.findChild<QAction *>(QStringLiteral("insertRowAction"));
    QVERIFY(!tree->currentIndex().isValid());
    QVERIFY(!insertRow->isEnabled());
    auto *field = widget<QLineEdit>(window, "qlePassword");
    field->setFocus();
    heard.clear();
    QTest::keyClick(field, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), tree);

    QVERIFY(tree->selectionModel()->isSelected(tree->currentIndex()));
    QCOMPARE(tree->currentIndex().data().toString(), QStringLiteral("Mail"));
    QVERIFY(insertRow->isEnabled()); // with no menu opened
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(tree);
    // Named after Qt says the tree has the focus, so that the item is what is heard last.
    const auto lastFocus = [&] {
        const QList<Heard> focus = heardFrom(tree, QAccessible::Focus);
        if (focus.isEmpty() || focus.last().child < 0)
            return QString();
        return face->child(focus.last().child)->text(QAccessible::Name);
    };
    QTRY_COMPARE(lastFocus(), QStringLiteral("Mail"));

    // Back and forth: the current item, unselected meanwhile, is selected and named again.
    tree->setCurrentIndex(tree->model()->index(0, 0, tree->model()->index(0, 0)));
    tree->selectionModel()->clearSelection();
    field->setFocus();
    heard.clear();
    QTest::keyClick(field, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), tree);
    QVERIFY(tree->selectionModel()->isSelected(tree->currentIndex()));
    QTRY_COMPARE(lastFocus(), QStringLiteral("example.org"));

    // The current item moved without the selection: the actions follow it still.
    tree->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    QVERIFY(!insertRow->isEnabled());
    tree->selectionModel()->setCurrentIndex(tree->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    QVERIFY(insertRow->isEnabled());
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
