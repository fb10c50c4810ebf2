#include "app/tree/stringsview.h"
#include "strings/stringsfile.h"
#include "strings/treemodel.h"

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QTest>

#include <algorithm>
#include <cmath>

// The mark beside a label with its own settings stands out from its row: a contrast ratio of at
// least 3:1, by WCAG 2's relative luminance, on light and dark palettes, on plain, alternate and
// selected rows, in an active window and an inactive one.

namespace {

// WCAG 2.x: sRGB channels made linear, weighted; the ratio of the lighter to the darker plus 0.05.
double luminance(const QColor &colour)
{
    double channels[3] = {colour.red() / 255.0, colour.green() / 255.0, colour.blue() / 255.0};
    for (double &c : channels)
        c = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    return 0.2126 * channels[0] + 0.7152 * channels[1] + 0.0722 * channels[2];
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette withHighlight(QPalette palette, const QColor &highlight, const QColor &highlightedText)
{
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, highlight);
        palette.setColor(group, QPalette::HighlightedText, highlightedText);
    }
    return palette;
}

// A dark palette as dark desktop themes give one: light text on dark grey, a blue accent; the
// inactive selection greyer, as several themes draw it.
QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
    dark.setColor(QPalette::AlternateBase, QColor(0x2e, 0x2e, 0x2e));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0x4a, 0x5a, 0x6a));
    return dark;
}

} // namespace

class TestMarkContrast : public QObject
{
    Q_OBJECT

private slots:
    void theMarkStandsOutFromItsRow_data();
    void theMarkStandsOutFromItsRow();
};

void TestMarkContrast::theMarkStandsOutFromItsRow_data()
{
    QTest::addColumn<QPalette>("palette");

    const QPalette light = QApplication::palette();
    QTest::newRow("light") << light;
    QTest::newRow("light, the style's own") << QApplication::style()->standardPalette();
    // A pale accent with dark text on it: the accent alone would barely show on white.
    QTest::newRow("light, pale accent") << withHighlight(light, QColor(0xb8, 0xd8, 0xf8), Qt::black);
    QTest::newRow("dark") << darkPalette();
    // A deep accent: close to the dark rows' grey.
    QTest::newRow("dark, deep accent") << withHighlight(darkPalette(), QColor(0x1f, 0x3a, 0x56), Qt::white);
    // A bright accent with dark text on it, as some dark themes select.
    QTest::newRow("dark, bright accent") << withHighlight(darkPalette(), QColor(0x8c, 0xc8, 0xff), Qt::black);
}

void TestMarkContrast::theMarkStandsOutFromItsRow()
{
    QFETCH(QPalette, palette);

    TreeModel model(QStringList{QStringLiteral("Strings")},
                    StringsFile::parse(QStringLiteral("one\tmorlix/1 len=12\ntwo\tmorlix/1 len=12\n"
                                                      "three\tmorlix/1 len=12\nfour\tmorlix/1 len=12\n")));
    StringsView view;
    view.setTreeModel(&model);
    view.setHeaderHidden(true);
    view.setAlternatingRowColors(true);
    view.setPalette(palette);
    view.resize(240, 160);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    view.setCurrentItem(model.index(2, 0));
    QWidget other;
    other.resize(50, 50);

    for (const bool active : {true, false}) {
        if (!active) {
            other.show();
            other.activateWindow();
            QTRY_VERIFY(!view.isActiveWindow());
        }
        const QImage image = view.viewport()->grab().toImage();
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = view.model()->index(row, 0);
            const QRect rect = view.visualRect(index);
            // The mark is a dot in the square at the row's right end; beside it, the row itself.
            const QRect box(rect.right() - rect.height() + 1, rect.top(), rect.height(), rect.height());
            const QColor mark = image.pixelColor(box.center());
            const QColor background = image.pixelColor(box.left() + 2, box.center().y());
            const bool selected = view.selectionModel()->isSelected(index);
            const QString seen = QStringLiteral("row %1%2%3%4: mark %5 on %6, %7:1")
                                         .arg(row)
                                         .arg(selected ? QStringLiteral(", selected") : QString())
                                         .arg(row % 2 ? QStringLiteral(", alternate") : QString())
                                         .arg(active ? QString() : QStringLiteral(", inactive"))
                                         .arg(mark.name(), background.name())
                                         .arg(contrast(mark, background), 0, 'f', 2);
            QVERIFY2(contrast(mark, background) >= 3.0, qPrintable(seen));
            // The background sampled is the row's: on the selected row the selection's accent (which
            // Fusion draws as a slight gradient).
            if (selected) {
                const QColor accent
                        = palette.color(active ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
                QVERIFY2(std::abs(background.red() - accent.red()) < 20
                                 && std::abs(background.green() - accent.green()) < 20
                                 && std::abs(background.blue() - accent.blue()) < 20,
                         qPrintable(seen));
            }
        }
        QVERIFY(view.selectionModel()->isSelected(view.model()->index(2, 0)));
    }
}

QTEST_MAIN(TestMarkContrast)
#include "tst_markcontrast.moc"
