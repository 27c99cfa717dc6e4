// A playback's end comes even when the sound server stops taking sound
// just before it. The sound server's output is stopped once the stream's
// end is in the player's sound sink, as a server that stops its clock short
// of the last sample does: the sink's own wait for the last sample never
// returns, and the device must still end the playback, once, at its end.

#include "cd_drive.h"
#include "device_helpers.h"
#include "pipeline_device.h"
#include "pipeline_run.h"
#include "sound_sink_watch.h"
#include "test_media.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <gst/gst.h>

using namespace sonarium::media;
using namespace sonarium::test;

namespace {

// The test desktop's sound server: "suspend-output" stops the output
// taking sound while the server goes on answering (a suspended sink on
// PulseAudio, the graph standing still on PipeWire, where a sink a stream
// plays to cannot be suspended), "hold" stops the whole server.
bool soundServer(const char* what)
{
    const QString script = qEnvironmentVariable("SONARIUM_TEST_SOUND_SERVER");
    return !script.isEmpty() && QProcess::execute(script, {QString::fromLatin1(what)}) == 0;
}

bool suspendSoundOutput(bool suspend) { return soundServer(suspend ? "suspend-output" : "resume-output"); }

// Whether the output stopped also stops new streams opening: PipeWire's
// pulse server opens them in the graph that stands still.
bool outputStopStopsNewStreams() { return qEnvironmentVariable("SONARIUM_TEST_SOUND_KIND") == QLatin1String("pipewire"); }

// Stops the sound server answering for new streams, and lets it go on:
// PipeWire's pulse server waits for its graph, which stands still;
// PulseAudio is held as a whole.
bool holdSoundServer(bool hold)
{
    if (outputStopStopsNewStreams())
        return suspendSoundOutput(hold);
    return soundServer(hold ? "hold" : "release");
}

// The longest stretch in which the GUI thread's event loop did not run, as
// seen by a timer on it that ticks every few milliseconds.
class EventLoopWatch {
public:
    EventLoopWatch()
    {
        since_.start();
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longestMs_ = std::max(longestMs_, since_.restart());
            ++ticks_;
        });
        timer_.start();
    }
    qint64 longestStillMs() const { return std::max(longestMs_, since_.elapsed()); }
    int ticks() const { return ticks_; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longestMs_ = 0;
    int ticks_ = 0;
};

std::uint32_t positionMs(MediaDevice& d)
{
    std::uint32_t p = 0;
    d.position(p);
    return p;
}

// Writes a film (container "avi" or "mov") whose picture lasts pictureMs
// and whose sound stops after soundMs; false when the pipeline fails.
bool writeFilmWithShortSound(const QString& path, const QString& container, int pictureMs, int soundMs)
{
    const bool mov = container == QLatin1String("mov");
    const QString description =
        QStringLiteral("videotestsrc num-buffers=%1 ! video/x-raw,width=160,height=120,framerate=25/1 ! %3 "
                       "name=mux ! filesink location=\"%4\" "
                       "audiotestsrc num-buffers=%2 samplesperbuffer=4410 ! "
                       "audio/x-raw,format=S16LE,rate=44100,channels=2 ! %5 mux.")
            .arg(pictureMs / 40)
            .arg(soundMs / 100)
            .arg(mov ? QStringLiteral("x264enc speed-preset=ultrafast ! h264parse ! qtmux")
                     : QStringLiteral("avenc_mpeg4 ! avimux"),
                 path,
                 mov ? QStringLiteral("audioconvert ! avenc_aac ! aacparse !") : QString());
    return runPipelineToEnd(description, 30);
}

// Writes into dir a film whose picture lasts 4 s and whose sound stops
// after 1.5 s, and opens it; nullptr when either fails.
std::unique_ptr<MediaDevice> openFilmWithShortSound(const QTemporaryDir& dir, const QString& container)
{
    const QString path = dir.filePath(QStringLiteral("short_sound.") + container);
    if (!dir.isValid() || !writeFilmWithShortSound(path, container, 4000, 1500))
        return nullptr;
    return openMediaFile(path);
}

std::unique_ptr<MediaDevice> openNamed(const QString& name, bool cd)
{
    if (!cd)
        return openMediaFile(mediaPath(qPrintable(name)));
    qputenv(kCdDeviceVariable, QFile::encodeName(mediaPath(qPrintable(name))));
    std::unique_ptr<MediaDevice> device = openCdDevice();
    qunsetenv(kCdDeviceVariable);
    return device;
}

// Opens NAME (a CD image when CD) into DEVICE, plays its last moments and
// returns once the sound has run out in its sound sink, which still holds
// what it has not played: the moment to stop the output short of the last
// sample.
void playLastMomentsUntilTheSoundRunsOut(const QString& name, bool cd, Listener& listener,
                                         std::unique_ptr<MediaDevice>& device, std::uint32_t& length)
{
    device = openNamed(name, cd);
    QVERIFY(device);
    auto* watched = dynamic_cast<PipelineDevice*>(device.get());
    QVERIFY(watched);
    QVERIFY(!device->length(length));
    QVERIFY(length > 1500);
    QVERIFY(!device->seek(length - 1500));
    QVERIFY(!device->play(listener.make()));
    QDeadlineTimer deadline(int(length) + PipelineDevice::kRequestTimeLimitMs);
    while (!watched->soundRanOut() && listener.heard.empty() && !deadline.hasExpired())
        QTest::qWait(5);
    QVERIFY2(listener.heard.empty(), "the sound played out before the output could be stopped");
    QVERIFY(watched->soundRanOut());
}

// With the output stopped, the end comes to LISTENER once, at the length,
// and is not announced again when the output comes back.
void expectOneEndAtTheLength(MediaDevice& device, const Listener& listener, std::uint32_t length)
{
    QTRY_VERIFY_WITH_TIMEOUT(!listener.heard.empty(), 4 * SoundSinkWatch::kPlayOutMs);
    QCOMPARE(listener.heard, std::vector<NotifyResult>{NotifyResult::Successful});
    QCOMPARE(device.mode(), Mode::Stopped);
    QCOMPARE(positionMs(device), length);
    QVERIFY(suspendSoundOutput(false));
    QTest::qWait(1500);
    QCOMPARE(listener.heard, std::vector<NotifyResult>{NotifyResult::Successful});
    QCOMPARE(device.mode(), Mode::Stopped);
}

// The one notification LISTENER heard: the end at the length, or, when the
// output had to be brought up anew and could not be opened, a failure the
// next request names.
void expectEndOrOutputLost(MediaDevice& device, const Listener& listener, std::uint32_t length)
{
    QCOMPARE(listener.heard.size(), std::size_t(1));
    QCOMPARE(device.mode(), Mode::Stopped);
    if (listener.heard.front() == NotifyResult::Successful) {
        QCOMPARE(positionMs(device), length);
        return;
    }
    QCOMPARE(listener.heard.front(), NotifyResult::Failure);
    qInfo("the output brought up anew could not be opened");
    Listener next;
    QCOMPARE(device.play(next.make()).code, ErrorCode::AudioOutputLost);
}

}  // namespace

class SoundEndTest : public QObject {
    Q_OBJECT
private slots:
    void endComesWhenTheOutputStops_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cd");
        QTest::addColumn<int>("holdMs");
        for (int hold : {0, 3000}) {
            const char* held = hold ? ", GUI thread held" : "";
            QTest::addRow("wave%s", held) << QString::fromLatin1(kToneStereo16.name) << false << hold;
            QTest::addRow("mp3%s", held) << QString::fromLatin1(kToneMp3.name) << false << hold;
            QTest::addRow("midi%s", held) << QString::fromLatin1(kMelodyMid.name) << false << hold;
            QTest::addRow("video with sound%s", held) << QString::fromLatin1(kClipMov.name) << false << hold;
            QTest::addRow("cd image%s", held) << QString::fromLatin1(kCdAudioCue) << true << hold;
        }
    }

    void endComesWhenTheOutputStops()
    {
        QFETCH(QString, name);
        QFETCH(bool, cd);
        QFETCH(int, holdMs);
        std::unique_ptr<MediaDevice> device;
        std::uint32_t length = 0;
        Listener listener;
        playLastMomentsUntilTheSoundRunsOut(name, cd, listener, device, length);
        if (QTest::currentTestFailed())
            return;
        auto resume = qScopeGuard([] { suspendSoundOutput(false); });
        QVERIFY(suspendSoundOutput(true));
        // A long handler on the GUI thread: the end is decided there, late.
        if (holdMs)
            QThread::msleep(holdMs);
        expectOneEndAtTheLength(*device, listener, length);
    }

    // Paused once the sound has run out, and played on with the output
    // stopped: the end comes once, to the new request, at the length.
    void endComesAfterPauseAndPlayNearTheEnd_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cd");
        QTest::addRow("wave") << QString::fromLatin1(kToneStereo16.name) << false;
        QTest::addRow("mp3") << QString::fromLatin1(kToneMp3.name) << false;
        QTest::addRow("cd image") << QString::fromLatin1(kCdAudioCue) << true;
    }

    void endComesAfterPauseAndPlayNearTheEnd()
    {
        QFETCH(QString, name);
        QFETCH(bool, cd);
        std::unique_ptr<MediaDevice> device;
        std::uint32_t length = 0;
        Listener first;
        playLastMomentsUntilTheSoundRunsOut(name, cd, first, device, length);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!device->pause());
        QTRY_COMPARE(first.heard, std::vector<NotifyResult>{NotifyResult::Aborted});
        auto resume = qScopeGuard([] { suspendSoundOutput(false); });
        QVERIFY(suspendSoundOutput(true));
        Listener second;
        QVERIFY(!device->resume(second.make()));
        if (outputStopStopsNewStreams()) {
            // The clock the stream played by may be lost on the way, and an
            // output brought up anew cannot be opened while the graph stands
            // still (see the rows below).
            QTRY_VERIFY_WITH_TIMEOUT(!second.heard.empty(), 4 * SoundSinkWatch::kPlayOutMs + PipelineDevice::kRequestTimeLimitMs);
            expectEndOrOutputLost(*device, second, length);
            QVERIFY(suspendSoundOutput(false));
            QTest::qWait(1500);
            QCOMPARE(second.heard.size(), std::size_t(1));
        } else {
            expectOneEndAtTheLength(*device, second, length);
        }
        QCOMPARE(first.heard, std::vector<NotifyResult>{NotifyResult::Aborted});
    }

    // As above, with the server no longer answering for new streams. When
    // the output has to be brought up anew (the stream's clock lost on the
    // way, as seen on PipeWire's graph standing still), it cannot be opened:
    // the device gives up on it within its request time limit, with the
    // output lost, and the request ends with a failure, once. Either way
    // the GUI thread's event loop is never held longer than that limit.
    void outputBroughtUpAnewOnAServerThatDoesNotAnswer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cd");
        QTest::addRow("wave") << QString::fromLatin1(kToneStereo16.name) << false;
        QTest::addRow("cd image") << QString::fromLatin1(kCdAudioCue) << true;
    }

    void outputBroughtUpAnewOnAServerThatDoesNotAnswer()
    {
        QFETCH(QString, name);
        QFETCH(bool, cd);
        std::unique_ptr<MediaDevice> device;
        std::uint32_t length = 0;
        Listener first;
        playLastMomentsUntilTheSoundRunsOut(name, cd, first, device, length);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!device->pause());
        QTRY_COMPARE(first.heard, std::vector<NotifyResult>{NotifyResult::Aborted});
        // Let go after long enough whatever happens: a GUI thread that waits
        // for the server would otherwise wait for ever.
        std::atomic<bool> letGo{false}, done{false};
        QThread* safety = QThread::create([&letGo, &done] {
            const QDeadlineTimer limit(4 * PipelineDevice::kRequestTimeLimitMs);
            while (!done && !limit.hasExpired())
                QThread::msleep(20);
            if (!done) {
                letGo = true;
                holdSoundServer(false);
            }
        });
        auto resume = qScopeGuard([safety, &done] {
            done = true;
            safety->wait();
            delete safety;
            holdSoundServer(false);
        });
        QVERIFY(holdSoundServer(true));
        safety->start();
        EventLoopWatch watch;
        Listener second;
        QVERIFY(!device->resume(second.make()));
        QTRY_VERIFY_WITH_TIMEOUT(!second.heard.empty() || letGo, 4 * PipelineDevice::kRequestTimeLimitMs);
        QVERIFY2(!letGo, "the request's end came only once the server answered again");
        // Still not answering, and the next request, when the output was
        // lost, answers at once or within its limit.
        expectEndOrOutputLost(*device, second, length);
        QVERIFY2(!letGo, "the next request waited for the server");
        const qint64 stillMs = watch.longestStillMs();
        qInfo("the event loop stood still %lld ms at the longest", static_cast<long long>(stillMs));
        QVERIFY2(watch.ticks() > 0 && stillMs <= PipelineDevice::kRequestTimeLimitMs + PipelineDevice::kTeardownTimeLimitMs,
                 qPrintable(QStringLiteral("the event loop stood still %1 ms").arg(stillMs)));
        QCOMPARE(first.heard, std::vector<NotifyResult>{NotifyResult::Aborted});
    }

    // The end of the sound is not the end of a film whose picture goes on:
    // it plays to the end of its picture.
    void filmPlaysOnAfterItsSound_data()
    {
        QTest::addColumn<QString>("container");
        QTest::newRow("avi") << QStringLiteral("avi");
        QTest::newRow("mov") << QStringLiteral("mov");
    }

    void filmPlaysOnAfterItsSound()
    {
        QFETCH(QString, container);
        QTemporaryDir dir;
        auto device = openFilmWithShortSound(dir, container);
        QVERIFY(device);
        std::uint32_t length = 0;
        QVERIFY(!device->length(length));
        QVERIFY(length >= 3900);
        Listener listener;
        std::uint32_t lastSeen = 0;
        QTimer watch;
        watch.setInterval(50);
        connect(&watch, &QTimer::timeout, [&] {
            if (listener.heard.empty())
                lastSeen = positionMs(*device);
        });
        watch.start();
        QVERIFY(!device->play(listener.make()));
        QTRY_VERIFY_WITH_TIMEOUT(!listener.heard.empty(), int(length) + 8000);
        QCOMPARE(listener.heard, std::vector<NotifyResult>{NotifyResult::Successful});
        // Followed to the last moments of the picture, not cut a second
        // after the sound.
        QVERIFY2(lastSeen + 500 >= length, qPrintable(QStringLiteral("ended at %1 of %2 ms").arg(lastSeen).arg(length)));
        QCOMPARE(device->mode(), Mode::Stopped);
    }

    // Sought into the picture that outlasts the sound, with the sound output
    // standing still: no sound is left to play, and the picture is timed by
    // the output's clock. When that clock stands still or reads nothing
    // valid (seen after two quick seeks on a busy machine), the picture can
    // never be shown to its end; the playback must still end, at the end,
    // once: by the pipeline's own end, or once its sound has run out and the
    // position stands still.
    void soundlessTailEndsWhenTheOutputStops_data()
    {
        QTest::addColumn<QString>("container");
        QTest::addColumn<bool>("playedFirst");
        for (const char* container : {"avi", "mov"}) {
            QTest::addRow("%s, sought while playing", container) << QString::fromLatin1(container) << true;
            QTest::addRow("%s, sought before playing", container) << QString::fromLatin1(container) << false;
        }
    }

    void soundlessTailEndsWhenTheOutputStops()
    {
        QFETCH(QString, container);
        QFETCH(bool, playedFirst);
        QTemporaryDir dir;
        auto device = openFilmWithShortSound(dir, container);
        QVERIFY(device);
        std::uint32_t length = 0;
        QVERIFY(!device->length(length));
        Listener listener;
        auto resume = qScopeGuard([] { suspendSoundOutput(false); });
        if (playedFirst) {
            QVERIFY(!device->play(listener.make()));
            QTRY_VERIFY_WITH_TIMEOUT(positionMs(*device) > 0, PipelineDevice::kRequestTimeLimitMs);
            QVERIFY(suspendSoundOutput(true));
            QVERIFY(!device->seek(length - 1000));
        } else {
            QVERIFY(suspendSoundOutput(true));
            QVERIFY(!device->seek(length - 1000));
            QVERIFY(!device->play(listener.make()));
        }
        QCOMPARE(device->mode(), Mode::Playing);
        QTRY_VERIFY_WITH_TIMEOUT(!listener.heard.empty(), 4 * SoundSinkWatch::kPlayOutMs);
        QCOMPARE(listener.heard, std::vector<NotifyResult>{NotifyResult::Successful});
        QCOMPARE(device->mode(), Mode::Stopped);
        QCOMPARE(positionMs(*device), length);
        QVERIFY(suspendSoundOutput(false));
        QTest::qWait(1500);
        QCOMPARE(listener.heard, std::vector<NotifyResult>{NotifyResult::Successful});
    }
};

QTEST_GUILESS_MAIN(SoundEndTest)
#include "test_sound_end.moc"
