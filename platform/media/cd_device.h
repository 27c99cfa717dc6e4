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
#include "media_device.h"

#include <QObject>
#include <atomic>
#include <gst/gst.h>
#include <memory>
#include <mutex>
#include <optional>

namespace sonarium::media {

struct OpenRequest;

class CdDevice : public MediaDevice {
public:
    // Needs the drive to exist, not a disc in it.
    static std::unique_ptr<MediaDevice> open(const OpenRequest& request, DeviceError& error);
    // Whether a drive exists and GStreamer can read it; the disc is not read.
    static DeviceError check();
    ~CdDevice() override;

    Capabilities capabilities() const override;
    Mode mode() const override { return mode_; }

    DeviceError play(Notification n) override;
    DeviceError pause() override;
    DeviceError resume(Notification n) override;
    DeviceError stop() override;
    DeviceError eject() override;
    DeviceError trackCount(std::uint32_t& out) const override;
    void close() override;

protected:
    bool supportsFormat(TimeFormat format) const override;
    DeviceError positionNs(std::int64_t& out) const override;
    DeviceError lengthNs(std::int64_t& out) const override;
    DeviceError trackLengthNs(int track, std::int64_t& out) const override;
    DeviceError seekNs(std::int64_t ns) override;
    std::uint32_t toFormat(std::int64_t ns) const override;
    DeviceError fromFormat(std::uint32_t value, std::int64_t& ns) const override;

private:
    explicit CdDevice(CdDrive drive);

    // The disc's table of contents, read when first needed; fails with the
    // reason the disc cannot be played.
    DeviceError medium() const;
    std::int32_t originFrame() const;  // first sector of the first audio track
    std::int32_t spanFrames() const;   // sectors from there to the end of the last
    const CdTrackInfo* trackAtFrame(std::int64_t discFrame) const;

    DeviceError startPipeline(std::int64_t fromNs);
    DeviceError waitForState();
    void dropPipeline();
    bool running() const { return pipeline_ != nullptr; }

    static GstBusSyncReply onSyncMessage(GstBus* bus, GstMessage* message, gpointer self);
    void onMessage(GstMessage* message, int generation);  // GUI thread
    DeviceError pipelineError() const;

    CdDrive drive_;
    mutable std::optional<CdToc> toc_;
    bool closed_ = false;

    mutable Mode mode_ = Mode::Stopped;
    std::int64_t stoppedAt_ = 0;  // the position while no pipeline runs
    bool atEnd_ = false;

    GstElement* pipeline_ = nullptr;
    std::unique_ptr<QObject> relay_;  // bus messages reach the GUI thread through it
    // Messages of a pipeline already taken down must not touch its successor.
    std::atomic<int> generation_{0};

    mutable std::mutex lock_;
    GstMessage* firstError_ = nullptr;  // filled on streaming threads
};

}  // namespace sonarium::media
