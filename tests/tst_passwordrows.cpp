#include "app/secret/secretclipboard.h"
#include "app/sites/mergeconflictdialog.h"
#include "app/sites/passwordchangedialog.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>

#include <functional>
#include <memory>

Q_DECLARE_METATYPE(std::function<QDialog *(SecretClipboard *)>)

namespace {

using MakeView = std::function<QDialog *(SecretClipboard *)>;

const QString noMaster = QStringLiteral("type the master password in the window to see it");

// What QLineEdit paints of its placeholder: elided to the room inside its frame and margins.
QString paintedPlaceholder(const QLineEdit &field)
{
    QStyleOptionFrame option;
    option.initFrom(&field);
    option.rect = field.rect();
    option.lineWidth = field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field);
    const QRect contents = field.style()
                                   ->subElementRect(QStyle::SE_LineEditContents, &option, &field)
                                   .marginsRemoved(field.textMargins());
    const QFontMetrics metrics = field.fontMetrics();
    const int room = contents.width() - 2 * 2 - qMax(0, -metrics.minLeftBearing());
    return metrics.elidedText(field.placeholderText(), Qt::ElideRight, room);
}

} // namespace

// The side-by-side views of two passwords: the old/new view and the merge conflict dialog.
class TestPasswordRows : public QObject
{
    Q_OBJECT

private slots:
    void whyAPasswordIsMissingShowsWholeAtTheSmallestSize_data();
    void whyAPasswordIsMissingShowsWholeAtTheSmallestSize();
};

void TestPasswordRows::whyAPasswordIsMissingShowsWholeAtTheSmallestSize_data()
{
    QTest::addColumn<MakeView>("makeView");
    QTest::addColumn<QString>("missing");

    const QString memory = QStringLiteral("The stretched scheme needs 64 MiB of memory, which the system "
                                          "did not give.");
    for (const QString &missing : {noMaster, memory}) {
        const MakeView change = [missing](SecretClipboard *clipboard) {
            return new PasswordChangeDialog(QStringLiteral("posteo.de"), {{}, missing}, {{}, missing},
                                            clipboard);
        };
        const MakeView conflict = [missing](SecretClipboard *clipboard) {
            return new MergeConflictDialog(QStringLiteral("posteo.de"), QStringLiteral("morlixstrings.txt"),
                                           {QStringLiteral("Counter: 2 here, 3 in morlixstrings.txt")},
                                           {{}, missing}, {{}, missing}, clipboard);
        };
        QTest::addRow("old/new view, %s", qPrintable(missing.left(20))) << change << missing;
        QTest::addRow("merge conflict, %s", qPrintable(missing.left(20))) << conflict << missing;
    }
}

void TestPasswordRows::whyAPasswordIsMissingShowsWholeAtTheSmallestSize()
{
    QFETCH(MakeView, makeView);
    QFETCH(QString, missing);
    SecretClipboard clipboard;
    const std::unique_ptr<QDialog> view(makeView(&clipboard));
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    view->layout()->activate();
    view->resize(view->minimumSizeHint());
    QCoreApplication::processEvents();

    const QList<QLineEdit *> fields = view->findChildren<QLineEdit *>();
    QCOMPARE(fields.size(), 2);
    for (const QLineEdit *field : fields) {
        QCOMPARE(field->placeholderText(), missing);
        QCOMPARE(paintedPlaceholder(*field), missing);
    }
}

QTEST_MAIN(TestPasswordRows)
#include "tst_passwordrows.moc"
