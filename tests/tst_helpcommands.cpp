/*
 * Triggers the Help and About actions of a real main window and compares the message box that
 * follows, if there is one, with the box expected. For Help, a data table varies whether the page
 * exists and whether a program takes file URLs; HelpReceiver plays that program and records what
 * it is given. The URL handler and the working directory belong to the whole process, so scope
 * guards put them back.
 */
#include "app/window/mainwindow.h"
#include "derive/siterecord.h"
#include "version.h"

#include "actions.h"
#include "boxdescription.h"
#include "modalbox.h"
#include "portablefoldertest.h"
#include "widgetlookup.h"

#include <QAction>
#include <QDesktopServices>
#include <QScopeGuard>
#include <QTest>
#include <QUrl>

// Help and About.

// The box that says why the page was not shown, for the page's path; none when it was shown.
using Warning = MessageBoxes::Box (*)(const QString &page);
// Lets a plain function pointer travel through a test data column; a null one means no box is
// expected.
Q_DECLARE_METATYPE(Warning)

class HelpReceiver : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

class TestHelpCommands : public PortableFolderTest
{
    Q_OBJECT

private slots:
    void helpOpensThePageBesideTheUserFiles_data();
    void helpOpensThePageBesideTheUserFiles();
    void aboutShowsTheVersion();
};

void TestHelpCommands::helpOpensThePageBesideTheUserFiles_data()
{
    QTest::addColumn<bool>("pageExists");
    QTest::addColumn<bool>("programOpensIt");
    QTest::addColumn<Warning>("warning");

    QTest::newRow("opened") << true << true << Warning();
    QTest::newRow("missing") << false << true << Warning(&MessageBoxes::helpPageMissing);
    // The offscreen platform has no program for it, as a desktop without a browser would.
    QTest::newRow("no program") << true << false << Warning(&MessageBoxes::helpViewerMissing);
}

void TestHelpCommands::helpOpensThePageBesideTheUserFiles()
{
    QFETCH(bool, pageExists);
    QFETCH(bool, programOpensIt);
    QFETCH(Warning, warning);

    const QString help = portableFile(QStringLiteral("Help"));
    const QString page = help + QStringLiteral("/index.html");
    // Set before the folder is made, so a check that fails further down still removes it.
    const auto cleanUp = qScopeGuard([&] { QDir(help).removeRecursively(); });
    if (pageExists) {
        QVERIFY(QDir().mkpath(help));
        QVERIFY(writeFile(page, "<html></html>"));
    }
    HelpReceiver receiver;
    if (programOpensIt)
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &receiver, "open");
    // Declared after the receiver, so it runs first at the end of the scope: the handler is gone
    // before the object it points to.
    const auto unsetHandler = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });

    // Started from elsewhere: the working directory plays no part.
    const QString previous = QDir::currentPath();
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    QVERIFY(QDir::setCurrent(QStringLiteral("/")));
    const MainWindow window;
    const SeenBox box = trigger(window, "actionHelp");

    // A page that was shown means exactly one URL, built from the absolute path, and no box.
    if (!warning) {
        QVERIFY(!box.shown);
        QCOMPARE(receiver.opened, QList<QUrl>{QUrl::fromLocalFile(page)});
    } else {
        // The expected box is built from this run's path, so it cannot be a constant in the table.
        QCOMPARE(describe(box), describe(warning(page)));
        QVERIFY(receiver.opened.isEmpty());
    }
}

void TestHelpCommands::aboutShowsTheVersion()
{
    const MainWindow window;
    const SeenBox box = trigger(window, "actionAbout");
    QCOMPARE(describe(box), describe(MessageBoxes::about()));
    QCOMPARE(box.text,
             QStringLiteral("This is Morlix " MORLIX_VERSION " by Dravok\n") + SiteRecord::supportedText());
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

QTEST_MAIN(TestHelpCommands)
#include "tst_helpcommands.moc"
