// The faults of a pipeline device: the one met while running, which the
// requests after it answer for, and the pipeline a seek holds.

#include "pipeline_device.h"

#include "media_outputs.h"
#include "run_within.h"

#include <atomic>
#include <memory>
#include <utility>

namespace sonarium::media {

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
    // The probe opens a stream on the server, which one that stopped
    // answering holds: not there in time, the output is still lost.
    auto available = std::make_shared<std::atomic<bool>>(false);
    if (!runWithin(kRequestTimeLimitMs, [available] { *available = audioOutputAvailable(); }) || !*available)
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

}  // namespace sonarium::media
