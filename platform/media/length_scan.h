#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace sonarium::media {

// Reads a whole file through GStreamer's parsers, without decoding, and
// returns the span of the timestamps it carries: the true length where the
// container does not say it (MP3 without a header, MPEG program streams).
// Gives up after the time limit.
std::optional<std::int64_t> scanLength(const QString& path, int timeLimitMs);

}  // namespace sonarium::media
