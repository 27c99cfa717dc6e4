#include "pipeline_device.h"

#include "device_open.h"
#include "gst_names.h"
#include "gst_setup.h"
#include "length_scan.h"
#include "media_outputs.h"
#include "mpeg_ps_length.h"
#include "soundfont.h"
#include "stalled_stream.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <cstring>
#include <gst/pbutils/missing-plugins.h>
#include <gst/video/videooverlay.h>

namespace sonarium::media {

namespace {

// The longest a request that waits for the pipeline (pause, seek, step) may
// block the GUI thread.
constexpr int kRequestTimeLimitMs = 5000;
// Bound on reading a whole file to learn its true length.
constexpr int kScanTimeLimitMs = 8000;

struct MessageRef {
    GstMessage* message;
    explicit MessageRef(GstMessage* m) : message(gst_message_ref(m)) {}
    ~MessageRef() { gst_message_unref(message); }
};

bool isVideoSinkElement(GstObject* object)
{
    if (!GST_IS_ELEMENT(object))
        return false;
    const char* klass = gst_element_get_metadata(GST_ELEMENT(object), GST_ELEMENT_METADATA_KLASS);
    return klass && std::strstr(klass, "Sink") && std::strstr(klass, "Video");
}

// Names a format nobody here decodes: GStreamer's description, and the
// stream's four-letter code where the container gives one, since for an
// unknown codec that code is all a user can look up.
QString missingFormat(GstMessage* message)
{
    gchar* description = gst_missing_plugin_message_get_description(message);
    QString text = QString::fromUtf8(description);
    g_free(description);
    const GstStructure* s = gst_message_get_structure(message);
    const GstCaps* caps = nullptr;
    if (s && gst_structure_has_field_typed(s, "detail", GST_TYPE_CAPS))
        caps = gst_value_get_caps(gst_structure_get_value(s, "detail"));
    guint fourcc = 0;
    gint signedFourcc = 0;
    const GstStructure* format = caps && !gst_caps_is_empty(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
    if (format && gst_structure_get_int(format, "fourcc", &signedFourcc))
        fourcc = static_cast<guint>(signedFourcc);
    else if (format)
        gst_structure_get_uint(format, "fourcc", &fourcc);
    if (fourcc != 0) {
        const char code[5] = {char(fourcc & 0xFF), char((fourcc >> 8) & 0xFF), char((fourcc >> 16) & 0xFF),
                              char((fourcc >> 24) & 0xFF), 0};
        text += QStringLiteral(", código «%1»").arg(QString::fromLatin1(code));
    }
    return text;
}

}  // namespace

PipelineDevice::PipelineDevice(DeviceKind kind, const QString& path)
    : MediaDevice(kind, path), relay_(std::make_unique<QObject>())
{
}

PipelineDevice::~PipelineDevice() { release(); }

std::unique_ptr<MediaDevice> PipelineDevice::open(const OpenRequest& request, const ContentType& type,
                                                  DeviceError& error)
{
    std::unique_ptr<PipelineDevice> device(new PipelineDevice(type.kind, request.fileName));
    error = device->build(request, type);
    if (!error)
        error = device->preroll(request.timeLimitMs);
    if (error)
        return nullptr;  // the destructor takes the pipeline down
    device->readStreams(request.fileName, type);
    return device;
}

DeviceError PipelineDevice::build(const OpenRequest& request, const ContentType& type)
{
    window_ = request.displayWindow;
    DeviceError e = type.kind == DeviceKind::Sequencer ? buildSequencer(request.fileName)
                                                         : buildPlaybin(request.fileName);
    if (e)
        return e;
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, &PipelineDevice::onSyncMessage, this, nullptr);
    gst_object_unref(bus);
    return {};
}

DeviceError PipelineDevice::buildPlaybin(const QString& path)
{
    pipeline_ = gst_element_factory_make(gst_names::kPlaybin, nullptr);
    if (!pipeline_)
        return {ErrorCode::MissingPlugin, QStringLiteral("playbin")};
    gst_object_ref_sink(pipeline_);
    isPlaybin_ = true;

    GError* err = nullptr;
    gchar* uri = gst_filename_to_uri(QFile::encodeName(path).constData(), &err);
    if (!uri) {
        DeviceError e{ErrorCode::FileNotFound, QString::fromUtf8(err ? err->message : "")};
        g_clear_error(&err);
        return e;
    }
    g_object_set(pipeline_, gst_names::kPropUri, uri, gst_names::kPropFlags, gst_names::kPlaybinFlags, nullptr);
    g_free(uri);

    if (GstElement* sink = makeVideoSink(videoOutput())) {
        videoSink_ = GST_ELEMENT(gst_object_ref_sink(sink));
        g_object_set(pipeline_, gst_names::kPropVideoSink, videoSink_, nullptr);
        if (videoSinkConverts(videoOutput()))
            g_object_set(pipeline_, gst_names::kPropFlags, gst_names::kPlaybinFlags | gst_names::kPlaybinNativeVideo,
                         nullptr);
    }
    // The sink must not take the keyboard and mouse of the window it draws
    // into, or the window's shortcuts stop working over the video.
    gst_video_overlay_handle_events(GST_VIDEO_OVERLAY(pipeline_), FALSE);
    videoWindow_.onUncovered([this] {
        if (pipeline_ && hasVideo_)
            gst_video_overlay_expose(GST_VIDEO_OVERLAY(pipeline_));
    });
    // Hand the sink its window before it prerolls, or it opens one of its own.
    applyVideoArea();
    return {};
}

DeviceError PipelineDevice::buildSequencer(const QString& path)
{
    const QString soundfont = findSoundfont();
    if (soundfont.isEmpty())
        return ErrorCode::NoSoundfont;
    GstElement* source = gst_element_factory_make(gst_names::kFilesrc, nullptr);
    GstElement* parse = gst_element_factory_make(gst_names::kMidiParse, nullptr);
    GstElement* synth = gst_element_factory_make(gst_names::kFluidDec, nullptr);
    GstElement* convert = gst_element_factory_make(gst_names::kAudioConvert, nullptr);
    GstElement* resample = gst_element_factory_make(gst_names::kAudioResample, nullptr);
    GstElement* sink = gst_element_factory_make(gst_names::kAutoAudioSink, nullptr);
    GstElement* all[] = {source, parse, synth, convert, resample, sink};
    for (GstElement* e : all) {
        if (!e) {
            for (GstElement* other : all)
                if (other)
                    gst_object_unref(gst_object_ref_sink(other));
            return ErrorCode::NoMidiSupport;
        }
    }
    pipeline_ = GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr)));
    g_object_set(source, gst_names::kPropLocation, QFile::encodeName(path).constData(), nullptr);
    g_object_set(synth, gst_names::kPropSoundfont, QFile::encodeName(soundfont).constData(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline_), source, parse, synth, convert, resample, sink, nullptr);
    if (!gst_element_link_many(source, parse, synth, convert, resample, sink, nullptr))
        return ErrorCode::NoMidiSupport;
    return {};
}

DeviceError PipelineDevice::preroll(int timeLimitMs)
{
    if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE) {
        if (DeviceError e = waitForState(timeLimitMs, true); e.code == ErrorCode::OpenTimeout)
            return e;
    }
    std::lock_guard guard(lock_);
    // A stream that needs a plugin we do not have is refused even when the
    // rest of the file would play: a film without its picture is no film.
    if (!missing_.isEmpty())
        return {ErrorCode::MissingPlugin, missing_.join(QStringLiteral(", "))};
    if (firstError_)
        return errorFrom(firstError_);
    GstState state = GST_STATE_NULL;
    gst_element_get_state(pipeline_, &state, nullptr, 0);
    if (state != GST_STATE_PAUSED)
        return ErrorCode::CorruptFile;
    return {};
}

DeviceError PipelineDevice::waitForState(int timeLimitMs, bool prerolling)
{
    // While prerolling, the wait is cut into short slices so that it ends as
    // soon as the pipeline can no longer get ready: an error came in (it
    // does not always end the pending state change), or streaming stopped
    // with nothing reaching the sinks (see stalled_stream.h). The stop must
    // last a while, so that a short stream's end on its way to the sinks is
    // not taken for it.
    constexpr int kSliceMs = 25;
    constexpr int kStalledForMs = 1000;
    int stalledMs = 0;
    GstStateChangeReturn r = GST_STATE_CHANGE_ASYNC;
    for (int waited = 0; waited < timeLimitMs; waited += kSliceMs) {
        const int slice = prerolling ? std::min(kSliceMs, timeLimitMs - waited) : timeLimitMs;
        r = gst_element_get_state(pipeline_, nullptr, nullptr, static_cast<GstClockTime>(slice) * GST_MSECOND);
        if (r != GST_STATE_CHANGE_ASYNC || !prerolling)
            break;
        {
            std::lock_guard guard(lock_);
            if (firstError_)
                return errorFrom(firstError_);
        }
        stalledMs = hasPausedStreamingTask(pipeline_) ? stalledMs + slice : 0;
        if (stalledMs >= kStalledForMs)
            return ErrorCode::CorruptFile;
    }
    if (r == GST_STATE_CHANGE_ASYNC)
        return ErrorCode::OpenTimeout;
    if (r == GST_STATE_CHANGE_FAILURE) {
        std::lock_guard guard(lock_);
        return firstError_ ? errorFrom(firstError_) : DeviceError(ErrorCode::PlaybackFailed);
    }
    return {};
}

void PipelineDevice::readStreams(const QString& path, const ContentType& type)
{
    gint64 duration = -1;
    if (!gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &duration))
        duration = -1;
    if (type.kind == DeviceKind::DigitalVideo && type.systemStream) {
        if (auto length = mpegProgramStreamLength(path))
            duration = *length;
    } else if (type.lengthNeedsScan() || duration <= 0) {
        if (auto scanned = scanLength(path, kScanTimeLimitMs))
            duration = *scanned;
    }
    length_ = std::max<gint64>(duration, 0);
    playing_ = path;
    if (type.kind == DeviceKind::WaveAudio && !readWaveLayout(path, layout_)) {
        // The samples themselves say how long a wave lasts, to the sample.
        length_ = layout_.nsOf(layout_.dataSize);
        editable_ = !layout_.rawFormat().isEmpty();
    }

    if (!isPlaybin_)
        return;
    if (type.kind != DeviceKind::DigitalVideo) {
        videoWindow_.destroy();
        return;
    }
    gint videoStreams = 0;
    g_object_get(pipeline_, gst_names::kPropNVideo, &videoStreams, nullptr);
    if (videoStreams <= 0)
        return;
    GstPad* pad = nullptr;
    g_signal_emit_by_name(pipeline_, "get-video-pad", 0, &pad);
    if (!pad)
        return;
    if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        hasVideo_ = true;
        gst_structure_get_int(s, "width", &videoWidth_);
        gst_structure_get_int(s, "height", &videoHeight_);
        gst_structure_get_fraction(s, "framerate", &fps_.num, &fps_.den);
        gst_caps_unref(caps);
    }
    gst_object_unref(pad);
    if (!hasVideo_)
        videoWindow_.destroy();
}

Capabilities PipelineDevice::capabilities() const
{
    Capabilities c;
    c.canPlay = true;
    c.canRecord = editable_;
    c.canSave = editable_;
    c.hasVideo = hasVideo_;
    c.canStep = hasVideo_ && fps_.valid();
    return c;
}

DeviceError PipelineDevice::positionNs(std::int64_t& out) const
{
    if (mode_ == Mode::Recording) {
        out = recordStartNs_ + layout_.nsOf(recorder_.bytes());
        return {};
    }
    if (atEnd_) {
        out = length_;
        return {};
    }
    gint64 pos = 0;
    if (!gst_element_query_position(pipeline_, GST_FORMAT_TIME, &pos) || pos < 0)
        pos = 0;
    out = std::min<std::int64_t>(pos, length_);
    return {};
}

DeviceError PipelineDevice::lengthNs(std::int64_t& out) const
{
    out = length_;
    if (mode_ == Mode::Recording)
        out += layout_.nsOf(recorder_.bytes());
    return {};
}

DeviceError PipelineDevice::seekNs(std::int64_t ns)
{
    ns = std::clamp<std::int64_t>(ns, 0, length_);
    const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    if (!gst_element_seek_simple(pipeline_, GST_FORMAT_TIME, flags, ns))
        return ErrorCode::SeekFailed;
    if (DeviceError e = waitForState(kRequestTimeLimitMs); e && e.code != ErrorCode::OpenTimeout)
        return e;
    atEnd_ = length_ > 0 && ns >= length_;
    return {};
}

DeviceError PipelineDevice::play(Notification n)
{
    if (mode_ == Mode::Recording) {
        if (DeviceError e = finishRecording())
            return e;
    }
    if (atEnd_ || mode_ == Mode::Stopped) {
        std::int64_t pos = 0;
        positionNs(pos);
        if (atEnd_ || pos >= length_) {
            if (DeviceError e = seekNs(0))
                return e;
        }
    }
    pending_.replace(std::move(n));
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        pending_.finish(NotifyResult::Failure);
        return ErrorCode::PlaybackFailed;
    }
    mode_ = Mode::Playing;
    return {};
}

DeviceError PipelineDevice::pause()
{
    if (mode_ == Mode::Recording) {
        DeviceError e = finishRecording();
        mode_ = Mode::Paused;
        pausedRecording_ = true;
        return e;
    }
    if (mode_ != Mode::Playing)
        return {};
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    mode_ = Mode::Paused;
    pending_.finish(NotifyResult::Aborted);
    if (DeviceError e = waitForState(kRequestTimeLimitMs); e && e.code != ErrorCode::OpenTimeout)
        return e;
    return {};
}

DeviceError PipelineDevice::resume(Notification n)
{
    if (mode_ == Mode::Paused && pausedRecording_)
        return record(std::move(n));
    if (mode_ != Mode::Paused)
        return play(std::move(n));
    pending_.replace(std::move(n));
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    mode_ = Mode::Playing;
    return {};
}

DeviceError PipelineDevice::stop()
{
    pausedRecording_ = false;
    if (mode_ == Mode::Recording)
        return finishRecording();
    pending_.finish(NotifyResult::Aborted);
    if (mode_ == Mode::Playing)
        gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    mode_ = Mode::Stopped;
    return {};
}

DeviceError PipelineDevice::step(int frames)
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
    {
        std::lock_guard guard(lock_);
        stepDone_ = false;
    }
    // The step event goes to the video sink only (playbin sends a step in
    // buffers there), which answers with STEP_DONE once it holds the frame.
    GstEvent* event = gst_event_new_step(GST_FORMAT_BUFFERS, static_cast<guint64>(frames), 1.0, TRUE, FALSE);
    if (!gst_element_send_event(pipeline_, event))
        return ErrorCode::SeekFailed;
    std::unique_lock guard(lock_);
    if (!stepped_.wait_for(guard, std::chrono::milliseconds(kRequestTimeLimitMs), [this] { return stepDone_; }))
        return ErrorCode::SeekFailed;
    return {};
}

DeviceError PipelineDevice::record(Notification n)
{
    if (!editable_)
        return ErrorCode::CannotRecord;
    if (mode_ == Mode::Recording) {
        pending_.replace(std::move(n));
        return {};
    }
    if (mode_ == Mode::Playing)
        stop();
    pausedRecording_ = false;
    std::int64_t start = 0;
    positionNs(start);

    auto capture = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("sonarium-grabacion-XXXXXX.raw")));
    if (!capture->open())
        return {ErrorCode::RecordFailed, capture->errorString()};
    capture->close();
    if (DeviceError e = recorder_.start(layout_, capture->fileName()))
        return e;
    capture_ = std::move(capture);
    recordStartNs_ = layout_.nsOf(layout_.bytesAt(start));
    pending_.replace(std::move(n));
    mode_ = Mode::Recording;
    return {};
}

DeviceError PipelineDevice::finishRecording()
{
    mode_ = Mode::Stopped;
    DeviceError result = recorder_.finish();
    pending_.finish(result ? NotifyResult::Failure : NotifyResult::Aborted);

    // The edited sound: what played so far with the capture inserted at the
    // point where recording started.
    auto edited = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("sonarium-edicion-XXXXXX.wav")));
    QFile source(playing_);
    QFile captured(capture_ ? capture_->fileName() : QString());
    if (!edited->open() || !source.open(QIODevice::ReadOnly) || !captured.open(QIODevice::ReadOnly))
        return {ErrorCode::RecordFailed, edited->errorString()};
    const qint64 insertedBytes = captured.size() - captured.size() % std::max(layout_.blockAlign, 1);
    if (DeviceError e = writeWithInsert(source, layout_, captured, layout_.bytesAt(recordStartNs_), *edited))
        return {ErrorCode::RecordFailed, e.detail};
    if (!edited->flush())
        return {ErrorCode::RecordFailed, edited->errorString()};
    edited->close();
    captured.close();
    capture_.reset();

    WaveLayout layout;
    if (DeviceError e = readWaveLayout(edited->fileName(), layout))
        return {ErrorCode::RecordFailed, e.text()};
    if (DeviceError e = playFile(edited->fileName()))
        return e;
    layout_ = layout;
    workingCopy_ = std::move(edited);  // the previous copy goes now that nothing plays it
    length_ = layout_.nsOf(layout_.dataSize);
    unsaved_ = true;
    if (DeviceError e = seekNs(recordStartNs_ + layout_.nsOf(insertedBytes)))
        return e;
    return result;
}

DeviceError PipelineDevice::playFile(const QString& path)
{
    GError* err = nullptr;
    gchar* uri = gst_filename_to_uri(QFile::encodeName(path).constData(), &err);
    if (!uri) {
        g_clear_error(&err);
        return ErrorCode::RecordFailed;
    }
    gst_element_set_state(pipeline_, GST_STATE_READY);
    g_object_set(pipeline_, gst_names::kPropUri, uri, nullptr);
    g_free(uri);
    atEnd_ = false;
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    if (DeviceError e = waitForState(kRequestTimeLimitMs))
        return e;
    playing_ = path;
    return {};
}

DeviceError PipelineDevice::save(const QString& path)
{
    if (path.isEmpty())
        return {};
    if (mode_ == Mode::Recording) {
        if (DeviceError e = finishRecording())
            return e;
    }
    if (!unsaved_ || !workingCopy_)
        return {};  // nothing was recorded: the file stays as it is
    if (DeviceError e = replaceFileAtomically(workingCopy_->fileName(), path))
        return e;
    unsaved_ = false;
    return {};
}

DeviceError PipelineDevice::setDisplayWindow(WindowHandle window)
{
    window_ = window;
    if (!hasVideo_)
        return {};
    return applyVideoArea();
}

DeviceError PipelineDevice::setDisplayRect(const DisplayRect& rect)
{
    rect_ = rect;
    rectSet_ = true;
    if (!hasVideo_)
        return {};
    return applyVideoArea();
}

DeviceError PipelineDevice::applyVideoArea()
{
    if (!isPlaybin_)
        return {};
    WindowHandle target = 0;
    int width = 0, height = 0;
    bool scale = true;
    if (window_ != 0) {
        int x = 0, y = 0;
        if (!videoWindow_.sizeOf(window_, width, height)) {
            window_ = 0;  // a window that does not exist is forgotten
            videoWindow_.destroy();
            return ErrorCode::InvalidWindow;
        }
        if (rectSet_ && rect_.naturalSize() && videoWidth_ > 0) {
            x = rect_.left;
            y = rect_.top;
            width = videoWidth_;
            height = videoHeight_;
            scale = false;
        } else if (rectSet_ && !rect_.naturalSize()) {
            x = rect_.left;
            y = rect_.top;
            width = std::max(rect_.right - rect_.left, 1);
            height = std::max(rect_.bottom - rect_.top, 1);
        }
        target = videoWindow_.place(window_, x, y, width, height);
    } else {
        videoWindow_.destroy();
    }
    setVideoSinkSize(videoSink_, scale ? width : 0, scale ? height : 0);
    if (target != drawnIn_) {
        drawnIn_ = target;
        gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(pipeline_), static_cast<guintptr>(target));
    }
    if (hasVideo_)
        refreshPicture();
    return {};
}

void PipelineDevice::refreshPicture()
{
    if (mode_ == Mode::Playing)
        return;  // the next frame comes at the new size anyway
    // A paused picture is redrawn at the new size by prerolling it again.
    std::int64_t pos = 0;
    positionNs(pos);
    const bool wasAtEnd = atEnd_;
    const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    if (!wasAtEnd && gst_element_seek_simple(pipeline_, GST_FORMAT_TIME, flags, pos))
        waitForState(kRequestTimeLimitMs);
    gst_video_overlay_expose(GST_VIDEO_OVERLAY(pipeline_));
}

void PipelineDevice::close()
{
    MediaDevice::close();
    release();
}

void PipelineDevice::release()
{
    if (!pipeline_)
        return;
    if (mode_ == Mode::Recording)
        recorder_.finish();
    // Stop the streaming threads first, then detach the handler, so that no
    // thread can still be inside it; queued messages die with the relay.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_bus_set_flushing(bus, TRUE);
    gst_object_unref(bus);
    relay_.reset();
    videoWindow_.destroy();
    if (videoSink_)
        gst_object_unref(videoSink_);
    videoSink_ = nullptr;
    gst_object_unref(pipeline_);
    pipeline_ = nullptr;
    std::lock_guard guard(lock_);
    if (firstError_)
        gst_message_unref(firstError_);
    firstError_ = nullptr;
    mode_ = Mode::NotReady;
}

GstBusSyncReply PipelineDevice::onSyncMessage(GstBus*, GstMessage* message, gpointer data)
{
    auto* self = static_cast<PipelineDevice*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
        std::lock_guard guard(self->lock_);
        if (!self->firstError_)
            self->firstError_ = gst_message_ref(message);
        break;
    }
    case GST_MESSAGE_ELEMENT:
        if (gst_is_missing_plugin_message(message)) {
            const QString text = missingFormat(message);
            std::lock_guard guard(self->lock_);
            self->missing_ << text;
        }
        break;
    case GST_MESSAGE_STEP_DONE:
        if (isVideoSinkElement(GST_MESSAGE_SRC(message))) {
            std::lock_guard guard(self->lock_);
            self->stepDone_ = true;
            self->stepped_.notify_all();
        }
        break;
    default: break;
    }
    // Everything else is the GUI thread's business.
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    if ((type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) && self->relay_) {
        auto ref = std::make_shared<MessageRef>(message);
        QMetaObject::invokeMethod(
            self->relay_.get(), [self, ref] { self->onMessage(ref->message); }, Qt::QueuedConnection);
    }
    // A handler that drops a message owns it.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void PipelineDevice::onMessage(GstMessage* message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        if (mode_ != Mode::Playing)
            return;
        atEnd_ = true;
        mode_ = Mode::Stopped;
        gst_element_set_state(pipeline_, GST_STATE_PAUSED);
        pending_.finish(NotifyResult::Successful);
        break;
    case GST_MESSAGE_ERROR:
        mode_ = Mode::Stopped;
        gst_element_set_state(pipeline_, GST_STATE_PAUSED);
        pending_.finish(NotifyResult::Failure);
        break;
    default: break;
    }
}

DeviceError PipelineDevice::errorFrom(GstMessage* message) const
{
    GError* err = nullptr;
    gst_message_parse_error(message, &err, nullptr);
    const QString detail = QString::fromUtf8(err ? err->message : "");
    ErrorCode code = ErrorCode::CorruptFile;
    if (err && err->domain == GST_RESOURCE_ERROR) {
        switch (err->code) {
        case GST_RESOURCE_ERROR_NOT_FOUND: code = ErrorCode::FileNotFound; break;
        case GST_RESOURCE_ERROR_OPEN_READ:
        case GST_RESOURCE_ERROR_READ: code = ErrorCode::FileUnreadable; break;
        case GST_RESOURCE_ERROR_OPEN_WRITE:
        case GST_RESOURCE_ERROR_OPEN_READ_WRITE:
        case GST_RESOURCE_ERROR_BUSY: code = ErrorCode::NoAudioOutput; break;
        default: code = ErrorCode::PlaybackFailed; break;
        }
    } else if (err && err->domain == GST_STREAM_ERROR) {
        switch (err->code) {
        case GST_STREAM_ERROR_TYPE_NOT_FOUND:
        case GST_STREAM_ERROR_WRONG_TYPE: code = ErrorCode::UnknownFormat; break;
        case GST_STREAM_ERROR_CODEC_NOT_FOUND: code = ErrorCode::MissingPlugin; break;
        default: code = ErrorCode::CorruptFile; break;
        }
    } else if (err && err->domain == GST_CORE_ERROR && err->code == GST_CORE_ERROR_MISSING_PLUGIN) {
        code = ErrorCode::MissingPlugin;
    }
    g_clear_error(&err);
    return {code, detail};
}

}  // namespace sonarium::media
