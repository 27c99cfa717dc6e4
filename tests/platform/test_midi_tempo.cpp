// A MIDI file plays at the tempo its tempo map gives: a wood block on every
// beat, the tempo changing twice (late in the file's first track, and in its
// last track), recorded back from the test sound server's null sink. The
// beats are heard at the times the tempo map puts them, and the end comes
// at the length the device gave at open. GStreamer's own MIDI parser fails
// this: it times every event as if the tempo read last had held from the
// start.

#include "device_helpers.h"
#include "sound_sink_watch.h"
#include "sound_capture.h"
#include "test_media.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>

using namespace sonarium::media;
using namespace sonarium::test;

namespace {

constexpr uint16_t kDivision = 480;
constexpr uint8_t kDrums = 9;        // General MIDI's percussion channel
constexpr uint8_t kWoodBlock = 76;   // its high wood block: a short, sharp sound
// Beats a quarter apart after a quarter's rest: 3 at 0.5 s, 4 at 0.25 s, 3
// at 0.75 s, and the end of the last track a quarter after the last beat.
// (The rest keeps the sound prerolled at open silent: a seek made while
// paused can let the first milliseconds of it be heard.)
constexpr int kBeats = 10;
constexpr double kBeatMs[kBeats] = {500, 1000, 1500, 2000, 2250, 2500, 2750, 3000, 3750, 4500};
constexpr int kLengthMs = 5250;
// How far a beat may be heard from its time.
constexpr double kToleranceMs = 20;

QByteArray beatsFile()
{
    std::vector<MidiTrackEvent> tempo{{0, midiTempo(500000)}, {1920, midiTempo(250000)}, {1920, midiEndOfTrack()}};
    // No reverb nor chorus: each beat dies away before the next.
    std::vector<MidiTrackEvent> beats{{0, midiMessage(0xB0, kDrums, 91, 0)}, {0, midiMessage(0xB0, kDrums, 93, 0)}};
    for (int i = 1; i <= kBeats; ++i) {
        const uint32_t tick = uint32_t(i) * kDivision;
        beats.push_back({tick, midiMessage(0x90, kDrums, kWoodBlock, 120)});
        // Running status: the note's end is a note on of velocity 0.
        beats.push_back({tick + kDivision / 8, QByteArray(1, char(kWoodBlock)).append(char(0))});
    }
    beats.push_back({(kBeats + 1) * kDivision, midiEndOfTrack()});
    std::vector<MidiTrackEvent> later{{0, QByteArray("\xFF\x03\x05later", 8)},
                                      {3840, midiTempo(750000)},
                                      {3840, midiEndOfTrack()}};
    return midiHeaderChunk(1, 3, kDivision) + midiTrackChunk(tempo) + midiTrackChunk(beats) + midiTrackChunk(later);
}

// Where each sound begins in a recording: a sample above a quarter of the
// loudest, 100 ms or more after the last one that was.
std::vector<double> onsetsMs(const std::vector<std::int16_t>& samples)
{
    int peak = 0;
    for (std::int16_t s : samples)
        peak = std::max(peak, std::abs(int(s)));
    std::vector<double> onsets;
    if (peak == 0)
        return onsets;
    const int loud = peak / 4;
    const std::size_t apart = SoundCapture::kRate / 10;
    std::size_t lastLoud = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(int(samples[i])) < loud)
            continue;
        if (onsets.empty() || i - lastLoud >= apart)
            onsets.push_back(double(i) * 1000 / SoundCapture::kRate);
        lastLoud = i;
    }
    return onsets;
}

QString listed(const std::vector<double>& ms)
{
    QStringList out;
    for (double m : ms)
        out << QString::number(m, 'f', 1);
    return out.join(QStringLiteral(", "));
}

}  // namespace

class MidiTempoTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("beats.mid"));
        QFile f(path_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(beatsFile()) > 0);
    }

    void beatsAtTheTempoMapsTimes_data()
    {
        QTest::addColumn<int>("fromMs");
        QTest::newRow("from the start") << 0;
        QTest::newRow("sought to the first change") << 2000;
        QTest::newRow("sought between beats of the last tempo") << 3400;
        QTest::newRow("sought into the first tempo") << 700;
    }
    void beatsAtTheTempoMapsTimes()
    {
        QFETCH(int, fromMs);
        auto device = openMediaFile(path_);
        QVERIFY(device);
        QVERIFY(!device->setTimeFormat(TimeFormat::Milliseconds));
        std::uint32_t length = 0;
        QVERIFY(!device->length(length));
        QCOMPARE(int(length), kLengthMs);
        if (fromMs)
            QVERIFY(!device->seek(std::uint32_t(fromMs)));

        SoundCapture capture;
        QVERIFY(capture.start());
        Listener listener;
        QElapsedTimer played;
        played.start();
        QVERIFY(!device->play(listener.make()));
        QTRY_VERIFY_WITH_TIMEOUT(!listener.heard.empty(), 3 * kLengthMs);
        const qint64 endMs = played.elapsed();
        QTest::qWait(1500);  // the null sink's monitor runs behind
        const std::vector<std::int16_t> samples = capture.stop();
        QCOMPARE(listener.heard.front(), NotifyResult::Successful);
        std::uint32_t at = 0;
        device->position(at);
        QCOMPARE(int(at), kLengthMs);

        std::vector<double> want;
        for (double ms : kBeatMs)
            if (ms >= fromMs)
                want.push_back(ms - fromMs);
        const std::vector<double> heard = onsetsMs(samples);
        QVERIFY2(heard.size() == want.size(),
                 qPrintable(QStringLiteral("heard at %1 ms, want %2").arg(listed(heard), listed(want))));
        // The recording starts before the sound: the beats are timed from
        // the first one.
        const double first = heard.front() - want.front();
        std::vector<double> timed;
        for (double h : heard)
            timed.push_back(h - first);
        qInfo("beats heard at %s ms, want %s; the end after %lld ms", qPrintable(listed(timed)), qPrintable(listed(want)),
              endMs);
        for (std::size_t i = 0; i < want.size(); ++i)
            QVERIFY2(std::abs(heard[i] - first - want[i]) <= kToleranceMs,
                     qPrintable(QStringLiteral("beat %1 at %2 ms, want %3 (heard: %4)")
                                    .arg(i)
                                    .arg(heard[i] - first, 0, 'f', 1)
                                    .arg(want[i])
                                    .arg(listed(heard))));
        // The end comes once the sound output has played to the length, and
        // its announcement may take the sound sinks' play-out time more
        // (sound_sink_watch.h), as for every kind of file.
        const qint64 wantEndMs = kLengthMs - fromMs;
        QVERIFY2(endMs >= wantEndMs - kToleranceMs && endMs <= wantEndMs + kEndLateMs,
                 qPrintable(QStringLiteral("end after %1 ms, want %2").arg(endMs).arg(wantEndMs)));
    }

private:
    // The end's announcement after the sound: the sink's play-out time, and
    // once more when the position still moved at the first look.
    static constexpr qint64 kEndLateMs = 2 * SoundSinkWatch::kPlayOutMs;
    QTemporaryDir dir_;
    QString path_;
};

QTEST_GUILESS_MAIN(MidiTempoTest)
#include "test_midi_tempo.moc"
