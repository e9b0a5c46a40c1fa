#include "platform/isolatedrun.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <cstring>
#include <new>
#include <stdexcept>

// The child process the workbook reader runs FreeXL in: what comes back, and how
// each way of ending is told apart.
class TestIsolatedRun : public QObject
{
    Q_OBJECT

private slots:
    void outcomes_data();
    void outcomes();
    void memoryCap();
};

namespace {
enum Work { SendsAll, Crashes, Throws, Hangs, SendsForever };

void irWork(Work w, const IsolatedRun::Send& send)
{
    switch (w) {
    case SendsAll:
        send("abc", 3);
        send("defg", 4);
        return;
    case Crashes:
        send("x", 1);
        std::raise(SIGKILL); // no test-framework handler runs on it
        return;
    case Throws:
        throw std::runtime_error("lost");
    case Hangs:
        QThread::sleep(60);
        return;
    case SendsForever:
        while (send("y", 1))
            QThread::msleep(5);
        return;
    }
}
} // namespace

void TestIsolatedRun::outcomes_data()
{
    QTest::addColumn<int>("work");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("stopAfter"); // receive refuses after this many bytes (-1 never)
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QByteArray>("received");

    QTest::newRow("finished") << int(SendsAll) << 10000 << -1 << false << int(IsolatedRun::Finished)
                              << QByteArray("abcdefg");
    QTest::newRow("crash") << int(Crashes) << 10000 << -1 << false << int(IsolatedRun::Failed) << QByteArray("x");
    // The exception ends the child; it never runs on in the parent's code.
    QTest::newRow("throws") << int(Throws) << 10000 << -1 << false << int(IsolatedRun::Failed) << QByteArray();
    QTest::newRow("timed out") << int(Hangs) << 300 << -1 << false << int(IsolatedRun::TimedOut) << QByteArray();
    QTest::newRow("cancelled") << int(Hangs) << 10000 << -1 << true << int(IsolatedRun::Cancelled) << QByteArray();
    QTest::newRow("stopped") << int(SendsForever) << 10000 << 3 << false << int(IsolatedRun::Stopped)
                             << QByteArray("yyy");
}

void TestIsolatedRun::outcomes()
{
    QFETCH(int, work);
    QFETCH(int, timeoutMs);
    QFETCH(int, stopAfter);
    QFETCH(bool, cancel);
    QFETCH(int, outcome);
    QFETCH(QByteArray, received);

    const qint64 parent = QCoreApplication::applicationPid();
    QByteArray got;
    int asked = 0;
    IsolatedRun::Options options;
    options.timeoutMs = timeoutMs;
    QElapsedTimer timer;
    timer.start();
    const IsolatedRun::Outcome result
        = IsolatedRun::run([work](const IsolatedRun::Send& send) { irWork(Work(work), send); },
            [&](QByteArrayView chunk) {
                got.append(chunk);
                return stopAfter < 0 || got.size() < stopAfter;
            },
            [&] { return !(cancel && ++asked > 2); }, options);
    QCOMPARE(QCoreApplication::applicationPid(), parent);
    QCOMPARE(int(result), outcome);
    if (outcome == IsolatedRun::Stopped)
        QVERIFY(got.startsWith(received));
    else
        QCOMPARE(got, received);
    // A hanging child is killed, not waited for.
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
}

void TestIsolatedRun::memoryCap()
{
    // 1 GiB touched page by page: past a 64 MiB allowance the child runs out of
    // memory (and says so); without an allowance it gets what it asks for.
    auto run = [](qint64 extra) {
        IsolatedRun::Options options;
        options.extraMemory = extra;
        QByteArray got;
        const IsolatedRun::Outcome r = IsolatedRun::run(
            [](const IsolatedRun::Send& send) {
                try {
                    const size_t size = size_t(1) << 30;
                    char* p = new char[size];
                    for (size_t i = 0; i < size; i += 4096)
                        p[i] = 1;
                    delete[] p;
                    send("ok", 2);
                } catch (const std::bad_alloc&) {
                    send("no", 2);
                }
            },
            [&](QByteArrayView chunk) {
                got.append(chunk);
                return true;
            },
            [] { return true; }, options);
        return QPair<int, QByteArray>(int(r), got);
    };
    QCOMPARE(run(qint64(64) << 20), (QPair<int, QByteArray>(IsolatedRun::Finished, "no")));
    QCOMPARE(run(0), (QPair<int, QByteArray>(IsolatedRun::Finished, "ok")));
}

QTEST_GUILESS_MAIN(TestIsolatedRun)
#include "tst_isolatedrun.moc"
