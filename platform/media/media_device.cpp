/*
 * Supplies what devices have in common: default answers for commands a device does not offer, and
 * the path between the caller's time format and nanoseconds. Public requests convert through
 * fromFormat() and toFormat(), then rely on the virtual positionNs(), lengthNs() and seekNs() of
 * the concrete device. Every step hands its error straight back, so a failed conversion or length
 * query stops a seek before the device moves.
 */
#include "media_device.h"

namespace sonarium::media {

MediaDevice::MediaDevice(DeviceKind kind, QString fileName)
    : kind_(kind), fileName_(std::move(fileName))
{
}

MediaDevice::~MediaDevice() = default;

DeviceError MediaDevice::play(Notification) { return ErrorCode::UnsupportedCommand; }
DeviceError MediaDevice::pause() { return ErrorCode::UnsupportedCommand; }
DeviceError MediaDevice::resume(Notification) { return ErrorCode::UnsupportedCommand; }
DeviceError MediaDevice::stop() { return ErrorCode::UnsupportedCommand; }
DeviceError MediaDevice::step(int) { return ErrorCode::NoVideo; }
DeviceError MediaDevice::record(Notification) { return ErrorCode::CannotRecord; }
DeviceError MediaDevice::save(const QString&) { return ErrorCode::UnsupportedCommand; }
DeviceError MediaDevice::eject() { return ErrorCode::CannotEject; }
bool MediaDevice::frameCounts(std::uint64_t&, std::uint64_t&) const { return false; }
DeviceError MediaDevice::setDisplayWindow(WindowHandle) { return {}; }
DeviceError MediaDevice::setDisplayRect(const DisplayRect&) { return {}; }

// An override has to call this, or the request still running would never be told it was aborted.
// The slot is emptied, so closing twice reports once.
void MediaDevice::close() { pending_.finish(NotifyResult::Aborted); }

// Shared by seek() and seekSoon(), so both refuse the same targets.
DeviceError MediaDevice::seekTarget(std::uint32_t to, std::int64_t& ns) const
{
    if (DeviceError e = fromFormat(to, ns))
        return e;
    std::int64_t len = 0;
    if (DeviceError e = lengthNs(len))
        return e;
    // The end itself is a valid target: with a length of 5000000000 ns, 5000 ms is accepted and
    // 5001 ms is out of range.
    if (ns > len)
        return ErrorCode::OutOfRange;
    return {};
}

DeviceError MediaDevice::seek(std::uint32_t to)
{
    std::int64_t ns = 0;
    if (DeviceError e = seekTarget(to, ns))
        return e;
    return seekNs(ns);
}

DeviceError MediaDevice::seekSoon(std::uint32_t to)
{
    std::int64_t ns = 0;
    if (DeviceError e = seekTarget(to, ns))
        return e;
    return seekSoonNs(ns);
}

DeviceError MediaDevice::seekToStart() { return seekNs(0); }

// Goes straight to seekNs() with the device's own length, so no time format can refuse it or round
// the end.
DeviceError MediaDevice::seekToEnd()
{
    std::int64_t len = 0;
    if (DeviceError e = lengthNs(len))
        return e;
    return seekNs(len);
}

// The enabling rule after Next and Previous (Play and Record on, Pause and
// Stop off) is only true of a device that stopped: a seek alone would play
// on, and the play request's notification would come only as the next Play
// supersedes it.
DeviceError MediaDevice::seekToNextTrack()
{
    // The default stop() refuses, so a device must override it before Next or Previous can work.
    if (DeviceError e = stop())
        return e;
    return goToNextTrack();
}

DeviceError MediaDevice::seekToPreviousTrack()
{
    if (DeviceError e = stop())
        return e;
    return goToPreviousTrack();
}

DeviceError MediaDevice::goToNextTrack() { return seekToEnd(); }

// Without tracks, Previous means the start; a device with tracks overrides this pair and leaves
// the stopping to the callers above.
DeviceError MediaDevice::goToPreviousTrack() { return seekToStart(); }

DeviceError MediaDevice::position(std::uint32_t& out) const
{
    std::int64_t ns = 0;
    if (DeviceError e = positionNs(ns))
        return e;
    // Written only on success; after an error the caller's value is untouched.
    out = toFormat(ns);
    return {};
}

DeviceError MediaDevice::length(std::uint32_t& out) const
{
    std::int64_t ns = 0;
    if (DeviceError e = lengthNs(ns))
        return e;
    // A length is a duration, not a point in time: in frames it is the
    // number of frames, in the track format it is plain minutes, seconds and
    // frames.
    if (timeFormat_ == TimeFormat::Tmsf)
        out = packMsf(ns);
    else
        out = toFormat(ns);
    return {};
}

// A medium without tracks counts as a single one, which matches trackLengthNs() accepting just
// track 1.
DeviceError MediaDevice::trackCount(std::uint32_t& out) const
{
    out = 1;
    return {};
}

DeviceError MediaDevice::trackLength(int track, std::uint32_t& out) const
{
    std::int64_t ns = 0;
    if (DeviceError e = trackLengthNs(track, ns))
        return e;
    out = timeFormat_ == TimeFormat::Tmsf ? packMsf(ns) : toFormat(ns);
    return {};
}

// Track 1 is the whole medium; 0 or 2 is out of range.
DeviceError MediaDevice::trackLengthNs(int track, std::int64_t& out) const
{
    if (track != 1)
        return ErrorCode::OutOfRange;
    return lengthNs(out);
}

DeviceError MediaDevice::setTimeFormat(TimeFormat format, Notification n)
{
    DeviceError result;
    if (supportsFormat(format))
        timeFormat_ = format;
    else
        result = ErrorCode::UnsupportedTimeFormat;
    // An error converts to true, so a refused format posts Failure.
    n.post(result ? NotifyResult::Failure : NotifyResult::Successful);
    return result;
}

// Frames need a known rate: the default frameRate() is 0/1, which is not valid, so a device
// without video refuses them. Hms and Tmsf are refused here too, although toFormat() can write
// them; a device that wants them overrides this.
bool MediaDevice::supportsFormat(TimeFormat format) const
{
    return format == TimeFormat::Milliseconds || (format == TimeFormat::Frames && frameRate().valid());
}

std::uint32_t MediaDevice::toFormat(std::int64_t ns) const
{
    switch (timeFormat_) {
    case TimeFormat::Frames: return nsToFrames(ns, frameRate());
    case TimeFormat::Hms: return packHms(ns);
    // The base knows no track boundaries, so the time is given as time into track 1.
    case TimeFormat::Tmsf: return packTmsf(1, ns);
    case TimeFormat::Milliseconds: break;
    }
    return nsToMs(ns);
}

DeviceError MediaDevice::fromFormat(std::uint32_t value, std::int64_t& ns) const
{
    switch (timeFormat_) {
    case TimeFormat::Frames: ns = framesToNs(value, frameRate()); return {};
    case TimeFormat::Hms: ns = unpackHms(value); return {};
    // A device that allows this format must override fromFormat(), or its positions would read but
    // seeks in that format would fail.
    case TimeFormat::Tmsf: return ErrorCode::UnsupportedTimeFormat;
    case TimeFormat::Milliseconds: break;
    }
    ns = msToNs(value);
    return {};
}

}  // namespace sonarium::media
