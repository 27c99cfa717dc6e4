// The file device: its transport and its position. Its pipeline is built
// in file_device_build.cpp, and it has a file for each of its other jobs:
// file_device_faults.cpp, file_device_recording.cpp, file_device_video.cpp.

#include "file_device.h"

#include <algorithm>
#include <cstdint>

namespace sonarium::media {

FileDevice::FileDevice(DeviceKind kind, const QString& path) : PipelineDevice(kind, path) {}

FileDevice::~FileDevice() { release(); }

Capabilities FileDevice::capabilities() const
{
    Capabilities c;
    c.canPlay = true;
    c.canRecord = editor_.editable();
    c.hasVideo = hasVideo_;
    c.canStep = hasVideo_ && fps_.valid();
    return c;
}

DeviceError FileDevice::positionNs(std::int64_t& out) const
{
    if (mode_ == Mode::Recording) {
        out = editor_.recordStartNs() + editor_.recordedNs();
        return {};
    }
    if (editor_.editPending()) {
        out = editPosition_;
        return {};
    }
    if (fault()) {
        out = faultAtNs();
        return {};
    }
    // Where the user moved it, not where the pipeline is on its way from.
    if (seekingAhead()) {
        out = seekAheadTo();
        return {};
    }
    if (atEnd_) {
        out = length_;
        return {};
    }
    const bool playing = mode_ == Mode::Playing && !endPosted();
    const std::int64_t now = static_cast<std::int64_t>(g_get_monotonic_time()) * 1000;
    if (playing) {
        if (const auto followed = follower_.follow(now, currentRun())) {
            out = std::min<std::int64_t>(*followed, length_);
            return {};
        }
    }
    gint64 pos = 0;
    if (!gst_element_query_position(pipeline(), GST_FORMAT_TIME, &pos) || pos < 0)
        pos = 0;
    // Looked at after the reading, which the clock may have spoilt, and
    // before the end: an output whose clock is lost lets the end through
    // at once.
    if (mode_ == Mode::Playing && clockLost()) {
        restartWhenClockLost();
        out = std::min(follower_.lastAnswer(), length_);
        return {};
    }
    bool steady = false;
    if (playing) {
        GstState state = GST_STATE_VOID_PENDING, pending = GST_STATE_VOID_PENDING;
        steady = gst_element_get_state(pipeline(), &state, &pending, 0) == GST_STATE_CHANGE_SUCCESS &&
                 state == GST_STATE_PLAYING && pending == GST_STATE_VOID_PENDING;
    }
    pos = follower_.reading(pos, now, currentRun(), steady);
    out = std::min<std::int64_t>(pos, length_);
    return {};
}

DeviceError FileDevice::lengthNs(std::int64_t& out) const
{
    out = editor_.editPending() ? editLength_ : length_;
    if (mode_ == Mode::Recording)
        out += editor_.recordedNs();
    return {};
}

DeviceError FileDevice::seekNs(std::int64_t ns)
{
    // This seek goes where the ones still to be sent would have.
    if (DeviceError e = settleSeeks(false))
        return e;
    if (DeviceError e = recover())
        return e;
    if (DeviceError e = settleEdit())
        return e;
    ns = std::clamp<std::int64_t>(ns, 0, length_);
    const DeviceError e = seekPipeline(ns);
    if (e && e.code != ErrorCode::DeviceNotReady)
        return e;
    video_.pictureMade();
    video_.sentFrom();
    atEnd_ = length_ > 0 && ns >= length_;
    // Where the output goes on from if it has to be brought up anew.
    follower_.movedTo(ns);
    return e;
}

DeviceError FileDevice::seekSoonNs(std::int64_t ns)
{
    // A recording, an edit still being written or a fault are settled by a
    // waited seek, as is a device whose pipeline is down.
    if (mode_ == Mode::Recording || editor_.editPending() || fault() || !running())
        return seekNs(ns);
    if (DeviceError e = recover())
        return e;
    ns = std::clamp<std::int64_t>(ns, 0, length_);
    if (DeviceError e = seekPipelineSoon(ns))
        return e;
    video_.pictureMade();
    video_.sentFrom();
    atEnd_ = length_ > 0 && ns >= length_;
    follower_.movedTo(ns);
    return {};
}

DeviceError FileDevice::play(Notification n)
{
    if (DeviceError e = settleSeeks())
        return e;
    if (mode_ == Mode::Recording) {
        if (DeviceError e = finishRecording())
            return e;
    }
    if (DeviceError e = recover())
        return e;
    if (DeviceError e = settleEdit())
        return e;
    if (atEnd_ || mode_ == Mode::Stopped) {
        std::int64_t pos = 0;
        positionNs(pos);
        if (atEnd_ || pos >= length_) {
            if (DeviceError e = seekNs(0))
                return e;
        }
    }
    return startPlaying(std::move(n));
}

DeviceError FileDevice::pause()
{
    if (DeviceError e = settleSeeks())
        return e;
    if (mode_ == Mode::Recording) {
        DeviceError e = finishRecording();
        mode_ = Mode::Paused;
        pausedRecording_ = true;
        return e;
    }
    return PipelineDevice::pause();
}

DeviceError FileDevice::resume(Notification n)
{
    if (DeviceError e = settleSeeks())
        return e;
    if (mode_ == Mode::Paused && pausedRecording_)
        return record(std::move(n));
    return PipelineDevice::resume(std::move(n));
}

DeviceError FileDevice::stop()
{
    if (DeviceError e = settleSeeks())
        return e;
    pausedRecording_ = false;
    if (mode_ == Mode::Recording)
        return finishRecording();
    beginRun();
    pending_.finish(NotifyResult::Aborted);
    if (mode_ == Mode::Playing)
        setState(GST_STATE_PAUSED);
    mode_ = Mode::Stopped;
    return {};
}

DeviceError FileDevice::step(int frames)
{
    if (DeviceError e = settleSeeks())
        return e;
    if (!hasVideo_ || !fps_.valid())
        return ErrorCode::NoVideo;
    if (frames == 0)
        return {};
    if (DeviceError e = recover())
        return e;
    if (mode_ == Mode::Playing)
        pause();
    mode_ = Mode::Paused;
    if (frames > 0 && atEnd_)
        return {};
    // A step is a seek to the frame it lands on. A step event would have
    // the video sink count the frames itself, but after a flush an MPEG
    // program stream can hand it frames it never counts, and its answer
    // never comes; a seek lands on the frame in every file.
    std::int64_t pos = 0;
    positionNs(pos);
    const std::int64_t frame = std::int64_t(nsToFrames(pos, fps_)) + frames;
    if (frame <= 0)
        return seekNs(0);
    const std::int64_t last = nsToFrames(length_, fps_);
    return seekNs(frame >= last ? length_ : framesToNs(static_cast<std::uint32_t>(frame), fps_));
}

void FileDevice::onEnd()
{
    // A file cut short under us ends early: that is no end of the sound.
    if (fileChanged()) {
        fail(ErrorCode::FileChanged);
        return;
    }
    atEnd_ = true;
    mode_ = Mode::Stopped;
    // Pausing the sound sink waits for the sound server: one that stopped
    // answering holds it, and the output is then lost once the end is told.
    if (!pipelineHeld() && changeStateWithin(GST_STATE_PAUSED, QDeadlineTimer(kRequestTimeLimitMs), ErrorCode::AudioOutputLost,
                                                 StateWait::CallOnly) && pipelineHeld())
        holdFault(ErrorCode::AudioOutputLost, length_);
    pending_.finish(NotifyResult::Successful);
}

void FileDevice::close()
{
    MediaDevice::close();
    release();
}

void FileDevice::release()
{
    dropSeeks();
    editor_.abandon();
    video_.unhook();
    teardown();
    video_.release();
    mode_ = Mode::NotReady;
}

}  // namespace sonarium::media
