#pragma once
// Conversions between nanoseconds and the device time formats. Pure
// functions, so that they are easy to check by table.

#include "device_types.h"

#include <cstdint>

namespace sonarium::media {

inline constexpr std::int64_t kNsPerMs = 1000000;
inline constexpr int kCdFramesPerSecond = 75;

struct Fraction {
    int num = 0;
    int den = 1;
    bool valid() const { return num > 0 && den > 0; }
};

std::uint32_t nsToMs(std::int64_t ns);
std::int64_t msToNs(std::uint32_t ms);

// Frame index of a time for a frame rate (the frame being shown at ns).
std::uint32_t nsToFrames(std::int64_t ns, Fraction fps);
std::int64_t framesToNs(std::uint32_t frames, Fraction fps);

// Hours in bits 0-7, minutes 8-15, seconds 16-23 (hours saturate at 255).
std::uint32_t packHms(std::int64_t ns);
std::int64_t unpackHms(std::uint32_t value);

// The CD frame (1/75 s) being played at a time; the tolerance keeps a time
// rounded down from a frame boundary on that frame.
std::int64_t nsToCdFrames(std::int64_t ns);

// Track in bits 0-7, minutes 8-15, seconds 16-23, frames (1/75 s) 24-31.
std::uint32_t packTmsf(int track, std::int64_t nsIntoTrack);
struct Tmsf {
    int track, minutes, seconds, frames;
};
Tmsf unpackTmsf(std::uint32_t value);

// Packed minutes, seconds and frames (MSF) as a CD length: minutes 0-7,
// seconds 8-15, frames 16-23.
std::uint32_t packMsf(std::int64_t ns);

}  // namespace sonarium::media
