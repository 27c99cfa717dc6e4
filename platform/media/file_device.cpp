// The file device: transport, position, recording and drawing; its
// pipeline is built in file_device_build.cpp.

#include "file_device.h"

#include "file_errors.h"
#include "gst_errors.h"
#include "gst_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstring>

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

DeviceError FileDevice::play(Notification n)
{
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
        setState(GST_STATE_PAUSED);
    mode_ = Mode::Stopped;
    return {};
}

DeviceError FileDevice::step(int frames)
{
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

bool FileDevice::frameCounts(std::uint64_t& drawn, std::uint64_t& dropped) const
{
    return video_.frameCounts(drawn, dropped);
}

void FileDevice::onStreamingMessage(GstMessage* message)
{
    // Each video frame an element drops for being late is posted alone.
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_QOS)
        return;
    GstObject* by = GST_MESSAGE_SRC(message);
    if (!GST_IS_ELEMENT(by))
        return;
    // Only the picture's way: decoders, converters and the sink of video.
    const gchar* klass = gst_element_get_metadata(GST_ELEMENT(by), GST_ELEMENT_METADATA_KLASS);
    GstFormat format = GST_FORMAT_UNDEFINED;
    gst_message_parse_qos_stats(message, &format, nullptr, nullptr);
    if (format != GST_FORMAT_BUFFERS || !klass || !std::strstr(klass, "Video"))
        return;
    guint64 streamTime = GST_CLOCK_TIME_NONE;
    gst_message_parse_qos(message, nullptr, nullptr, &streamTime, nullptr, nullptr);
    video_.noteDropped(by, GST_CLOCK_TIME_IS_VALID(streamTime) ? static_cast<std::int64_t>(streamTime) : -1);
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
    setState(GST_STATE_PAUSED);
    pending_.finish(NotifyResult::Successful);
}

void FileDevice::onFailure(GstMessage* error)
{
    if (mode_ == Mode::Recording) {
        // The capture failed: what it got so far goes into the working copy.
        if (isWriteError(error) &&
            noRoomFor(QDir::tempPath(), 64 * 1024, editor_.capturedBytes() + 64 * 1024))
            notice(ErrorCode::RecordNoSpace);
        // An input lost is a sound server gone: the output went with it.
        if (fromAudioInput(error) || fromAudioOutput(error)) {
            std::int64_t at = 0;
            positionNs(at);
            holdFault(ErrorCode::AudioOutputLost, at);
            setState(GST_STATE_NULL);
        }
        finishRecording();
        return;
    }
    // The rest of a capture that already ended says nothing new.
    if (fromAudioInput(error))
        return;
    if (fromAudioOutput(error))
        fail(ErrorCode::AudioOutputLost);
    else if (fileChanged())
        fail(ErrorCode::FileChanged);
    else
        fail();
}

void FileDevice::haltOnFault()
{
    // A sink of a lost server lets go of it at once: while any sink holds
    // the dead connection, new ones in this process would share it.
    setState(fault().code == ErrorCode::AudioOutputLost ? GST_STATE_NULL : GST_STATE_PAUSED);
}

DeviceError FileDevice::recover()
{
    if (DeviceError e = takeNotice())
        return e;
    if (fault().code != ErrorCode::AudioOutputLost)
        return fault();
    if (editor_.editPending())
        return {};  // the edit brings the pipeline up when it plays
    if (DeviceError e = outputBack())
        return e;
    // Down and up again: the sinks connect to the server as it is now.
    beginRun();
    setState(GST_STATE_NULL);
    setState(GST_STATE_PAUSED);
    if (waitForRequest()) {
        setState(GST_STATE_NULL);
        holdFault(ErrorCode::AudioOutputLost, faultAtNs());
        return fault();
    }
    return seekPipeline(std::clamp<std::int64_t>(faultAtNs(), 0, length_));
}

void FileDevice::restartOutput()
{
    // Where the playback was: the last position answered, or the picture
    // last shown when it is further on (nothing answered since a seek).
    const std::int64_t at = std::clamp<std::int64_t>(std::max(follower_.lastAnswer(), video_.pictureTime()), 0, length_);
    beginRun();
    // The picture stays as it is until the playback goes on: the start of
    // the film, shown on the way back up, is not part of it.
    video_.holdPicture(at);
    setState(GST_STATE_NULL);
    // A new sound sink: the old one's clock keeps the time it jumped to.
    replaceSoundSink();
    setState(GST_STATE_PAUSED);
    DeviceError e = waitForRequest();
    if (!e)
        e = seekPipeline(at);
    if (e) {
        video_.releasePicture();
        fail(e);
        return;
    }
    setState(GST_STATE_PLAYING);
    video_.releasePicture();
}

bool FileDevice::fileChanged() const
{
    QFile file(playingPath_);
    if (playingPath_.isEmpty() || !file.exists())
        return false;
    return !file.open(QIODevice::ReadOnly) || file.size() < playingSize_;
}

void FileDevice::notePlaying(const QString& path)
{
    playingPath_ = path;
    playingSize_ = QFileInfo(path).size();
}

DeviceError FileDevice::record(Notification n)
{
    if (!editor_.editable())
        return ErrorCode::CannotRecord;
    if (DeviceError e = recover(); e && e.code != ErrorCode::AudioOutputLost)
        return e;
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
    const DeviceError e = editor_.finishRecording(edit, [this] {
        callOnGui([this] {
            // Nobody waits for this: a failure is said at the next request.
            const DeviceError settled = settleEdit();
            if (settled && settled.code != ErrorCode::AudioOutputLost)
                notice(settled);
        });
    });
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
    if (DeviceError e = editor_.waitForEdit(path, kRequestTimeLimitMs))
        return e;
    const DeviceError played = playFile(path);
    if (played && played.code != ErrorCode::AudioOutputLost) {
        editor_.dropEdit();
        return played;
    }
    // Without a sound output the edit is kept all the same: it can be
    // saved, and it plays once the output is back.
    editor_.commitEdit();
    length_ = editor_.lengthNs();
    if (played) {
        holdFault(played, editPosition_);
        return played;
    }
    return seekNs(editPosition_);
}

DeviceError FileDevice::playFile(const QString& path)
{
    gchar* uri = gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr);
    if (!uri)
        return ErrorCode::RecordFailed;
    beginRun();
    // After the output was lost the sinks must connect afresh.
    const bool outputLost = fault().code == ErrorCode::AudioOutputLost;
    setState(outputLost ? GST_STATE_NULL : GST_STATE_READY);
    g_object_set(pipeline(), gst_names::kPropUri, uri, nullptr);
    g_free(uri);
    atEnd_ = false;
    notePlaying(path);
    if (DeviceError e = outputBack())
        return e;
    setState(GST_STATE_PAUSED);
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
    if (DeviceError e = settleEdit(); e && e.code != ErrorCode::AudioOutputLost)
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
    bool moved = false;
    if (DeviceError e = video_.apply(moved))
        return e;
    if (mode_ == Mode::Playing) {
        video_.pictureMade();  // the next frame comes at the new size anyway
        return {};
    }
    // A still picture put where it already was needs nothing. One moved is
    // drawn again, or made anew for its new place, once the window is done:
    // a window's resize comes as several calls, each one a place of its own.
    if (moved && !refitQueued_) {
        refitQueued_ = true;
        callOnGui([this] {
            refitQueued_ = false;
            refreshPicture();
        });
    }
    return {};
}

void FileDevice::refreshPicture()
{
    if (mode_ != Mode::Playing && !fault() && !video_.pictureFits()) {
        // A still picture is made again for its new place by prerolling it
        // again.
        std::int64_t pos = 0;
        positionNs(pos);
        if (!atEnd_)
            seekPipeline(pos);
    }
    video_.pictureMade();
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
    video_.unhook();
    teardown();
    video_.release();
    mode_ = Mode::NotReady;
}

}  // namespace sonarium::media
