#include "app/secret/fingerprintstrip.h"
#include "app/secret/passwordfingerprint.h"
#include "app/widgets/symbolicons.h"
#include "app/window/mainwindow.h"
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

FingerprintStrip *strip(const MainWindow &window)
{
    return passwordField(window)->findChild<FingerprintStrip *>();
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
    const FingerprintStrip *shown = strip(window);
    if (!shown || !shown->isVisibleTo(passwordField(window)))
        return QString();
    return shown->names().join(QStringLiteral(", "));
}

bool warningShows(const MainWindow &window)
{
    const QToolButton *button = buttonOf(passwordField(window),
                                         window.findChild<QAction *>(QStringLiteral("questionMarksAction")));
    return button && button->isVisibleTo(passwordField(window));
}

QImage render(const QIcon &icon, int size = 32)
{
    return icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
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
    void symbolsAreAtLeast16PixelsAndGrowWithTheFont();
    void everyShapeIsDrawnAndDistinct();
    void blackStaysBlackOnADarkPalette();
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
        QCOMPARE(strip(window)->accessibleName(), QStringLiteral("Fingerprint: ") + v.names);
        const bool aboveLatin1 = std::any_of(v.masterPassword.cbegin(), v.masterPassword.cend(),
                                             [](QChar c) { return c.unicode() > 0xFF; });
        auto *warning = window.findChild<QAction *>(QStringLiteral("questionMarksAction"));
        QVERIFY(passwordField(window)->actions().contains(warning));
        QVERIFY2(warningShows(window) == aboveLatin1, v.label);
        const QString warningTip = warning->toolTip().replace(QLatin1Char('\n'), QLatin1Char(' '));
        QVERIFY(warningTip.contains(QStringLiteral("count as \"?\"")));
        QVERIFY(warningTip.contains(QStringLiteral("weaker than it looks")));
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

    // The caption, then the symbols left to right, at the field's end; the text stops before them.
    const FingerprintStrip *shown = strip(window);
    QVERIFY(field->rect().contains(shown->geometry()));
    QVERIFY(shown->geometry().right() >= field->width() - 3);
    QCOMPARE(field->textMargins().right(), shown->width());
    QVERIFY(shown->fontMetrics().horizontalAdvance(FingerprintStrip::caption()) * 0.8
            < shown->symbolRect(0).left());
    int previousRight = 0;
    for (int i = 0; i < Fingerprint::symbolCount; ++i) {
        const QRect symbol = shown->symbolRect(i);
        QVERIFY2(symbol.left() > previousRight, qPrintable(QString::number(i)));
        QVERIFY(shown->rect().contains(symbol));
        previousRight = symbol.right();
    }
    const QToolButton *warning
            = buttonOf(field, window.findChild<QAction *>(QStringLiteral("questionMarksAction")));
    QVERIFY(warning && warning->isVisible());
    QVERIFY(warning->geometry().right() < field->width() / 2);

    // The explanation reads in lines of at most about 60 characters.
    for (const QString &tip :
         {field->toolTip(), window.findChild<QAction *>(QStringLiteral("questionMarksAction"))->toolTip()}) {
        for (const QString &line : tip.split(QLatin1Char('\n')))
            QVERIFY2(line.size() <= 60, qPrintable(line));
    }
    QVERIFY(field->toolTip().contains(QStringLiteral("Fingerprint:")));
}

void TestFingerprintWindow::symbolsAreAtLeast16PixelsAndGrowWithTheFont()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLineEdit *field = passwordField(window);
    field->setText(QStringLiteral("correct horse"));
    QTRY_COMPARE_WITH_TIMEOUT(shownNames(window), namesOf(QStringLiteral("correct horse")),
                              fingerprintTimeout);

    // The extent of what is painted in each symbol's square, in the window's pixels (at twice the
    // scale, twice as many device pixels).
    auto paintedSides = [&] {
        const QImage image = strip(window)->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const qreal ratio = image.devicePixelRatio();
        const QColor base = field->palette().color(QPalette::Base);
        QList<int> sides;
        for (int i = 0; i < Fingerprint::symbolCount; ++i) {
            const QRect square = strip(window)->symbolRect(i);
            QRect painted;
            for (int y = int(square.top() * ratio); y < int((square.bottom() + 1) * ratio); ++y) {
                for (int x = int(square.left() * ratio); x < int((square.right() + 1) * ratio); ++x) {
                    const QColor pixel(image.pixel(x, y));
                    if (qAbs(pixel.lightness() - base.lightness()) > 40
                        || qAbs(pixel.hue() - base.hue()) > 40)
                        painted |= QRect(x, y, 1, 1);
                }
            }
            sides << int(std::max(painted.width(), painted.height()) / ratio);
        }
        return sides;
    };
    for (int side : paintedSides())
        QVERIFY2(side >= 16, qPrintable(QString::number(side)));
    const int before = strip(window)->symbolRect(0).height();

    QFont larger = window.font();
    larger.setPointSize(16);
    window.setFont(larger);
    QTRY_VERIFY(strip(window)->symbolRect(0).height() > before + 4);
    QVERIFY(field->rect().contains(strip(window)->geometry()));
    for (int side : paintedSides())
        QVERIFY2(side > before + 4, qPrintable(QString::number(side)));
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

void TestFingerprintWindow::blackStaysBlackOnADarkPalette()
{
    // Black is black on either background, with a light edge on the dark one.
    for (bool dark : {false, true}) {
        const QImage image = render(SymbolIcons::symbol({1, 0}, dark)); // a square: its edge is straight
        QCOMPARE(QColor(image.pixel(16, 16)), QColor(Qt::black));
        int lightestEdge = 0;
        for (int x = 0; x < 4; ++x)
            lightestEdge = std::max(lightestEdge, QColor::fromRgba(image.pixel(x, 16)).lightness());
        QCOMPARE(lightestEdge > 150, dark);
    }

    // The field follows its palette, and what is drawn is what the names say: "Grüße, été ÿ"
    // starts with a black pentagon.
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLineEdit *field = passwordField(window);
    field->setText(QString::fromUtf8("Grüße, été ÿ"));
    QTRY_COMPARE_WITH_TIMEOUT(shownNames(window), namesOf(QString::fromUtf8("Grüße, été ÿ")),
                              fingerprintTimeout);
    QVERIFY(shownNames(window).startsWith(QStringLiteral("black pentagon")));
    auto centre = [&] {
        const QImage image = strip(window)->grab().toImage();
        const QPoint middle = strip(window)->symbolRect(0).center() * image.devicePixelRatio();
        return QColor(image.pixel(middle));
    };
    QCOMPARE(centre(), QColor(Qt::black));
    QPalette dark = field->palette();
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, Qt::white);
    field->setPalette(dark);
    QCOMPARE(centre(), QColor(Qt::black));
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
