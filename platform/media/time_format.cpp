/*
 * Converts nanoseconds to and from milliseconds, frame counts and times packed one field to a
 * byte, lowest byte first. Conversions to 32-bit counts clamp instead of wrapping. Those to frames
 * add 1000 ns before dividing down, and framesToNs rounds up, so at ordinary rates a frame number
 * turned into a time and back stays the same. Both CD packings take their fields from msfOf.
 */
#include "time_format.h"

#include <algorithm>

namespace sonarium::media {

namespace {
constexpr std::int64_t kNsPerSecond = 1000000000;
constexpr std::uint32_t kMaxU32 = 0xFFFFFFFFu;

std::uint32_t saturate(std::int64_t v)
{
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, kMaxU32));
}
}  // namespace

std::uint32_t nsToMs(std::int64_t ns) { return saturate(ns / kNsPerMs); }

std::int64_t msToNs(std::uint32_t ms) { return static_cast<std::int64_t>(ms) * kNsPerMs; }

std::uint32_t nsToFrames(std::int64_t ns, Fraction fps)
{
    if (!fps.valid() || ns <= 0)
        return 0;
    // A small tolerance keeps a timestamp that was rounded down on its frame.
    const __int128 scaled = static_cast<__int128>(ns + 1000) * fps.num;
    // At 30000/1001 fps, frame 1 starts at 33,366,666.67 ns. Cut to 33,366,666 it would give frame
    // 0; with the 1000 ns added it gives 1.
    return saturate(static_cast<std::int64_t>(scaled / (static_cast<__int128>(fps.den) * kNsPerSecond)));
}

std::int64_t framesToNs(std::uint32_t frames, Fraction fps)
{
    if (!fps.valid())
        return 0;
    // The product outgrows 64 bits: 10,000,000 frames with a den of 1001 already make about 10^19.
    const __int128 ns = static_cast<__int128>(frames) * fps.den * kNsPerSecond;
    // Round up so that the frame's own timestamp is reached.
    return static_cast<std::int64_t>((ns + fps.num - 1) / fps.num);
}

std::uint32_t packHms(std::int64_t ns)
{
    const std::int64_t total = std::max<std::int64_t>(ns, 0) / kNsPerSecond;
    const std::uint32_t hours = static_cast<std::uint32_t>(std::min<std::int64_t>(total / 3600, 255));
    const std::uint32_t minutes = static_cast<std::uint32_t>((total / 60) % 60);
    const std::uint32_t seconds = static_cast<std::uint32_t>(total % 60);
    // 3723 s is 1 h 2 min 3 s and packs to 0x030201.
    return hours | (minutes << 8) | (seconds << 16);
}

std::int64_t unpackHms(std::uint32_t value)
{
    // The top byte is ignored, and minutes or seconds above 59 carry over: 90 minutes are read as
    // an hour and a half.
    const std::int64_t hours = value & 0xFF, minutes = (value >> 8) & 0xFF, seconds = (value >> 16) & 0xFF;
    return ((hours * 60 + minutes) * 60 + seconds) * kNsPerSecond;
}

std::int64_t nsToCdFrames(std::int64_t ns)
{
    return (std::max<std::int64_t>(ns, 0) + 1000) * kCdFramesPerSecond / kNsPerSecond;
}

namespace {
// Minutes (at most 255), seconds and CD frames of a time.
struct Msf {
    std::uint32_t minutes, seconds, frames;
};
Msf msfOf(std::int64_t ns)
{
    const std::int64_t frames = nsToCdFrames(ns);
    // Only the minutes stop at 255; past that, seconds and frames go on cycling.
    return {static_cast<std::uint32_t>(std::min<std::int64_t>(frames / (60 * kCdFramesPerSecond), 255)),
            static_cast<std::uint32_t>((frames / kCdFramesPerSecond) % 60),
            static_cast<std::uint32_t>(frames % kCdFramesPerSecond)};
}
}  // namespace

std::uint32_t packTmsf(int track, std::int64_t nsIntoTrack)
{
    const Msf m = msfOf(nsIntoTrack);
    return (static_cast<std::uint32_t>(track) & 0xFF) | (m.minutes << 8) | (m.seconds << 16) | (m.frames << 24);
}

Tmsf unpackTmsf(std::uint32_t value)
{
    return {static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
            static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 24) & 0xFF)};
}

std::uint32_t packMsf(std::int64_t ns)
{
    const Msf m = msfOf(ns);
    return m.minutes | (m.seconds << 8) | (m.frames << 16);
}

}  // namespace sonarium::media
