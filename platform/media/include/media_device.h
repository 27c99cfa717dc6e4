#pragma once
// One open device of the media device layer. A device is opened through
// openDevice() (device_open.h) and closed by close() or by destroying it.
// Requests return at once with a DeviceError; those that run on (play,
// record) report their end through a Notification.

#include "device_error.h"
#include "device_types.h"
#include "notification.h"
#include "time_format.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace sonarium::media {

class MediaDevice {
public:
    MediaDevice(DeviceKind kind, QString fileName);
    virtual ~MediaDevice();
    MediaDevice(const MediaDevice&) = delete;
    MediaDevice& operator=(const MediaDevice&) = delete;

    DeviceKind kind() const { return kind_; }
    const QString& fileName() const { return fileName_; }
    virtual Capabilities capabilities() const = 0;
    virtual Mode mode() const = 0;

    // Transport. Play starts from the current position, or from the start
    // when the position is at the end.
    virtual DeviceError play(Notification n = {});
    virtual DeviceError pause();
    virtual DeviceError resume(Notification n = {});
    virtual DeviceError stop();
    DeviceError seek(std::uint32_t to);  // in the current time format; waits
    // The same move without waiting for it, for a run of seeks such as a
    // thumb dragged: while one is under way only the last one asked for is
    // kept and made once it has landed, and the position reads as the last
    // one asked for until then. A device that cannot seek away waits.
    DeviceError seekSoon(std::uint32_t to);
    DeviceError seekToStart();
    DeviceError seekToEnd();
    // Next and Previous: to the end and the start; a device with tracks goes
    // by track while the track format is in force (the first second of a
    // track still counts as its start, so Previous there goes to the track
    // before). Both leave the device stopped where they went: what was
    // playing, paused or recording ends as Stop ends it, and the request
    // under way is aborted.
    DeviceError seekToNextTrack();
    DeviceError seekToPreviousTrack();
    // Moves by video frames, forward for a positive count; pauses playback.
    virtual DeviceError step(int frames);
    virtual DeviceError record(Notification n = {});
    virtual DeviceError save(const QString& path);
    virtual DeviceError eject();

    // Status, in the current time format.
    DeviceError position(std::uint32_t& out) const;
    DeviceError length(std::uint32_t& out) const;
    virtual DeviceError trackCount(std::uint32_t& out) const;
    DeviceError trackLength(int track, std::uint32_t& out) const;

    // A refused format leaves the previous one in force; the result is also
    // reported through the notification, when one is asked for.
    DeviceError setTimeFormat(TimeFormat format, Notification n = {});
    TimeFormat timeFormat() const { return timeFormat_; }

    // Video output: where the device draws and in which rectangle of that
    // window. Both do nothing on a device without video.
    virtual DeviceError setDisplayWindow(WindowHandle window);
    virtual DeviceError setDisplayRect(const DisplayRect& rect);

    // Video frames the output has drawn and dropped (late) since the file
    // was opened; false on a device that draws none.
    virtual bool frameCounts(std::uint64_t& drawn, std::uint64_t& dropped) const;

    // The title the medium's tags give, as the open medium has told it so
    // far; empty when it has none.
    virtual QString title() const { return {}; }
    // Called on the GUI thread whenever the medium tells a new title (its
    // tags come while it prerolls, and a stream may tell more as it plays).
    void watchTitle(std::function<void()> told) { titleTold_ = std::move(told); }

    // Ends every running request (its notification is aborted) and releases
    // the device. Never fails; the device is unusable afterwards.
    virtual void close();

protected:
    virtual bool supportsFormat(TimeFormat format) const;
    virtual DeviceError positionNs(std::int64_t& out) const = 0;
    virtual DeviceError lengthNs(std::int64_t& out) const = 0;
    virtual DeviceError trackLengthNs(int track, std::int64_t& out) const;
    // Where Next and Previous go, once the device has stopped.
    virtual DeviceError goToNextTrack();
    virtual DeviceError goToPreviousTrack();
    virtual DeviceError seekNs(std::int64_t ns) = 0;
    virtual DeviceError seekSoonNs(std::int64_t ns) { return seekNs(ns); }
    virtual Fraction frameRate() const { return {}; }

    // Conversions between the current format and nanoseconds; the CD device
    // overrides them for its track-relative format.
    virtual std::uint32_t toFormat(std::int64_t ns) const;
    virtual DeviceError fromFormat(std::uint32_t value, std::int64_t& ns) const;
    // A seek's target in nanoseconds: TO in the current format, within the length.
    DeviceError seekTarget(std::uint32_t to, std::int64_t& ns) const;

    void tellTitle() const
    {
        if (titleTold_)
            titleTold_();
    }

    PendingNotification pending_;

private:
    std::function<void()> titleTold_;
    DeviceKind kind_;
    QString fileName_;
    TimeFormat timeFormat_ = TimeFormat::Milliseconds;
};

}  // namespace sonarium::media
