/*
 * Checks a style wrapper that puts off loading icons: showing the window must not bring an image
 * plugin into the process, and a deferred icon must draw exactly as the style's own. initTestCase
 * puts the wrapper on the application, so each window or field made afterwards gets its icons
 * through it. The plugin test runs first, because one icon drawn earlier could load a plugin for
 * the rest of the process. The table-driven test builds its own pair of styles, one plain and one
 * wrapped, and the last test draws an icon whose widget is gone.
 */
#include "app/widgets/deferredstyleicons.h"
#include "app/window/mainwindow.h"

#include "portablefoldertest.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QStyleFactory>
#include <QTest>

#include <memory>

namespace {

// The image plugins this process has loaded, as the kernel maps them.
QStringList imagePluginsLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // A failure returns one entry rather than an empty list, so that the comparison with an empty
    // list fails instead of passing unseen.
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("unreadable /proc/self/maps")};
    QStringList plugins;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // A mapping without a file has no slash: indexOf gives -1, mid(-1) the whole line, and the
        // test for the folder then passes over it.
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        // A library is mapped in several segments, one line each, so its path would otherwise be
        // listed more than once.
        if (path.contains(QLatin1String("/imageformats/")) && !plugins.contains(path))
            plugins << path;
    }
    return plugins;
}

// The side is in logical pixels: 22 at ratio 1.5 asks for 33 device pixels. An image is returned
// so that QCOMPARE compares the pixels.
QImage drawn(const QIcon &icon, int side, qreal ratio, QIcon::Mode mode)
{
    return icon.pixmap(QSize(side, side), ratio, mode).toImage();
}

} // namespace

class TestDeferredIcons : public PortableFolderTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    // First: it needs a process that has read no image yet.
    void windowShowsWithoutLoadingImagePlugins();
    void iconsDrawAsTheStylesOwn_data();
    void iconsDrawAsTheStylesOwn();
    void iconOutlivesTheWidgetThatAskedForIt();
};

void TestDeferredIcons::initTestCase()
{
    // As the program does before it builds the window.
    QApplication::setStyle(new DeferredStyleIcons(QApplication::style()));
}

void TestDeferredIcons::windowShowsWithoutLoadingImagePlugins()
{
    // The starting point: with a plugin already loaded here, the same check after the paint would
    // say nothing about the window.
    QCOMPARE(imagePluginsLoaded(), QStringList());
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.grab(); // every widget of the first paint drawn
    QCOMPARE(imagePluginsLoaded(), QStringList());
    QVERIFY(!window.windowIcon().isNull());

    // Find's clear button appears with the first letter, with the style's icon.
    auto *find = window.findChild<QLineEdit *>(QStringLiteral("qleFind"));
    QVERIFY(find);
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(find, QStringLiteral("m"));
    auto *clear = find->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction"));
    QVERIFY(clear);
    // A fresh style rather than the application's, so the expected picture does not come through
    // DeferredStyleIcons as well.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
    QCOMPARE(drawn(clear->icon(), 16, 1, QIcon::Normal),
             drawn(fusion->standardIcon(QStyle::SP_LineEditClearButton), 16, 1, QIcon::Normal));
}

void TestDeferredIcons::iconsDrawAsTheStylesOwn_data()
{
    QTest::addColumn<QString>("styleName");
    QTest::addColumn<int>("icon");
    const QList<std::pair<const char *, QStyle::StandardPixmap>> icons{
            {"menu bar overflow", QStyle::SP_ToolBarHorizontalExtensionButton},
            {"clear", QStyle::SP_LineEditClearButton},
            {"OK", QStyle::SP_DialogOkButton},
            {"Cancel", QStyle::SP_DialogCancelButton},
            {"not deferred: warning", QStyle::SP_MessageBoxWarning}};
    // Two styles by five icons give ten rows. The icon travels as an int and is cast back to
    // StandardPixmap in the test.
    for (const char *style : {"fusion", "windows"}) {
        for (const auto &[name, icon] : icons)
            QTest::addRow("%s, %s", style, name) << QString::fromLatin1(style) << int(icon);
    }
}

void TestDeferredIcons::iconsDrawAsTheStylesOwn()
{
    QFETCH(QString, styleName);
    QFETCH(int, icon);
    const auto standard = QStyle::StandardPixmap(icon);
    const std::unique_ptr<QStyle> own(QStyleFactory::create(styleName));
    const DeferredStyleIcons deferring(QStyleFactory::create(styleName));
    const QIcon expected = own->standardIcon(standard);
    const QIcon deferred = deferring.standardIcon(standard);

    // A style may have no icon for a standard pixmap; the wrapper must then give a null one too,
    // not a deferred icon that draws nothing.
    QCOMPARE(deferred.isNull(), expected.isNull());
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
        // 1.5 and 2: a high-density screen asks in device pixels.
        for (const qreal ratio : {1.0, 1.5, 2.0}) {
            // Four modes, three ratios and three sides make 36 pictures for each row.
            for (const int side : {16, 22, 32}) {
                QCOMPARE(drawn(deferred, side, ratio, mode), drawn(expected, side, ratio, mode));
                QCOMPARE(deferred.actualSize(QSize(side, side), mode),
                         expected.actualSize(QSize(side, side), mode));
            }
        }
        QCOMPARE(deferred.availableSizes(mode), expected.availableSizes(mode));
    }
    QCOMPARE(deferred.name(), expected.name());

    // A copy given one more size has it; the icon it was copied from keeps its own.
    QPixmap red(64, 64);
    red.fill(Qt::red);
    QIcon grown = deferred;
    // Copies of a QIcon share one engine until one is changed. addPixmap detaches the copy, which
    // clones the engine, so this checks that a deferred icon's clone keeps the sizes it had and
    // takes the new one.
    grown.addPixmap(red);
    QIcon grownExpected = expected;
    grownExpected.addPixmap(red);
    QCOMPARE(grown.availableSizes(), grownExpected.availableSizes());
    QCOMPARE(drawn(grown, 64, 1, QIcon::Normal), drawn(grownExpected, 64, 1, QIcon::Normal));
    QCOMPARE(deferred.availableSizes(), expected.availableSizes());
}

void TestDeferredIcons::iconOutlivesTheWidgetThatAskedForIt()
{
    auto field = std::make_unique<QLineEdit>();
    field->setClearButtonEnabled(true);
    const QIcon icon = field->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction"))->icon();
    // Destroys the field and its clear action before the icon is first drawn: the field was not
    // shown, so loading happens below and must not reach back to the widget.
    field.reset();
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
    QCOMPARE(drawn(icon, 16, 1, QIcon::Normal),
             drawn(fusion->standardIcon(QStyle::SP_LineEditClearButton), 16, 1, QIcon::Normal));
}

QTEST_MAIN(TestDeferredIcons)
#include "tst_deferredicons.moc"
