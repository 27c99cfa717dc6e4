// Work sent away from the GUI thread: its threads are joined once their
// work has ended, and at the program's end every one of them is waited for
// and joined, within a bound, even the teardown of a pipeline held in a
// read that does not answer, which outlasts the teardown's own bound.

#include "device_helpers.h"
#include "pipeline_device.h"
#include "program_end.h"
#include "run_within.h"
#include "silent_wave.h"
#include "slow_file.h"
#include "thread_count.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <condition_variable>
#include <gst/gst.h>
#include <mutex>

using namespace sonarium::media;
using namespace sonarium::test;

namespace {

// Work that goes on until it is let go.
struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    void wait()
    {
        std::unique_lock guard(lock);
        opened.wait(guard, [this] { return open; });
    }
    void letGo()
    {
        {
            std::lock_guard guard(lock);
            open = true;
        }
        opened.notify_all();
    }
};

int settledThreadCount()
{
    g_thread_pool_stop_unused_threads();
    return threadCount();
}

}  // namespace

class WorkAwayTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(joinAllWorkAway(5000)); }

    // Work that ended leaves no thread once joined, whether its caller
    // waited for it or gave up on it.
    void endedWorkIsJoined()
    {
        const int before = settledThreadCount();
        QVERIFY(runWithin(5000, [] {}));
        auto gate = std::make_shared<Gate>();
        QVERIFY(!runWithin(20, [gate] { gate->wait(); }));
        QCOMPARE(threadCount(), before + 1);
        gate->letGo();
        QVERIFY(joinAllWorkAway(5000));
        QCOMPARE(threadCount(), before);
    }

    // Work still held is waited for no longer than the bound, and is
    // joined once it ends.
    void heldWorkIsWaitedForWithinTheBound()
    {
        const int before = settledThreadCount();
        auto gate = std::make_shared<Gate>();
        WorkAway held([gate] { gate->wait(); });
        QVERIFY(held.started());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!joinAllWorkAway(200));
        QVERIFY2(clock.elapsed() >= 200 && clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QTimer::singleShot(100, [gate] { gate->letGo(); });
        QVERIFY(!held.waitFor(0));
        QTRY_VERIFY_WITH_TIMEOUT(held.waitFor(0), 5000);
        QVERIFY(joinAllWorkAway(5000));
        QCOMPARE(threadCount(), before);
    }

    // A wave whose reads stop answering part way, closed while it plays
    // there: its teardown outlasts the bound and is left to end by itself.
    // The end's wait finds it still held; once the file's server goes, the
    // read fails, the teardown ends and the wait joins it: nothing of the
    // device runs any more.
    void aHeldTeardownIsJoinedWhenItEnds()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        constexpr int kSeconds = 4;
        const QString source = dir.filePath(QStringLiteral("silencio.wav"));
        QVERIFY(writeSilentCdWave(source, kSeconds));
        const int before = settledThreadCount();
        SlowFile slow;
        // The open's reading and a second of sound are answered.
        QVERIFY(slow.start(dir.path(), QStringLiteral("lento.wav"), source, 44 + 44100 * 4 * 3 / 2, 4096));
        auto device = openMediaFile(slow.path());
        QVERIFY(device);
        QVERIFY(!device->play());
        // Past what answers: the streaming thread waits in a read.
        QTest::qWait(2500);
        QElapsedTimer clock;
        clock.start();
        device->close();
        QVERIFY2(clock.elapsed() >= PipelineDevice::kTeardownTimeLimitMs - 100,
                 qPrintable(QStringLiteral("the teardown ended after %1 ms").arg(clock.elapsed())));
        device.reset();
        QVERIFY(!joinAllWorkAway(100));
        slow.stop();
        QVERIFY(joinAllWorkAway(5000));
        QTRY_COMPARE_WITH_TIMEOUT(settledThreadCount(), before, 5000);
    }
};

QTEST_GUILESS_MAIN(WorkAwayTest)
#include "test_work_away.moc"
