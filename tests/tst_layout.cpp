#include "app/widgets/charactersetsettings.h"
#include "app/window/mainwindow.h"

#include "portablefoldertest.h"
#include "widgetlookup.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStyleFactory>
#include <QTest>
#include <QTreeView>
#include <QXmlStreamReader>

#include <memory>

namespace {

// A form as a user with this font and style sees it. Widgets that carry their own font (all of the
// dialog's, as the form gives them 9 pt) get the font too; the result box keeps its own.
struct Look
{
    QString style;
    QString family; // empty: the platform's default family
    qreal pointSize;
};

void applyFont(QWidget *form, const Look &look)
{
    QFont font = form->font();
    if (!look.family.isEmpty())
        font.setFamily(look.family);
    font.setPointSizeF(look.pointSize);
    form->setFont(font);
    for (QWidget *child : form->findChildren<QWidget *>()) {
        if (child->testAttribute(Qt::WA_SetFont) && child->objectName() != QLatin1String("qteHashPassword"))
            child->setFont(font);
    }
}

// Builds the main window (which creates the dialog) under a style, then gives it the font.
std::unique_ptr<MainWindow> windowWith(const Look &look)
{
    QApplication::setStyle(QStyleFactory::create(look.style));
    auto window = std::make_unique<MainWindow>();
    applyFont(window.get(), look);
    applyFont(window->findChild<CharacterSetSettings *>(), look);
    window->show();
    QCoreApplication::processEvents(); // the forms fit again after the font change
    return window;
}

QWidget *formOf(MainWindow &window, const QString &which)
{
    return which == QLatin1String("main") ? static_cast<QWidget *>(&window)
                                          : window.findChild<CharacterSetSettings *>();
}

// The widgets of a form that lay out their own children at fixed places.
QList<QWidget *> containers(QWidget *form)
{
    QList<QWidget *> list{form->findChild<QWidget *>(QStringLiteral("centralwidget")),
                          form->findChild<QWidget *>(QStringLiteral("qgbGrouped"))};
    list.removeAll(nullptr);
    if (qobject_cast<QDialog *>(form))
        list.prepend(form);
    return list;
}

QString describe(const QWidget *w)
{
    const QRect g = w->geometry();
    return QStringLiteral("%1 at %2,%3 %4x%5 (hint %6x%7)")
            .arg(w->objectName())
            .arg(g.x())
            .arg(g.y())
            .arg(g.width())
            .arg(g.height())
            .arg(w->sizeHint().width())
            .arg(w->sizeHint().height());
}

// What is wrong with a form: a text widget smaller than its text, a widget outside its parent,
// two siblings on top of each other.
QStringList faults(QWidget *form)
{
    QStringList found;
    for (QWidget *parent : containers(form)) {
        QList<QWidget *> children;
        for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_"))
                && child->isVisibleTo(parent))
                children << child;
        }
        for (QWidget *child : children) {
            const QSize size = child->size();
            if (qobject_cast<QLabel *>(child) || qobject_cast<QAbstractButton *>(child)
                || qobject_cast<QComboBox *>(child)) {
                if (size.width() < child->sizeHint().width() || size.height() < child->sizeHint().height())
                    found << QStringLiteral("cut: ") + describe(child);
            } else if (auto *edit = qobject_cast<QLineEdit *>(child)) {
                const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
                if (size.height() < edit->fontMetrics().height() + 2 + 2 * frame)
                    found << QStringLiteral("cut: ") + describe(child);
            }
            if (!parent->rect().contains(child->geometry()))
                found << QStringLiteral("outside %1: ").arg(parent->objectName()) + describe(child);
        }
        for (qsizetype i = 0; i < children.size(); ++i) {
            for (qsizetype j = i + 1; j < children.size(); ++j) {
                if (children[i]->geometry().intersects(children[j]->geometry()))
                    found << QStringLiteral("overlap: ") + describe(children[i]) + QStringLiteral(" / ")
                                    + describe(children[j]);
            }
        }
    }
    return found;
}

// Liberation Sans (Arial's metrics) at 7 pt with the Windows style: texts as wide as the forms
// were drawn for.
const Look drawingMetrics{QStringLiteral("Windows"), QStringLiteral("Liberation Sans"), 7};

// A form file as Designer saved it: the form's size and, in file order, every widget it places
// (by object name) with its rectangle and the widget it sits in.
struct FormFile
{
    QSize size;
    QStringList names;
    QHash<QString, QRect> rects;
    QHash<QString, QString> parents;
};

FormFile readFormFile(const QString &path)
{
    FormFile form;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return form;
    QXmlStreamReader xml(&file);
    QStringList open; // the <widget> elements around the reader, outermost first
    QStringList classes;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.name() == QLatin1String("widget")) {
            if (xml.isStartElement()) {
                open << xml.attributes().value(QLatin1String("name")).toString();
                classes << xml.attributes().value(QLatin1String("class")).toString();
            } else if (xml.isEndElement()) {
                open.removeLast();
                classes.removeLast();
            }
        } else if (xml.isStartElement() && xml.name() == QLatin1String("property")
                   && xml.attributes().value(QLatin1String("name")) == QLatin1String("geometry")
                   && xml.readNextStartElement() && xml.name() == QLatin1String("rect")) {
            QHash<QString, int> value;
            while (xml.readNextStartElement())
                value.insert(xml.name().toString(), xml.readElementText().toInt());
            const QRect rect(value.value(QStringLiteral("x")), value.value(QStringLiteral("y")),
                             value.value(QStringLiteral("width")), value.value(QStringLiteral("height")));
            if (open.size() == 1) {
                form.size = rect.size();
            } else if (classes.last() != QLatin1String("QMenuBar")) { // QMainWindow places its menu bar
                form.names << open.last();
                form.rects.insert(open.last(), rect);
                form.parents.insert(open.last(), open.at(open.size() - 2));
            }
        }
    }
    return form;
}

const FormFile &formFile(const QString &which)
{
    static const FormFile main = readFormFile(QFINDTESTDATA("../src/app/window/mainwindow.ui"));
    static const FormFile dialog = readFormFile(QFINDTESTDATA("../src/app/widgets/charactersetsettings.ui"));
    return which == QLatin1String("main") ? main : dialog;
}

// Where the texts are as wide as the form was drawn for, the fitter keeps each rectangle of the
// form file, except that a widget drawn into a sibling ends where the sibling begins: at its right
// neighbour (three labels and a radio button reach 1 to 37 pixels into it, where they would take its
// clicks) or at the one below it in a column. A widget drawn like the one above it stands as high as
// that one (the group's column of check boxes, each drawn a pixel into the next).
QRect fittedAtDrawingMetrics(const FormFile &form, const QString &name)
{
    const QRect drawn = form.rects.value(name);
    QRect fitted = drawn;
    QString above;
    for (const QString &other : form.names) {
        const QRect sibling = form.rects.value(other);
        if (other == name || form.parents.value(other) != form.parents.value(name))
            continue;
        if (sibling.intersects(drawn)) {
            if (sibling.x() > drawn.x())
                fitted.setRight(std::min(fitted.right(), sibling.x() - 1));
            else if (sibling.x() == drawn.x() && sibling.y() > drawn.y())
                fitted.setBottom(std::min(fitted.bottom(), sibling.y() - 1));
        }
        if (sibling.x() == drawn.x() && sibling.size() == drawn.size() && sibling.y() < drawn.y()
            && (above.isEmpty() || sibling.y() > form.rects.value(above).y()))
            above = other;
    }
    if (!above.isEmpty())
        fitted.setHeight(fittedAtDrawingMetrics(form, above).height());
    return fitted;
}

} // namespace

class TestLayout : public PortableFolderTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    void everyTextShowsWhole_data();
    void everyTextShowsWhole();
    void drawingMetricsKeepTheFormsGeometry_data();
    void drawingMetricsKeepTheFormsGeometry();
    void aLongerCountWidensTheWindow();
    void makeMorlixTakesClicksOnItsWholeFace();
    void emptyTreeShowsHowToStart();
    void mainWindowFollowsTheDesktopFont();
};

void TestLayout::initTestCase()
{
    // The same table runs a second time at twice the scale (CMake sets QT_SCALE_FACTOR).
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        QCOMPARE(qApp->devicePixelRatio(), qreal(2));
    for (const char *family : {"DejaVu Sans", "Liberation Sans"}) {
        const QFontInfo info(QFont(QString::fromLatin1(family)));
        QCOMPARE(info.family(), QString::fromLatin1(family)); // installed by scripts/deps.sh
    }
    // The geometry table is read from the form files: without them it would have no rows.
    for (const char *form : {"main", "dialog"}) {
        QVERIFY2(formFile(QString::fromLatin1(form)).names.size() > 10, form);
        QVERIFY(!formFile(QString::fromLatin1(form)).size.isEmpty());
    }
}

void TestLayout::everyTextShowsWhole_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("family");
    QTest::addColumn<qreal>("pointSize");

    const QString fusion = QStringLiteral("Fusion");
    for (const char *form : {"main", "dialog"}) {
        auto row = [&](const char *name, const Look &look) {
            QTest::addRow("%s, %s", form, name)
                    << QString::fromLatin1(form) << look.style << look.family << look.pointSize;
        };
        row("default font", {fusion, {}, 9});
        row("DejaVu Sans 9 pt", {fusion, QStringLiteral("DejaVu Sans"), 9});
        row("Liberation Sans 11 pt", {fusion, QStringLiteral("Liberation Sans"), 11});
        row("DejaVu Sans 14 pt", {fusion, QStringLiteral("DejaVu Sans"), 14});
        row("drawing metrics", drawingMetrics);
    }
}

void TestLayout::everyTextShowsWhole()
{
    QFETCH(QString, form);
    QFETCH(QString, style);
    QFETCH(QString, family);
    QFETCH(qreal, pointSize);

    auto window = windowWith({style, family, pointSize});
    QWidget *shown = formOf(*window, form);
    const QStringList found = faults(shown);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    QVERIFY(shown->width() >= (form == QLatin1String("main") ? 330 : 234));
    QVERIFY(shown->height() >= (form == QLatin1String("main") ? 427 : 292));
    if (form == QLatin1String("main")) {
        QCOMPARE(window->minimumSize(), window->size());
        // The central widget, below the menu bar, holds the whole bottom row.
        auto *central = window->centralWidget();
        QVERIFY(central->rect().contains(widget(*window, "qpbCopy")->geometry()));
        QVERIFY(window->menuBar()->geometry().bottom() < central->geometry().top());
    } else {
        QCOMPARE(shown->minimumSize(), shown->size());
    }
}

void TestLayout::drawingMetricsKeepTheFormsGeometry_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");

    for (const char *form : {"main", "dialog"}) {
        for (const QString &name : formFile(QString::fromLatin1(form)).names)
            QTest::addRow("%s", qPrintable(name)) << QString::fromLatin1(form) << name;
    }
}

void TestLayout::drawingMetricsKeepTheFormsGeometry()
{
    QFETCH(QString, form);
    QFETCH(QString, name);

    auto window = windowWith(drawingMetrics);
    QWidget *shown = formOf(*window, form);
    const QStringList found = faults(shown);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    QCOMPARE(window->size(), formFile(QStringLiteral("main")).size);
    QCOMPARE(window->findChild<CharacterSetSettings *>()->size(), formFile(QStringLiteral("dialog")).size);
    auto *w = shown->findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), fittedAtDrawingMetrics(formFile(form), name));
}

void TestLayout::aLongerCountWidensTheWindow()
{
    auto window = windowWith({QStringLiteral("Fusion"), QStringLiteral("DejaVu Sans"), 11});
    const QSize before = window->size();
    auto *box = widget<QPlainTextEdit>(*window, "qteHashPassword");
    box->setPlainText(QString(123456, QLatin1Char('x')));
    box->selectAll();
    QCOMPARE(widget<QLabel>(*window, "qlCharacterSelected")->text(),
             QStringLiteral("Characters Selected: 123456"));
    QTRY_VERIFY2(faults(window.get()).isEmpty(), qPrintable(faults(window.get()).join(QLatin1Char('\n'))));
    QVERIFY(window->width() > before.width());

    // Counts up to three digits leave the window as it is.
    box->setPlainText(QString(128, QLatin1Char('x')));
    box->selectAll();
    QTRY_COMPARE(window->size(), before);
    QVERIFY(faults(window.get()).isEmpty());
}

void TestLayout::makeMorlixTakesClicksOnItsWholeFace()
{
    // The character set label reaches over Make Morlix's top left corner in the form.
    auto window = windowWith(drawingMetrics);
    auto *make = widget<QPushButton>(*window, "qpbMakeMorlix");
    auto *central = window->centralWidget();
    for (const QPoint corner : {QPoint(2, 2), QPoint(make->width() - 3, 2), QPoint(2, make->height() - 3),
                                QPoint(make->width() - 3, make->height() - 3)}) {
        QCOMPARE(central->childAt(make->geometry().topLeft() + corner), make);
    }
}

void TestLayout::emptyTreeShowsHowToStart()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *tree = widget<QTreeView>(window, "qtwStrings");
    QPalette palette = tree->palette();
    const QColor hint(255, 0, 0);
    palette.setColor(QPalette::PlaceholderText, hint);
    tree->setPalette(palette);

    // Pixels in the hint's colour, or blended from it and the background.
    auto hintPixels = [&] {
        const QImage image = tree->viewport()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() - std::max(c.green(), c.blue()) > 60;
            }
        }
        return count;
    };
    QVERIFY(hintPixels() > 100);
    QCOMPARE(tree->model()->rowCount(), 0);

    widget<QAction>(window, "insertChildAction")->trigger();
    QCOMPARE(tree->model()->rowCount(), 1);
    QTRY_COMPARE(hintPixels(), 0);

    // Gone for good only while there is an item.
    widget<QAction>(window, "removeRowAction")->trigger();
    QCOMPARE(tree->model()->rowCount(), 0);
    QTRY_VERIFY(hintPixels() > 100);
}

// Every text of the window in this font: the result box keeps a monospaced family but takes the size.
QStringList fontFaults(const MainWindow &window, const QString &family, int pointSize)
{
    QStringList found;
    for (const char *name :
         {"qlPassword", "qlePassword", "qcbHide", "qtwStrings", "qleFind", "qlCurrentHashfunction",
          "qcbHashAlgo", "qlCurrentCharacterSet", "qlCurrentHashPassword", "qpbMakeMorlix",
          "qlCharacterSelected", "qpbCopy8", "qpbCopy", "menubar"}) {
        const QFontInfo info = widget(window, name)->fontInfo();
        if (info.family() != family || info.pointSize() != pointSize)
            found << QStringLiteral("%1: %2 %3 pt")
                             .arg(QLatin1String(name), info.family())
                             .arg(info.pointSize());
    }
    const QFontInfo result = widget(window, "qteHashPassword")->fontInfo();
    if (!result.fixedPitch() || result.pointSize() != pointSize)
        found << QStringLiteral("qteHashPassword: %1 %2 pt").arg(result.family()).arg(result.pointSize());
    // The character set dialog's texts too.
    const auto *dialog = window.findChild<CharacterSetSettings *>();
    for (const QWidget *w : dialog->findChildren<QWidget *>()) {
        if (!qobject_cast<const QLabel *>(w) && !qobject_cast<const QAbstractButton *>(w)
            && !qobject_cast<const QLineEdit *>(w))
            continue;
        const QFontInfo info = w->fontInfo();
        if (info.family() != family || info.pointSize() != pointSize)
            found << QStringLiteral("%1: %2 %3 pt").arg(w->objectName(), info.family()).arg(info.pointSize());
    }
    return found;
}

void TestLayout::mainWindowFollowsTheDesktopFont()
{
    const QFont desktopFont = QApplication::font();
    const auto restore = qScopeGuard([&] { QApplication::setFont(desktopFont); });

    // The desktop's font when the window is built.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Serif"), 13));
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList found = fontFaults(window, QStringLiteral("DejaVu Serif"), 13);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        found = faults(&window);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // A change of the desktop's font while the window is open reaches it, Find included, and the
    // window fits the new texts.
    QApplication::setFont(desktopFont);
    MainWindow window;
    widget<QAction>(window, "findAction")->trigger();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize before = window.size();
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 15));
    QTRY_VERIFY(window.width() > before.width());
    QStringList found = fontFaults(window, QStringLiteral("Liberation Sans"), 15);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    found = faults(&window);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
