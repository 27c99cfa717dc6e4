// The sound output of a pipeline device: a clock that left the stream's
// time, and an end the sound sinks fail to announce.

#include "pipeline_device.h"

#include <QTimer>

namespace sonarium::media {

namespace {

std::int64_t pipelinePositionNs(GstElement* pipeline)
{
    gint64 pos = -1;
    return gst_element_query_position(pipeline, GST_FORMAT_TIME, &pos) ? pos : -1;
}

}  // namespace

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

void PipelineDevice::watchSoundSinks()
{
    soundSinks_.attach(pipeline_, [this] {
        const quint64 run = relay_->run();
        callOnGui([this, run] { guardEnd(run); });
    });
}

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

}  // namespace sonarium::media
