/*
 * Estimates a program stream's playing time from its packet headers, reading only the two ends of
 * a file. The scan walks start codes, gathers the lowest and highest timestamp of each stream id,
 * and picks up one frame duration from the payloads. The head scan supplies the start; the tail
 * scan can only push the ends later and fill in durations the head lacked. The sum then runs once
 * over the merged maps, so the merge must come first.
 */
#include "mpeg_ps_length.h"

#include <QFile>
#include <algorithm>

namespace sonarium::media {

namespace {

constexpr qint64 kEdgeBytes = 4 * 1024 * 1024;
constexpr std::int64_t kNsPerTick = 1000000000 / 90000 + 1;  // only for rounding guards

// 100000/9 is 1e9/90000 reduced, so 90000 ticks give exactly 1000000000 ns, and a 33-bit timestamp
// stays far from overflowing.
std::int64_t ticksToNs(std::int64_t ticks) { return ticks * 100000 / 9; }

// A timestamp's five bytes carry marker bits that are always set.
bool validPts(const std::uint8_t* p) { return (p[0] & 1) && (p[2] & 1) && (p[4] & 1); }

std::int64_t readPts(const std::uint8_t* p)
{
    // The 33 bits lie as 3, 15 and 15, each group followed by a marker bit that the shifts drop.
    return (std::int64_t(p[0] >> 1) & 0x7) << 30 | std::int64_t(p[1]) << 22 | std::int64_t(p[2] >> 1) << 15 |
           std::int64_t(p[3]) << 7 | std::int64_t(p[4] >> 1);
}

// One picture's duration from an MPEG video sequence header's rate code.
std::int64_t videoFrameNs(int code)
{
    // Indexed by the rate code; slot 0 is a filler. Code 4 is 30000/1001 pictures a second, so one
    // lasts 33366666 ns. A result of 0 means the duration is unknown.
    static const int kNum[] = {0, 24000, 24, 25, 30000, 30, 50, 60000, 60};
    static const int kDen[] = {1, 1001, 1, 1, 1001, 1, 1, 1001, 1};
    if (code <= 0 || code > 8)
        return 0;
    return std::int64_t(1000000000) * kDen[code] / kNum[code];
}

// One audio frame's duration from an MPEG audio frame header.
std::int64_t audioFrameNs(const std::uint8_t* h)
{
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (h[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (h[1] >> 1) & 3;    // 3: I, 2: II, 1: III
    const int rateIndex = (h[2] >> 2) & 3;
    static const int kRates[] = {44100, 48000, 32000};
    if (version == 1 || layer == 0 || rateIndex == 3)
        return 0;
    int rate = kRates[rateIndex];
    if (version == 2)
        rate /= 2;
    else if (version == 0)
        rate /= 4;
    // Layer III holds half the samples below MPEG-1: at 22050 Hz, 576 samples last 26122448 ns.
    const int samples = layer == 3 ? 384 : (layer == 1 && version != 3) ? 576 : 1152;
    return std::int64_t(samples) * 1000000000 / rate;
}

}  // namespace

void PsTimestamps::scan(const std::uint8_t* data, std::size_t size)
{
    // The 14 bytes cover the furthest fixed read below, the stuffing count at i + 13 of a pack
    // header.
    for (std::size_t i = 0; i + 14 <= size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        const int id = data[i + 3];
        if (id == 0xBA) {  // pack header: skip it whole
            const bool mpeg2 = (data[i + 4] & 0xC0) == 0x40;
            // One less than the header's size, because the loop's own ++i adds the last byte.
            i += (mpeg2 ? 14 + (data[i + 13] & 7) : 12) - 1;
            continue;
        }
        const bool audio = id >= 0xC0 && id <= 0xDF;
        const bool video = id >= 0xE0 && id <= 0xEF;
        if (!audio && !video && id != 0xBD) {
            // Other packets (system header, stream map, padding) carry
            // bytes that can look like start codes: skip them whole.
            if (id >= 0xBB)
                i += 6 + ((std::size_t(data[i + 4]) << 8) | data[i + 5]) - 1;
            continue;
        }
        // Cut to the buffer, since a packet may run past the part that was read. A length field of
        // 0 makes the packet end right after its first six bytes.
        const std::size_t packetEnd = std::min(size, i + 6 + ((std::size_t(data[i + 4]) << 8) | data[i + 5]));
        std::size_t p = i + 6;
        std::optional<std::int64_t> pts;
        std::size_t payload = 0;
        if ((data[p] & 0xC0) == 0x80) {  // MPEG-2 PES header
            // The upper of the two flag bits says a presentation timestamp is there; the third
            // header byte counts the optional bytes before the payload.
            const int flags = data[p + 1] >> 6;
            payload = p + 3 + data[p + 2];
            if ((flags & 2) && p + 8 <= size && validPts(data + p + 3))
                pts = readPts(data + p + 3);
        } else {  // MPEG-1: stuffing, buffer size, then the timestamps
            while (p < packetEnd && data[p] == 0xFF)
                ++p;
            if (p + 2 <= packetEnd && (data[p] & 0xC0) == 0x40)
                p += 2;
            if (p + 5 <= size && ((data[p] & 0xF0) == 0x20 || (data[p] & 0xF0) == 0x30) && validPts(data + p)) {
                pts = readPts(data + p);
                // 0x3 in the high nibble means a decoding timestamp follows, five more bytes to
                // step over.
                payload = p + ((data[p] & 0xF0) == 0x30 ? 10 : 5);
            } else {
                payload = p + 1;
            }
        }
        if (pts) {
            // Pictures can be stored out of display order, so the first packet's timestamp need
            // not be the lowest, nor the last one's the highest.
            auto first = firstPts.try_emplace(id, *pts).first;
            first->second = std::min(first->second, *pts);
            auto last = lastPts.try_emplace(id, *pts).first;
            last->second = std::max(last->second, *pts);
        }
        if (video && !frameNs.count(0xE0)) {
            // The picture rate is in the sequence header inside the payload.
            for (std::size_t q = payload; q + 8 <= packetEnd; ++q) {
                if (data[q] == 0 && data[q + 1] == 0 && data[q + 2] == 1 && data[q + 3] == 0xB3) {
                    // An unusable rate code stores nothing, so a later packet gets another try.
                    // The duration goes under 0xE0 whichever video id carried it.
                    if (const std::int64_t ns = videoFrameNs(data[q + 7] & 0x0F))
                        frameNs[0xE0] = ns;
                    break;
                }
            }
        }
        if (audio && !frameNs.count(id) && payload + 4 <= packetEnd) {
            // The payload usually starts with a frame header; look a little way in.
            for (std::size_t q = payload; q + 4 <= std::min(packetEnd, payload + 64); ++q) {
                if (const std::int64_t ns = audioFrameNs(data + q)) {
                    frameNs[id] = ns;
                    break;
                }
            }
        }
        // Jumps over the payload, whose bytes could pass for start codes. With a zero length the
        // search goes on byte by byte instead.
        if (packetEnd > i + 6)
            i = packetEnd - 1;
    }
}

std::optional<std::int64_t> PsTimestamps::lengthNs() const
{
    if (firstPts.empty())
        return std::nullopt;
    std::int64_t start = INT64_MAX, end = INT64_MIN;
    for (const auto& [id, pts] : firstPts)
        start = std::min(start, pts);
    for (const auto& [id, pts] : lastPts) {
        std::int64_t frame = 0;
        if (auto it = frameNs.find(id); it != frameNs.end())
            frame = it->second;
        else if (id >= 0xE0 && id <= 0xEF && frameNs.count(0xE0))
            frame = frameNs.at(0xE0);
        // Ends are compared with their frame added, as a stream with an earlier last timestamp but
        // longer frames can finish later. From tick 9000 to 99000 with 40 ms pictures, the length
        // is 1.14 s - 0.1 s = 1.04 s.
        end = std::max(end, ticksToNs(pts) + frame);
    }
    const std::int64_t length = end - ticksToNs(start);
    // A lone timestamp without a known frame duration comes to 0, which is no length.
    if (length <= kNsPerTick)
        return std::nullopt;
    return length;
}

std::optional<std::int64_t> mpegProgramStreamLength(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    PsTimestamps times;
    const qint64 size = file.size();
    const QByteArray head = file.read(std::min(size, kEdgeBytes));
    times.scan(reinterpret_cast<const std::uint8_t*>(head.constData()), std::size_t(head.size()));
    if (size > kEdgeBytes) {
        PsTimestamps tail;
        // Never starts inside the head already scanned: a 6 MiB file has its last 2 MiB read here,
        // not 4.
        file.seek(std::max(kEdgeBytes, size - kEdgeBytes));
        const QByteArray end = file.readAll();
        tail.scan(reinterpret_cast<const std::uint8_t*>(end.constData()), std::size_t(end.size()));
        // The tail's lowest timestamps are left out, so a file with none in its head yields
        // nullopt.
        for (const auto& [id, pts] : tail.lastPts) {
            auto last = times.lastPts.try_emplace(id, pts).first;
            last->second = std::max(last->second, pts);
        }
        for (const auto& [id, ns] : tail.frameNs)
            times.frameNs.try_emplace(id, ns);
    }
    return times.lengthNs();
}

}  // namespace sonarium::media
