// The base of the pipeline devices: the pipeline, its bus and runs, the
// wait policy and the transport they share. Faults are in
// pipeline_faults.cpp, the sound output's watch in pipeline_sound_output.cpp.

#include "pipeline_device.h"

#include "gst_errors.h"
#include "run_within.h"
#include "stalled_stream.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <atomic>
#include <gst/pbutils/missing-plugins.h>
#include <utility>

namespace sonarium::media {

namespace {

// How long before the caller's limit work sent away stops waiting itself.
constexpr qint64 kSliceBeforeLimitMs = 250;

}  // namespace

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

DeviceError PipelineDevice::waitForRequest(qint64 timeLimitMs)
{
    const GstStateChangeReturn r = gst_element_get_state(
        pipeline_, nullptr, nullptr, static_cast<GstClockTime>(std::max<qint64>(0, timeLimitMs)) * GST_MSECOND);
    if (r == GST_STATE_CHANGE_ASYNC)
        return ErrorCode::DeviceNotReady;
    if (r == GST_STATE_CHANGE_FAILURE)
        return stateChangeError();
    return {};
}

DeviceError PipelineDevice::changeStateWithin(GstState state, const QDeadlineTimer& deadline, const DeviceError& stuck,
                                              StateWait wait)
{
    if (fault_.pipelineHeld)
        return fault_.error;
    struct Change {
        std::atomic<GstStateChangeReturn> set{GST_STATE_CHANGE_FAILURE};
        std::atomic<GstStateChangeReturn> reached{GST_STATE_CHANGE_ASYNC};
    };
    auto change = std::make_shared<Change>();
    const bool getThere = wait != StateWait::CallOnly;
    WorkAway away([pipeline = GST_ELEMENT(gst_object_ref(pipeline_)), state, change, deadline, getThere] {
        change->set = gst_element_set_state(pipeline, state);
        if (!getThere) {
            change->reached = GST_STATE_CHANGE_SUCCESS;
        } else if (change->set != GST_STATE_CHANGE_FAILURE) {
            // Given up a little before the caller gives up on the work.
            const qint64 leftMs = std::max<qint64>(0, deadline.remainingTime() - kSliceBeforeLimitMs);
            change->reached = gst_element_get_state(pipeline, nullptr, nullptr,
                                                    static_cast<GstClockTime>(leftMs) * GST_MSECOND);
        }
        gst_object_unref(pipeline);
    });
    if (!away.started())
        return stuck;
    if (!away.waitFor(int(std::max<qint64>(0, deadline.remainingTime())))) {
        fault_.pipelineHeld = true;
        return stuck;
    }
    if (change->set == GST_STATE_CHANGE_FAILURE || change->reached == GST_STATE_CHANGE_FAILURE)
        return stateChangeError();
    if (change->reached == GST_STATE_CHANGE_ASYNC) {
        if (wait == StateWait::ThereOrNotReady)
            return ErrorCode::DeviceNotReady;
        fault_.pipelineHeld = true;
        return stuck;
    }
    return {};
}

DeviceError PipelineDevice::bringOutputUpWithin(std::int64_t ns, const QDeadlineTimer& deadline)
{
    const DeviceError lost = ErrorCode::AudioOutputLost;
    if (DeviceError e = changeStateWithin(GST_STATE_PAUSED, deadline, lost, StateWait::ThereOrStuck))
        return e;
    if (ns <= 0)
        return {};
    DeviceError e = seekPipeline(ns, &deadline);
    if (e.code == ErrorCode::DeviceNotReady) {
        // The new sink prerolls again after the flush, on the same server.
        fault_.pipelineHeld = true;
        e = lost;
    }
    return e;
}

DeviceError PipelineDevice::seekPipeline(std::int64_t ns, const QDeadlineTimer* deadline)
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
    const auto leftMs = [deadline] {
        return deadline ? std::max<qint64>(0, deadline->remainingTime()) : qint64(kRequestTimeLimitMs);
    };
    if (!seek.waitFor(int(leftMs()))) {
        fault_.pipelineHeld = true;
        const DeviceError e = notResponding();
        fail(e);
        return e;
    }
    if (!*sought)
        return ErrorCode::SeekFailed;
    return waitForRequest(leftMs());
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
    bool changed = false;
    if (tags && gst_tag_list_get_string(tags, GST_TAG_TITLE, &title) && title && *title) {
        const QString now = QString::fromUtf8(title);
        std::lock_guard guard(lock_);
        changed = now != title_;
        title_ = now;
    }
    g_free(title);
    if (tags)
        gst_tag_list_unref(tags);
    // The same tags come again and again as a file plays (an MP3's parser
    // posts them with each change of bitrate): only a new title is told.
    if (changed)
        relay_->postLasting(message);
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
    case GST_MESSAGE_TAG: tellTitle(); break;
    default: break;
    }
}

}  // namespace sonarium::media
