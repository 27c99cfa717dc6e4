#include "test_media.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace sonarium::test {

namespace {

constexpr double kLowHz = 50;
constexpr double kHighHz = 5000;
// Enough for a fine answer and small enough that the coarse scan stays cheap.
constexpr size_t kMaxWindow = 8192;

// Power of one frequency over a (windowed) block: Goertzel's recurrence.
double goertzelPower(const std::vector<double>& x, double hz, int rate) {
  const double w = 2.0 * std::numbers::pi * hz / rate;
  const double coeff = 2.0 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (double v : x) {
    const double s = v + coeff * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

}  // namespace

double dominantFrequency(const int16_t* samples, size_t count, int channels, int rate) {
  if (!samples || channels <= 0 || rate <= 0) return 0;
  const size_t frames = count / size_t(channels);
  if (frames < size_t(rate) / 50) return 0;  // under 20 ms: not even one period of the lowest tone

  // Mono mix of the middle of the buffer (steadier than its edges), Hann window.
  const size_t n = std::min(frames, kMaxWindow);
  const size_t first = (frames - n) / 2;
  std::vector<double> x(n);
  double energy = 0;
  for (size_t i = 0; i < n; ++i) {
    double sum = 0;
    for (int c = 0; c < channels; ++c) sum += samples[(first + i) * size_t(channels) + size_t(c)];
    const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n - 1));
    x[i] = sum / channels * window;
    energy += x[i] * x[i];
  }
  if (energy < 1.0 * double(n)) return 0;  // below one LSB RMS: silence

  // Coarse scan at a quarter of the main lobe, then finer steps around the best.
  const double lobe = 2.0 * rate / double(n);
  double step = std::max(lobe / 4, 0.5);
  double best = kLowHz, bestPower = -1;
  for (double f = kLowHz; f <= kHighHz; f += step) {
    const double p = goertzelPower(x, f, rate);
    if (p > bestPower) bestPower = p, best = f;
  }
  while (step > 0.01) {
    const double centre = best;
    const double fine = step / 10;
    for (double f = centre - step; f <= centre + step; f += fine) {
      if (f < kLowHz || f > kHighHz) continue;
      const double p = goertzelPower(x, f, rate);
      if (p > bestPower) bestPower = p, best = f;
    }
    step = fine;
  }
  return best;
}

// ---------------------------------------------------------------------------

namespace {

uint32_t le32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}
uint16_t le16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return uint16_t(u[0] | u[1] << 8);
}

}  // namespace

int WavData::frames() const {
  const int bytesPerFrame = channels * ((bitsPerSample + 7) / 8);
  return bytesPerFrame > 0 ? int(pcm.size() / bytesPerFrame) : 0;
}

double WavData::durationMs() const { return rate > 0 ? frames() * 1000.0 / rate : 0; }

std::vector<int16_t> WavData::toS16() const {
  std::vector<int16_t> out;
  if (formatTag != 1) return out;
  const int bytes = bitsPerSample / 8;
  if (bitsPerSample % 8 != 0 || bytes < 1 || bytes > 4) return out;
  const size_t n = size_t(pcm.size()) / size_t(bytes);
  out.resize(n);
  const auto* p = reinterpret_cast<const unsigned char*>(pcm.constData());
  for (size_t i = 0; i < n; ++i, p += bytes) {
    if (bytes == 1) {
      out[i] = int16_t((int(p[0]) - 128) << 8);  // 8-bit WAV is unsigned
    } else {
      // Keep the top 16 bits of a little-endian signed sample.
      out[i] = int16_t(p[bytes - 2] | p[bytes - 1] << 8);
    }
  }
  return out;
}

std::optional<WavData> parseWav(const QByteArray& bytes) {
  const char* d = bytes.constData();
  const qsizetype size = bytes.size();
  if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0)
    return std::nullopt;
  // The RIFF size may not run past the file.
  const qsizetype riffEnd = qsizetype(le32(d + 4)) + 8;
  if (riffEnd > size) return std::nullopt;

  WavData wav;
  bool haveFmt = false, haveData = false;
  qsizetype pos = 12;
  while (pos + 8 <= riffEnd) {
    const char* id = d + pos;
    const qsizetype chunkSize = le32(d + pos + 4);
    const qsizetype body = pos + 8;
    if (body + chunkSize > riffEnd) return std::nullopt;
    if (std::memcmp(id, "fmt ", 4) == 0) {
      if (chunkSize < 16) return std::nullopt;
      wav.formatTag = le16(d + body);
      wav.channels = le16(d + body + 2);
      wav.rate = int(le32(d + body + 4));
      wav.bitsPerSample = le16(d + body + 14);
      if (wav.formatTag == 0xFFFE) {
        // WAVE_FORMAT_EXTENSIBLE: the real format is the sub-format GUID's first two bytes.
        if (chunkSize < 40) return std::nullopt;
        wav.formatTag = le16(d + body + 24);
      }
      if (wav.channels <= 0 || wav.rate <= 0 || wav.bitsPerSample <= 0) return std::nullopt;
      haveFmt = true;
    } else if (std::memcmp(id, "data", 4) == 0) {
      wav.pcm = bytes.mid(body, chunkSize);
      haveData = true;
    }
    // Chunks are word aligned, but some writers (GStreamer's wavenc among them)
    // leave out the pad byte after an odd chunk: a pad byte is zero, so a
    // non-zero byte there is already the next chunk's id.
    const bool padded = (chunkSize & 1) && body + chunkSize < riffEnd && d[body + chunkSize] == 0;
    pos = body + chunkSize + (padded ? 1 : 0);
  }
  if (!haveFmt || !haveData) return std::nullopt;
  return wav;
}

std::optional<WavData> readWav(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return parseWav(f.readAll());
}

}  // namespace sonarium::test
