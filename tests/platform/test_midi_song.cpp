// The sequencer's reader of Standard MIDI Files (midi_song.h): the length
// its tempo map gives, over files of every shape the reader must take and
// the damaged ones it must refuse, and the times it puts the events at.

#include "midi_song.h"
#include "test_media.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

using sonarium::media::MidiReadError;
using sonarium::media::kLongestMidiNs;
using sonarium::media::midiReadErrorName;
using sonarium::media::readMidiSong;
using namespace sonarium::test;

// A data column keeps its values in QVariant, so the enum has to be known to Qt's meta types
// before addColumn and QFETCH can use it. The macro specialises a Qt template and therefore stands
// at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(MidiReadError)

namespace {

using Track = std::vector<MidiTrackEvent>;

// The header's track count is taken from the vector, so a file built here always agrees with
// itself. Rows that need a wrong count, or none, call midiHeaderChunk directly. The division goes
// in as given, which lets a row pass an SMPTE value or 0.
QByteArray file(uint16_t format, uint16_t division, const std::vector<Track>& tracks)
{
    QByteArray out = midiHeaderChunk(format, uint16_t(tracks.size()), division);
    for (const Track& t : tracks)
        out.append(midiTrackChunk(t));
    return out;
}

QByteArray noteOn(uint8_t key, uint8_t channel = 0) { return midiMessage(0x90, channel, key, 100); }
QByteArray noteOff(uint8_t key, uint8_t channel = 0) { return midiMessage(0x80, channel, key, 64); }

// A note each quarter (480 ticks) from FROM to TO, each an eighth long.
Track beats(uint32_t from, uint32_t to)
{
    // TO is exclusive and no end of track is added. beats(0, 1920) puts notes on at 0, 480, 960
    // and 1440, and its last event is the note off at 1680, not at 1920.
    Track t;
    for (uint32_t tick = from; tick < to; tick += 480) {
        t.push_back({tick, noteOn(60)});
        t.push_back({tick + 240, noteOff(60)});
    }
    return t;
}

// The track is taken by value, so the caller's copy stays as it was. The tick is counted from the
// start of the track, like the other events' ticks, and must not lie before the last of them.
Track withEnd(Track t, uint32_t tick)
{
    t.push_back({tick, midiEndOfTrack()});
    return t;
}

// Tests pass temporaries here and go on using the song after they are gone, so the song must not
// point into these bytes. A caller that leaves ERROR out gets the song whatever the outcome and
// has to notice a failure by its contents.
sonarium::media::MidiSong readBytes(const QByteArray& bytes, MidiReadError* error = nullptr)
{
    sonarium::media::MidiSong song;
    const MidiReadError e =
        readMidiSong({reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())}, song);
    if (error)
        *error = e;
    return song;
}

// Nanoseconds in a millisecond. The 64-bit type keeps products such as 10010 * kMs from
// overflowing an int.
constexpr qint64 kMs = 1'000'000;

}  // namespace

class MidiSongTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before length() and then runs length() once for each row. Where a row
    // names an error, its length of 0 only fills the column and is not compared.
    void length_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<MidiReadError>("error");
        QTest::addColumn<qint64>("lengthNs");  // when there is no error
        const auto ok = MidiReadError::None;

        QTest::newRow("format 0, one tempo (melody.mid)") << standardMidiFileBytes(melodySong()) << ok << 2000 * kMs;
        QTest::newRow("no tempo at all: 120 bpm")
            << file(0, 480, {withEnd(beats(0, 1920), 1920)}) << ok << 2000 * kMs;
        // 0-960 at 0.5 s a quarter, 960-1920 at 0.25 s.
        QTest::newRow("format 0, tempo change mid-track")
            << file(0, 480, {withEnd(Track{{0, midiTempo(500000)}, {960, midiTempo(250000)}, {1920, noteOff(60)}}, 1920)})
            << ok << 1500 * kMs;
        // The tempo map has to be gathered from the whole file, not track by track: the notes are
        // in the second track and the change is in the third. Two quarters at 0.5 s and two at
        // 0.25 s make 1.5 s; without the change it would be 2 s.
        QTest::newRow("tempo change in a later track")
            << file(1, 480,
                    {withEnd({{0, midiTempo(500000)}}, 0), withEnd(beats(0, 1920), 1920),
                     withEnd({{960, midiTempo(250000)}}, 960)})
            << ok << 1500 * kMs;
        // 0-480 at 0.5 s; from 480 the last change read at that tick holds.
        QTest::newRow("several changes at one tick")
            << file(1, 480,
                    {withEnd({{0, midiTempo(500000)}, {480, midiTempo(1000000)}, {480, midiTempo(250000)}}, 480),
                     withEnd(beats(0, 1440), 1440)})
            << ok << 1000 * kMs;
        // One quarter at 0.5 s and two at 0.25 s make 1 s. If the first track's change held
        // instead, the two quarters would take 1 s each and the length would be 2.5 s.
        QTest::newRow("changes at one tick in two tracks: the later track's holds")
            << file(1, 480,
                    {withEnd({{0, midiTempo(500000)}, {480, midiTempo(1000000)}}, 480),
                     withEnd(Track{{480, midiTempo(250000)}}, 480), withEnd(beats(0, 1440), 1440)})
            << ok << 1000 * kMs;
        // The last event is the change itself: its time is the tempo's before it.
        QTest::newRow("change after the last note")
            << file(1, 480,
                    {withEnd({{0, midiTempo(500000)}, {1440, midiTempo(2000000)}}, 1440), withEnd(beats(0, 960), 960)})
            << ok << 1500 * kMs;
        // A real piece's tempo map, late changes and all (division 192,
        // the last event at tick 46 858): 83.868 s, where GStreamer's parser
        // says 212.2 s, the whole file at the last tempo.
        QTest::newRow("late tempo map of a real piece")
            << file(1, 192,
                    {withEnd({{0, midiTempo(333333)},
                              {45312, midiTempo(338983)},
                              {45696, midiTempo(500000)},
                              {46080, midiTempo(869565)}},
                             46080),
                     withEnd(Track{{0, noteOn(60)}, {46858, noteOff(60)}}, 46858)})
            << ok << qint64(83'868'103'843);
        // The last note ends at tick 720, but the end of track at 2400 sets the length: five
        // quarters at 0.5 s are 2.5 s. Silence at the end counts.
        QTest::newRow("end of track after the last note")
            << file(0, 480, {withEnd(beats(0, 960), 2400)}) << ok << 2500 * kMs;
        // The last note off is at tick 1680, three and a half quarters, hence 1750 ms.
        QTest::newRow("missing end of track: the last event ends it")
            << file(0, 480, {beats(0, 1920)}) << ok << 2000 * kMs - 250 * kMs;
        // The first track ends at tick 0, so the second sets the length by its last note off at
        // tick 720: one and a half quarters, 750 ms.
        QTest::newRow("missing end of track in one of two tracks")
            << file(1, 480, {withEnd({{0, midiTempo(500000)}}, 0), beats(0, 960)}) << ok << 750 * kMs;
        // Two quarters at 0.25 s give 500 ms. Taking the 0 literally would give 250 ms, and
        // falling back to 120 bpm would give 750 ms.
        QTest::newRow("tempo of 0: no tempo, the one in force stays")
            << file(0, 480, {withEnd({{0, midiTempo(250000)}, {480, midiTempo(0)}}, 960)}) << ok << 500 * kMs;
        QTest::newRow("huge division (32767 a quarter)")
            << file(0, 32767, {withEnd({{0, midiTempo(500000)}, {32767, noteOn(60)}}, 3 * 32767)}) << ok
            << 1500 * kMs;
        // 0x0FFFFFFF is the largest number four bytes of seven bits can hold. At the default 0.5 s
        // a quarter, 268 435 455 ticks of 1/32767 quarter come to about 4096 s, so a long file is
        // still accepted when its time is reasonable.
        QTest::newRow("huge division and the longest delta time")
            << file(0, 32767, {withEnd({}, 0x0FFFFFFF)}) << ok << qint64(4'096'124'988'555);
        // With one tick a quarter, each tick lasts 16.777215 s and the whole about 4.5 thousand
        // million seconds. The reader must refuse this rather than give a length.
        QTest::newRow("the longest delta time at the slowest tempo: longer than a day")
            << file(0, 1, {withEnd({{0, midiTempo(0xFFFFFF)}}, 0x0FFFFFFF)}) << MidiReadError::TooLong << qint64(0);
        // 25 frames of 40 ticks: 1000 ticks a second, whatever the tempo.
        QTest::newRow("SMPTE division")
            << file(0, uint16_t((uint8_t(-25) << 8) | 40), {withEnd({{0, midiTempo(250000)}}, 2500)}) << ok
            << 2500 * kMs;
        // 29.97 is 30000 / 1001 frames a second.
        QTest::newRow("SMPTE division at 29.97 frames")
            << file(0, uint16_t((uint8_t(-29) << 8) | 100), {withEnd({}, 30000)}) << ok << 10010 * kMs;
        {
            // Running status across meta events and a system exclusive message.
            Track t{{0, midiTempo(500000)},
                    {0, midiMessage(0xC0, 0, 12)},
                    {0, QByteArray("\xF0\x05\x7E\x7F\x09\x01\xF7", 7)},
                    {0, noteOn(60)},
                    {240, QByteArray("\x3C\x00", 2)},  // running status: a note on at 0, so off
                    {480, QByteArray("\xFF\x01\x04text", 7)},
                    {480, QByteArray("\x40\x64", 2)},
                    {480, QByteArray("\xFF\x58\x04\x04\x02\x18\x08", 7)},
                    {480, QByteArray("\xFF\x59\x02\x00\x00", 5)},
                    {600, QByteArray("\xFF\x7F\x03\x00\x00\x41", 6)},
                    {600, QByteArray("\xFF\x21\x01\x00", 4)},
                    {700, QByteArray("\xFF\x60\x00", 3)},  // a meta event no one defined
                    {700, QByteArray("\xF7\x02\xF8\xFA", 4)},  // an escape
                    {960, QByteArray("\x40\x00", 2)}};
            // Data bytes that follow a meta event, a system exclusive message or an escape still
            // take the last channel status, here the note on. Only the length is checked in this
            // row; runningStatusAndSystemExclusive() checks the bytes.
            QTest::newRow("running status, system exclusive, meta events of every kind")
                << file(0, 480, {withEnd(t, 960)}) << ok << 1000 * kMs;
        }
        {
            QByteArray riff("RIFF", 4);
            const QByteArray smf = standardMidiFileBytes(melodySong());
            // The data chunk's size starts as four zero bytes and is filled in below. The lengths
            // are given explicitly because a plain C string would end at the first zero.
            const QByteArray body = QByteArray("RMID", 4) + QByteArray("data", 4) +
                                    QByteArray::fromRawData("\0\0\0\0", 4) + smf;
            // RIFF sizes are little-endian, unlike those of MIDI chunks. Only the low two bytes
            // are written and the upper two are zero, so the melody has to keep the body under
            // 65536 bytes.
            riff.append(char(body.size())).append(char(body.size() >> 8)).append(2, '\0').append(body);
            // The RIFF tag, its size and RMID take 12 bytes, so "data" is found at 12 and its size
            // field begins at 16.
            const qsizetype at = riff.indexOf("data") + 4;
            riff[at] = char(smf.size());
            riff[at + 1] = char(smf.size() >> 8);
            QTest::newRow("RIFF RMID around a file") << riff << ok << 2000 * kMs;
        }
        {
            QByteArray other = midiHeaderChunk(1, 2, 480);
            other.append(midiTrackChunk(withEnd({{0, midiTempo(500000)}}, 0)));
            // The chunk declares three bytes and the reader has to step over exactly those to find
            // the second track. The length is written in octal because a hex escape would swallow
            // the letters abc as further digits. The header's count of 2 leaves this chunk out.
            other.append("XFIH").append(QByteArray("\0\0\0\3abc", 7));
            other.append(midiTrackChunk(withEnd(beats(0, 960), 960)));
            other.append("trailing bytes of no chunk");
            QTest::newRow("a chunk of another kind, bytes after the tracks") << other << ok << 1000 * kMs;
        }
        // The first track has no events at all, not even an end of track, and must add nothing to
        // the length.
        QTest::newRow("an empty track") << file(1, 480, {{}, withEnd(beats(0, 960), 960)}) << ok << 1000 * kMs;
        // The longer track decides: four quarters, 2 s, against two quarters in the first.
        QTest::newRow("format 0 with two tracks: both play")
            << file(0, 480, {withEnd(beats(0, 960), 960), withEnd(beats(0, 1920), 1920)}) << ok << 2000 * kMs;

        // What cannot be read.
        const QByteArray melody = standardMidiFileBytes(melodySong());
        // The header is whole, but the last track chunk declares more bytes than remain.
        QTest::newRow("file cut short") << melody.left(melody.size() - 12) << MidiReadError::CutShort << qint64(0);
        QTest::newRow("cut inside the header") << melody.left(10) << MidiReadError::CutShort << qint64(0);
        // The header chunk takes 14 bytes, 8 of tag and size and 6 of content, so this cut leaves
        // it complete with no track behind it.
        QTest::newRow("cut after the header") << melody.left(14) << MidiReadError::CutShort << qint64(0);
        QTest::newRow("fewer tracks than the header says")
            << midiHeaderChunk(1, 3, 480) + midiTrackChunk(withEnd(beats(0, 960), 960)) << MidiReadError::CutShort
            << qint64(0);
        QTest::newRow("no tracks") << midiHeaderChunk(1, 0, 480) << MidiReadError::BadHeader << qint64(0);
        QTest::newRow("format 2") << file(2, 480, {withEnd(beats(0, 960), 960)}) << MidiReadError::BadHeader
                                  << qint64(0);
        // With no ticks in a quarter, a tick has no duration to compute.
        QTest::newRow("division 0") << file(0, 0, {withEnd(beats(0, 960), 960)}) << MidiReadError::BadHeader
                                    << qint64(0);
        // The upper byte is the negated frame rate. The standard knows 24, 25, 29 and 30, so 23 is
        // an error of the header and not a rate to work with.
        QTest::newRow("SMPTE division of 23 frames")
            << file(0, uint16_t((uint8_t(-23) << 8) | 40), {withEnd({}, 10)}) << MidiReadError::BadHeader << qint64(0);
        // The chunk declares 4 bytes, enough for the format and the track count but not for the
        // division.
        QTest::newRow("header chunk too short")
            << QByteArray("MThd\0\0\0\4\0\0\0\1", 12) + midiTrackChunk({}) << MidiReadError::BadHeader << qint64(0);
        // The track opens with 0x3C, which is below 0x80 and so is data, and no earlier status
        // exists for it to run on.
        QTest::newRow("data byte with no status")
            << file(0, 480, {withEnd({{0, QByteArray("\x3C\x64", 2)}}, 10)}) << MidiReadError::BadTrack << qint64(0);
        // The note on lacks its velocity and no end of track follows, so the chunk ends inside the
        // message.
        QTest::newRow("event past its chunk's end")
            << file(0, 480, {{{0, midiTempo(500000)}, {10, QByteArray("\x90\x3C", 2)}}}) << MidiReadError::BadTrack
            << qint64(0);
        // The text declares 16 bytes and only the five of "short" are there.
        QTest::newRow("meta event past its chunk's end")
            << file(0, 480, {{{0, QByteArray("\xFF\x01\x10short", 8)}}}) << MidiReadError::BadTrack << qint64(0);
        // A delta time has at most four bytes, but here the fourth still has its top bit set. The
        // chunk's own length of 9 is right, so the delta time alone causes the refusal.
        QTest::newRow("delta time of five bytes")
            << midiHeaderChunk(0, 1, 480) + QByteArray("MTrk\0\0\0\x09\x81\x80\x80\x80\x00\xFF\x2F\x00\x00", 17)
            << MidiReadError::BadTrack << qint64(0);
        // The RIFF tag alone is not enough: the form type here is WAVE, not RMID.
        QTest::newRow("not MIDI") << QByteArray("RIFF\x04\0\0\0WAVE", 12) << MidiReadError::NotMidi << qint64(0);
        QTest::newRow("RIFF RMID without data")
            << QByteArray("RIFF\x0C\0\0\0RMIDLIST\0\0\0\0", 20) << MidiReadError::NotMidi << qint64(0);
    }
    void length()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(MidiReadError, error);
        QFETCH(qint64, lengthNs);
        MidiReadError got = MidiReadError::None;
        const auto song = readBytes(bytes, &got);
        QVERIFY2(got == error, midiReadErrorName(got));
        if (error != MidiReadError::None) {
            // A refused file must not leave events behind that a caller could play by mistake.
            QVERIFY(song.events.empty());
            return;
        }
        // Exact but for the rounding of each stretch of the tempo map.
        QVERIFY2(std::abs(song.lengthNs - lengthNs) <= 4,
                 qPrintable(QStringLiteral("%1 ns, want %2").arg(song.lengthNs).arg(lengthNs)));
        // Events must come in order of time and none may lie after the length, whatever the shape
        // of the file.
        for (std::size_t i = 0; i < song.events.size(); ++i) {
            QVERIFY(song.events[i].atNs <= song.lengthNs);
            if (i > 0)
                QVERIFY(song.events[i].atNs >= song.events[i - 1].atNs);
        }
    }

    // Every event at its tempo map's time, the tracks merged, and what the
    // synthesizer is given of each.
    void eventsFollowTheTempoMap()
    {
        // Beats a quarter apart in track 1; the tempo halves (to 0.25 s a
        // quarter) at tick 960 in track 0 and goes to 1 s at tick 1920 in
        // track 2.
        const auto song = readBytes(file(1, 480,
                                    {withEnd({{0, midiTempo(500000)}, {960, midiTempo(250000)}}, 960),
                                     withEnd(beats(0, 2880), 2880), withEnd({{1920, midiTempo(1000000)}}, 1920)}));
        std::vector<qint64> ons;
        for (const auto& e : song.events) {
            const auto bytes = song.bytesOf(e);
            // Tempo changes and ends of track only shape the times and are not events of the song.
            // What is left here is notes, three bytes each.
            QCOMPARE(bytes.size(), std::size_t(3));
            if ((bytes[0] & 0xF0) == 0x90)
                ons.push_back(e.atNs / kMs);
        }
        // The ticks are 0, 480, 960, 1440, 1920 and 2400. Up to 960 a quarter takes 500 ms, up to
        // 1920 it takes 250 ms, and after that 1000 ms. The end at tick 2880 is one more slow
        // quarter, which makes 3500 ms.
        QCOMPARE(ons, (std::vector<qint64>{0, 500, 1000, 1250, 1500, 2500}));
        QCOMPARE(song.lengthNs, 3500 * kMs);
    }

    void sameTickKeepsTheTracksOrder()
    {
        const auto song = readBytes(file(1, 480,
                                    {withEnd({{0, midiMessage(0xC0, 0, 5)}, {0, noteOn(60)}}, 0),
                                     withEnd({{0, midiMessage(0xC0, 1, 7)}, {0, noteOn(64, 1)}}, 0)}));
        QCOMPARE(song.events.size(), std::size_t(4));
        // The first track's two events come before the second's, and within a track the file's
        // order stays. A program change sorted after its note would let the note sound with the
        // wrong instrument.
        const uint8_t want[][2] = {{0xC0, 5}, {0x90, 60}, {0xC1, 7}, {0x91, 64}};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(song.bytesOf(song.events[i])[0], want[i][0]);
            QCOMPARE(song.bytesOf(song.events[i])[1], want[i][1]);
        }
    }

    void runningStatusAndSystemExclusive()
    {
        // GM on, sent whole; then in two packets; the escape is not sent.
        Track t{{0, QByteArray("\xF0\x05\x7E\x7F\x09\x01\xF7", 7)},
                {0, QByteArray("\x90\x3C\x64", 3)},
                {10, QByteArray("\x3E\x64", 2)},
                {20, QByteArray("\xFF\x06\x01m", 4)},
                {20, QByteArray("\x40\x64", 2)},
                {30, QByteArray("\xF0\x02\x41\x10", 4)},
                {40, QByteArray("\xF7\x02\x42\xF7", 4)},
                {40, QByteArray("\xF7\x01\xFA", 3)},
                {50, QByteArray("\xC0\x05", 2)},
                {60, QByteArray("\x06", 1)}};
        const auto song = readBytes(file(0, 480, {withEnd(t, 60)}));
        std::vector<QByteArray> sent;
        for (const auto& e : song.events) {
            const auto b = song.bytesOf(e);
            sent.push_back(QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())));
        }
        // The length bytes and the closing F7 are dropped from system exclusive messages. The
        // packets at ticks 30 and 40 come out as one message. That message is then closed, so the
        // F7 packet with FA is an escape and gives nothing. Messages under running status get
        // their status byte back, such as C0 06 from the lone 06.
        const std::vector<QByteArray> want{QByteArray("\xF0\x7E\x7F\x09\x01", 5), QByteArray("\x90\x3C\x64", 3),
                                           QByteArray("\x90\x3E\x64", 3),         QByteArray("\x90\x40\x64", 3),
                                           QByteArray("\xF0\x41\x10\x42", 4),     QByteArray("\xC0\x05", 2),
                                           QByteArray("\xC0\x06", 2)};
        QCOMPARE(sent, want);
    }

    // However a file is damaged, the reader answers, and soon: every
    // prefix of a file and a few thousand with bytes changed at random.
    void damageNeverHangs()
    {
        const QByteArray good = file(1, 96,
                                     {withEnd({{0, midiTempo(400000)}, {200, midiTempo(700000)}}, 200),
                                      withEnd(beats(0, 2400), 2400)});
        QElapsedTimer clock;
        clock.start();
        int files = 0;
        // The loop runs from the empty file to the whole one. Each prefix shorter than the file
        // has to be refused.
        for (qsizetype n = 0; n <= good.size(); ++n) {
            MidiReadError e;
            readBytes(good.left(n), &e);
            QVERIFY(e != MidiReadError::None || n == good.size());
            ++files;
        }
        // The fixed seed gives the same damaged files on each run, so a failure can be repeated.
        QRandomGenerator random(38);
        for (int i = 0; i < 5000; ++i) {
            QByteArray bad = good;
            // One to four bytes are replaced. A change may hit a harmless byte or put back the
            // value already there, so a file that still reads is no failure; only its length is
            // then checked.
            for (int changes = 1 + int(random.bounded(4)); changes > 0; --changes)
                bad[qsizetype(random.bounded(quint32(bad.size())))] = char(random.bounded(256));
            MidiReadError e;
            const auto song = readBytes(bad, &e);
            if (e == MidiReadError::None)
                QVERIFY(song.lengthNs >= 0 && song.lengthNs <= kLongestMidiNs);
            ++files;
        }
        // The limit covers the prefixes and the 5000 damaged files together. The count of files is
        // kept only for this message.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QStringLiteral("%1 files in %2 ms").arg(files).arg(clock.elapsed())));
    }
};

// The reader needs no application object, so this main creates none. The include below it brings
// in the meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_APPLESS_MAIN(MidiSongTest)
#include "test_midi_song.moc"
