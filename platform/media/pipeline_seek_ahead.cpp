// Seeks sent away without waiting: a thumb dragged over a film asks for a
// flushing, accurate seek at every value it takes, and each one decodes
// from the keyframe before it, which takes a 720p H.264 film hundreds of
// milliseconds. Waited for one by one on the GUI thread they stall the
// window; here the GUI thread only sends the first, keeps the last one
// asked for meanwhile, and sends that once the first has landed.

#include "pipeline_device.h"

#include <utility>

namespace sonarium::media {

DeviceError PipelineDevice::seekPipelineSoon(std::int64_t ns)
{
    if (fault_.pipelineHeld)
        return fault_.error;
    // Whatever the pipeline tells from here on belongs to a position no
    // longer wanted (an end reached by a seek before).
    beginRun();
    if (ahead_.flying) {
        ahead_.kept = ns;
        return {};
    }
    return sendAhead(ns);
}

DeviceError PipelineDevice::sendAhead(std::int64_t ns)
{
    ahead_.flying = true;
    ahead_.to = ns;
    const quint64 sent = ++ahead_.sent;
    auto returned = std::make_shared<std::atomic<bool>>(false);
    ahead_.returned = returned;
    ahead_.away = WorkAway([pipeline = GST_ELEMENT(gst_object_ref(pipeline_)), gate = gate_, ns, returned, sent] {
        const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
        const bool sought = gst_element_seek_simple(pipeline, GST_FORMAT_TIME, flags, ns);
        *returned = true;
        // Landed once the pipeline has its picture and sound at the new
        // position.
        if (sought)
            gst_element_get_state(pipeline, nullptr, nullptr,
                                  static_cast<GstClockTime>(kRequestTimeLimitMs) * GST_MSECOND);
        gst_object_unref(pipeline);
        // A device whose pipeline went meanwhile hears nothing.
        gate->pass<PipelineDevice>(
            [sent](PipelineDevice* self) { self->callOnGui([self, sent] { self->landed(sent); }); });
    });
    if (!ahead_.away.started()) {
        ahead_.flying = false;
        return ErrorCode::SeekFailed;
    }
    return {};
}

void PipelineDevice::landed(quint64 sent)
{
    if (sent != ahead_.sent || !ahead_.flying)
        return;
    ahead_.flying = false;
    if (ahead_.kept)
        sendAhead(*std::exchange(ahead_.kept, std::nullopt));
}

bool PipelineDevice::awaitAhead(int timeLimitMs)
{
    if (!ahead_.flying)
        return true;
    // Its landing, still on its way, is stale.
    ++ahead_.sent;
    ahead_.flying = false;
    if (ahead_.away.waitFor(timeLimitMs))
        return true;
    // A seek call that never returned holds the pipeline's state lock.
    if (!ahead_.returned->load())
        fault_.pipelineHeld = true;
    return false;
}

DeviceError PipelineDevice::settleSeeks(bool sendKept)
{
    if (!ahead_.flying)
        return {};
    const std::optional<std::int64_t> kept = std::exchange(ahead_.kept, std::nullopt);
    if (!awaitAhead(kRequestTimeLimitMs)) {
        if (!fault_.pipelineHeld)
            return ErrorCode::DeviceNotReady;
        const DeviceError e = notResponding();
        fail(e);
        return e;
    }
    if (kept && sendKept)
        return seekPipeline(*kept);
    return {};
}

void PipelineDevice::dropSeeks()
{
    ahead_.kept.reset();
    awaitAhead(kTeardownTimeLimitMs);
}

}  // namespace sonarium::media
