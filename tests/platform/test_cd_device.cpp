// The CD-audio device over generated BIN/CUE images, read through libcdio and
// played through GStreamer's CD source into the test desktop's sound server.

#include "cd_drive.h"
#include "device_helpers.h"
#include "device_open.h"
#include "pipeline_device.h"
#include "slow_file.h"
#include "sound_capture.h"
#include "test_media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace sonarium::media;
namespace t = sonarium::test;

Q_DECLARE_METATYPE(ErrorCode)
Q_DECLARE_METATYPE(TimeFormat)

namespace {

using t::Listener;

// How long a sound output may take to start playing a new stream: as long
// as the device waits for its pipeline.
constexpr int kSoundOutputStartsMs = PipelineDevice::kRequestTimeLimitMs;

std::unique_ptr<MediaDevice> openCd(DeviceError& error) { return t::openCdDevice(error); }
std::unique_ptr<MediaDevice> openCd() { return t::openCdDevice(); }

std::uint32_t tmsf(int track, int minutes, int seconds, int frames)
{
    return std::uint32_t(track) | std::uint32_t(minutes) << 8 | std::uint32_t(seconds) << 16 |
           std::uint32_t(frames) << 24;
}

std::uint32_t msfOfFrames(int frames)
{
    return std::uint32_t(frames / (60 * 75)) | std::uint32_t(frames / 75 % 60) << 8 | std::uint32_t(frames % 75) << 16;
}

std::uint32_t positionOf(MediaDevice& d)
{
    std::uint32_t p = 0;
    if (DeviceError e = d.position(p))
        qWarning("position: %s", qPrintable(e.text()));
    return p;
}

int discFrames()
{
    int total = 0;
    for (int f : t::kCdAudioTrackFrames)
        total += f;
    return total;
}

int trackStartFrame(int track)
{
    int start = 0;
    for (int i = 0; i + 1 < track; ++i)
        start += t::kCdAudioTrackFrames[size_t(i)];
    return start;
}

int threadCount() { return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

QString describeTmsf(std::uint32_t v)
{
    const Tmsf p = unpackTmsf(v);
    return QStringLiteral("track %1 %2:%3:%4").arg(p.track).arg(p.minutes).arg(p.seconds).arg(p.frames);
}

}  // namespace

class CdDeviceTest : public QObject {
    Q_OBJECT
private slots:
    void init() { qputenv(kCdDeviceVariable, QFile::encodeName(t::mediaPath(t::kCdAudioCue))); }
    void cleanupTestCase() { qunsetenv(kCdDeviceVariable); }

    void opensImageWithItsTracks()
    {
        QVERIFY(!checkDeviceKind(DeviceKind::CDAudio));
        auto device = openCd();
        QVERIFY(device);
        QCOMPARE(device->kind(), DeviceKind::CDAudio);
        QVERIFY(device->fileName().isEmpty());
        QCOMPARE(device->mode(), Mode::Stopped);
        const Capabilities caps = device->capabilities();
        QVERIFY(caps.canPlay);
        QVERIFY(!caps.canEject);  // an image has no door
        QVERIFY(!caps.canRecord);
        QVERIFY(!caps.hasVideo);

        std::uint32_t tracks = 0;
        QVERIFY(!device->trackCount(tracks));
        QCOMPARE(tracks, std::uint32_t(t::kCdAudioTrackFrames.size()));

        std::uint32_t length = 0;
        QVERIFY(!device->length(length));
        QCOMPARE(length, std::uint32_t(discFrames() * 1000 / 75));
        QVERIFY(!device->setTimeFormat(TimeFormat::Tmsf));
        QVERIFY(!device->length(length));
        QCOMPARE(length, msfOfFrames(discFrames()));
        QCOMPARE(positionOf(*device), tmsf(1, 0, 0, 0));

        QCOMPARE(device->eject().code, ErrorCode::CannotEject);
        QVERIFY(!device->trackCount(tracks));  // the image is still there
    }

    void trackLengthsToTheFrame_data()
    {
        QTest::addColumn<int>("track");
        for (size_t i = 0; i < t::kCdAudioTrackFrames.size(); ++i)
            QTest::addRow("track %d", int(i) + 1) << int(i) + 1;
    }
    void trackLengthsToTheFrame()
    {
        QFETCH(int, track);
        const int frames = t::kCdAudioTrackFrames[size_t(track - 1)];
        auto device = openCd();
        QVERIFY(device);
        std::uint32_t ms = 0;
        QVERIFY(!device->trackLength(track, ms));
        QCOMPARE(ms, std::uint32_t(frames * 1000 / 75));
        QVERIFY(!device->setTimeFormat(TimeFormat::Tmsf));
        std::uint32_t msf = 0;
        QVERIFY(!device->trackLength(track, msf));
        QCOMPARE(msf, msfOfFrames(frames));
    }

    void noTrackBeyondTheDisc()
    {
        auto device = openCd();
        QVERIFY(device);
        std::uint32_t out = 0;
        QCOMPARE(device->trackLength(0, out).code, ErrorCode::OutOfRange);
        QCOMPARE(device->trackLength(4, out).code, ErrorCode::OutOfRange);
    }

    // Milliseconds and the track format only; a refused format leaves the
    // one in force.
    void timeFormats_data()
    {
        QTest::addColumn<TimeFormat>("format");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("milliseconds") << TimeFormat::Milliseconds << true;
        QTest::newRow("tmsf") << TimeFormat::Tmsf << true;
        QTest::newRow("hms") << TimeFormat::Hms << false;
        QTest::newRow("frames") << TimeFormat::Frames << false;
    }
    void timeFormats()
    {
        QFETCH(TimeFormat, format);
        QFETCH(bool, accepted);
        auto device = openCd();
        QVERIFY(device);
        QVERIFY(!device->setTimeFormat(TimeFormat::Tmsf));
        const DeviceError e = device->setTimeFormat(format);
        QCOMPARE(!e, accepted);
        QCOMPARE(device->timeFormat(), accepted ? format : TimeFormat::Tmsf);
    }

    // A position in the track format counts from the start of its track.
    void seekInTrackFormat_data()
    {
        QTest::addColumn<uint>("target");
        QTest::addColumn<int>("discFrame");  // -1: refused
        QTest::addColumn<uint>("readBack");
        QTest::newRow("start") << tmsf(1, 0, 0, 0) << 0 << tmsf(1, 0, 0, 0);
        QTest::newRow("inside track 1") << tmsf(1, 0, 2, 30) << 180 << tmsf(1, 0, 2, 30);
        QTest::newRow("track 2") << tmsf(2, 0, 0, 0) << trackStartFrame(2) << tmsf(2, 0, 0, 0);
        QTest::newRow("track 3 + 1 s 10 f") << tmsf(3, 0, 1, 10) << trackStartFrame(3) + 85 << tmsf(3, 0, 1, 10);
        // The end of a track is the start of the next.
        QTest::newRow("end of track 1") << tmsf(1, 0, 4, 0) << trackStartFrame(2) << tmsf(2, 0, 0, 0);
        QTest::newRow("last frame of track 2") << tmsf(2, 0, 3, 19) << trackStartFrame(3) - 1 << tmsf(2, 0, 3, 19);
        QTest::newRow("end of disc") << tmsf(3, 0, 5, 0) << discFrames() << tmsf(3, 0, 5, 0);
        QTest::newRow("past track 2") << tmsf(2, 0, 3, 21) << -1 << 0u;
        QTest::newRow("track 0") << tmsf(0, 0, 0, 0) << -1 << 0u;
        QTest::newRow("track 4") << tmsf(4, 0, 0, 0) << -1 << 0u;
        QTest::newRow("75 frames") << tmsf(1, 0, 0, 75) << -1 << 0u;
        QTest::newRow("60 seconds") << tmsf(1, 0, 60, 0) << -1 << 0u;
    }
    void seekInTrackFormat()
    {
        QFETCH(uint, target);
        QFETCH(int, discFrame);
        QFETCH(uint, readBack);
        auto device = openCd();
        QVERIFY(device);
        QVERIFY(!device->setTimeFormat(TimeFormat::Tmsf));
        QVERIFY(!device->seek(tmsf(1, 0, 1, 0)));
        const DeviceError e = device->seek(target);
        if (discFrame < 0) {
            QCOMPARE(e.code, ErrorCode::OutOfRange);
            QCOMPARE(positionOf(*device), tmsf(1, 0, 1, 0));  // unchanged
            return;
        }
        QVERIFY2(!e, qPrintable(e.text()));
        QCOMPARE(describeTmsf(positionOf(*device)), describeTmsf(readBack));
        QVERIFY(!device->setTimeFormat(TimeFormat::Milliseconds));
        QCOMPARE(positionOf(*device), std::uint32_t(discFrame * 1000 / 75));
    }

    // What Next and Prev do while the track format is in force: go to the
    // start of the next or of the current/previous track.
    void stepsTrackByTrack()
    {
        auto device = openCd();
        QVERIFY(device);
        QVERIFY(!device->setTimeFormat(TimeFormat::Tmsf));
        const auto track = [&] { return unpackTmsf(positionOf(*device)).track; };
        const std::vector<std::pair<int, int>> moves{{+1, 2}, {+1, 3}, {-1, 2}, {-1, 1}, {+1, 2}};
        for (auto [step, want] : moves) {
            QVERIFY(!device->seek(tmsf(track() + step, 0, 0, 0)));
            QCOMPARE(describeTmsf(positionOf(*device)), describeTmsf(tmsf(want, 0, 0, 0)));
        }
        // Past the last track there is nothing to go to.
        QVERIFY(!device->seek(tmsf(3, 0, 0, 0)));
        QCOMPARE(device->seek(tmsf(4, 0, 0, 0)).code, ErrorCode::OutOfRange);
        QCOMPARE(track(), 3);

        // Stepping while playing moves the playing position.
        Listener listener;
        QVERIFY(!device->seek(tmsf(1, 0, 0, 0)));
        QVERIFY(!device->play(listener.make()));
        // The sound server starts a new stream late (a second on the test
        // desktop's null sink), later still on a busy machine; the position
        // moves once it plays. The device allows its sound output as long.
        const auto moved = [&](int track) {
            const Tmsf now = unpackTmsf(positionOf(*device));
            return now.track == track && now.seconds * 75 + now.frames > 0;
        };
        const auto where = [&] {
            return describeTmsf(positionOf(*device)) +
                   QStringLiteral(", mode %1").arg(static_cast<int>(device->mode()));
        };
        QTRY_VERIFY2_WITH_TIMEOUT(moved(1), qPrintable(where()), kSoundOutputStartsMs);
        QVERIFY(!device->seek(tmsf(3, 0, 0, 0)));
        QCOMPARE(device->mode(), Mode::Playing);
        QTRY_VERIFY2_WITH_TIMEOUT(moved(3), qPrintable(where()), kSoundOutputStartsMs);
        QVERIFY(!device->stop());
    }

    // Next and Previous as the device does them in the track format: the
    // first second of a track counts as its start.
    void nextAndPreviousTrack_data()
    {
        QTest::addColumn<uint>("from");
        QTest::addColumn<bool>("next");
        QTest::addColumn<uint>("to");
        QTest::newRow("next from inside track 1") << uint(tmsf(1, 0, 2, 0)) << true << uint(tmsf(2, 0, 0, 0));
        QTest::newRow("next from the start of track 2") << uint(tmsf(2, 0, 0, 0)) << true << uint(tmsf(3, 0, 0, 0));
        QTest::newRow("next from the last track: its end") << uint(tmsf(3, 0, 1, 0)) << true << uint(tmsf(3, 0, 5, 0));
        QTest::newRow("previous inside track 2") << uint(tmsf(2, 0, 2, 0)) << false << uint(tmsf(2, 0, 0, 0));
        QTest::newRow("previous in track 2's first second") << uint(tmsf(2, 0, 0, 74)) << false << uint(tmsf(1, 0, 0, 0));
        QTest::newRow("previous at track 2's first second") << uint(tmsf(2, 0, 1, 0)) << false << uint(tmsf(2, 0, 0, 0));
        QTest::newRow("previous in track 1's first second") << uint(tmsf(1, 0, 0, 10)) << false << uint(tmsf(1, 0, 0, 0));
    }
    void nextAndPreviousTrack()
    {
        QFETCH(uint, from);
        QFETCH(bool, next);
        QFETCH(uint, to);
        auto device = openCd();
        QVERIFY(device);
        QVERIFY(!device->setTimeFormat(TimeFormat::Tmsf));
        QVERIFY(!device->seek(from));
        QVERIFY(!(next ? device->seekToNextTrack() : device->seekToPreviousTrack()));
        QCOMPARE(describeTmsf(positionOf(*device)), describeTmsf(to));
        // In milliseconds they go to the end and the start of the disc.
        QVERIFY(!device->setTimeFormat(TimeFormat::Milliseconds));
        std::uint32_t length = 0;
        QVERIFY(!device->length(length));
        QVERIFY(!(next ? device->seekToNextTrack() : device->seekToPreviousTrack()));
        QCOMPARE(positionOf(*device), next ? length : 0u);
    }

    // Track 2 plays from its start: what reaches the sound server is its tone.
    void playsTrackTwoFromItsStart()
    {
        auto device = openCd();
        QVERIFY(device);
        QVERIFY(!device->setTimeFormat(TimeFormat::Tmsf));
        QVERIFY(!device->seek(tmsf(2, 0, 0, 0)));
        t::SoundCapture capture;
        QVERIFY(capture.start());
        Listener listener;
        QVERIFY(!device->play(listener.make()));
        QVERIFY(listener.heard.empty());
        QCOMPARE(device->mode(), Mode::Playing);
        // Track 2 runs 3 s 20 f; the sound server a second behind: stop
        // hearing before track 3 can arrive.
        QTest::qWait(2300);
        const std::vector<std::int16_t> samples = capture.stop();
        const Tmsf at = unpackTmsf(positionOf(*device));
        QVERIFY(!device->stop());
        QCOMPARE(at.track, 2);
        QVERIFY2(at.seconds >= 1, qPrintable(QStringLiteral("only %1 s into track 2").arg(at.seconds)));
        QVERIFY2(t::rms(samples) > 300, qPrintable(QStringLiteral("rms %1").arg(t::rms(samples))));
        const double hz = t::dominantFrequency(samples.data(), samples.size(), 1, t::SoundCapture::kRate);
        QVERIFY2(std::abs(hz - t::kCdAudioToneHz[1]) < 5, qPrintable(QStringLiteral("%1 Hz").arg(hz)));
        QTRY_COMPARE(listener.heard, std::vector<NotifyResult>{NotifyResult::Aborted});
    }

    // Playing runs on across tracks to the end of the disc, then notifies once;
    // played again from the end it starts over.
    void playsAcrossTracksToTheEnd()
    {
        auto device = openCd();
        QVERIFY(device);
        QVERIFY(!device->setTimeFormat(TimeFormat::Tmsf));
        QVERIFY(!device->seek(tmsf(2, 0, 3, 0)));  // 20 frames before track 3
        Listener listener;
        QVERIFY(!device->play(listener.make()));
        QTRY_COMPARE_WITH_TIMEOUT(unpackTmsf(positionOf(*device)).track, 3, 10000);
        QCOMPARE(device->mode(), Mode::Playing);
        QTRY_VERIFY_WITH_TIMEOUT(!listener.heard.empty(), 10000);
        QCOMPARE(listener.heard, std::vector<NotifyResult>{NotifyResult::Successful});
        QCOMPARE(device->mode(), Mode::Stopped);
        QCOMPARE(describeTmsf(positionOf(*device)), describeTmsf(tmsf(3, 0, 5, 0)));

        QVERIFY(!device->play(listener.make()));
        QTest::qWait(300);
        const Tmsf again = unpackTmsf(positionOf(*device));
        QCOMPARE(again.track, 1);
        QVERIFY(!device->stop());
        QTest::qWait(200);
        QCOMPARE(listener.heard, (std::vector<NotifyResult>{NotifyResult::Successful, NotifyResult::Aborted}));
    }

    void pauseResumeStop()
    {
        auto device = openCd();
        QVERIFY(device);
        Listener first;
        QVERIFY(!device->play(first.make()));
        QTRY_VERIFY_WITH_TIMEOUT(positionOf(*device) >= 300, kSoundOutputStartsMs);
        QVERIFY(!device->pause());
        QCOMPARE(device->mode(), Mode::Paused);
        QTRY_COMPARE(first.heard, std::vector<NotifyResult>{NotifyResult::Aborted});
        const std::uint32_t pausedAt = positionOf(*device);
        QTest::qWait(300);
        QCOMPARE(positionOf(*device), pausedAt);

        Listener second;
        QVERIFY(!device->resume(second.make()));
        QCOMPARE(device->mode(), Mode::Playing);
        QTRY_VERIFY_WITH_TIMEOUT(positionOf(*device) > pausedAt, kSoundOutputStartsMs);
        QVERIFY(!device->stop());
        QCOMPARE(device->mode(), Mode::Stopped);
        QTRY_COMPARE(second.heard, std::vector<NotifyResult>{NotifyResult::Aborted});

        // Stopped, the device stays where it stopped and plays on from there.
        const std::uint32_t stoppedAt = positionOf(*device);
        QTest::qWait(300);
        QCOMPARE(positionOf(*device), stoppedAt);
        QVERIFY(!device->play());
        QVERIFY(positionOf(*device) >= stoppedAt);
        QTRY_VERIFY_WITH_TIMEOUT(positionOf(*device) > stoppedAt, kSoundOutputStartsMs);

        device->close();
        QCOMPARE(device->mode(), Mode::NotReady);
        std::uint32_t length = 0;
        QVERIFY(device->length(length));
    }

    // An image whose reads stop answering past its second track, as one on
    // a share whose server went away. A seek sends the source into a read
    // that never returns; the seek after it waits for that read and never
    // returns either. The device gives up on it: the disc no longer
    // answers, the play request fails, and no later request touches the
    // pipeline the seek holds (setting its state would wait for the read as
    // well). Closing leaves it to end by itself once the read fails.
    void discThatStopsAnswering()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        t::SlowFile slow;
        const qint64 answered = qint64(trackStartFrame(3)) * t::kCdSectorBytes;
        QVERIFY(slow.start(dir.path(), QStringLiteral("disco.bin"), t::mediaPath(t::kCdAudioBin), answered));
        // libcdio looks for an image's samples beside its cue sheet, under
        // the same name.
        QVERIFY(QFile::link(slow.path(), dir.filePath(QStringLiteral("lento.bin"))));
        std::vector<t::CdTrack> tracks;
        for (size_t i = 0; i < t::kCdAudioTrackFrames.size(); ++i)
            tracks.push_back({t::CdTrackMode::Audio, t::kCdAudioTrackFrames[i], double(t::kCdAudioToneHz[i])});
        const QString cue = dir.filePath(QStringLiteral("lento.cue"));
        QFile cueFile(cue);
        QVERIFY(cueFile.open(QIODevice::WriteOnly));
        QVERIFY(cueFile.write(t::cueSheetText(QStringLiteral("lento.bin"), tracks).toUtf8()) > 0);
        cueFile.close();
        qputenv(kCdDeviceVariable, QFile::encodeName(cue));

        const int threadsBefore = threadCount();
        auto device = openCd();
        QVERIFY(device);
        QVERIFY(!device->setTimeFormat(TimeFormat::Tmsf));
        Listener listener;
        const DeviceError played = device->play(listener.make());
        QVERIFY2(!played, qPrintable(played.text()));
        QTRY_VERIFY_WITH_TIMEOUT(unpackTmsf(positionOf(*device)).seconds >= 1, kSoundOutputStartsMs);
        // The source reads on from track 3, which never answers: the pipeline
        // cannot get there.
        QCOMPARE(device->seek(tmsf(3, 0, 0, 0)).code, ErrorCode::DeviceNotReady);
        QCOMPARE(device->mode(), Mode::Playing);
        const DeviceError e = device->seek(tmsf(1, 0, 0, 0));
        QCOMPARE(e.code, ErrorCode::DiscChanged);
        QCOMPARE(e.text(), QStringLiteral("No se puede leer el disco: ha cambiado o ya no está disponible."));
        QCOMPARE(device->mode(), Mode::Stopped);
        QTRY_COMPARE(listener.heard, std::vector<NotifyResult>{NotifyResult::Failure});

        // Every request after it answers without the pipeline.
        QVERIFY(!device->pause());
        QCOMPARE(device->mode(), Mode::Stopped);
        Listener again;
        QCOMPARE(device->play(again.make()).code, ErrorCode::DiscChanged);
        QCOMPARE(device->resume().code, ErrorCode::DiscChanged);
        QTRY_COMPARE(again.heard, std::vector<NotifyResult>{NotifyResult::Failure});
        std::uint32_t at = 0;
        QVERIFY(!device->position(at));
        QVERIFY(!device->stop());
        QCOMPARE(device->mode(), Mode::Stopped);
        QCOMPARE(positionOf(*device), at);
        device->close();
        QCOMPARE(device->mode(), Mode::NotReady);
        device.reset();

        // Once the server is gone the read fails, and what was left ends.
        slow.stop();
        QTRY_VERIFY_WITH_TIMEOUT((g_thread_pool_stop_unused_threads(), threadCount() <= threadsBefore), 10000);
    }

    // What the user reads when there is no drive, no disc, or nothing to play.
    void errorTexts_data()
    {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<ErrorCode>("atOpen");
        QTest::addColumn<ErrorCode>("atUse");
        QTest::addColumn<QString>("text");

        const QString missingDrive = QStringLiteral("/nonexistent/sonarium-cd");
        QTest::newRow("no drive") << missingDrive << ErrorCode::NoCdDrive << ErrorCode::None
                                  << QStringLiteral("No hay ninguna unidad de CD. (%1)").arg(missingDrive);
        QTest::newRow("data disc") << t::mediaPath(t::kCdDataCue) << ErrorCode::None << ErrorCode::NoAudioTracks
                                   << QStringLiteral("El disco no tiene pistas de audio.");
        // A device node that answers no table of contents: libcdio takes the
        // same path as for a real drive with its tray empty.
        QTest::newRow("no disc") << QStringLiteral("/dev/null") << ErrorCode::None << ErrorCode::NoDisc
                                 << QStringLiteral("No hay ningún disco en la unidad de CD.");
        QTest::newRow("cue without its bin") << QStringLiteral("(copy)") << ErrorCode::None
                                             << ErrorCode::FileNotFound << QStringLiteral("(bin)");
    }
    void errorTexts()
    {
        QFETCH(QString, drive);
        QFETCH(ErrorCode, atOpen);
        QFETCH(ErrorCode, atUse);
        QFETCH(QString, text);

        QTemporaryDir dir;
        if (drive == QLatin1String("(copy)")) {
            drive = dir.filePath(QString::fromLatin1(t::kCdAudioCue));
            QVERIFY(QFile::copy(t::mediaPath(t::kCdAudioCue), drive));
            text = QStringLiteral("No se encuentra el archivo. (%1)").arg(dir.filePath(QString::fromLatin1(t::kCdAudioBin)));
        }
        qputenv(kCdDeviceVariable, QFile::encodeName(drive));

        QCOMPARE(checkDeviceKind(DeviceKind::CDAudio).code, atOpen);
        DeviceError error;
        auto device = openCd(error);
        QCOMPARE(error.code, atOpen);
        if (atOpen != ErrorCode::None) {
            QVERIFY(!device);
            QCOMPARE(error.text(), text);
            return;
        }
        QVERIFY(device);
        std::uint32_t out = 0;
        DeviceError e = device->length(out);
        QCOMPARE(e.code, atUse);
        QCOMPARE(e.text(), text);
        QCOMPARE(device->trackCount(out).code, atUse);
        QCOMPARE(device->position(out).code, atUse);
        QCOMPARE(device->seek(0).code, atUse);
        Listener listener;
        QCOMPARE(device->play(listener.make()).code, atUse);
        QCOMPARE(device->mode(), Mode::Stopped);
        QTRY_COMPARE(listener.heard, std::vector<NotifyResult>{NotifyResult::Failure});
    }
};

QTEST_GUILESS_MAIN(CdDeviceTest)
#include "test_cd_device.moc"
