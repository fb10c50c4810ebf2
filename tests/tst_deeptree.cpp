#include "app/widgets/messageboxes.h"
#include "app/window/mainwindow.h"

#include "boxdescription.h"
#include "modalbox.h"
#include "portablefoldertest.h"
#include "widgetlookup.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTreeView>

namespace {

// Deeper than a recursive walk of the tree survives with the default 8 MiB stack (morlix-cli list
// crashed at 22,000 levels). Each level needs one more space of indentation than the one above, so
// the file is the smallest that nests this deep: about 300 MB, and 1.25 GB as the window saves it.
constexpr int levels = 25000;

QByteArray line(int depth, int spacesPerLevel)
{
    // "x" everywhere, "z" at the bottom, so that typing z has to find the deepest item.
    return QByteArray(qsizetype(spacesPerLevel) * depth, ' ') + (depth + 1 == levels ? "z\n" : "x\n");
}

bool writeNested(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (int depth = 0; depth < levels; ++depth) {
        if (file.write(line(depth, 1)) < 0)
            return false;
    }
    return file.flush();
}

// Whether the file holds the levels with four spaces each, as the window writes them: compared a
// line at a time, so that the test does not hold another 1.25 GB.
bool holdsNestedAsSaved(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (int depth = 0; depth < levels; ++depth) {
        const QByteArray expected = line(depth, 4);
        if (file.read(expected.size()) != expected)
            return false;
    }
    return file.atEnd();
}

} // namespace

// A strings file nested 25,000 levels deep goes through morlix-cli list, the window (start-up,
// type-ahead to the deepest item) and Save Strings, which writes it back in the file's own form.
class TestDeepTree : public PortableFolderTest
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(writeNested(portableFile(stringsFileName))); }
    void init() { } // the nested file stays for both functions
    void cliListsEveryLevel();
    void windowShowsAndSavesEveryLevel();
};

void TestDeepTree::cliListsEveryLevel()
{
    const QString listed = portableFile(QStringLiteral("listed.txt"));
    QProcess cli;
    cli.setStandardOutputFile(listed);
    cli.start(QStringLiteral(MORLIX_CLI),
              {QStringLiteral("--strings"), portableFile(stringsFileName), QStringLiteral("list")});
    // No bound of its own beyond the test's time limit: sanitized, on a busy machine, this one run
    // of a 300 MB file takes minutes (34 s on an idle one).
    QVERIFY(cli.waitForFinished(-1));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 0);
    const bool same = holdsNestedAsSaved(listed);
    QFile::remove(listed);
    QVERIFY(same);
}

void TestDeepTree::windowShowsAndSavesEveryLevel()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto *tree = widget<QTreeView>(window, "qtwStrings");
    tree->setFocus();
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(tree, Qt::Key_Z);
    qInfo("type-ahead to the deepest of %d levels: %lld ms", levels, timer.elapsed());
    int depth = 0;
    for (QModelIndex at = tree->currentIndex(); at.parent().isValid(); at = at.parent())
        ++depth;
    QCOMPARE(tree->currentIndex().data().toString(), QStringLiteral("z"));
    QCOMPARE(depth, levels - 1);
    QCoreApplication::processEvents(); // paints the rows at that depth

    // "*" opens every level below the current item, and the view lays them all out again.
    tree->collapseAll();
    tree->setCurrentIndex(tree->model()->index(0, 0));
    QTest::keyClick(tree, Qt::Key_Asterisk);
    tree->doItemsLayout();
    QModelIndex deepestFolder = tree->model()->index(0, 0);
    for (int depth = 1; depth < levels - 1; ++depth)
        deepestFolder = tree->model()->index(0, 0, deepestFolder);
    QVERIFY(tree->isExpanded(deepestFolder));

    const SeenBox box = closeMessageBoxOf([&] { widget<QAction>(window, "saveStringsAction")->trigger(); });
    QCOMPARE(describe(box), describe(MessageBoxes::stringsSaved()));
    QVERIFY(holdsNestedAsSaved(portableFile(stringsFileName)));

    // Find walks the same tree for its matches and the folders above them.
    widget<QAction>(window, "findAction")->trigger();
    widget<QLineEdit>(window, "qleFind")->setText(QStringLiteral("z"));
    QCoreApplication::processEvents();
    QCOMPARE(tree->currentIndex().data().toString(), QStringLiteral("z"));
}

QTEST_MAIN(TestDeepTree)
#include "tst_deeptree.moc"
