/*
 * Starts the real main window over a strings file of 300 sites and measures it. The first test
 * checks that the controls fit the screen and that choosing, making and copying work by mouse; the
 * second compares child geometries before and after a resize; the third closes an enlarged window
 * and opens another. Each waits until the window is exposed before it measures, because the size
 * is settled only once the window is shown.
 */
#include "app/window/mainwindow.h"

#include "portablefoldertest.h"
#include "widgetlookup.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

// The main window on the screen it is given (CTest runs this at 1280 x 800, at twice the scale on
// a 2560 x 1600 screen, and on a screen 360 pixels high): its default size, every control on the
// screen and working, and the room it gives the tree when enlarged.

namespace {

// Gives site-0.example to site-299.example, all at the top level. The tests need at least one row,
// for its height and for the selection.
QByteArray manyItems()
{
    QByteArray file;
    for (int i = 0; i < 300; ++i)
        file += "site-" + QByteArray::number(i) + ".example\n";
    return file;
}

// In global coordinates, so that a child widget's rectangle can be compared with the screen's.
QRect onScreen(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

QList<QWidget *> controls(const MainWindow &window)
{
    QList<QWidget *> list;
    for (const char *name : {"qlePassword", "qcbHide", "qtwStrings", "qcbHashAlgo", "qpbMakeMorlix",
                             "qteHashPassword", "qpbCopy8", "qpbCopy"})
        list << widget(window, name);
    return list;
}

// Counts whole rows only, taking the first row's height for all: a viewport of 70 pixels with rows
// of 20 gives 3.
int rowsShown(const QTreeView *tree)
{
    return tree->viewport()->height() / tree->sizeHintForRow(0);
}

} // namespace

class TestWindowFit : public PortableFolderTest
{
    Q_OBJECT

public:
    TestWindowFit() : PortableFolderTest({{stringsFileName, manyItems()}}) { }

private slots:
    void everyControlIsOnTheScreenAndWorks_data();
    void everyControlIsOnTheScreenAndWorks();
    void enlargingGivesTheTreeTheRoom();
    void theSizeIsNotStored();
};

void TestWindowFit::everyControlIsOnTheScreenAndWorks_data()
{
    QTest::addColumn<bool>("withFind");
    QTest::newRow("as it starts") << false;
    QTest::newRow("with Find open") << true;
}

void TestWindowFit::everyControlIsOnTheScreenAndWorks()
{
    QFETCH(bool, withFind);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (withFind)
        widget<QAction>(window, "findAction")->trigger();
    // Lets the layout changes from opening Find take effect before anything is measured.
    QCoreApplication::processEvents();

    const QRect screen = window.screen()->availableGeometry();
    // The frame geometry includes the title bar and borders, which have to fit too; the sizes in
    // the message leave them out.
    QVERIFY2(screen.contains(window.frameGeometry()),
             qPrintable(QStringLiteral("%1 x %2 on %3 x %4")
                                .arg(window.width())
                                .arg(window.height())
                                .arg(screen.width())
                                .arg(screen.height())));
    for (QWidget *control : controls(window)) {
        QVERIFY2(control->isVisible(), qPrintable(control->objectName()));
        QVERIFY2(screen.contains(onScreen(control)), qPrintable(control->objectName()));
        // A widget's geometry is relative to its parent, so this check holds only for direct
        // children of the central widget.
        QVERIFY2(window.centralWidget()->rect().contains(control->geometry()),
                 qPrintable(control->objectName()));
    }
    auto *tree = widget<QTreeView>(window, "qtwStrings");
    // The window fits again once shown (its frame, its screen): wait for that on a busy machine.
    QTRY_VERIFY2(rowsShown(tree) >= 3,
                 qPrintable(QStringLiteral("viewport %1, row %2, tree %3, hbar %4")
                                    .arg(tree->viewport()->height())
                                    .arg(tree->sizeHintForRow(0))
                                    .arg(tree->height())
                                    .arg(tree->horizontalScrollBar()->isVisible())));
    if (withFind) {
        auto *find = widget<QLineEdit>(window, "qleFind");
        QVERIFY(screen.contains(onScreen(find)));
        QVERIFY(find->geometry().bottom() < tree->geometry().top());
    }
    // The fitted size is the default wherever the screen has room for it; Find takes its room
    // from the tree.
    const int drawnTreeHeight = 205;
    // With Find open the span starts at the Find field, so the room it took from the tree is
    // counted back in.
    const int treeTop = withFind ? widget(window, "qleFind")->y() : tree->y();
    // Compares two truth values, so it checks both ways: from 600 pixels of available height the
    // span is at least 205, and below that it has to be less. QRect's bottom() is the last row
    // inside, hence the + 1: a top of 60 and a height of 205 give a bottom of 264, and 264 + 1 -
    // 60 = 205.
    QCOMPARE(tree->geometry().bottom() + 1 - treeTop >= drawnTreeHeight, screen.height() >= 600);
    QCOMPARE(window.minimumSize(), window.size());

    // Used by the mouse, as a user would: choose, make, copy.
    tree->setCurrentIndex(tree->model()->index(0, 0));
    widget<QLineEdit>(window, "qlePassword")->setText(QStringLiteral("correct horse"));
    auto *make = widget<QAbstractButton>(window, "qpbMakeMorlix");
    QTest::mouseClick(make, Qt::LeftButton, {}, make->rect().center());
    // Kept before Copy is clicked, because copying empties the result box.
    const QString made = widget<QPlainTextEdit>(window, "qteHashPassword")->toPlainText();
    QCOMPARE(made.size(), 16);
    auto *copy = widget<QAbstractButton>(window, "qpbCopy");
    QTest::mouseClick(copy, Qt::LeftButton, {}, copy->rect().center());
    QCOMPARE(QGuiApplication::clipboard()->text(), made);
}

void TestWindowFit::enlargingGivesTheTreeTheRoom()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize fitted = window.size();
    QHash<QString, QRect> before;
    // Direct children only, so all the rectangles share the central widget's coordinates. They are
    // keyed by object name, by which was() finds them later.
    for (QWidget *widget : window.centralWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        before.insert(widget->objectName(), widget->geometry());

    const QSize extra(120, 90);
    window.resize(fitted + extra);
    QCOMPARE(window.size(), fitted + extra);
    auto now = [&](const char *name) { return widget(window, name)->geometry(); };
    auto was = [&](const char *name) { return before.value(QLatin1String(name)); };
    // The tree takes the extra room both ways; the result box and the password field grow wider.
    QCOMPARE(now("qtwStrings"), was("qtwStrings").adjusted(0, 0, extra.width(), extra.height()));
    // Moves down by 90 with its height unchanged, and only its right edge goes out by 120.
    QCOMPARE(now("qteHashPassword"),
             was("qteHashPassword").translated(0, extra.height()).adjusted(0, 0, extra.width(), 0));
    QCOMPARE(now("qlePassword"), was("qlePassword").adjusted(0, 0, extra.width(), 0));
    // Everything else keeps its place from its edge.
    QCOMPARE(now("qlPassword"), was("qlPassword"));
    QCOMPARE(now("qcbHide"), was("qcbHide").translated(extra.width(), 0));
    QCOMPARE(now("qcbHashAlgo"), was("qcbHashAlgo").translated(0, extra.height()));
    // Only the corner is compared, so the label's size is free to change.
    QCOMPARE(now("qlCurrentCharacterSet").topLeft(),
             was("qlCurrentCharacterSet").topLeft() + QPoint(0, extra.height()));
    QCOMPARE(now("qpbMakeMorlix"), was("qpbMakeMorlix").translated(extra.width(), extra.height()));
    QCOMPARE(now("qlCharacterSelected"), was("qlCharacterSelected").translated(0, extra.height()));
    QCOMPARE(now("qpbCopy8"), was("qpbCopy8").translated(extra.width(), extra.height()));
    QCOMPARE(now("qpbCopy"), was("qpbCopy").translated(extra.width(), extra.height()));

    // Never smaller than fitted.
    window.resize(fitted - QSize(50, 50));
    // The request is 50 pixels too small each way, and the minimum size stops it at the fitted
    // one. Coming from the enlarged size, this also shows that the layout finds its way back.
    QCOMPARE(window.size(), fitted);
    QCOMPARE(now("qpbCopy"), was("qpbCopy"));
}

void TestWindowFit::theSizeIsNotStored()
{
    // Outlives the block below, which destroys the first window before the second is built.
    QSize fitted;
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        fitted = window.size();
        window.resize(fitted + QSize(200, 200));
        QVERIFY(window.close());
    }
    // Closing after nothing but a resize must not even create the settings file.
    QVERIFY(!QFile::exists(portableFile(settingsFileName)));
    MainWindow again;
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.size(), fitted);
}

QTEST_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
