#include "pipeline_device.h"

#include "gst_errors.h"
#include "media_outputs.h"
#include "run_within.h"
#include "stalled_stream.h"

#include <QTimer>
#include <gst/pbutils/missing-plugins.h>
#include <utility>

namespace sonarium::media {

PipelineDevice::PipelineDevice(DeviceKind kind, QString fileName, Medium medium)
    : MediaDevice(kind, std::move(fileName)),
      relay_(std::make_unique<BusRelay>([this](GstMessage* m) { onRelayed(m); })),
      medium_(medium)
{
}

PipelineDevice::~PipelineDevice() { teardown(); }

void PipelineDevice::adopt(GstElement* pipeline)
{
    teardown();
    pipeline_ = takeOwnership(pipeline);
    gate_ = std::make_shared<CallGate>(this);
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, &PipelineDevice::onSyncMessage, CallGate::hold(gate_), &CallGate::release);
    gst_object_unref(bus);
}

void PipelineDevice::teardown()
{
    if (!pipeline_)
        return;
    // Nothing of ours is called from the pipeline's threads from here on;
    // the new run makes whatever they already sent across stale.
    gate_->close();
    soundSinks_.detach();
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_flushing(bus, TRUE);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    // A streaming thread held in a read that never returns (a file on a
    // server that went away) cannot be stopped: such a pipeline is left to
    // end by itself once the read returns. One a seek holds is known to
    // wait for that read, and is not waited for at all.
    GstElement* pipeline = std::exchange(pipeline_, nullptr);
    auto drop = [pipeline] {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    };
    if (std::exchange(fault_.pipelineHeld, false))
        WorkAway leftToEnd(std::move(drop));
    else
        runWithin(kTeardownTimeLimitMs, std::move(drop));
    beginRun();
}

void PipelineDevice::close()
{
    MediaDevice::close();
    teardown();
    mode_ = Mode::NotReady;
}

quint64 PipelineDevice::currentRun() const { return relay_->run(); }

void PipelineDevice::beginRun()
{
    relay_->beginRun();
    GstMessage* old = nullptr;
    {
        std::lock_guard guard(lock_);
        std::swap(old, runError_.message);
    }
    if (old)
        gst_message_unref(old);
}

void PipelineDevice::relay(GstMessage* message) { relay_->post(message); }

void PipelineDevice::callOnGui(std::function<void()> fn) const
{
    QMetaObject::invokeMethod(relay_.get(), std::move(fn), Qt::QueuedConnection);
}

bool PipelineDevice::clockLost() const
{
    if (!pipeline_ || GST_STATE_TARGET(pipeline_) != GST_STATE_PLAYING)
        return false;
    GstClock* clock = gst_element_get_clock(pipeline_);
    if (!clock)
        return false;
    const GstClockTime now = gst_clock_get_time(clock);
    const std::int64_t monotonic = g_get_monotonic_time() * GST_USECOND;
    constexpr GstClockTimeDiff kSlackNs = 60 * GST_SECOND;
    ClockSeen& seen = clockSeen_;
    bool lost = false;
    if (seen.clock != clock) {
        // Neither the system's clock nor a fresh stream's can be ahead of
        // the time since the system started.
        lost = now > static_cast<GstClockTime>(monotonic + kSlackNs);
    } else if (seen.rebase) {
        lost = false;
    } else {
        // Once jumped, a stream's clock keeps that time: lost until the
        // output is brought up anew.
        lost = seen.lost ||
               (now > seen.at && now - seen.at > static_cast<GstClockTime>(monotonic - seen.monotonicAt + kSlackNs));
    }
    seen = {clock, now, monotonic, lost, false};
    gst_object_unref(clock);
    if (lost)
        return true;
    // The base time is the pipeline's own once it plays; on its way there
    // it may still be the one from before a pause.
    GstState state = GST_STATE_VOID_PENDING, pending = GST_STATE_VOID_PENDING;
    if (gst_element_get_state(pipeline_, &state, &pending, 0) != GST_STATE_CHANGE_SUCCESS || state != GST_STATE_PLAYING)
        return false;
    const GstClockTimeDiff running = GST_CLOCK_DIFF(gst_element_get_base_time(pipeline_), now);
    std::int64_t length = 0;
    lengthNs(length);
    return running < -kSlackNs || running > length + kSlackNs;
}

void PipelineDevice::restartWhenClockLost() const
{
    const quint64 run = relay_->run();
    if (restartRun_.exchange(run) == run)
        return;
    // Asked for while answering a position; carried out on the device
    // itself, which no one holds as const.
    auto* self = const_cast<PipelineDevice*>(this);
    callOnGui([self, run] {
        if (run != self->relay_->run() || self->mode_ != Mode::Playing || !self->running())
            return;
        // The same clock may serve the output brought up anew; it goes on
        // from the time it jumped to, and only a new jump counts.
        self->clockSeen_.lost = false;
        self->clockSeen_.rebase = true;
        self->restartOutput();
    });
}

void PipelineDevice::fail(const DeviceError& fault)
{
    if (fault) {
        std::int64_t at = 0;
        positionNs(at);
        holdFault(fault, at);
    }
    mode_ = Mode::Stopped;
    haltOnFault();
    pending_.finish(NotifyResult::Failure);
}

void PipelineDevice::holdFault(const DeviceError& fault, std::int64_t atNs)
{
    fault_.error = fault;
    fault_.atNs = atNs;
}

void PipelineDevice::notice(const DeviceError& e)
{
    if (!fault_.notice)
        fault_.notice = e;
}

DeviceError PipelineDevice::takeNotice() { return std::exchange(fault_.notice, {}); }

DeviceError PipelineDevice::outputBack()
{
    if (fault_.error.code != ErrorCode::AudioOutputLost)
        return {};
    // The automatic sink would hide a missing server behind a silent one.
    if (!audioOutputAvailable())
        return fault_.error;
    clearFault();
    return {};
}

DeviceError PipelineDevice::notResponding() const
{
    if (medium_ == Medium::Disc)
        return ErrorCode::DiscChanged;
    return {ErrorCode::FileNotResponding, fileName()};
}

GstStateChangeReturn PipelineDevice::setState(GstState state)
{
    if (fault_.pipelineHeld)
        return GST_STATE_CHANGE_FAILURE;
    return gst_element_set_state(pipeline_, state);
}

DeviceError PipelineDevice::stateChangeError() const
{
    if (fault_.pipelineHeld)
        return fault_.error;
    const DeviceError e = currentError();
    return e ? e : DeviceError(ErrorCode::PlaybackFailed);
}

DeviceError PipelineDevice::currentError() const
{
    GstMessage* error = nullptr;
    {
        std::lock_guard guard(lock_);
        if (runError_.message && runError_.run == relay_->run())
            error = gst_message_ref(runError_.message);
    }
    if (!error)
        return {};
    const DeviceError e = deviceErrorFrom(error, medium_);
    gst_message_unref(error);
    return e;
}

QStringList PipelineDevice::missingFormats() const
{
    std::lock_guard guard(lock_);
    return missing_;
}

DeviceError PipelineDevice::waitForPreroll(int timeLimitMs)
{
    // The wait is cut into short slices so that it ends as soon as the
    // pipeline can no longer get ready: an error came in (it does not always
    // end the pending state change), or streaming stopped with nothing
    // reaching the sinks (see stalled_stream.h). The stop must last a while,
    // so that the last moment of a short stream, its end pushed by the last
    // streaming thread and not yet taken by the sinks, is not taken for it.
    constexpr int kSliceMs = 25;
    constexpr int kStalledForMs = 1000;
    int stalledMs = 0;
    for (int waited = 0; waited < timeLimitMs; waited += kSliceMs) {
        const int slice = std::min(kSliceMs, timeLimitMs - waited);
        const GstStateChangeReturn r =
            gst_element_get_state(pipeline_, nullptr, nullptr, static_cast<GstClockTime>(slice) * GST_MSECOND);
        if (r == GST_STATE_CHANGE_FAILURE)
            return stateChangeError();
        if (r != GST_STATE_CHANGE_ASYNC)
            return {};
        if (DeviceError e = currentError())
            return e;
        stalledMs = streamingHasStopped(pipeline_) ? stalledMs + slice : 0;
        if (stalledMs >= kStalledForMs)
            return ErrorCode::CorruptFile;
    }
    return ErrorCode::OpenTimeout;
}

DeviceError PipelineDevice::waitForRequest()
{
    const GstStateChangeReturn r = gst_element_get_state(
        pipeline_, nullptr, nullptr, static_cast<GstClockTime>(kRequestTimeLimitMs) * GST_MSECOND);
    if (r == GST_STATE_CHANGE_ASYNC)
        return ErrorCode::DeviceNotReady;
    if (r == GST_STATE_CHANGE_FAILURE)
        return stateChangeError();
    return {};
}

DeviceError PipelineDevice::seekPipeline(std::int64_t ns)
{
    if (fault_.pipelineHeld)
        return fault_.error;
    // The run begins before the seek: an end reached before it is stale
    // however late it comes through.
    beginRun();
    // A flushing seek waits for the streaming threads to let go of their
    // streams: one held in a read that never returns (a file on a server
    // that went away) would hold the caller with it, so the seek is sent
    // away. Until it returns it holds the pipeline's state lock.
    auto sought = std::make_shared<std::atomic<bool>>(false);
    WorkAway seek([pipeline = GST_ELEMENT(gst_object_ref(pipeline_)), ns, sought] {
        const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
        *sought = gst_element_seek_simple(pipeline, GST_FORMAT_TIME, flags, ns);
        gst_object_unref(pipeline);
    });
    if (!seek.started())
        return ErrorCode::SeekFailed;
    if (!seek.waitFor(kRequestTimeLimitMs)) {
        fault_.pipelineHeld = true;
        const DeviceError e = notResponding();
        fail(e);
        return e;
    }
    if (!*sought)
        return ErrorCode::SeekFailed;
    return waitForRequest();
}

DeviceError PipelineDevice::startPlaying(Notification n)
{
    if (mode_ == Mode::Playing && GST_STATE_TARGET(pipeline_) == GST_STATE_PLAYING) {
        // Already playing: the run goes on (its end may be on its way), the
        // new request only takes over the notification.
        pending_.replace(std::move(n));
        return {};
    }
    beginRun();
    pending_.replace(std::move(n));
    if (setState(GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        pending_.finish(NotifyResult::Failure);
        return stateChangeError();
    }
    mode_ = Mode::Playing;
    // Played on from a pause after the sound had run out: the end's
    // announcement is still to come, or may not.
    if (soundSinks_.soundRanOut())
        guardEnd(relay_->run());
    return {};
}

DeviceError PipelineDevice::pause()
{
    if (mode_ != Mode::Playing)
        return {};
    beginRun();
    setState(GST_STATE_PAUSED);
    mode_ = Mode::Paused;
    pending_.finish(NotifyResult::Aborted);
    return waitForRequest();
}

DeviceError PipelineDevice::resume(Notification n)
{
    if (mode_ != Mode::Paused || !running())
        return play(std::move(n));
    return startPlaying(std::move(n));
}

void PipelineDevice::watchSoundSinks()
{
    soundSinks_.attach(pipeline_, [this] {
        const quint64 run = relay_->run();
        callOnGui([this, run] { guardEnd(run); });
    });
}

namespace {

std::int64_t pipelinePositionNs(GstElement* pipeline)
{
    gint64 pos = -1;
    return gst_element_query_position(pipeline, GST_FORMAT_TIME, &pos) ? pos : -1;
}

}  // namespace

void PipelineDevice::guardEnd(quint64 run)
{
    if (run != relay_->run() || mode_ != Mode::Playing || !running())
        return;
    const std::int64_t position = pipelinePositionNs(pipeline_);
    QTimer::singleShot(SoundSinkWatch::kPlayOutMs, relay_.get(), [this, run, position] { checkEnd(run, position); });
}

void PipelineDevice::checkEnd(quint64 run, std::int64_t lastPositionNs)
{
    if (run != relay_->run() || mode_ != Mode::Playing || !running() || endPosted() || !soundSinks_.soundRanOut())
        return;
    if (clockLost()) {
        // The sound ran out because the output dropped it, not played it.
        restartWhenClockLost();
        return;
    }
    // Still moving: another stream goes on (a film's picture after its
    // sound), or the sink is still playing out. Looked at again later.
    const std::int64_t position = pipelinePositionNs(pipeline_);
    if (position > lastPositionNs && position - lastPositionNs >= SoundSinkWatch::kPlayOutMs * GST_MSECOND / 4) {
        QTimer::singleShot(SoundSinkWatch::kPlayOutMs, relay_.get(), [this, run, position] { checkEnd(run, position); });
        return;
    }
    // The sound ran out, the sink had all the time it needed to play what
    // it held, and the clock stands still short of the end: the end has
    // come, announced or not.
    GstMessage* end = gst_message_new_eos(GST_OBJECT(pipeline_));
    endRun_ = run;
    relay_->post(end);
    gst_message_unref(end);
}

GstBusSyncReply PipelineDevice::onSyncMessage(GstBus*, GstMessage* message, gpointer data)
{
    CallGate::of(data).pass<PipelineDevice>([message](PipelineDevice* self) { self->onSync(message); });
    // A handler that drops a message owns it.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void PipelineDevice::onSync(GstMessage* message)
{
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    if (type == GST_MESSAGE_ERROR) {
        std::lock_guard guard(lock_);
        if (!runError_.message || runError_.run != relay_->run()) {
            if (runError_.message)
                gst_message_unref(runError_.message);
            runError_ = {gst_message_ref(message), relay_->run()};
        }
    } else if (type == GST_MESSAGE_ELEMENT && gst_is_missing_plugin_message(message)) {
        const QString name = missingFormatName(message);
        std::lock_guard guard(lock_);
        missing_ << name;
    } else if (type == GST_MESSAGE_EOS) {
        endRun_ = relay_->run();
    } else if (type == GST_MESSAGE_TAG) {
        noteTitle(message);
    }
    onStreamingMessage(message);
    // The end and errors are the GUI thread's business; nothing else is.
    if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR)
        relay_->post(message);
}

void PipelineDevice::noteTitle(GstMessage* message)
{
    GstTagList* tags = nullptr;
    gst_message_parse_tag(message, &tags);
    gchar* title = nullptr;
    if (tags && gst_tag_list_get_string(tags, GST_TAG_TITLE, &title) && title && *title) {
        std::lock_guard guard(lock_);
        title_ = QString::fromUtf8(title);
    }
    g_free(title);
    if (tags)
        gst_tag_list_unref(tags);
}

QString PipelineDevice::title() const
{
    std::lock_guard guard(lock_);
    return title_;
}

void PipelineDevice::onRelayed(GstMessage* message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        if (mode_ != Mode::Playing || !running())
            break;
        // An output whose clock is lost drops the sound and lets the end
        // through at once: that end was never heard.
        if (clockLost())
            restartWhenClockLost();
        else
            onEnd();
        break;
    case GST_MESSAGE_ERROR: onFailure(message); break;
    default: break;
    }
}

}  // namespace sonarium::media
