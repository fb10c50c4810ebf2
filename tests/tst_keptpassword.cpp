#include "app/sites/sitecommands.h"
#include "app/tree/stringsview.h"
#include "app/widgets/messageboxes.h"
#include "app/window/mainwindow.h"
#include "strings/treemodel.h"

#include "actions.h"
#include "boxdescription.h"
#include "modalbox.h"
#include "portablefoldertest.h"
#include "settingsfiles.h"
#include "widgetlookup.h"
#include "workdialogs.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray strings = "Mail\n"
                           "    noted.example\n"
                           "Bank\n";
// New Password on noted.example with the window's MD5 and all-printable set: pinned, counter 1.
const QString keptRecord = QStringLiteral("morlix/1 hash=MD5 set=all counter=1");
const QByteArray keptLine = "    noted.example\t" + keptRecord.toLatin1() + '\n';

StringsView *tree(const MainWindow &window)
{
    return widget<StringsView>(window, "qtwStrings");
}

QModelIndex noted(const MainWindow &window)
{
    const QAbstractItemModel *model = tree(window)->model();
    return model->index(0, 0, model->index(0, 0));
}

// An edit the user has not saved: Bank becomes My Bank.
void renameBank(MainWindow &window)
{
    QAbstractItemModel *model = tree(window)->model();
    QVERIFY(model->setData(model->index(1, 0), QStringLiteral("My Bank")));
}

// Runs command on noted.example, pressing button in the old/new view it opens; the message boxes it
// shows are answered with OK and returned.
QList<SeenBox> answerTheViewOf(MainWindow &window, const QString &button,
                               const std::function<void()> &command)
{
    tree(window)->setCurrentIndex(noted(window));
    widget<QLineEdit>(window, "qlePassword")->setText(QStringLiteral("pw"));
    QTimer keeper;
    keeper.setInterval(5);
    QObject::connect(&keeper, &QTimer::timeout, [&button] {
        auto *view = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (view && view->objectName() == QLatin1String("PasswordChangeDialog"))
            pressButton(view, button);
    });
    keeper.start();
    return answerMessageBoxesOf(command);
}

// New Password for This Site on noted.example, kept in the old/new view.
QList<SeenBox> keepNewPassword(MainWindow &window)
{
    return answerTheViewOf(window, QStringLiteral("Keep the new password"),
                           [&] { action(window, "newSitePasswordAction")->trigger(); });
}

// noted.example renamed to noted.net, the password question answered with button.
QList<SeenBox> renameNoted(MainWindow &window, const QString &button)
{
    return answerTheViewOf(window, button, [&] {
        window.findChild<SiteCommands *>()->rename(tree(window)->currentItem(), QStringLiteral("noted.net"));
    });
}

// Runs work in a forked window that is then SIGKILLed, and gives the letter work said before the kill
// (0 when the child died otherwise): the file holds what that window wrote at once, nothing saved.
char saidBeforeAKill(const std::function<char(MainWindow &)> &work)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return 0;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        ::alarm(30);
        MainWindow window;
        window.show();
        const char said = work(window);
        ::write(ready[1], &said, 1);
        for (;;)
            QTest::qWait(1000); // until killed
    }
    ::close(ready[1]);
    char said = 0;
    const bool read = ::read(ready[0], &said, 1) == 1;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return read && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? said : '\0';
}

} // namespace

class TestKeptPassword : public PortableFolderTest
{
    Q_OBJECT

public:
    TestKeptPassword()
        : PortableFolderTest({{stringsFileName, strings}, {settingsFileName, settingsBytes(2)}})
    { }

private slots:
    void keptPasswordSurvivesAKillWithoutTheOtherEdits();
    void renameSurvivesAKillWithoutTheOtherEdits_data();
    void renameSurvivesAKillWithoutTheOtherEdits();
    void fileChangedOnDiskGetsTheChangeOnTop();
    void failureKeepsTheChangeAndTheClosingQuestionNamesIt();
    void aRenameNotWrittenIsNamedWhileTheWindowHoldsIt();
    void undoIsAnOrdinaryUnsavedEdit_data();
    void undoIsAnOrdinaryUnsavedEdit();
};

void TestKeptPassword::keptPasswordSurvivesAKillWithoutTheOtherEdits()
{
    const char said = saidBeforeAKill([](MainWindow &window) {
        renameBank(window);
        return keepNewPassword(window).isEmpty() ? 'k' : 'b';
    });
    QCOMPARE(said, 'k'); // no box: the change was written

    QCOMPARE(readPortableFile(stringsFileName), "Mail\n" + keptLine + "Bank\n");
    // The first write of the session kept the file as it was.
    QCOMPARE(readPortableFile(QStringLiteral("morlixstrings.txt.~1~")), strings);
}

void TestKeptPassword::renameSurvivesAKillWithoutTheOtherEdits_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("line"); // noted.example's line on disk afterwards

    QTest::newRow("keep the old password")
            << "Keep the Old Password" << QByteArray("    noted.net\tmorlix/1 public=noted.example\n");
    QTest::newRow("use the new password") << "Use the New Password" << QByteArray("    noted.net\n");
}

void TestKeptPassword::renameSurvivesAKillWithoutTheOtherEdits()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, line);
    const char said = saidBeforeAKill([&button](MainWindow &window) {
        renameBank(window);
        const QList<SeenBox> boxes = renameNoted(window, button);
        const bool renamed = noted(window).data().toString() == QLatin1String("noted.net");
        return !renamed ? 'r' : boxes.isEmpty() ? 'k' : 'b';
    });
    QCOMPARE(said, 'k'); // renamed, and no box: the rename was written

    QCOMPARE(readPortableFile(stringsFileName), "Mail\n" + line + "Bank\n");
    QCOMPARE(readPortableFile(QStringLiteral("morlixstrings.txt.~1~")), strings);
}

void TestKeptPassword::fileChangedOnDiskGetsTheChangeOnTop()
{
    MainWindow window;
    renameBank(window);
    const QByteArray theirs = "Mail\n    noted.example\n    added.example\nBank\nWork\n";
    QVERIFY(writePortableFile(stringsFileName, theirs));
    QCOMPARE(keepNewPassword(window).size(), 0);
    QCOMPARE(readPortableFile(stringsFileName), "Mail\n" + keptLine + "    added.example\nBank\nWork\n");

    // The window did not read the other program's lines: Save Strings still asks before replacing them.
    const QList<SeenBox> boxes
            = answerMessageBoxesOf([&] { action(window, "saveStringsAction")->trigger(); }, {"Cancel"});
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(describe(boxes.first()), describe(MessageBoxes::overwriteChangedStrings(QString())));
}

void TestKeptPassword::failureKeepsTheChangeAndTheClosingQuestionNamesIt()
{
    MainWindow window;
    window.show();
    QVERIFY(QFile::remove(portableFile(stringsFileName)));
    const QList<SeenBox> boxes = keepNewPassword(window);
    QCOMPARE(boxes.size(), 1);
    const QString what = QStringLiteral("New password kept for noted.example");
    QCOMPARE(describe(boxes.first()),
             describe(MessageBoxes::changeNotWrittenAtOnce(
                     what,
                     QStringLiteral("Its line is not in morlixstrings.txt: the item is new or renamed, "
                                    "or the file changed on disk."))));
    QCOMPARE(noted(window).data(TreeModel::ExtraTextRole).toString(), keptRecord);
    QVERIFY(!QFile::exists(portableFile(stringsFileName)));

    const QList<SeenBox> closing = answerMessageBoxesOf([&] { window.close(); }, {"Cancel"});
    QCOMPARE(closing.size(), 1);
    QCOMPARE(describe(closing.first()),
             describe(MessageBoxes::unsavedChanges(true, false, {},
                                                   {what + QStringLiteral(" is not saved.")})));
    QVERIFY(window.isVisible());

    // Saved with the rest (over the file that went missing), it is no longer named.
    const QList<SeenBox> saving
            = answerMessageBoxesOf([&] { action(window, "saveStringsAction")->trigger(); }, {"Overwrite"});
    QCOMPARE(saving.size(), 2);
    QCOMPARE(describe(saving.last()), describe(MessageBoxes::stringsSaved()));
    QCOMPARE(readPortableFile(stringsFileName), "Mail\n" + keptLine + "Bank\n");
    QCOMPARE(answerMessageBoxesOf([&] { window.close(); }).size(), 0);
}

void TestKeptPassword::aRenameNotWrittenIsNamedWhileTheWindowHoldsIt()
{
    MainWindow window;
    window.show();
    QVERIFY(QFile::remove(portableFile(stringsFileName)));
    // The new label's password: the line's text after the label stays as it was (none).
    const QList<SeenBox> boxes = renameNoted(window, QStringLiteral("Use the New Password"));
    QCOMPARE(boxes.size(), 1);
    const QString what = QStringLiteral("New password kept for noted.net");
    QCOMPARE(describe(boxes.first()),
             describe(MessageBoxes::changeNotWrittenAtOnce(
                     what,
                     QStringLiteral("Its line is not in morlixstrings.txt: the item is new or renamed, "
                                    "or the file changed on disk."))));
    const QList<SeenBox> closing = answerMessageBoxesOf([&] { window.close(); }, {"Cancel"});
    QCOMPARE(closing.size(), 1);
    QCOMPARE(describe(closing.first()),
             describe(MessageBoxes::unsavedChanges(true, false, {},
                                                   {what + QStringLiteral(" is not saved.")})));

    // Undone, the old label is back: nothing of the rename is left to name, and another edit asks.
    renameBank(window);
    action(window, "undoAction")->trigger();
    QCOMPARE(noted(window).data().toString(), QStringLiteral("noted.example"));
    const QList<SeenBox> again = answerMessageBoxesOf([&] { window.close(); }, {"Cancel"});
    QCOMPARE(again.size(), 1);
    QCOMPARE(describe(again.first()), describe(MessageBoxes::unsavedChanges(true, false, {}, {})));
    QVERIFY(window.isVisible());
}

void TestKeptPassword::undoIsAnOrdinaryUnsavedEdit_data()
{
    QTest::addColumn<bool>("renaming"); // else New Password
    QTest::addColumn<QByteArray>("line"); // noted.example's line on disk afterwards

    QTest::newRow("new password") << false << keptLine;
    QTest::newRow("rename keeping the old password")
            << true << QByteArray("    noted.net\tmorlix/1 public=noted.example\n");
}

void TestKeptPassword::undoIsAnOrdinaryUnsavedEdit()
{
    QFETCH(bool, renaming);
    QFETCH(QByteArray, line);
    MainWindow window;
    QCOMPARE((renaming ? renameNoted(window, QStringLiteral("Keep the Old Password"))
                       : keepNewPassword(window))
                     .size(),
             0);
    QCoreApplication::processEvents();
    QVERIFY(!window.isWindowModified()); // the file holds what the window shows
    action(window, "undoAction")->trigger();
    QCoreApplication::processEvents();
    QVERIFY(window.isWindowModified());
    QCOMPARE(noted(window).data().toString(), QStringLiteral("noted.example"));
    QCOMPARE(noted(window).data(TreeModel::ExtraTextRole).toString(), QString());
    QCOMPARE(readPortableFile(stringsFileName), "Mail\n" + line + "Bank\n");
}

QTEST_MAIN(TestKeptPassword)
#include "tst_keptpassword.moc"
