#pragma once
// The length of an MPEG program stream from the timestamps of its packets:
// the earliest near the start of the file, the latest near its end, plus the
// last frame's own duration. GStreamer's demuxer can start late in a stream
// and then reports a length that is too short.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

namespace sonarium::media {

// What a scan of some bytes of a program stream found, per stream id.
struct PsTimestamps {
    std::map<int, std::int64_t> firstPts;  // 90 kHz ticks
    std::map<int, std::int64_t> lastPts;   // the greatest seen
    std::map<int, std::int64_t> frameNs;   // one frame's (or audio frame's) duration

    // Adds the packets found in data (a whole file or any part of one).
    void scan(const std::uint8_t* data, std::size_t size);
    // From the first timestamp to the end of the last frame; nullopt when
    // no timestamp was found.
    std::optional<std::int64_t> lengthNs() const;
};

// Reads the head and the tail of the file (a few MiB each).
std::optional<std::int64_t> mpegProgramStreamLength(const QString& path);

}  // namespace sonarium::media
