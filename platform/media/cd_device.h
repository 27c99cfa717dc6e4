#pragma once
// The CD-audio device: the disc in the drive (or a CD image) as one medium
// that runs from the start of its first audio track to the end of its last.
// Besides milliseconds it speaks the tracks-minutes-seconds-frames format,
// where a position is counted from the start of its track.
//
// The device exists as long as the drive does; a missing disc only shows
// when the medium is needed (length, tracks, position, play). No pipeline
// runs while the device is stopped, so the drive is free and can be ejected.

#include "cd_drive.h"
#include "pipeline_device.h"

#include <memory>
#include <optional>

namespace sonarium::media {

struct OpenRequest;

class CdDevice : public PipelineDevice {
public:
    // Needs the drive to exist, not a disc in it.
    static std::unique_ptr<MediaDevice> open(const OpenRequest& request, DeviceError& error);
    // Whether a drive exists and GStreamer can read it; the disc is not read.
    static DeviceError check();
    ~CdDevice() override;

    Capabilities capabilities() const override;

    DeviceError play(Notification n) override;
    DeviceError stop() override;
    DeviceError eject() override;
    DeviceError trackCount(std::uint32_t& out) const override;
    void close() override;

protected:
    bool supportsFormat(TimeFormat format) const override;
    DeviceError positionNs(std::int64_t& out) const override;
    DeviceError lengthNs(std::int64_t& out) const override;
    DeviceError trackLengthNs(int track, std::int64_t& out) const override;
    // By track while the track format is in force.
    DeviceError goToNextTrack() override;
    DeviceError goToPreviousTrack() override;
    DeviceError seekNs(std::int64_t ns) override;
    std::uint32_t toFormat(std::int64_t ns) const override;
    DeviceError fromFormat(std::uint32_t value, std::int64_t& ns) const override;

    void onEnd() override;
    void onFailure(GstMessage* error) override;
    void restartOutput() override;
    void haltOnFault() override;

private:
    explicit CdDevice(CdDrive drive);

    // The disc's tracks (cd_tracks.cpp). A place on the disc is counted in
    // frames from the start of its first audio track.
    //
    // The disc's table of contents, read when first needed; fails with the
    // reason the disc cannot be played. What follows needs it read.
    DeviceError medium() const;
    std::int64_t startFrame(const CdTrackInfo& track) const;
    std::int64_t spanFrames() const;  // to the end of the last audio track
    std::int64_t spanNs() const;
    // The track a time falls in, and the frames into it.
    struct TrackPlace {
        const CdTrackInfo* track;
        std::int64_t intoFrames;
    };
    TrackPlace placeAt(std::int64_t ns) const;
    // OutOfRange for a frame off the disc.
    DeviceError discFrameToNs(std::int64_t frame, std::int64_t& ns) const;
    DeviceError seekToTrack(const CdTrackInfo& track);

    // Builds the pipeline and brings it to paused at FROM_NS; as the sound
    // output brought up anew when OUTPUT_RESTART, the deadline for it.
    DeviceError startPipeline(std::int64_t fromNs, const QDeadlineTimer* outputRestart = nullptr);
    // Takes the pipeline down, which frees the drive.
    void release() { teardown(); }

    CdDrive drive_;
    mutable std::optional<CdToc> toc_;
    bool closed_ = false;

    std::int64_t stoppedAt_ = 0;  // the position while no pipeline runs
    mutable std::int64_t answeredNs_ = 0;  // the last position read from the pipeline
    bool atEnd_ = false;
};

}  // namespace sonarium::media
