/*
 * Checks that StretchedMaker, which makes a stretched password in the background, reports a result
 * just for the request that still counts. Requests are started back to back or cancelled, and
 * signal spies count what arrives while the event loop runs. Expected passwords come from a direct
 * call of Stretched::derive on the test's own thread.
 */
#include "app/sites/stretchedmaker.h"

#include "charsetstate.h"
#include "derive/stretched.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Requests differ in their label alone, so a password tells which request it was made for.
StretchedMaker::Request requestFor(const QString &label)
{
    SiteRecord::Settings settings;
    settings.scheme = SiteRecord::Scheme::Stretched;
    settings.choice = charsetState(u"grouped:1111000");
    settings.variation.length = 20;
    return {label, SecretText(QStringLiteral("correct horse")), settings};
}

// Bypasses the maker and blocks until done. The length of 20 repeats the one in requestFor; change
// both together.
QString passwordOf(const StretchedMaker::Request &request)
{
    return Stretched::derive(request.label, 0, Stretched::alphabetFor(request.settings.choice), 20,
                             request.masterPassword.text())
            .password;
}

} // namespace

class TestStretchedMaker : public QObject
{
    Q_OBJECT

private slots:
    void deliversOnlyTheLatestRequest();
    void cancelDropsTheResult();
};

void TestStretchedMaker::deliversOnlyTheLatestRequest()
{
    StretchedMaker maker;
    // Both spies must exist before the first start, or the first change of the working state would
    // be missed.
    QSignalSpy made(&maker, &StretchedMaker::made);
    QSignalSpy working(&maker, &StretchedMaker::workingChanged);
    // The first is running when the second comes, the second waits when the third replaces it.
    maker.start(requestFor(QStringLiteral("first.example")));
    maker.start(requestFor(QStringLiteral("second.example")));
    maker.start(requestFor(QStringLiteral("third.example")));
    QVERIFY(maker.isWorking());
    // Runs the event loop until the signal comes, at most five seconds.
    QVERIFY(made.wait(5000));
    QCOMPARE(made.size(), 1);
    const Derivation::Result result = made.at(0).at(0).value<Derivation::Result>();
    QCOMPARE(result.refusal, Derivation::Refusal::None);
    QCOMPARE(result.password, passwordOf(requestFor(QStringLiteral("third.example"))));
    QVERIFY(!maker.isWorking());
    // Three starts count as one stretch of work: replacing a request must not switch the state off
    // and on again.
    QCOMPARE(working.size(), 2); // on once, off once
    // Leaves time for a late result of the first or second request, which would raise the count to
    // 2.
    QTest::qWait(300);
    QCOMPARE(made.size(), 1);
}

void TestStretchedMaker::cancelDropsTheResult()
{
    StretchedMaker maker;
    QSignalSpy made(&maker, &StretchedMaker::made);
    maker.start(requestFor(QStringLiteral("example.org")));
    maker.cancel();
    QVERIFY(!maker.isWorking());
    // A pass takes the full 600 ms, since wait() returns false after hearing nothing for that
    // long.
    QVERIFY(!made.wait(600));

    // The maker still works after a cancel.
    maker.start(requestFor(QStringLiteral("example.org")));
    // The spy is still empty at this point, so at(0) below is the result of the second start.
    QVERIFY(made.wait(5000));
    QCOMPARE(made.at(0).at(0).value<Derivation::Result>().password,
             passwordOf(requestFor(QStringLiteral("example.org"))));
}

QTEST_MAIN(TestStretchedMaker)
#include "tst_stretchedmaker.moc"
