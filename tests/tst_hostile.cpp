#include "app/mainwindow.h"
#include "charset/charactersetsettings.h"
#include "derive/derivation.h"

#include "modalbox.h"
#include "portablefolder.h"
#include "widgetlookup.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {

// Sanitizers slow everything down several times; the bound is about hangs, not speed.
#ifdef MORLIX_SANITIZED
constexpr qint64 secondMs = 10000;
#else
constexpr qint64 secondMs = 1000;
#endif

// Every class of code unit: controls, ASCII, Latin-1, the rest of the BMP, pairs and lone halves.
QString everyKindOfCodeUnit(int length)
{
    const char16_t units[] = {0x0001, 0x0009, 0x000A, 0x001F, u'a',   u'~',   0x00A0, 0x00E9, 0x00FF,
                              0x0100, 0x20AC, 0xFFFD, 0xD83D, 0xDE00, 0xDC00, 0xD800, 0x0000};
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += QChar(units[i % std::size(units)]);
    return text;
}

} // namespace

class TestHostile : public QObject
{
    Q_OBJECT

private slots:
    void init() { removePortableFiles(); }
    void cleanupTestCase() { removePortableFiles(); }

    void longestInputsOfEveryKind();
    void fiftyMegabyteStringsFile();
    void garbageInEverySettingsKey();
};

void TestHostile::longestInputsOfEveryKind()
{
    const MainWindow window;
    auto *tree = widget<QTreeView>(window, "qtwStrings");
    QVERIFY(tree->model()->insertRows(0, 1));
    // A label holding what the strings file cannot is refused; one of everything it can hold is
    // kept as the file will give it back.
    QVERIFY(!tree->model()->setData(tree->model()->index(0, 0), everyKindOfCodeUnit(32767)));
    QString storable = everyKindOfCodeUnit(32767);
    storable.removeIf([](QChar c) { return c.unicode() > 0xFF; });
    QVERIFY(tree->model()->setData(tree->model()->index(0, 0), storable));
    tree->setCurrentIndex(tree->model()->index(0, 0));
    const QString publicString = tree->model()->index(0, 0).data().toString();
    QVERIFY(publicString.size() > 16000);

    auto *password = widget<QLineEdit>(window, "qlePassword");
    password->setText(everyKindOfCodeUnit(40000));
    QCOMPARE(password->text().size(), 32767); // the line edit's limit

    CharacterSettingsState custom;
    custom.characterAllSelected = false;
    custom.charactersCustomSelected = true;
    custom.customCharacterSet = everyKindOfCodeUnit(32767);
    window.findChild<CharacterSetSettings *>()->setState(custom);

    for (int hash = 0; hash < Derivation::hashCount; ++hash) {
        widget<QComboBox>(window, "qcbHashAlgo")->setCurrentIndex(hash);
        QElapsedTimer timer;
        timer.start();
        const SeenBox box = closeMessageBoxOf([&] { widget<QPushButton>(window, "qpbMakeMorlix")->click(); });
        QVERIFY(timer.elapsed() < secondMs);
        QVERIFY(!box.shown);
        const QString result = widget<QPlainTextEdit>(window, "qteHashPassword")->toPlainText();
        QCOMPARE(result.size(), Derivation::digestLength(hash));
        QCOMPARE(result, Derivation::derive(publicString, password->text(), hash, custom).password);
    }
}

void TestHostile::fiftyMegabyteStringsFile()
{
    // Long lines, deep nesting, TABs, CRs, Latin-1 bytes and blank lines.
    QByteArray file;
    file.reserve(52 * 1024 * 1024);
    QByteArray line;
    for (int i = 0; file.size() < 50 * 1024 * 1024; ++i) {
        line = QByteArray(i % 97, ' ') + "item\xE9\xFF\t" + QByteArray::number(i);
        if (i % 50 == 0)
            line += QByteArray(2000, 'x');
        line += i % 3 ? "\n" : "\r\n\n";
        file += line;
    }
    QVERIFY(writePortableFile(QStringLiteral("morlixstrings.txt"), file));

    QElapsedTimer timer;
    timer.start();
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const qint64 startMs = timer.elapsed();
    qInfo("start-up with a 50 MB strings file: %lld ms", startMs);
    QVERIFY2(startMs < 5 * secondMs, qPrintable(QString::number(startMs)));
    QVERIFY(widget<QTreeView>(window, "qtwStrings")->model()->rowCount() > 0);

    timer.restart();
    const SeenBox box = closeMessageBoxOf([&] { widget<QAction>(window, "saveStringsAction")->trigger(); });
    QCOMPARE(box.title, QStringLiteral("Strings saved"));
    QVERIFY2(timer.elapsed() < 5 * secondMs, qPrintable(QString::number(timer.elapsed())));
}

void TestHostile::garbageInEverySettingsKey()
{
    QByteArray ini("[General]\n");
    for (const char *key :
         {"SelectedHashfunction", "CharacterAllSelected", "CharacterGroupedSelected",
          "CharactersHexLowercaseSelected", "CharactersHexUppercaseSelected", "CharactersCustomSelected",
          "GroupAlphaLowercaseSelected", "GroupAlphaUppercaseSelected", "GroupNumSelected",
          "GroupSpecial1Selected", "GroupSpecial2Selected", "GroupSpecial3Selected", "GroupSpecial4Selected",
          "CustomCharacterSet"}) {
        ini += QByteArray(key) + "=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\xff\xff\xfe)\x01\"\\x\n";
    }
    ini += "[General\n=\n\\\\\\\n";
    QVERIFY(writePortableFile(QStringLiteral("morlix.ini"), ini));

    const MainWindow window;
    QVERIFY(widget<QLabel>(window, "qlCurrentCharacterSet")
                    ->text()
                    .startsWith(QStringLiteral("Current Character Set: ")));
    auto *tree = widget<QTreeView>(window, "qtwStrings");
    QVERIFY(tree->model()->insertRows(0, 1));
    QVERIFY(tree->model()->setData(tree->model()->index(0, 0), QStringLiteral("site")));
    tree->setCurrentIndex(tree->model()->index(0, 0));
    widget<QLineEdit>(window, "qlePassword")->setText(QStringLiteral("pw"));
    const SeenBox box = closeMessageBoxOf([&] { widget<QPushButton>(window, "qpbMakeMorlix")->click(); });
    const QString result = widget<QPlainTextEdit>(window, "qteHashPassword")->toPlainText();
    // Either a password or one of the designed warnings, with the result box then empty.
    if (box.shown) {
        QVERIFY(box.title == QLatin1String("Error")
                || box.title == QLatin1String("No Public String selected"));
        QVERIFY(result.isEmpty());
    } else {
        QVERIFY(!result.isEmpty());
    }
}

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
