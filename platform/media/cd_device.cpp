#include "cd_device.h"

#include "device_open.h"
#include "element_set.h"
#include "gst_errors.h"
#include "gst_names.h"
#include "gst_setup.h"

#include <QFile>
#include <algorithm>

namespace sonarium::media {

namespace {

constexpr const char* kPropDevice = "device";
constexpr const char* kPropMode = "mode";
// The whole disc as one stream, so that playing runs on across tracks.
constexpr const char* kContinuousMode = "continuous";
}  // namespace

CdDevice::CdDevice(CdDrive drive)
    : PipelineDevice(DeviceKind::CDAudio, QString(), Medium::Disc), drive_(std::move(drive))
{
}

CdDevice::~CdDevice() { release(); }

DeviceError CdDevice::check()
{
    ensureGstreamer();
    CdDrive drive;
    if (DeviceError e = findCdDrive(drive))
        return e;
    GstElementFactory* factory = gst_element_factory_find(gst_names::kCdSource);
    if (!factory)
        return {ErrorCode::MissingPlugin, QString::fromLatin1(gst_names::kCdSource)};
    gst_object_unref(factory);
    return {};
}

std::unique_ptr<MediaDevice> CdDevice::open(const OpenRequest&, DeviceError& error)
{
    ensureGstreamer();
    CdDrive drive;
    error = findCdDrive(drive);
    if (error)
        return nullptr;
    std::unique_ptr<CdDevice> device(new CdDevice(std::move(drive)));
    // Read the disc now if there is one; an empty drive is no failure here.
    device->medium();
    return device;
}

Capabilities CdDevice::capabilities() const
{
    Capabilities c;
    c.canPlay = true;
    c.canEject = !drive_.isImage;
    return c;
}

DeviceError CdDevice::positionNs(std::int64_t& out) const
{
    if (DeviceError e = medium())
        return e;
    const std::int64_t length = spanNs();
    if (atEnd_) {
        out = length;
        return {};
    }
    if (!running()) {
        out = stoppedAt_;
        return {};
    }
    gint64 pos = 0;
    if (!gst_element_query_position(pipeline(), GST_FORMAT_TIME, &pos) || pos < 0)
        pos = stoppedAt_;
    // Looked at after the reading, which the clock may have spoilt.
    if (mode_ == Mode::Playing && clockLost()) {
        restartWhenClockLost();
        out = std::clamp<std::int64_t>(answeredNs_, 0, length);
        return {};
    }
    out = std::clamp<std::int64_t>(pos, 0, length);
    answeredNs_ = out;
    return {};
}

DeviceError CdDevice::seekNs(std::int64_t ns)
{
    if (DeviceError e = medium())
        return e;
    const std::int64_t length = spanNs();
    ns = std::clamp<std::int64_t>(ns, 0, length);
    if (running() && endPosted()) {
        // A pipeline that has drained to its end is not sought (its
        // resampler does not survive a flush there): a new one starts at
        // the new position, playing on if the old one was.
        const bool playing = mode_ == Mode::Playing;
        release();
        if (playing) {
            if (DeviceError e = startPipeline(ns)) {
                release();
                return e;
            }
            setState(GST_STATE_PLAYING);
        }
    } else if (running()) {
        if (DeviceError e = seekPipeline(ns))
            return e;
    }
    stoppedAt_ = ns;
    answeredNs_ = ns;
    atEnd_ = ns >= length;
    return {};
}

DeviceError CdDevice::play(Notification n)
{
    if (DeviceError e = medium()) {
        n.post(NotifyResult::Failure);
        return e;
    }
    // A disc that failed under us is read afresh only after an eject or a
    // new open; a lost output is tried again.
    const bool outputLost = fault().code == ErrorCode::AudioOutputLost;
    if (DeviceError e = outputLost ? outputBack() : fault()) {
        n.post(NotifyResult::Failure);
        return e;
    }
    if (atEnd_) {
        release();
        stoppedAt_ = 0;
        answeredNs_ = 0;
        atEnd_ = false;
    }
    if (!running()) {
        // After a lost output the probe may pass on a server that still does
        // not answer (a pipeline left to end by itself keeps the process's
        // connection to it open): the start is the output brought up anew.
        const QDeadlineTimer deadline(kRequestTimeLimitMs);
        if (DeviceError e = startPipeline(stoppedAt_, outputLost ? &deadline : nullptr)) {
            release();
            if (e.code == ErrorCode::AudioOutputLost)
                holdFault(e, stoppedAt_);
            n.post(NotifyResult::Failure);
            return e;
        }
    }
    if (DeviceError e = startPlaying(std::move(n))) {
        release();
        mode_ = Mode::Stopped;
        return e;
    }
    return {};
}

DeviceError CdDevice::stop()
{
    pending_.finish(NotifyResult::Aborted);
    if (running()) {
        std::int64_t pos = stoppedAt_;
        positionNs(pos);
        stoppedAt_ = pos;
    }
    // Also a new run when nothing runs: the device's state changed.
    release();
    beginRun();
    if (mode_ != Mode::NotReady && mode_ != Mode::Open)
        mode_ = Mode::Stopped;
    return {};
}

DeviceError CdDevice::eject()
{
    if (drive_.isImage || closed_)
        return ErrorCode::CannotEject;
    stop();
    if (DeviceError e = ejectCd(drive_))
        return e;
    // The disc is gone: whatever comes next is read afresh.
    toc_.reset();
    clearFault();
    stoppedAt_ = 0;
    atEnd_ = false;
    mode_ = Mode::Open;
    return {};
}

void CdDevice::close()
{
    MediaDevice::close();
    release();
    closed_ = true;
    mode_ = Mode::NotReady;
}

DeviceError CdDevice::startPipeline(std::int64_t fromNs, const QDeadlineTimer* outputRestart)
{
    GstElement *source, *convert, *resample, *sink;
    if (const char* missing = makeElements({{gst_names::kCdSource, &source},
                                            {gst_names::kAudioConvert, &convert},
                                            {gst_names::kAudioResample, &resample},
                                            {gst_names::kAutoAudioSink, &sink}}))
        return {ErrorCode::MissingPlugin, QString::fromLatin1(missing)};
    g_object_set(source, kPropDevice, QFile::encodeName(drive_.path).constData(), nullptr);
    gst_util_set_object_arg(G_OBJECT(source), kPropMode, kContinuousMode);

    adopt(gst_pipeline_new(nullptr));
    // The disc is read ahead at will like a file, and its end must come
    // however the sound server's clock ends.
    watchSoundSinks();
    gst_bin_add_many(GST_BIN(pipeline()), source, convert, resample, sink, nullptr);
    if (!gst_element_link_many(source, convert, resample, sink, nullptr))
        return {ErrorCode::MissingPlugin, QString::fromLatin1(gst_names::kAudioConvert)};

    if (outputRestart)
        return bringOutputUpWithin(fromNs, *outputRestart);
    // The sink opens a stream on the sound server on the way: one that
    // stopped answering holds that open, and the output is then lost.
    if (DeviceError e = changeStateWithin(GST_STATE_PAUSED, QDeadlineTimer(kRequestTimeLimitMs),
                                          ErrorCode::AudioOutputLost, StateWait::ThereOrNotReady))
        return e;
    if (fromNs > 0)
        return seekPipeline(fromNs);
    return {};
}

void CdDevice::onEnd()
{
    atEnd_ = true;
    // Free the drive as a stopped device does.
    release();
    mode_ = Mode::Stopped;
    pending_.finish(NotifyResult::Successful);
}

void CdDevice::restartOutput()
{
    // All of it within the request's time limit: the old sink's stream,
    // corked on the way down, and the new one's, opened on the way up, both
    // wait for a sound server that stopped answering.
    const QDeadlineTimer deadline(kRequestTimeLimitMs);
    const std::int64_t at = answeredNs_;
    release();
    if (DeviceError e = startPipeline(at, &deadline)) {
        // Not waited for: a pipeline the new output holds is left to end by
        // itself.
        release();
        stoppedAt_ = at;
        holdFault(e, at);
        fail();
        return;
    }
    setState(GST_STATE_PLAYING);
}

void CdDevice::haltOnFault()
{
    // Stopped where the fault found it, with the drive freed.
    stoppedAt_ = faultAtNs();
    release();
}

void CdDevice::onFailure(GstMessage* error)
{
    if (mode_ != Mode::Playing)
        return;
    // Anything but the output failing is the disc (or its image) that can
    // no longer be read where it was.
    fail(fromAudioOutput(error) ? ErrorCode::AudioOutputLost : ErrorCode::DiscChanged);
}

}  // namespace sonarium::media
