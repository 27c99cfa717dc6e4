#include "test_media.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <array>
#include <cmath>
#include <numbers>

namespace sonarium::test {

namespace {

// A data sector's address counts the 2 s lead-in before track 1.
constexpr int kLeadInFrames = 150;

uint8_t bcd(int v) { return uint8_t((v / 10) << 4 | (v % 10)); }

// Error detection and correction of a MODE1 sector (ECMA-130 annex A and B):
// a 32-bit CRC, then Reed-Solomon P and Q parity over GF(2^8), x^8+x^4+x^3+x^2+1.
struct EccTables {
  std::array<uint8_t, 256> mulAlpha{};     // x * alpha
  std::array<uint8_t, 256> divOnePlusAlpha{};  // x / (1 + alpha)
  std::array<uint32_t, 256> edc{};
  EccTables() {
    for (int i = 0; i < 256; ++i) {
      const int j = (i << 1) ^ ((i & 0x80) ? 0x11D : 0);
      mulAlpha[size_t(i)] = uint8_t(j);
      divOnePlusAlpha[size_t(i ^ j)] = uint8_t(i);
      uint32_t crc = uint32_t(i);
      // x^32+x^31+x^16+x^15+x^4+x^3+x+1, bit-reversed.
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ ((crc & 1) ? 0xD8018001u : 0u);
      edc[size_t(i)] = crc;
    }
  }
};

const EccTables& eccTables() {
  static const EccTables t;
  return t;
}

// One family of parity vectors. `src` is the sector from its header on, seen as
// `majors` vectors of `minors` bytes: vector m starts at byte (m/2)*majorStep + m%2
// and advances by minorStep modulo majors*minors. Parity bytes go to dest[m] and
// dest[m + majors].
void eccBlock(const uint8_t* src, int majors, int minors, int majorStep, int minorStep, uint8_t* dest) {
  const EccTables& t = eccTables();
  const int size = majors * minors;
  for (int major = 0; major < majors; ++major) {
    int index = (major >> 1) * majorStep + (major & 1);
    uint8_t a = 0, b = 0;
    for (int minor = 0; minor < minors; ++minor) {
      const uint8_t v = src[index];
      index += minorStep;
      if (index >= size) index -= size;
      a ^= v;
      b ^= v;
      a = t.mulAlpha[a];
    }
    a = t.divOnePlusAlpha[t.mulAlpha[a] ^ b];
    dest[major] = a;
    dest[major + majors] = a ^ b;
  }
}

void fillMode1(uint8_t* s, int lba) {
  // Sync pattern, then minute/second/frame in BCD and the mode.
  s[0] = 0x00;
  for (int i = 1; i <= 10; ++i) s[i] = 0xFF;
  s[11] = 0x00;
  const int address = lba + kLeadInFrames;
  s[12] = bcd(address / (60 * 75));
  s[13] = bcd(address / 75 % 60);
  s[14] = bcd(address % 75);
  s[15] = 0x01;
  // User data (16..2063) stays zero.
  const EccTables& t = eccTables();
  uint32_t edc = 0;
  for (int i = 0; i < 0x810; ++i) edc = (edc >> 8) ^ t.edc[(edc ^ s[i]) & 0xFF];
  s[0x810] = uint8_t(edc);
  s[0x811] = uint8_t(edc >> 8);
  s[0x812] = uint8_t(edc >> 16);
  s[0x813] = uint8_t(edc >> 24);
  // 0x814..0x81B: eight zero bytes.
  eccBlock(s + 12, 86, 24, 2, 86, s + 0x81C);   // P: 2 x 86 bytes
  eccBlock(s + 12, 52, 43, 86, 88, s + 0x8C8);  // Q: 2 x 52 bytes, covering P too
}

void fillAudio(uint8_t* s, double hz, int frameInTrack) {
  // Half of full scale leaves room for a resampler's overshoot.
  const double amplitude = 16384;
  const long long first = (long long)frameInTrack * kCdSamplesPerFrame;
  for (int i = 0; i < kCdSamplesPerFrame; ++i) {
    const double phase = 2.0 * std::numbers::pi * hz * double(first + i) / kCdSampleRate;
    const auto v = int16_t(std::lround(amplitude * std::sin(phase)));
    const auto u = uint16_t(v);
    for (int c = 0; c < 2; ++c) {
      s[i * 4 + c * 2] = uint8_t(u);
      s[i * 4 + c * 2 + 1] = uint8_t(u >> 8);
    }
  }
}

bool fail(QString* error, const QString& message) {
  if (error) *error = message;
  return false;
}

}  // namespace

QString cueMsf(int frames) {
  return QStringLiteral("%1:%2:%3")
      .arg(frames / (60 * 75), 2, 10, QLatin1Char('0'))
      .arg(frames / 75 % 60, 2, 10, QLatin1Char('0'))
      .arg(frames % 75, 2, 10, QLatin1Char('0'));
}

QString cueSheetText(const QString& binFileName, const std::vector<CdTrack>& tracks) {
  QString text = QStringLiteral("FILE \"%1\" BINARY\n").arg(binFileName);
  int start = 0;
  for (size_t i = 0; i < tracks.size(); ++i) {
    const bool audio = tracks[i].mode == CdTrackMode::Audio;
    text += QStringLiteral("  TRACK %1 %2\n")
                .arg(int(i) + 1, 2, 10, QLatin1Char('0'))
                .arg(audio ? QStringLiteral("AUDIO") : QStringLiteral("MODE1/2352"));
    text += QStringLiteral("    INDEX 01 %1\n").arg(cueMsf(start));
    start += tracks[i].frames;
  }
  return text;
}

QByteArray cdSector(const CdTrack& track, int frameInTrack, int lba) {
  QByteArray sector(kCdSectorBytes, '\0');
  auto* s = reinterpret_cast<uint8_t*>(sector.data());
  if (track.mode == CdTrackMode::Audio)
    fillAudio(s, track.toneHz, frameInTrack);
  else
    fillMode1(s, lba);
  return sector;
}

bool writeCdImage(const QString& cuePath, const QString& binPath, const std::vector<CdTrack>& tracks,
                  QString* error) {
  if (tracks.empty() || tracks.size() > 99) return fail(error, QStringLiteral("a disc has 1 to 99 tracks"));
  for (const CdTrack& t : tracks)
    if (t.frames <= 0) return fail(error, QStringLiteral("every track needs at least one frame"));

  // The bin first: a cue without its bin would be a broken disc.
  QSaveFile bin(binPath);
  if (!bin.open(QIODevice::WriteOnly))
    return fail(error, QStringLiteral("cannot write %1: %2").arg(binPath, bin.errorString()));
  int lba = 0;
  for (const CdTrack& t : tracks) {
    for (int f = 0; f < t.frames; ++f, ++lba) {
      if (bin.write(cdSector(t, f, lba)) != kCdSectorBytes)
        return fail(error, QStringLiteral("cannot write %1: %2").arg(binPath, bin.errorString()));
    }
  }
  if (!bin.commit()) return fail(error, QStringLiteral("cannot write %1: %2").arg(binPath, bin.errorString()));

  const QString binName = QFileInfo(cuePath).absoluteDir().relativeFilePath(QFileInfo(binPath).absoluteFilePath());
  QSaveFile cue(cuePath);
  if (!cue.open(QIODevice::WriteOnly) || cue.write(cueSheetText(binName, tracks).toUtf8()) < 0 || !cue.commit())
    return fail(error, QStringLiteral("cannot write %1: %2").arg(cuePath, cue.errorString()));
  return true;
}

bool writeCdImage(const QString& cuePath, const QString& binPath, const std::vector<int>& trackLengthsInFrames,
                  const std::vector<double>& toneHz, CdTrackMode mode, QString* error) {
  std::vector<CdTrack> tracks;
  for (size_t i = 0; i < trackLengthsInFrames.size(); ++i)
    tracks.push_back({mode, trackLengthsInFrames[i], i < toneHz.size() ? toneHz[i] : double(kToneHz)});
  return writeCdImage(cuePath, binPath, tracks, error);
}

}  // namespace sonarium::test
