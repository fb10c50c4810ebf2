#include "app/mainwindow.h"
#include "app/passwordfingerprint.h"
#include "app/symbolicons.h"
#include "derive/fingerprint.h"

#include "fingerprintvectors.h"
#include "portablefoldertest.h"
#include "widgetlookup.h"

#include <QAction>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <vector>

namespace {

constexpr int fingerprintTimeout = 10000; // scrypt takes tens of milliseconds; a loaded CI far more
constexpr int debounce = PasswordFingerprint::debounceMilliseconds;

QLineEdit *passwordField(const MainWindow &window)
{
    return widget<QLineEdit>(window, "qlePassword");
}

QAction *symbolAction(const MainWindow &window, int i)
{
    return window.findChild<QAction *>(QStringLiteral("fingerprintAction%1").arg(i));
}

const QString pending = QStringLiteral("fingerprint pending, fingerprint pending, fingerprint pending");

QString namesOf(const QString &masterPassword)
{
    for (const FingerprintVector &v : fingerprintVectors()) {
        if (v.masterPassword == masterPassword)
            return v.names;
    }
    return {};
}

QToolButton *buttonOf(const QLineEdit *field, const QAction *action)
{
    for (QToolButton *button : field->findChildren<QToolButton *>()) {
        if (button->defaultAction() == action)
            return button;
    }
    return nullptr;
}

// What the field shows, as a screen reader would read it out: "" while no symbol shows.
QString shownNames(const MainWindow &window)
{
    QStringList names;
    for (int i = 1; i <= Fingerprint::symbolCount; ++i) {
        const QAction *action = symbolAction(window, i);
        const QToolButton *button = buttonOf(passwordField(window), action);
        if (button && button->isVisibleTo(passwordField(window)))
            names << action->text();
    }
    return names.join(QStringLiteral(", "));
}

bool warningShows(const MainWindow &window)
{
    const QToolButton *button = buttonOf(passwordField(window),
                                         window.findChild<QAction *>(QStringLiteral("questionMarksAction")));
    return button && button->isVisibleTo(passwordField(window));
}

QImage render(const QIcon &icon, int size = 32)
{
    return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The fastest of a few runs on this thread: what the GUI thread would lose if it waited.
qint64 scryptMilliseconds()
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        Fingerprint::of(QStringLiteral("timing"));
        best = qMin(best, timer.elapsed());
    }
    return best;
}

} // namespace

class TestFingerprintWindow : public PortableFolderTest
{
    Q_OBJECT

private slots:
    void fieldShowsTheVectors();
    void placeholdersUntilTheTypingStops();
    void aResultForAnOlderTextIsDropped();
    void symbolsSitAtTheEndInReadingOrder();
    void everyShapeIsDrawnAndDistinct();
    void blackTurnsLightOnADarkPalette();
    void guiThreadKeepsRunningWhileComputing();
};

void TestFingerprintWindow::fieldShowsTheVectors()
{
    // One window per vector, so that their fingerprints are computed side by side.
    const QList<FingerprintVector> vectors = fingerprintVectors();
    std::vector<std::unique_ptr<MainWindow>> windows;
    for (const FingerprintVector &v : vectors) {
        windows.push_back(std::make_unique<MainWindow>());
        passwordField(*windows.back())->setText(v.masterPassword);
    }
    for (qsizetype row = 0; row < vectors.size(); ++row) {
        const FingerprintVector &v = vectors[row];
        const MainWindow &window = *windows[row];
        QTRY_COMPARE_WITH_TIMEOUT(shownNames(window), v.names, fingerprintTimeout);
        for (int i = 1; i <= Fingerprint::symbolCount; ++i) {
            QCOMPARE(symbolAction(window, i)->toolTip(), symbolAction(window, i)->text());
            QVERIFY(!symbolAction(window, i)->icon().isNull());
        }
        const bool aboveLatin1 = std::any_of(v.masterPassword.cbegin(), v.masterPassword.cend(),
                                             [](QChar c) { return c.unicode() > 0xFF; });
        auto *warning = window.findChild<QAction *>(QStringLiteral("questionMarksAction"));
        QVERIFY(passwordField(window)->actions().contains(warning));
        QVERIFY2(warningShows(window) == aboveLatin1, v.label);
        QVERIFY(warning->toolTip().contains(QStringLiteral("count as \"?\"")));
        QVERIFY(warning->toolTip().contains(QStringLiteral("weaker than it looks")));
    }

    // A fresh field, and one emptied: no symbols at all, now or later, and nothing to warn about.
    const MainWindow fresh;
    QCOMPARE(shownNames(fresh), QString());
    QVERIFY(!warningShows(fresh));
    const MainWindow &window = *windows[5]; // Cyrillic
    passwordField(window)->clear();
    QCOMPARE(shownNames(window), QString());
    QVERIFY(!warningShows(window));
    QTest::qWait(debounce + 100);
    QCOMPARE(shownNames(window), QString());
}

void TestFingerprintWindow::placeholdersUntilTheTypingStops()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLineEdit *field = passwordField(window);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("correct hors"));
    QCOMPARE(shownNames(window), pending);
    QTRY_VERIFY_WITH_TIMEOUT(shownNames(window) != pending, fingerprintTimeout);
    QCOMPARE(shownNames(window).count(QLatin1Char(',')), 2);

    // One more key: the previous symbols go at once, and nothing new shows before the pause is over.
    QElapsedTimer sinceKey;
    QTest::keyClick(field, Qt::Key_E);
    sinceKey.start();
    QStringList seen{shownNames(window)};
    while (sinceKey.elapsed() < debounce - 50) {
        seen << shownNames(window);
        QTest::qWait(10);
    }
    seen.removeDuplicates();
    QCOMPARE(seen, QStringList{pending});
    QTRY_COMPARE_WITH_TIMEOUT(shownNames(window), namesOf(QStringLiteral("correct horse")),
                              fingerprintTimeout);
    QVERIFY(sinceKey.elapsed() >= debounce);
}

void TestFingerprintWindow::aResultForAnOlderTextIsDropped()
{
    const MainWindow window;
    QLineEdit *field = passwordField(window);
    auto *fingerprint = field->findChild<PasswordFingerprint *>();
    QVERIFY(fingerprint);
    QStringList shown;
    connect(fingerprint, &PasswordFingerprint::symbolsShown, this,
            [&](const Fingerprint::Symbols &symbols) { shown << Fingerprint::describe(symbols); });

    // The older text changes while its scrypt runs, at a few points of its run.
    const qint64 scrypt = qMax<qint64>(scryptMilliseconds(), 3);
    for (const qint64 offset : {qint64(1), scrypt / 3, 2 * scrypt / 3}) {
        field->setText(QStringLiteral("correct hprse"));
        QTest::qWait(int(debounce + offset));
        field->setText(QStringLiteral("correct horse"));
        // On a loaded machine the older result may already have shown before the change; from
        // the change on, only the newer text's symbols may appear.
        shown.clear();
        QTRY_COMPARE_WITH_TIMEOUT(shownNames(window), namesOf(QStringLiteral("correct horse")),
                                  fingerprintTimeout);
        QTest::qWait(int(3 * scrypt)); // room for a late result of the older text to show up
        QCOMPARE(shown, QStringList{namesOf(QStringLiteral("correct horse"))});
        QCOMPARE(shownNames(window), namesOf(QStringLiteral("correct horse")));
        field->clear();
    }
}

void TestFingerprintWindow::symbolsSitAtTheEndInReadingOrder()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLineEdit *field = passwordField(window);
    field->setText(QString::fromUtf8("пароль"));
    QTRY_COMPARE_WITH_TIMEOUT(shownNames(window), namesOf(QString::fromUtf8("пароль")), fingerprintTimeout);

    int previousRight = field->width() / 2;
    for (int i = 1; i <= Fingerprint::symbolCount; ++i) {
        const QToolButton *button = buttonOf(field, symbolAction(window, i));
        QVERIFY(button);
        QVERIFY(button->isVisible());
        QVERIFY2(button->geometry().left() >= previousRight, qPrintable(QString::number(i)));
        QVERIFY(field->rect().contains(button->geometry()));
        previousRight = button->geometry().right();
    }
    const QToolButton *warning
            = buttonOf(field, window.findChild<QAction *>(QStringLiteral("questionMarksAction")));
    QVERIFY(warning && warning->isVisible());
    QVERIFY(warning->geometry().right() < field->width() / 2);
}

void TestFingerprintWindow::everyShapeIsDrawnAndDistinct()
{
    QSet<QByteArray> drawings;
    for (int shape = 0; shape < Fingerprint::shapeCount; ++shape) {
        const QImage image = render(SymbolIcons::symbol({shape, 5}, false));
        int painted = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) > 128;
        }
        QVERIFY2(painted > 60, qPrintable(Fingerprint::shapeName(shape)));
        drawings << QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    }
    QCOMPARE(drawings.size(), Fingerprint::shapeCount);

    // Each colour as given, in the middle of a square.
    for (int colour = 0; colour < Fingerprint::colourCount; ++colour) {
        const QImage image = render(SymbolIcons::symbol({1, colour}, false));
        QCOMPARE(image.pixel(16, 16) & 0xFFFFFF, Fingerprint::colourRgb(colour));
    }
    QVERIFY(render(SymbolIcons::placeholder()).pixel(16, 16) != 0);
    QVERIFY(render(SymbolIcons::warning()).pixel(16, 20) != 0);
}

void TestFingerprintWindow::blackTurnsLightOnADarkPalette()
{
    QCOMPARE(QColor(render(SymbolIcons::symbol({0, 0}, false)).pixel(16, 16)), QColor(Qt::black));
    QVERIFY(QColor(render(SymbolIcons::symbol({0, 0}, true)).pixel(16, 16)).lightness() > 150);

    // The field follows its palette: "Grüße, été ÿ" starts with a black pentagon.
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLineEdit *field = passwordField(window);
    field->setText(QString::fromUtf8("Grüße, été ÿ"));
    QTRY_COMPARE_WITH_TIMEOUT(shownNames(window), namesOf(QString::fromUtf8("Grüße, été ÿ")),
                              fingerprintTimeout);
    auto centre = [&] { return QColor(render(symbolAction(window, 1)->icon()).pixel(16, 16)); };
    QCOMPARE(centre(), QColor(Qt::black));
    QPalette dark = field->palette();
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, Qt::white);
    field->setPalette(dark);
    QVERIFY(centre().lightness() > 150);
    QCOMPARE(shownNames(window), namesOf(QString::fromUtf8("Grüße, été ÿ")));
}

void TestFingerprintWindow::guiThreadKeepsRunningWhileComputing()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLineEdit *field = passwordField(window);
    field->setFocus();
    const qint64 scrypt = scryptMilliseconds();
    qInfo("one scrypt on this thread: %lld ms", scrypt);

    // A GUI thread that ran scrypt itself would miss the timer for a whole scrypt, four times. A
    // busy machine can stall any thread once, so the best of three attempts counts.
    qint64 bestLongestGap = std::numeric_limits<qint64>::max();
    for (int attempt = 0; attempt < 3 && bestLongestGap >= scrypt; ++attempt) {
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(2);
        connect(&ticker, &QTimer::timeout, this, [&] { longestGap = qMax(longestGap, sinceTick.restart()); });
        for (const char *password : {"a", "tbxrbw456&", "correct horse", "??????"}) {
            field->clear();
            QTest::keyClicks(field, QLatin1String(password));
            sinceTick.start();
            ticker.start();
            QTRY_COMPARE_WITH_TIMEOUT(shownNames(window), namesOf(QLatin1String(password)),
                                      fingerprintTimeout);
            ticker.stop();
        }
        bestLongestGap = qMin(bestLongestGap, longestGap);
    }
    qInfo("longest pause of the event loop while fingerprints were computed: %lld ms", bestLongestGap);
    QVERIFY2(bestLongestGap < scrypt, qPrintable(QString::number(bestLongestGap)));
}

QTEST_MAIN(TestFingerprintWindow)
#include "tst_fingerprintwindow.moc"
