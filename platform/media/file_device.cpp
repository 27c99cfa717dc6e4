// The file device: transport, position, recording and drawing; its
// pipeline is built in file_device_build.cpp.

#include "file_device.h"

#include "gst_names.h"

#include <QFile>
#include <chrono>
#include <cstring>

namespace sonarium::media {

namespace {

bool isVideoSinkElement(GstObject* object)
{
    if (!GST_IS_ELEMENT(object))
        return false;
    const char* klass = gst_element_get_metadata(GST_ELEMENT(object), GST_ELEMENT_METADATA_KLASS);
    return klass && std::strstr(klass, "Sink") && std::strstr(klass, "Video");
}

}  // namespace

FileDevice::FileDevice(DeviceKind kind, const QString& path) : PipelineDevice(kind, path) {}

FileDevice::~FileDevice() { release(); }

Capabilities FileDevice::capabilities() const
{
    Capabilities c;
    c.canPlay = true;
    c.canRecord = editor_.editable();
    c.canSave = editor_.editable();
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
    if (DeviceError e = settleEdit())
        return e;
    ns = std::clamp<std::int64_t>(ns, 0, length_);
    const DeviceError e = seekPipeline(ns);
    if (e && e.code != ErrorCode::DeviceNotReady)
        return e;
    atEnd_ = length_ > 0 && ns >= length_;
    return e;
}

DeviceError FileDevice::play(Notification n)
{
    if (mode_ == Mode::Recording) {
        if (DeviceError e = finishRecording())
            return e;
    }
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
    if (mode_ == Mode::Paused && pausedRecording_)
        return record(std::move(n));
    return PipelineDevice::resume(std::move(n));
}

DeviceError FileDevice::stop()
{
    pausedRecording_ = false;
    if (mode_ == Mode::Recording)
        return finishRecording();
    beginRun();
    pending_.finish(NotifyResult::Aborted);
    if (mode_ == Mode::Playing)
        gst_element_set_state(pipeline(), GST_STATE_PAUSED);
    mode_ = Mode::Stopped;
    return {};
}

DeviceError FileDevice::step(int frames)
{
    if (!hasVideo_ || !fps_.valid())
        return ErrorCode::NoVideo;
    if (frames == 0)
        return {};
    if (mode_ == Mode::Playing)
        pause();
    mode_ = Mode::Paused;
    if (frames < 0) {
        std::int64_t pos = 0;
        positionNs(pos);
        const std::uint32_t frame = nsToFrames(pos, fps_);
        const std::uint32_t back = static_cast<std::uint32_t>(-frames);
        return seekNs(framesToNs(frame > back ? frame - back : 0, fps_));
    }
    if (atEnd_)
        return {};
    beginRun();
    {
        std::lock_guard guard(stepLock_);
        stepDone_ = false;
    }
    // The step event goes to the video sink only (playbin sends a step in
    // buffers there), which answers with STEP_DONE once it holds the frame.
    GstEvent* event = gst_event_new_step(GST_FORMAT_BUFFERS, static_cast<guint64>(frames), 1.0, TRUE, FALSE);
    if (!gst_element_send_event(pipeline(), event))
        return ErrorCode::SeekFailed;
    std::unique_lock guard(stepLock_);
    if (!stepped_.wait_for(guard, std::chrono::milliseconds(kRequestTimeLimitMs), [this] { return stepDone_; }))
        return ErrorCode::DeviceNotReady;
    return {};
}

void FileDevice::onStreamingMessage(GstMessage* message)
{
    // A file with sound answers a step twice (video and audio sinks): the
    // picture's answer is the one that counts.
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_STEP_DONE && isVideoSinkElement(GST_MESSAGE_SRC(message))) {
        std::lock_guard guard(stepLock_);
        stepDone_ = true;
        stepped_.notify_all();
    }
}

void FileDevice::onEnd()
{
    atEnd_ = true;
    mode_ = Mode::Stopped;
    gst_element_set_state(pipeline(), GST_STATE_PAUSED);
    pending_.finish(NotifyResult::Successful);
}

void FileDevice::onFailure(GstMessage*)
{
    if (mode_ == Mode::Recording) {
        // The capture failed: what it got so far goes into the working copy.
        finishRecording();
        return;
    }
    mode_ = Mode::Stopped;
    gst_element_set_state(pipeline(), GST_STATE_PAUSED);
    pending_.finish(NotifyResult::Failure);
}

DeviceError FileDevice::record(Notification n)
{
    if (!editor_.editable())
        return ErrorCode::CannotRecord;
    if (mode_ == Mode::Recording) {
        pending_.replace(std::move(n));
        return {};
    }
    if (mode_ == Mode::Playing)
        stop();
    if (DeviceError e = settleEdit())
        return e;
    pausedRecording_ = false;
    std::int64_t start = 0;
    positionNs(start);
    beginRun();
    // An error of the capture comes across like the pipeline's own, tagged
    // with this recording's run.
    if (DeviceError e = editor_.startRecording(start, [this](GstMessage* m) { relay(m); }))
        return e;
    pending_.replace(std::move(n));
    mode_ = Mode::Recording;
    return {};
}

DeviceError FileDevice::finishRecording()
{
    mode_ = Mode::Stopped;
    beginRun();
    WaveEditor::Edit edit;
    // The working copy is finished beside the GUI thread; the device plays
    // it as soon as it is there, or when a request needs it first.
    const DeviceError e = editor_.finishRecording(edit, [this] { callOnGui([this] { settleEdit(); }); });
    pending_.finish(e || edit.captureError ? NotifyResult::Failure : NotifyResult::Aborted);
    if (e)
        return e;
    editLength_ = edit.lengthNs;
    editPosition_ = edit.insertEndNs;
    if (edit.captureError)
        return {ErrorCode::RecordFailed, QStringLiteral("se ha conservado lo grabado hasta el fallo")};
    return {};
}

DeviceError FileDevice::settleEdit()
{
    if (!editor_.editPending() || !running())
        return {};
    QString path;
    if (DeviceError e = editor_.waitForEdit(path))
        return e;
    if (DeviceError played = playFile(path)) {
        editor_.dropEdit();
        return played;
    }
    editor_.commitEdit();
    length_ = editor_.lengthNs();
    return seekNs(editPosition_);
}

DeviceError FileDevice::playFile(const QString& path)
{
    gchar* uri = gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr);
    if (!uri)
        return ErrorCode::RecordFailed;
    beginRun();
    gst_element_set_state(pipeline(), GST_STATE_READY);
    g_object_set(pipeline(), gst_names::kPropUri, uri, nullptr);
    g_free(uri);
    atEnd_ = false;
    gst_element_set_state(pipeline(), GST_STATE_PAUSED);
    return waitForRequest();
}

DeviceError FileDevice::save(const QString& path)
{
    if (path.isEmpty())
        return {};
    if (mode_ == Mode::Recording) {
        // A capture that failed part way is saved with what it got.
        if (DeviceError e = finishRecording(); e && !editor_.editPending())
            return e;
    }
    if (DeviceError e = settleEdit())
        return e;
    return editor_.save(path);
}

DeviceError FileDevice::setDisplayWindow(WindowHandle window)
{
    video_.setWindow(window);
    return hasVideo_ ? placeVideo() : DeviceError();
}

DeviceError FileDevice::setDisplayRect(const DisplayRect& rect)
{
    video_.setRect(rect);
    return hasVideo_ ? placeVideo() : DeviceError();
}

DeviceError FileDevice::placeVideo()
{
    if (DeviceError e = video_.apply())
        return e;
    refreshPicture();
    return {};
}

void FileDevice::refreshPicture()
{
    if (mode_ == Mode::Playing)
        return;  // the next frame comes at the new size anyway
    // A paused picture is redrawn at the new size by prerolling it again.
    std::int64_t pos = 0;
    positionNs(pos);
    if (!atEnd_)
        seekPipeline(pos);
    video_.expose();
}

void FileDevice::close()
{
    MediaDevice::close();
    release();
}

void FileDevice::release()
{
    editor_.abandon();
    teardown();
    video_.release();
    mode_ = Mode::NotReady;
}

}  // namespace sonarium::media
