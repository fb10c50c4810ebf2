#include "app/window/mainwindow.h"

#include "heapscan.h"
#include "portablefoldertest.h"
#include "widgetlookup.h"
#include "windowmake.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// "Tq9#Lm2!Vx7@Pk4$ü", each unit ^ 0xA5A5: the test's binary and memory never hold it in the clear.
const HeapScan::MaskedSecret secret
        = HeapScan::maskedSecret({0xA5F1, 0xA5D4, 0xA59C, 0xA586, 0xA5E9, 0xA5C8, 0xA597, 0xA584, 0xA5F3,
                                  0xA5DD, 0xA592, 0xA5E5, 0xA5F5, 0xA5CE, 0xA591, 0xA581, 0xA559});

// As the keyboard types it: one character an event.
void typeSecret(QWidget *field)
{
    for (qsizetype i = 0; i < secret.size(); ++i) {
        const QChar unit(secret.unit(i));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(unit));
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(unit));
        QCoreApplication::sendEvent(field, &release);
    }
}

QString describe(const HeapScan::Counts &counts)
{
    return QStringLiteral("UTF-16 %1, UTF-8 %2, Latin-1 %3, spread out %4 in %5 MB")
            .arg(counts.utf16)
            .arg(counts.utf8)
            .arg(counts.latin1)
            .arg(counts.strided)
            .arg(counts.bytesScanned >> 20);
}

} // namespace

class TestHeapScan : public PortableFolderTest
{
    Q_OBJECT

public:
    TestHeapScan()
        : PortableFolderTest({{stringsFileName,
                               "fast.example\nstretched.example\tmorlix/1 set=grouped:1111000 len=20 "
                               "scheme=a1\n"}})
    { }

private slots:
    void noCopyOfTheMasterPasswordOnceTheFieldIsEmptied();
};

// The master password typed, its fingerprint shown, a password made (fast and stretched, Hide on
// and off), the field emptied with the keyboard: then no copy of it is left in the process's
// memory, in any of the forms it passes through (the field's UTF-16, UTF-8 for the stretched
// scheme, Latin-1 for the fast one), nor spread over the line edit's undo history.
void TestHeapScan::noCopyOfTheMasterPasswordOnceTheFieldIsEmptied()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to read this process's memory from a child");
    MainWindow window;
    window.show();
    auto *field = widget<QLineEdit>(window, "qlePassword");
    auto *make = widget<QPushButton>(window, "qpbMakeMorlix");
    auto *result = widget<QPlainTextEdit>(window, "qteHashPassword");
    const QWidget *strip = window.findChild<QWidget *>(QStringLiteral("fingerprintStrip"));
    for (int run = 0; run < 20; ++run) {
        const bool stretched = run % 2 == 1;
        widget<QCheckBox>(window, "qcbHide")->setChecked(run % 4 < 2);
        QVERIFY(selectPublicString(
                window, stretched ? QStringLiteral("stretched.example") : QStringLiteral("fast.example")));
        field->setFocus();
        typeSecret(field);
        QTRY_VERIFY_WITH_TIMEOUT(strip->accessibleName().contains(QLatin1String(", "))
                                         && !strip->accessibleName().contains(QLatin1String("pending")),
                                 10000);
        make->click();
        QTRY_VERIFY_WITH_TIMEOUT(!result->toPlainText().isEmpty() && make->isEnabled(), 10000);
        if (run < 2) {
            // The scan finds what is there: the field's own text, at least.
            const HeapScan::Counts before = HeapScan::copiesOf(secret);
            QVERIFY2(before.utf16 >= 1 && before.strided >= 1, qPrintable(describe(before)));
        }
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QString());
        QTest::qWait(20);
        const HeapScan::Counts after = HeapScan::copiesOf(secret);
        QVERIFY2(after.utf16 == 0 && after.utf8 == 0 && after.latin1 == 0 && after.strided == 0,
                 qPrintable(QStringLiteral("run %1: ").arg(run) + describe(after)));
        if (run == 0)
            qInfo("after emptying: %s", qPrintable(describe(after)));
    }
}

QTEST_MAIN(TestHeapScan)
#include "tst_heapscan.moc"
