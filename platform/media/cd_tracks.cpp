// The CD device's disc as tracks: its table of contents, read when first
// needed, its lengths, the track format and the moves by track. A place on
// the disc is counted in frames (1/75 s) from the start of its first audio
// track; placeAt and startFrame turn it into a track and back.

#include "cd_device.h"

#include <algorithm>

namespace sonarium::media {

namespace {

constexpr Fraction kCdFrameRate{kCdFramesPerSecond, 1};
// A track's first second still counts as its start.
constexpr int kTrackStartFrames = kCdFramesPerSecond;

// Rounded up, so that a seek lands on the frame itself, not on the last
// sample of the one before.
std::int64_t cdFramesToNs(std::int64_t frames)
{
    return framesToNs(static_cast<std::uint32_t>(std::max<std::int64_t>(frames, 0)), kCdFrameRate);
}

}  // namespace

DeviceError CdDevice::medium() const
{
    if (closed_)
        return ErrorCode::DeviceNotReady;
    if (!toc_) {
        CdToc toc;
        if (DeviceError e = readCdToc(drive_, toc))
            return e;
        toc_ = std::move(toc);
        if (mode_ == Mode::Open)
            mode_ = Mode::Stopped;  // a disc went in after an eject
    }
    if (!toc_->firstAudio())
        return ErrorCode::NoAudioTracks;
    return {};
}

std::int64_t CdDevice::startFrame(const CdTrackInfo& track) const { return track.start - toc_->firstAudio()->start; }

std::int64_t CdDevice::spanFrames() const
{
    const CdTrackInfo* last = toc_->lastAudio();
    return startFrame(*last) + last->frames;
}

std::int64_t CdDevice::spanNs() const { return cdFramesToNs(spanFrames()); }

CdDevice::TrackPlace CdDevice::placeAt(std::int64_t ns) const
{
    const std::int64_t frame = std::min(nsToCdFrames(ns), spanFrames());
    // The last track that starts at or before the frame; at the very end of
    // the disc that is still the last audio track, not a data track after it.
    const CdTrackInfo* found = toc_->firstAudio();
    for (const CdTrackInfo& t : toc_->tracks) {
        const std::int64_t start = startFrame(t);
        if (start <= frame && start < spanFrames() && start >= 0)
            found = &t;
    }
    return {found, std::max<std::int64_t>(frame - startFrame(*found), 0)};
}

bool CdDevice::supportsFormat(TimeFormat format) const
{
    return format == TimeFormat::Milliseconds || format == TimeFormat::Tmsf;
}

DeviceError CdDevice::lengthNs(std::int64_t& out) const
{
    if (DeviceError e = medium())
        return e;
    out = spanNs();
    return {};
}

DeviceError CdDevice::trackCount(std::uint32_t& out) const
{
    if (DeviceError e = medium())
        return e;
    out = static_cast<std::uint32_t>(toc_->tracks.size());
    return {};
}

DeviceError CdDevice::trackLengthNs(int track, std::int64_t& out) const
{
    if (DeviceError e = medium())
        return e;
    const CdTrackInfo* t = toc_->track(track);
    if (!t)
        return ErrorCode::OutOfRange;
    out = cdFramesToNs(t->frames);
    return {};
}

std::uint32_t CdDevice::toFormat(std::int64_t ns) const
{
    if (timeFormat() != TimeFormat::Tmsf || !toc_ || !toc_->firstAudio())
        return MediaDevice::toFormat(ns);
    const TrackPlace at = placeAt(ns);
    return packTmsf(at.track->number, cdFramesToNs(at.intoFrames));
}

DeviceError CdDevice::fromFormat(std::uint32_t value, std::int64_t& ns) const
{
    if (timeFormat() != TimeFormat::Tmsf)
        return MediaDevice::fromFormat(value, ns);
    if (DeviceError e = medium())
        return e;
    const Tmsf v = unpackTmsf(value);
    const CdTrackInfo* t = toc_->track(v.track);
    if (!t || v.seconds >= 60 || v.frames >= kCdFramesPerSecond)
        return ErrorCode::OutOfRange;
    const std::int64_t intoTrack = (std::int64_t(v.minutes) * 60 + v.seconds) * kCdFramesPerSecond + v.frames;
    if (intoTrack > t->frames)
        return ErrorCode::OutOfRange;
    return discFrameToNs(startFrame(*t) + intoTrack, ns);
}

DeviceError CdDevice::discFrameToNs(std::int64_t frame, std::int64_t& ns) const
{
    if (frame < 0 || frame > spanFrames())
        return ErrorCode::OutOfRange;
    ns = cdFramesToNs(frame);
    return {};
}

DeviceError CdDevice::goToNextTrack()
{
    if (timeFormat() != TimeFormat::Tmsf)
        return MediaDevice::goToNextTrack();
    std::int64_t ns = 0;
    if (DeviceError e = positionNs(ns))
        return e;
    const CdTrackInfo* next = toc_->track(placeAt(ns).track->number + 1);
    if (!next)
        return seekToEnd();
    return seekToTrack(*next);
}

DeviceError CdDevice::goToPreviousTrack()
{
    if (timeFormat() != TimeFormat::Tmsf)
        return MediaDevice::goToPreviousTrack();
    std::int64_t ns = 0;
    if (DeviceError e = positionNs(ns))
        return e;
    const TrackPlace at = placeAt(ns);
    const CdTrackInfo* track = at.track;
    if (at.intoFrames < kTrackStartFrames) {
        if (const CdTrackInfo* before = toc_->track(track->number - 1))
            track = before;
    }
    return seekToTrack(*track);
}

DeviceError CdDevice::seekToTrack(const CdTrackInfo& track)
{
    std::int64_t ns = 0;
    if (DeviceError e = discFrameToNs(startFrame(track), ns))
        return e;
    return seekNs(ns);
}

}  // namespace sonarium::media
