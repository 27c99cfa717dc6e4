#include "file_device.h"

#include "device_open.h"
#include "gst_errors.h"
#include "gst_names.h"
#include "length_scan.h"
#include "mpeg_audio_length.h"
#include "mpeg_ps_length.h"
#include "soundfont.h"

#include <QFile>
#include <chrono>
#include <cstring>

namespace sonarium::media {

namespace {

// Bound on reading a whole file to learn its true length.
constexpr int kScanTimeLimitMs = 8000;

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

std::unique_ptr<MediaDevice> FileDevice::open(const OpenRequest& request, const ContentType& type, DeviceError& error)
{
    std::unique_ptr<FileDevice> device(new FileDevice(type.kind, request.fileName));
    error = device->build(request, type);
    if (!error)
        error = device->preroll(request.timeLimitMs);
    if (error)
        return nullptr;  // the destructor takes the pipeline down
    device->readStreams(request.fileName, type);
    return device;
}

DeviceError FileDevice::build(const OpenRequest& request, const ContentType& type)
{
    if (type.kind == DeviceKind::Sequencer)
        return buildSequencer(request.fileName);
    return buildPlaybin(request.fileName, request.displayWindow);
}

DeviceError FileDevice::buildPlaybin(const QString& path, WindowHandle window)
{
    GstElement* playbin = gst_element_factory_make(gst_names::kPlaybin, nullptr);
    if (!playbin)
        return {ErrorCode::MissingPlugin, QStringLiteral("componente «playbin»")};
    adopt(playbin);
    isPlaybin_ = true;

    gchar* uri = gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr);
    if (!uri)
        return ErrorCode::FileNotFound;
    g_object_set(pipeline(), gst_names::kPropUri, uri, gst_names::kPropFlags, gst_names::kPlaybinFlags, nullptr);
    g_free(uri);
    video_.attach(pipeline(), window);
    return {};
}

DeviceError FileDevice::buildSequencer(const QString& path)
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
                    gst_object_unref(takeOwnership(other));
            return ErrorCode::NoMidiSupport;
        }
    }
    adopt(gst_pipeline_new(nullptr));
    g_object_set(source, gst_names::kPropLocation, QFile::encodeName(path).constData(), nullptr);
    g_object_set(synth, gst_names::kPropSoundfont, QFile::encodeName(soundfont).constData(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline()), source, parse, synth, convert, resample, sink, nullptr);
    if (!gst_element_link_many(source, parse, synth, convert, resample, sink, nullptr))
        return ErrorCode::NoMidiSupport;
    return {};
}

DeviceError FileDevice::preroll(int timeLimitMs)
{
    if (gst_element_set_state(pipeline(), GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE) {
        if (DeviceError e = waitForPreroll(timeLimitMs); e.code == ErrorCode::OpenTimeout)
            return e;
    }
    // A stream that needs a plugin we do not have is refused even when the
    // rest of the file would play: a film without its picture is no film.
    if (const QStringList missing = missingFormats(); !missing.isEmpty())
        return missingPluginError(missing);
    if (DeviceError e = currentError())
        return e;
    GstState state = GST_STATE_NULL;
    gst_element_get_state(pipeline(), &state, nullptr, 0);
    if (state != GST_STATE_PAUSED)
        return ErrorCode::CorruptFile;
    return {};
}

void FileDevice::readStreams(const QString& path, const ContentType& type)
{
    gint64 duration = -1;
    if (!gst_element_query_duration(pipeline(), GST_FORMAT_TIME, &duration))
        duration = -1;
    if (type.kind == DeviceKind::DigitalVideo && type.systemStream) {
        if (auto length = mpegProgramStreamLength(path))
            duration = *length;
    } else if (type.lengthNeedsScan() || duration <= 0) {
        // MPEG audio's frame headers say the length quickly; the parsers'
        // full scan is for what they cannot tell.
        std::optional<std::int64_t> length;
        if (type.mediaType == QLatin1String(gst_names::kCapsMpegAudio) ||
            type.mediaType == QLatin1String(gst_names::kCapsId3))
            length = mpegAudioFileLength(path);
        if (!length)
            length = scanLength(path, kScanTimeLimitMs);
        if (length)
            duration = *length;
    }
    length_ = std::max<gint64>(duration, 0);
    // The samples themselves say how long a wave lasts, to the sample.
    if (type.kind == DeviceKind::WaveAudio && editor_.open(path))
        length_ = editor_.lengthNs();

    if (!isPlaybin_)
        return;
    if (type.kind == DeviceKind::DigitalVideo)
        readVideo();
    else
        video_.setVideo(false, 0, 0);
}

void FileDevice::readVideo()
{
    gint videoStreams = 0;
    g_object_get(pipeline(), gst_names::kPropNVideo, &videoStreams, nullptr);
    GstPad* pad = nullptr;
    if (videoStreams > 0)
        g_signal_emit_by_name(pipeline(), "get-video-pad", 0, &pad);
    int width = 0, height = 0;
    if (pad) {
        if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
            const GstStructure* s = gst_caps_get_structure(caps, 0);
            hasVideo_ = true;
            gst_structure_get_int(s, "width", &width);
            gst_structure_get_int(s, "height", &height);
            gst_structure_get_fraction(s, "framerate", &fps_.num, &fps_.den);
            gst_caps_unref(caps);
        }
        gst_object_unref(pad);
    }
    video_.setVideo(hasVideo_, width, height);
}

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
    gint64 pos = 0;
    if (!gst_element_query_position(pipeline(), GST_FORMAT_TIME, &pos) || pos < 0)
        pos = 0;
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
