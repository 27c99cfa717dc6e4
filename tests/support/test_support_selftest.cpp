// The test helpers are themselves checked here, on data made in memory or in a
// temporary folder, so that a wrong helper cannot pass a wrong player.

#include "test_media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cdio/cdio.h>
#include <cdio/track.h>

#include <cmath>
#include <numbers>

using namespace sonarium::test;

namespace {

// Interleaved samples with the same value in each channel. The frame count rounds down: 10 ms at
// 44100 Hz is 441 frames, so 882 values in stereo.
std::vector<int16_t> sine(double hz, int rate, int channels, int ms, double amplitude = 12000, double phase = 0) {
  const int frames = rate * ms / 1000;
  std::vector<int16_t> out(size_t(frames) * size_t(channels));
  for (int i = 0; i < frames; ++i) {
    const double v = amplitude * std::sin(2 * std::numbers::pi * hz * i / rate + phase);
    for (int c = 0; c < channels; ++c) out[size_t(i) * size_t(channels) + size_t(c)] = int16_t(std::lround(v));
  }
  return out;
}

// The low bytes of v, least significant first, as RIFF stores its numbers: le(1000, 4) gives e8 03
// 00 00. At most 4 bytes can be asked for, since v has 32 bits.
QByteArray le(uint32_t v, int bytes) {
  QByteArray out;
  for (int i = 0; i < bytes; ++i) out.append(char(v >> (8 * i)));
  return out;
}

// The size field counts the body alone, not the pad byte that brings an odd body to an even
// length. A 5-byte body is stored with size 5 but takes 8 + 5 + 1 = 14 bytes. The id must have at
// least four characters, because four are copied.
QByteArray chunk(const char* id, const QByteArray& body) {
  QByteArray out = QByteArray(id, 4) + le(uint32_t(body.size()), 4) + body;
  if (body.size() & 1) out.append('\0');
  return out;
}

// A fmt body of 16 bytes, or of 40 when extensible. The block size and byte rate are derived, so
// they agree with the other fields: 2 channels of 24 bits at 96000 Hz give 6 bytes a frame and
// 576000 a second. In the extensible form the leading tag is 0xFFFE and the real one opens the
// 16-byte sub-format at the end.
QByteArray fmtBody(int tag, int channels, int rate, int bits, bool extensible) {
  const int align = channels * bits / 8;
  QByteArray b = le(extensible ? 0xFFFE : uint32_t(tag), 2) + le(uint32_t(channels), 2) + le(uint32_t(rate), 4) +
                 le(uint32_t(rate * align), 4) + le(uint32_t(align), 2) + le(uint32_t(bits), 2);
  if (extensible) {
    b += le(22, 2) + le(uint32_t(bits), 2) + le(3, 4);  // cbSize, valid bits, channel mask
    b += le(uint32_t(tag), 2) + QByteArray::fromHex("000000001000800000aa00389b71");
  }
  return b;
}

// The RIFF size leaves out its own 8-byte head but includes the four letters of WAVE, hence the 4
// added.
QByteArray riff(const QByteArray& chunks) { return "RIFF" + le(uint32_t(chunks.size() + 4), 4) + "WAVE" + chunks; }

// ---- a reader for what the MIDI writer produced, written from the file format alone
struct ParsedMidi {
  // Turns true only when an end-of-track event closes the data exactly. The other fields may
  // already be filled in when parsing gives up, so check this one first.
  bool ok = false;
  int format = -1, tracks = -1, division = -1;
  uint32_t tempo = 0;
  uint32_t endTick = 0;
  int noteOns = 0, noteOffs = 0;
};

// Reads a single-track file in one pass, adding up delta times and counting note events. It takes
// only notes, program changes and meta events, each with its status byte written out; any other
// status ends the parse with ok still false.
ParsedMidi parseMidi(const QByteArray& b) {
  ParsedMidi m;
  auto u = [&b](qsizetype i) { return uint32_t(uint8_t(b.at(i))); };
  // 22 bytes are the 14 of the MThd chunk and the 8 that open MTrk; the reads up to offset 21 rely
  // on this check.
  if (b.size() < 22 || !b.startsWith("MThd") || (u(4) << 24 | u(5) << 16 | u(6) << 8 | u(7)) != 6) return m;
  m.format = int(u(8) << 8 | u(9));
  m.tracks = int(u(10) << 8 | u(11));
  m.division = int(u(12) << 8 | u(13));
  if (b.mid(14, 4) != "MTrk") return m;
  const qsizetype length = qsizetype(u(18) << 24 | u(19) << 16 | u(20) << 8 | u(21));
  // The track must end where the file does, so a wrong length or a second chunk is refused.
  if (22 + length != b.size()) return m;
  qsizetype p = 22;
  uint32_t tick = 0;
  while (p < b.size()) {
    uint32_t delta = 0;
    for (;;) {
      const uint32_t c = u(p++);
      // Seven bits a byte, the highest group first: 81 48 gives 1, then 1 * 128 + 72 = 200.
      delta = delta << 7 | (c & 0x7F);
      if (!(c & 0x80)) break;
    }
    tick += delta;
    const uint32_t status = u(p++);
    if (status == 0xFF) {
      // The length is read as a single byte, which holds for meta events shorter than 128 bytes.
      const uint32_t type = u(p++), len = u(p++);
      if (type == 0x51 && len == 3) m.tempo = u(p) << 16 | u(p + 1) << 8 | u(p + 2);
      p += len;
      if (type == 0x2F) {
        m.endTick = tick;
        m.ok = (p == b.size());  // end of track is the last event
        return m;
      }
    } else if ((status & 0xF0) == 0x90) {
      ++m.noteOns, p += 2;
    } else if ((status & 0xF0) == 0x80) {
      ++m.noteOffs, p += 2;
    } else if ((status & 0xF0) == 0xC0) {
      // A program change carries one data byte where notes carry two; skipping the wrong number
      // would make the next delta time start in the wrong place.
      p += 1;
    } else {
      return m;
    }
  }
  return m;
}

// ---- MODE1 sector checks, from the published code definitions rather than the writer's tables
uint8_t gfMul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  // Multiplies by shifting and adding, where adding is xor: a doubles each round and joins the
  // result when the low bit of b is set. For gfMul(0x80, 2) the first round adds nothing and turns
  // a into 0x1D, the second adds it, so the result is 0x1D.
  while (b) {
    if (b & 1) r ^= a;
    a = uint8_t((a << 1) ^ ((a & 0x80) ? 0x1D : 0));  // x^8 = x^4+x^3+x^2+1
    b >>= 1;
  }
  return r;
}

uint32_t edcOf(const uint8_t* data, size_t n) {
  uint32_t poly = 0;  // bit-reversed x^32+x^31+x^16+x^15+x^4+x^3+x+1
  // The CRC below takes the low bit first, so the term x^e sits at bit 31 - e: x^31 at bit 0 and
  // x^0 at bit 31, which gives 0xD8018001. x^32 has no bit of its own; it is the one shifted out.
  for (int e : {31, 16, 15, 4, 3, 1, 0}) poly |= 1u << (31 - e);
  uint32_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ ((crc & 1) ? poly : 0);
  }
  return crc;
}

// Both syndromes of every P and Q code word of a MODE1 sector; true when all are zero.
// The protected area (header on) is 1170 16-bit words whose high and low bytes form
// separate code words: P columns take word 43*m + n, Q diagonals word (44*m + 43*n) mod 1118.
bool eccSyndromesZero(const uint8_t* sector) {
  const uint8_t* area = sector + 12;
  auto byteOf = [area](int word, int half) { return area[2 * word + half]; };
  auto syndromes = [](const std::vector<uint8_t>& v) {
    uint8_t s0 = 0, s1 = 0, power = 1;  // power = alpha^(n-1-i), walked from the end
    // s0 is the plain xor of the word and s1 weighs each byte by its position. One wrong byte
    // always leaves s0 nonzero, and s1 also catches changes that cancel out in the xor, such as
    // two unequal bytes swapped.
    for (size_t i = v.size(); i-- > 0;) {
      s0 ^= v[i];
      s1 ^= gfMul(v[i], power);
      power = gfMul(power, 2);
    }
    return s0 == 0 && s1 == 0;
  };
  for (int half = 0; half < 2; ++half) {
    for (int n = 0; n < 43; ++n) {
      std::vector<uint8_t> v;
      // 26 words down a column, 43 apart. The last column ends at 43 * 25 + 42 = 1117, so the P
      // words fill 0 to 1117 and the Q parity starts right after them.
      for (int m = 0; m < 26; ++m) v.push_back(byteOf(43 * m + n, half));
      if (!syndromes(v)) return false;
    }
    for (int n = 0; n < 26; ++n) {
      std::vector<uint8_t> v;
      // A diagonal runs off the end of the area and wraps: n = 1, m = 42 gives 44 * 42 + 43 =
      // 1891, which is word 773. The P parity lies inside the range covered here, so Q protects it
      // too.
      for (int m = 0; m < 43; ++m) v.push_back(byteOf((44 * m + 43 * n) % 1118, half));
      v.push_back(byteOf(1118 + n, half));
      // The second Q parity word, 26 after the first. The highest, 1144 + 25 = 1169, is the last
      // of the 1170 words.
      v.push_back(byteOf(1144 + n, half));
      if (!syndromes(v)) return false;
    }
  }
  return true;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one it is named after. Several slots share their name with the helper they check and hide it
// inside the class, so those helpers must be called as sonarium::test::name. The slots keep no
// state between them: each builds its own data, and those that need files use a temporary folder
// of their own.
class SupportSelfTest : public QObject {
  Q_OBJECT

 private slots:
  void dominantFrequency_data() {
    QTest::addColumn<double>("hz");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("ms");
    QTest::addColumn<double>("otherHz");  // a weaker second tone, 0 for none

    QTest::newRow("440 Hz stereo 44.1 kHz") << 440.0 << 44100 << 2 << 2000 << 0.0;
    QTest::newRow("440 Hz mono 22.05 kHz") << 440.0 << 22050 << 1 << 1500 << 0.0;
    QTest::newRow("660 Hz, a quarter second") << 660.0 << 44100 << 2 << 250 << 0.0;
    QTest::newRow("880 Hz at 48 kHz") << 880.0 << 48000 << 1 << 1000 << 0.0;
    QTest::newRow("lowest, 55 Hz") << 55.0 << 44100 << 2 << 1000 << 0.0;
    QTest::newRow("highest, 4800 Hz") << 4800.0 << 44100 << 2 << 1000 << 0.0;
    // One second of sound has transform bins 1 Hz apart, so this tone lies halfway between two.
    // Answering with the nearest bin would be off by 0.5, which the strict comparison in the test
    // refuses; the helper has to interpolate.
    QTest::newRow("between bins, 1234.5 Hz") << 1234.5 << 44100 << 2 << 1000 << 0.0;
    QTest::newRow("1000 Hz over a weaker 3000 Hz") << 1000.0 << 44100 << 2 << 1000 << 3000.0;
    QTest::newRow("3000 Hz over a weaker 300 Hz") << 3000.0 << 8000 << 1 << 1000 << 300.0;
  }
  void dominantFrequency() {
    QFETCH(double, hz);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, ms);
    QFETCH(double, otherHz);
    std::vector<int16_t> s = sine(hz, rate, channels, ms, 12000, 0.3);
    if (otherHz > 0) {
      const std::vector<int16_t> o = sine(otherHz, rate, channels, ms, 6000);
      // The peaks add up to at most 12000 + 6000 = 18000, well inside 16 bits, so the sum cannot
      // overflow and distort the mix.
      for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(s[i] + o[i]);
    }
    const double found = sonarium::test::dominantFrequency(s.data(), s.size(), channels, rate);
    QVERIFY2(std::abs(found - hz) < 0.5, qPrintable(QString::number(found)));
  }

  void dominantFrequencyOfNothing() {
    const std::vector<int16_t> silence(44100 * 2, 0);
    QCOMPARE(sonarium::test::dominantFrequency(silence.data(), silence.size(), 2, 44100), 0.0);
    const std::vector<int16_t> tooShort = sine(440, 44100, 2, 10);
    QCOMPARE(sonarium::test::dominantFrequency(tooShort.data(), tooShort.size(), 2, 44100), 0.0);
    // The count is not zero here, so the null pointer itself has to be noticed.
    QCOMPARE(sonarium::test::dominantFrequency(nullptr, 1000, 2, 44100), 0.0);
  }

  void parseWav_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QByteArray>("pcm");

    const QByteArray pcm16 = QByteArray::fromHex("0100ff7f0080feff");
    QTest::newRow("16-bit stereo") << riff(chunk("fmt ", fmtBody(1, 2, 44100, 16, false)) + chunk("data", pcm16))
                                   << 1 << 44100 << 2 << 16 << pcm16;
    const QByteArray pcm8 = QByteArray::fromHex("80ff0040c0");  // odd size: padded
    QTest::newRow("8-bit mono, odd data") << riff(chunk("fmt ", fmtBody(1, 1, 22050, 8, false)) + chunk("data", pcm8))
                                          << 1 << 22050 << 1 << 8 << pcm8;
    // Without the pad byte LIST starts at an odd offset. The parser must still accept the file and
    // return the five data bytes whole.
    QTest::newRow("odd data without its pad byte, then LIST")
        << riff(chunk("fmt ", fmtBody(1, 1, 22050, 8, false)) + chunk("data", pcm8).chopped(1) + chunk("LIST", "INFO"))
        << 1 << 22050 << 1 << 8 << pcm8;
    QTest::newRow("odd LIST chunk before fmt")
        << riff(chunk("LIST", "INFOabc") + chunk("fmt ", fmtBody(1, 2, 48000, 16, false)) + chunk("data", pcm16))
        << 1 << 48000 << 2 << 16 << pcm16;
    QTest::newRow("data before fmt, fact after")
        << riff(chunk("data", pcm16) + chunk("fmt ", fmtBody(1, 1, 8000, 16, false)) + chunk("fact", le(4, 4)))
        << 1 << 8000 << 1 << 16 << pcm16;
    const QByteArray pcm24 = QByteArray::fromHex("563412aaffff");
    // The expected tag is 1, taken from the sub-format, not the 0xFFFE that opens the fmt body.
    QTest::newRow("extensible 24-bit") << riff(chunk("fmt ", fmtBody(1, 2, 96000, 24, true)) + chunk("data", pcm24))
                                       << 1 << 96000 << 2 << 24 << pcm24;
    QTest::newRow("float") << riff(chunk("fmt ", fmtBody(3, 1, 44100, 32, false)) + chunk("data", QByteArray(8, 0)))
                           << 3 << 44100 << 1 << 32 << QByteArray(8, 0);
  }
  void parseWav() {
    QFETCH(QByteArray, file);
    const auto wav = sonarium::test::parseWav(file);
    QVERIFY(wav);
    QTEST(wav->formatTag, "tag");
    QTEST(wav->rate, "rate");
    QTEST(wav->channels, "channels");
    QTEST(wav->bitsPerSample, "bits");
    QTEST(wav->pcm, "pcm");
  }

  void parseWavRejects_data() {
    QTest::addColumn<QByteArray>("file");
    const QByteArray fmt = chunk("fmt ", fmtBody(1, 2, 44100, 16, false));
    const QByteArray data = chunk("data", QByteArray(16, 1));
    const QByteArray good = riff(fmt + data);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not RIFF") << QByteArray("RIFX") + good.mid(4);
    QTest::newRow("not WAVE") << good.left(8) + "AVI " + good.mid(12);
    QTest::newRow("no fmt") << riff(data);
    QTest::newRow("no data") << riff(fmt);
    // 14 bytes stop just short of the bits-per-sample field.
    QTest::newRow("short fmt") << riff(chunk("fmt ", fmtBody(1, 2, 44100, 16, false).left(14)) + data);
    QTest::newRow("zero channels") << riff(chunk("fmt ", fmtBody(1, 0, 44100, 16, false)) + data);
    // Only the bytes are cut; the RIFF and data sizes still promise the four that are gone.
    QTest::newRow("truncated file") << good.left(good.size() - 4);
    QTest::newRow("data past the end") << riff(fmt + QByteArray("data") + le(1000, 4) + QByteArray(16, 1));
    // The size field should be the file's length less 8. Here it is the whole length, 60 instead
    // of 52, and so reaches 8 bytes too far.
    QTest::newRow("RIFF size past the end") << good.left(4) + le(uint32_t(good.size()), 4) + good.mid(8);
  }
  void parseWavRejects() {
    QFETCH(QByteArray, file);
    QVERIFY(!sonarium::test::parseWav(file));
  }

  void wavToS16_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<QByteArray>("pcm");
    QTest::addColumn<QList<int>>("want");
    // Unsigned bytes are centred on 0x80 and scaled by 256: 0x80 becomes 0, 0x00 becomes -32768,
    // and 0xff becomes 127 * 256 = 32512.
    QTest::newRow("8-bit unsigned") << 8 << QByteArray::fromHex("8000ff") << QList<int>{0, -32768, 32512};
    QTest::newRow("16-bit") << 16 << QByteArray::fromHex("3412ff7f0080") << QList<int>{0x1234, 32767, -32768};
    QTest::newRow("24-bit") << 24 << QByteArray::fromHex("563412000080") << QList<int>{0x1234, -32768};
    // Wider samples keep their top 16 bits. The -1 row pins the rounding: a shift keeps it at -1,
    // while dividing by 65536 would give 0.
    QTest::newRow("32-bit") << 32 << QByteArray::fromHex("78563412ffffffff") << QList<int>{0x1234, -1};
  }
  void wavToS16() {
    QFETCH(int, bits);
    QFETCH(QByteArray, pcm);
    QFETCH(QList<int>, want);
    WavData wav{1, 8000, 1, bits, pcm};
    QCOMPARE(wav.frames(), int(want.size()));
    const std::vector<int16_t> got = wav.toS16();
    QCOMPARE(QList<int>(got.begin(), got.end()), want);
  }

  void readWavFromDisk() {
    QTemporaryDir dir;
    const std::vector<int16_t> s = sine(440, 44100, 2, 500);
    const QByteArray pcm(reinterpret_cast<const char*>(s.data()), qsizetype(s.size() * 2));
    QFile f(dir.filePath("t.wav"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(riff(chunk("fmt ", fmtBody(1, 2, 44100, 16, false)) + chunk("data", pcm)));
    f.close();
    const auto wav = readWav(f.fileName());
    QVERIFY(wav);
    // Half a second at 44100 Hz is 22050 frames; a frame counts once however many channels it has.
    QCOMPARE(wav->frames(), 22050);
    QCOMPARE(wav->durationMs(), 500.0);
    const std::vector<int16_t> back = wav->toS16();
    QVERIFY(std::abs(sonarium::test::dominantFrequency(back.data(), back.size(), 2, 44100) - 440) < 0.5);
    QVERIFY(!readWav(dir.filePath("missing.wav")));
  }

  void midiVariableLength_data() {
    QTest::addColumn<uint>("value");
    QTest::addColumn<QByteArray>("bytes");
    // The values sit on both sides of each change in length: 0x7F is the last to fit one byte,
    // 0x80 needs 81 00, and 0x0FFFFFFF is the largest four bytes can hold.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "00"},          {0x40, "40"},         {0x7F, "7f"},           {0x80, "8100"},
        {0x2000, "c000"},   {0x3FFF, "ff7f"},     {0x4000, "818000"},     {0x1FFFFF, "ffff7f"},
        {0x200000, "81808000"}, {0x0FFFFFFF, "ffffff7f"}};
    for (const auto& [v, hex] : cases) QTest::addRow("0x%x", v) << uint(v) << QByteArray::fromHex(hex);
  }
  void midiVariableLength() {
    QFETCH(uint, value);
    QTEST(sonarium::test::midiVariableLength(value), "bytes");
  }

  void midiFileBytes() {
    MidiSong song;
    song.division = 96;
    song.tempoUsPerQuarter = 500000;
    song.program = 5;
    // The second note starts at tick 96, just where the first ends, which tests the order of
    // events at one tick. Its channel 1 shows in the status bytes 91 and 81, while the program
    // change stays on channel 0.
    song.notes = {{0, 96, 60, 100, 0}, {96, 200, 64, 90, 1}};
    // Written out by hand, so it does not depend on the writer's own helpers. The track length
    // 0x1f is the 31 bytes from the tempo's delta time to the end of track.
    const QByteArray want = QByteArray::fromHex(
        "4d546864 00000006 0000 0001 0060"
        "4d54726b 0000001f"
        "00 ff5103 07a120"  // tempo
        "00 c005"           // program
        "00 903c64"         // first note on
        "60 803c40"         // its off at 96, before the note that starts there
        "00 91405a"
        "8148 814040"       // 200 ticks later
        "00 ff2f00");
    QCOMPARE(standardMidiFileBytes(song).toHex(' '), want.toHex(' '));
  }

  void midiFileEnd_data() {
    QTest::addColumn<uint>("endTick");
    QTest::addColumn<uint>("wantEnd");
    QTest::newRow("after the last note off") << 0u << 960u;
    QTest::newRow("later than the notes") << 3000u << 3000u;
    QTest::newRow("earlier than a note off") << 500u << 960u;  // never before an event
  }
  void midiFileEnd() {
    QFETCH(uint, endTick);
    MidiSong song;
    // The last note ends at 480 + 480 = 960, the tick expected unless endTick lies beyond it.
    song.notes = {{0, 480, 60}, {480, 480, 62}};
    song.endTick = endTick;
    const ParsedMidi m = parseMidi(standardMidiFileBytes(song));
    QVERIFY(m.ok);
    QTEST(uint(m.endTick), "wantEnd");
  }

  void melodyIsTwoSeconds() {
    const MidiSong song = melodySong();
    QCOMPARE(midiSongMs(song), double(kMelodyMid.durationMs));
    QTemporaryDir dir;
    const QString path = dir.filePath("m.mid");
    QString error;
    QVERIFY2(writeStandardMidiFile(path, song, &error), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const ParsedMidi m = parseMidi(f.readAll());
    QVERIFY(m.ok);
    QCOMPARE(m.format, 0);
    QCOMPARE(m.tracks, 1);
    QCOMPARE(m.division, 480);
    QCOMPARE(m.tempo, 500000u);
    QCOMPARE(m.endTick, 1920u);
    QCOMPARE(m.noteOns, 4);
    QCOMPARE(m.noteOffs, 4);
    // Worked out again from the parsed file, without midiSongMs(): 1920 ticks * 500000 us / 480 is
    // 2,000,000 us. A mistake in either the song's arithmetic or the written bytes shows up.
    QCOMPARE(double(m.endTick) * m.tempo / m.division / 1000, 2000.0);
  }

  void cueMsf_data() {
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("msf");
    QTest::newRow("start") << 0 << "00:00:00";
    QTest::newRow("last frame of a second") << 74 << "00:00:74";
    QTest::newRow("one second") << 75 << "00:01:00";
    QTest::newRow("4 s") << 300 << "00:04:00";
    // 545 = 7 * 75 + 20, and the frames field runs only from 0 to 74.
    QTest::newRow("7 s 20 f") << 545 << "00:07:20";
    QTest::newRow("one minute") << 4500 << "01:00:00";
    QTest::newRow("79:59:74") << 80 * 4500 - 1 << "79:59:74";
  }
  void cueMsf() {
    QFETCH(int, frames);
    QTEST(sonarium::test::cueMsf(frames), "msf");
  }

  void cueSheet_data() {
    QTest::addColumn<QList<int>>("frames");
    QTest::addColumn<bool>("data");
    QTest::addColumn<QString>("text");
    // Each index is the sum of the lengths before it: 300 frames are 00:04:00, and 300 + 245 = 545
    // are 00:07:20. The last length appears nowhere in the sheet, since only the size of the .bin
    // tells it.
    QTest::newRow("audio disc") << QList<int>{300, 245, 375} << false
                                << "FILE \"disc.bin\" BINARY\n"
                                   "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                   "  TRACK 02 AUDIO\n    INDEX 01 00:04:00\n"
                                   "  TRACK 03 AUDIO\n    INDEX 01 00:07:20\n";
    QTest::newRow("data disc") << QList<int>{150} << true
                               << "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
  }
  void cueSheet() {
    QFETCH(QList<int>, frames);
    QFETCH(bool, data);
    std::vector<CdTrack> tracks;
    for (int f : frames) tracks.push_back({data ? CdTrackMode::Mode1Data : CdTrackMode::Audio, f, 440});
    QTEST(cueSheetText("disc.bin", tracks), "text");
  }

  // libcdio, which the player uses, must read our images like a disc.
  void cdImageReadByLibcdio_data() {
    QTest::addColumn<QList<int>>("frames");
    QTest::addColumn<QList<double>>("tones");
    QTest::addColumn<bool>("data");
    QTest::newRow("three audio tracks") << QList<int>{300, 245, 375} << QList<double>{440, 660, 880} << false;
    QTest::newRow("one audio track") << QList<int>{75} << QList<double>{1000} << false;
    QTest::newRow("data track") << QList<int>{150} << QList<double>{} << true;
  }
  // Writes an image, then compares what libcdio reports with the lengths asked for: the size of
  // the .bin, where each track starts, its format and the lead-out. Audio tracks are also read
  // back and their tone measured, so swapped or shifted tracks fail even when the cue sheet is
  // right.
  void cdImageReadByLibcdio() {
    QFETCH(QList<int>, frames);
    QFETCH(QList<double>, tones);
    QFETCH(bool, data);
    QTemporaryDir dir;
    const QString cue = dir.filePath("disc.cue");
    QString error;
    QVERIFY2(writeCdImage(cue, dir.filePath("disc.bin"), std::vector<int>(frames.begin(), frames.end()),
                          std::vector<double>(tones.begin(), tones.end()),
                          data ? CdTrackMode::Mode1Data : CdTrackMode::Audio, &error),
             qPrintable(error));

    int total = 0;
    for (int f : frames) total += f;
    QCOMPARE(QFileInfo(dir.filePath("disc.bin")).size(), qint64(total) * kCdSectorBytes);

    CdIo_t* cd = cdio_open(cue.toUtf8().constData(), DRIVER_BINCUE);
    QVERIFY(cd);
    // The check macros return from the function when they fail, so the handle is released by a
    // guard rather than at the end.
    const auto close = qScopeGuard([cd] { cdio_destroy(cd); });
    QCOMPARE(int(cdio_get_first_track_num(cd)), 1);
    QCOMPARE(int(cdio_get_num_tracks(cd)), int(frames.size()));
    int start = 0;
    for (int i = 0; i < frames.size(); ++i) {
      const track_t t = track_t(i + 1);
      QCOMPARE(int(cdio_get_track_lsn(cd, t)), start);
      QCOMPARE(cdio_get_track_format(cd, t), data ? TRACK_FORMAT_DATA : TRACK_FORMAT_AUDIO);
      if (!data) {
        // Half a second from the middle of the track, read through libcdio.
        std::vector<int16_t> pcm(size_t(37) * kCdSectorBytes / 2);
        // 37 sectors centred on the middle: in the 245-frame track they run from 122 - 18 = 104 to
        // 140. Staying clear of both ends keeps a neighbour's tone out, but a track must be long
        // enough for it; the shortest here, 75 frames, gives 19 to 55.
        QCOMPARE(cdio_read_audio_sectors(cd, pcm.data(), lsn_t(start + frames[i] / 2 - 18), 37), DRIVER_OP_SUCCESS);
        const double hz = sonarium::test::dominantFrequency(pcm.data(), pcm.size(), 2, kCdSampleRate);
        QVERIFY2(std::abs(hz - tones[i]) < 0.5, qPrintable(QString::number(hz)));
      }
      start += frames[i];
    }
    // The lead-out starts where the last track ends, which is how a reader learns that track's
    // length.
    QCOMPARE(int(cdio_get_track_lsn(cd, CDIO_CDROM_LEADOUT_TRACK)), total);
  }

  void audioSectorsContinueTheTone() {
    const CdTrack track{CdTrackMode::Audio, 10, 440};
    // One sector holds 588 samples, about 5.87 cycles of 440 Hz. A sector that began its sine
    // afresh would jump at the seam, so two neighbours are compared with one unbroken wave counted
    // from the track's first sample.
    QByteArray two = cdSector(track, 3, 0) + cdSector(track, 4, 0);
    const auto* s = reinterpret_cast<const int16_t*>(two.constData());
    for (int i = 0; i < 2 * kCdSamplesPerFrame; ++i) {
      const long n = 3L * kCdSamplesPerFrame + i;
      const auto want = int16_t(std::lround(16384 * std::sin(2 * std::numbers::pi * 440 * n / 44100)));
      QCOMPARE(s[2 * i], want);      // left
      QCOMPARE(s[2 * i + 1], want);  // right
    }
  }

  void dataSectorIsWellFormed_data() {
    QTest::addColumn<int>("lba");
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("first") << 0 << QByteArray::fromHex("00020001");  // 2 s of lead-in
    // The address is decimal digits packed two to a byte: 149 + 150 frames of lead-in is 299, or 3
    // s and 74 frames, hence 00 03 74. The last byte is the mode, 1.
    QTest::newRow("last of 2 s") << 149 << QByteArray::fromHex("00037401");
    QTest::newRow("past a minute") << 4500 << QByteArray::fromHex("01020001");
  }
  void dataSectorIsWellFormed() {
    QFETCH(int, lba);
    QByteArray sector = cdSector({CdTrackMode::Mode1Data, 1, 0}, 0, lba);
    QCOMPARE(sector.size(), kCdSectorBytes);
    QCOMPARE(sector.left(12).toHex(), QByteArray("00ffffffffffffffffffff00"));
    QTEST(sector.mid(12, 4), "header");
    QCOMPARE(sector.mid(16, 2048), QByteArray(2048, '\0'));
    auto* s = reinterpret_cast<uint8_t*>(sector.data());
    // The checksum covers the 0x810 bytes before it: 12 of sync, 4 of header and 2048 of data.
    const uint32_t edc = edcOf(s, 0x810);
    // Stored low byte first. The top byte is widened before its shift because 24 places could push
    // it into the sign bit of an int.
    QCOMPARE(uint32_t(s[0x810] | s[0x811] << 8 | s[0x812] << 16 | uint32_t(s[0x813]) << 24), edc);
    QCOMPARE(sector.mid(0x814, 8), QByteArray(8, '\0'));
    QVERIFY(eccSyndromesZero(s));
    s[100] ^= 0x01;  // the check above must be able to fail
    QVERIFY(!eccSyndromesZero(s));
  }

  void cdImageRefusesNonsense() {
    QTemporaryDir dir;
    QString error;
    QVERIFY(!writeCdImage(dir.filePath("a.cue"), dir.filePath("a.bin"), std::vector<int>{}, {}, CdTrackMode::Audio, &error));
    QVERIFY(!error.isEmpty());
    // The first track is valid and only the second is empty, so a writer that checks lengths as it
    // goes would leave part of an image behind; neither file may exist afterwards.
    QVERIFY(!writeCdImage(dir.filePath("a.cue"), dir.filePath("a.bin"), std::vector<int>{75, 0}, {}, CdTrackMode::Audio, &error));
    QVERIFY(!QFile::exists(dir.filePath("a.cue")));
    QVERIFY(!QFile::exists(dir.filePath("a.bin")));
  }

  void mediaPathUsesTheEnvironment() {
    QTemporaryDir dir;
    QFile f(dir.filePath("x.wav"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Some content is needed, since mediaPath() aborts the test on an empty file.
    f.write("RIFF");
    f.close();
    qputenv("SONARIUM_TEST_MEDIA", dir.path().toUtf8());
    QCOMPARE(mediaDir(), QDir(dir.path()).absolutePath());
    QCOMPARE(mediaPath("x.wav"), QDir(dir.path()).absolutePath() + "/x.wav");
    // The temporary folder is deleted when this slot returns, so the variable must not go on
    // naming it.
    qunsetenv("SONARIUM_TEST_MEDIA");
  }
};

// Runs the slots with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(SupportSelfTest)
#include "test_support_selftest.moc"
