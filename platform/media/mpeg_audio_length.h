#pragma once
// The length of an MPEG audio file (MP1/2/3) by walking its frame headers:
// each header says how long its frame is, so the walk reads four bytes a
// frame and decodes nothing. A file without a Xing or VBRI header says its
// length nowhere else; a whole scan through GStreamer's parsers takes about
// a second for two hours of sound, this a few hundredths.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace sonarium::media {

// One frame header, decoded; nullopt for bytes that are no valid header.
struct MpegAudioFrame {
    int bytes = 0;    // the whole frame, header included
    int samples = 0;  // per channel
    int rate = 0;     // Hz
};
std::optional<MpegAudioFrame> parseMpegAudioHeader(const std::uint8_t* p, std::size_t available);

// Bytes of the ID3v2 tag starting at p (its header says), 0 when there is
// none: it needs only the tag's first ten bytes.
std::size_t id3v2Size(const std::uint8_t* p, std::size_t available);

// The length of the frames in data (a whole file): leading ID3v2 tags and
// an info frame (Xing, Info, VBRI) are skipped, the walk ends at a trailing
// tag or at the first bytes that are no frame. nullopt when no frames were
// found, or when the walk stopped well before the end (a damaged stream).
std::optional<std::int64_t> mpegAudioLengthNs(const std::uint8_t* data, std::size_t size);

std::optional<std::int64_t> mpegAudioFileLength(const QString& path);

}  // namespace sonarium::media
