#include "app/window/morlixapplication.h"

#include "limitedchild.h"

#include <QAbstractEventDispatcher>
#include <QTest>

#include <cstdio>
#include <cstring>

// Which event loop the window runs on: GLib's, which the desktop's GTK dialogs need, unless a memory
// limit lets an allocation fail, which GLib answers by aborting; then Qt's own.

namespace {

constexpr char childMode[] = "--report-event-loop";

// The child: the application object as the window makes it, and the loop it got.
int reportEventLoop(int argc, char *argv[])
{
    MorlixApplication::chooseEventLoop();
    MorlixApplication application(argc, argv);
    const QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    std::puts(!dispatcher ? "none" : dispatcher->inherits("QEventDispatcherGlib") ? "glib" : "qt");
    return 0;
}

} // namespace

class TestEventLoop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void glibUnlessMemoryIsLimited_data();
    void glibUnlessMemoryIsLimited();
};

void TestEventLoop::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to drop to another user as the limits' other tests do");
}

void TestEventLoop::glibUnlessMemoryIsLimited_data()
{
    QTest::addColumn<int>("resource");
    QTest::addColumn<qulonglong>("limit");
    QTest::addColumn<QByteArray>("loop");

    constexpr qulonglong gigabyte = 1024ULL * 1024 * 1024;
    QTest::newRow("no limit") << int(RLIMIT_AS) << qulonglong(RLIM_INFINITY) << QByteArray("glib");
    // Far more than the window needs: still an allocation can fail before the system runs out.
    QTest::newRow("address space (ulimit -v)") << int(RLIMIT_AS) << 16 * gigabyte << QByteArray("qt");
    QTest::newRow("data (ulimit -d)") << int(RLIMIT_DATA) << 16 * gigabyte << QByteArray("qt");
    // A thread that cannot start is Qt's to report on either loop.
    QTest::newRow("processes only (ulimit -u)")
            << int(RLIMIT_NPROC) << qulonglong(4096) << QByteArray("glib");
}

void TestEventLoop::glibUnlessMemoryIsLimited()
{
    QFETCH(int, resource);
    QFETCH(qulonglong, limit);
    QFETCH(QByteArray, loop);
#ifdef MORLIX_SANITIZED
    if (limit != RLIM_INFINITY && resource != RLIMIT_NPROC)
        QSKIP("AddressSanitizer reserves terabytes of address space: under a memory limit it cannot start");
#endif

    const LimitedChild::Outcome outcome
            = LimitedChild::exec({QCoreApplication::applicationFilePath(), QString::fromLatin1(childMode)},
                                 {}, {resource, rlim_t(limit)});
    QVERIFY2(outcome.exitStatus == 0, outcome.err.constData());
    QCOMPARE(outcome.out.trimmed(), loop);
}

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], childMode) == 0)
        return reportEventLoop(argc, argv);
    QApplication application(argc, argv);
    TestEventLoop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_eventloop.moc"
