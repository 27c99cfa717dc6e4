// After Pause and Play the position goes on from where it paused and the
// sound is heard, also when the sound server stood still for a moment
// during the pause, as it does on a machine too busy to run it. After such
// a stand the sound server's stream clock may jump to a time centuries away
// as the stream starts again, and keep it: the position read from that
// clock showed the start of the medium or its end, the sound output dropped
// everything it was given, and a file "ended" at once in silence. The jump
// follows about one stand in three here, so each medium goes through the
// cycle several times; every reading after each Play is checked. Every
// other cycle the medium is also sent further on right after Play (the jump
// also follows a seek while playing): the output brought up anew must go on
// from where the seek sent it, not from where it was before.

#include "cd_drive.h"
#include "device_helpers.h"
#include "pipeline_device.h"
#include "sound_capture.h"
#include "sound_sink_watch.h"
#include "test_media.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

using namespace sonarium::media;
using namespace sonarium::test;

namespace {

constexpr int kCycles = 12;
// How long the sound server stands still while the medium is paused.
constexpr int kHoldMs = 300;
// How far the position must go on after Play before a cycle ends.
constexpr std::uint32_t kGoesOnMs = 200;
// Where every other cycle sends the medium once it plays again, past the
// pause.
constexpr std::uint32_t kSeekMs = 1000;
// How long the sound is recorded once the position has gone on, and the
// level that tells sound from the null sink's silence (exactly 0); the
// melody's piano is far quieter than the tones.
constexpr int kHeardMs = 300;
constexpr double kHeardLevel = 30;
constexpr int kSoundOutputStartsMs = PipelineDevice::kRequestTimeLimitMs;

// The test desktop's sound server: "hold" stops it, "release" lets it go on.
bool soundServer(const char* what)
{
    const QString script = qEnvironmentVariable("SONARIUM_TEST_SOUND_SERVER");
    return !script.isEmpty() && QProcess::execute(script, {QString::fromLatin1(what)}) == 0;
}

std::uint64_t framesCounted(MediaDevice& d)
{
    std::uint64_t drawn = 0, dropped = 0;
    d.frameCounts(drawn, dropped);
    return drawn + dropped;
}

std::uint64_t framesDrawn(MediaDevice& d)
{
    std::uint64_t drawn = 0, dropped = 0;
    d.frameCounts(drawn, dropped);
    return drawn;
}

std::uint32_t positionMs(MediaDevice& d)
{
    std::uint32_t p = 0;
    if (DeviceError e = d.position(p))
        qWarning("position: %s", qPrintable(e.text()));
    return p;
}

std::unique_ptr<MediaDevice> openMedium(const QString& name)
{
    if (name.endsWith(QLatin1String(".cue"))) {
        qputenv(kCdDeviceVariable, QFile::encodeName(mediaPath(qPrintable(name))));
        auto device = openCdDevice();
        qunsetenv(kCdDeviceVariable);
        return device;
    }
    return openMediaFile(mediaPath(qPrintable(name)));
}

}  // namespace

class ResumePositionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("SONARIUM_TEST_SOUND_SERVER"))
            QSKIP("needs the test desktop's sound server");
    }

    void goesOnFromThePause_data()
    {
        QTest::addColumn<QString>("medium");
        QTest::newRow("CD image") << QString::fromLatin1(kCdAudioCue);
        QTest::newRow("wave") << QString::fromLatin1(kToneStereo16.name);
        QTest::newRow("mp3") << QString::fromLatin1(kToneMp3.name);
        QTest::newRow("midi") << QString::fromLatin1(kMelodyMid.name);
        QTest::newRow("film") << QString::fromLatin1(kClipAvi.name);
    }

    void goesOnFromThePause()
    {
        QFETCH(QString, medium);
        auto device = openMedium(medium);
        QVERIFY(device);
        QVERIFY(!device->setTimeFormat(TimeFormat::Milliseconds));
        auto release = qScopeGuard([] { soundServer("release"); });

        for (int cycle = 1; cycle <= kCycles; ++cycle) {
            QVERIFY(!device->seek(0));
            Listener listener;
            QVERIFY(!device->play(listener.make()));
            QTRY_VERIFY_WITH_TIMEOUT(positionMs(*device) >= 300, kSoundOutputStartsMs);
            QVERIFY(!device->pause());
            std::uint32_t from = positionMs(*device);

            QVERIFY(soundServer("hold"));
            QThread::msleep(kHoldMs);
            QVERIFY(soundServer("release"));
            QVERIFY(!device->resume(listener.make()));
            if (cycle % 2 == 0 && from < kSeekMs) {
                QVERIFY(!device->seek(kSeekMs));
                from = kSeekMs;
            }
            QCOMPARE(device->mode(), Mode::Playing);
            // Every reading from Play on, until the position has gone on
            // well past where it was to go on from.
            const QDeadlineTimer limit(kSoundOutputStartsMs);
            std::uint32_t now = positionMs(*device);
            while (now < from + kGoesOnMs && !limit.hasExpired()) {
                if (now < from)
                    QFAIL(qPrintable(QStringLiteral("cycle %1: to go on from %2 ms, read %3 ms after Play")
                                         .arg(cycle)
                                         .arg(from)
                                         .arg(now)));
                QTest::qWait(10);
                now = positionMs(*device);
            }
            if (now < from + kGoesOnMs)
                QFAIL(qPrintable(QStringLiteral("cycle %1: to go on from %2 ms, still at %3 ms %4 ms after Play")
                                     .arg(cycle)
                                     .arg(from)
                                     .arg(now)
                                     .arg(kSoundOutputStartsMs)));
            // And it is heard.
            SoundCapture capture;
            QVERIFY(capture.start());
            QTest::qWait(kHeardMs);
            const std::vector<std::int16_t> samples = capture.stop();
            const double level = rms(samples);
            if (level < kHeardLevel)
                QFAIL(qPrintable(QStringLiteral("cycle %1: silence after Play (rms %2)").arg(cycle).arg(level)));
            QVERIFY(!device->stop());
        }
    }

    // A film brought up anew goes on from the picture on show: the frames
    // drawn are those from the start on, once each, neither the film's
    // start shown again on the way up nor the pictures since the last
    // position read. The position is not read while it plays: the output is
    // brought up anew when its end guard finds the sound dropped.
    void filmGoesOnFromThePictureShown()
    {
        auto device = openMedium(QString::fromLatin1(kClipAvi.name));
        QVERIFY(device);
        QVERIFY(!device->setTimeFormat(TimeFormat::Milliseconds));
        auto release = qScopeGuard([] { soundServer("release"); });
        for (int cycle = 1; cycle <= kCycles; ++cycle) {
            QVERIFY(!device->seek(0));
            const std::uint64_t atStart = framesCounted(*device);
            const std::uint64_t drawnAtStart = framesDrawn(*device);
            Listener listener;
            QVERIFY(!device->play(listener.make()));
            QTRY_VERIFY_WITH_TIMEOUT(framesDrawn(*device) >= drawnAtStart + 8, kSoundOutputStartsMs);
            QVERIFY(!device->pause());
            const std::uint64_t paused = framesDrawn(*device);
            QVERIFY(soundServer("hold"));
            QThread::msleep(kHoldMs);
            QVERIFY(soundServer("release"));
            Listener resumed;
            QVERIFY(!device->resume(resumed.make()));
            // Until the picture has gone on or the film has ended: frames
            // dropped on the way count for neither.
            QTRY_VERIFY_WITH_TIMEOUT(framesDrawn(*device) >= paused + 10 || !resumed.heard.empty(),
                                     kSoundOutputStartsMs + SoundSinkWatch::kPlayOutMs);
            QVERIFY(!device->stop());
            // Each frame after the first up to the stop (the position is
            // read within half a frame of the one shown), and the one that
            // waited at the sink when it stopped.
            const std::uint32_t to = positionMs(*device);
            const std::uint64_t counted = framesCounted(*device) - atStart;
            if (counted > (to + kVideoFrameMs / 2) / kVideoFrameMs + 1)
                QFAIL(qPrintable(QStringLiteral("cycle %1: %2 frames drawn or dropped after the first, up to %3 ms")
                                     .arg(cycle)
                                     .arg(counted)
                                     .arg(to)));
        }
    }
};

QTEST_GUILESS_MAIN(ResumePositionTest)
#include "test_resume_position.moc"
