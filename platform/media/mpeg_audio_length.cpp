#include "mpeg_audio_length.h"

#include <QFile>
#include <algorithm>
#include <cstring>

namespace sonarium::media {

namespace {

// Bit rates in kbit/s by [version is MPEG-1][layer - 1][index].
constexpr int kBitrates[2][3][16] = {
    {// MPEG-2 and 2.5
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
    {// MPEG-1
     {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
};
constexpr int kRates[3] = {44100, 48000, 32000};

// Whether a frame carries an encoder's info header instead of sound.
bool isInfoFrame(const std::uint8_t* frame, int bytes)
{
    const std::size_t n = static_cast<std::size_t>(bytes);
    for (const char* tag : {"Xing", "Info"}) {
        // The tag follows the side information, whose size depends on the
        // version and channels: look within the first bytes of the frame.
        for (std::size_t at = 4; at + 4 <= std::min<std::size_t>(n, 48); ++at)
            if (std::memcmp(frame + at, tag, 4) == 0)
                return true;
    }
    return n >= 40 && std::memcmp(frame + 36, "VBRI", 4) == 0;
}

}  // namespace

std::optional<MpegAudioFrame> parseMpegAudioHeader(const std::uint8_t* p, std::size_t available)
{
    if (available < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (p[1] >> 3) & 3;  // 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
    const int layerBits = (p[1] >> 1) & 3;
    const int bitrateIndex = (p[2] >> 4) & 15;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    const int layer = 4 - layerBits;
    const bool mpeg1 = version == 3;
    MpegAudioFrame f;
    f.rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int bitrate = kBitrates[mpeg1][layer - 1][bitrateIndex] * 1000;
    if (layer == 1) {
        f.samples = 384;
        f.bytes = (12 * bitrate / f.rate + padding) * 4;
    } else {
        f.samples = (layer == 3 && !mpeg1) ? 576 : 1152;
        f.bytes = f.samples / 8 * bitrate / f.rate + padding;
    }
    if (f.bytes < 4)
        return std::nullopt;
    return f;
}

std::size_t id3v2Size(const std::uint8_t* p, std::size_t available)
{
    if (available < 10 || std::memcmp(p, "ID3", 3) != 0)
        return 0;
    const std::size_t body = (std::size_t(p[6] & 0x7F) << 21) | (std::size_t(p[7] & 0x7F) << 14) |
                             (std::size_t(p[8] & 0x7F) << 7) | std::size_t(p[9] & 0x7F);
    const bool footer = p[5] & 0x10;
    return 10 + body + (footer ? 10 : 0);
}

std::optional<std::int64_t> mpegAudioLengthNs(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    // A tag that says it is longer than the file ends the file.
    while (at < size) {
        const std::size_t tag = id3v2Size(data + at, size - at);
        if (tag == 0)
            break;
        at = tag < size - at ? at + tag : size;
    }
    // Some encoders leave a little padding before the first frame.
    std::size_t skipped = 0;
    while (at < size && !parseMpegAudioHeader(data + at, size - at) && skipped < 4096) {
        ++at;
        ++skipped;
    }
    // Samples are counted and turned into time once for each run of frames
    // at one rate: a frame of 1152 samples at 44.1 kHz lasts no whole number
    // of nanoseconds, and truncating each frame's length loses a second over
    // an hour, so a file of whole seconds would show one second less.
    std::int64_t ns = 0;
    std::int64_t samples = 0;
    int rate = 0;
    std::int64_t frames = 0;
    bool first = true;
    while (at < size) {
        const auto f = parseMpegAudioHeader(data + at, size - at);
        if (!f || at + std::size_t(f->bytes) > size)
            break;  // a trailing tag, or the end of the sound
        if (!(first && isInfoFrame(data + at, std::min<int>(f->bytes, int(size - at))))) {
            if (f->rate != rate) {
                if (rate)
                    ns += samples * 1000000000 / rate;
                samples = 0;
                rate = f->rate;
            }
            samples += f->samples;
            ++frames;
        }
        first = false;
        at += std::size_t(f->bytes);
    }
    if (rate)
        ns += samples * 1000000000 / rate;
    // Stopped well before the end: the stream is damaged or holds something
    // else, and only a real parse can tell its length.
    if (frames == 0 || size - at > std::max<std::size_t>(size / 50, 16 * 1024))
        return std::nullopt;
    return ns;
}

std::optional<std::int64_t> mpegAudioFileLength(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return std::nullopt;
    const uchar* data = file.map(0, file.size());
    if (!data)
        return std::nullopt;
    auto length = mpegAudioLengthNs(data, static_cast<std::size_t>(file.size()));
    file.unmap(const_cast<uchar*>(data));
    return length;
}

}  // namespace sonarium::media
