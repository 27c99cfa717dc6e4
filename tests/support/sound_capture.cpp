/*
 * Records sound through a GStreamer pipeline that converts its input to mono S16 at 44.1 kHz and
 * ends in an appsink. The sink calls onSample() on a streaming thread, which appends to samples_;
 * the test's thread reads the same vector through recorded(), since() and stop(), so lock_ guards
 * it on both sides.
 */
#include "sound_capture.h"

#include <cmath>
#include <gst/app/gstappsink.h>

namespace sonarium::test {

SoundCapture::SoundCapture()
{
    pipeline_ = gst_parse_launch(
        "pulsesrc ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=1,rate=44100 ! "
        "appsink name=out emit-signals=true sync=false",
        nullptr);
    if (pipeline_) {
        GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline_), "out");
        g_signal_connect(sink, "new-sample", G_CALLBACK(&SoundCapture::onSample), this);
        gst_object_unref(sink);
    }
}

SoundCapture::~SoundCapture()
{
    if (pipeline_) {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
}

bool SoundCapture::start()
{
    if (!pipeline_)
        return false;
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return false;
    // Reaching PLAYING can finish later than the call that asks for it, so this waits up to 5 s; a
    // timeout counts as failure.
    return gst_element_get_state(pipeline_, nullptr, nullptr, 5 * GST_SECOND) == GST_STATE_CHANGE_SUCCESS;
}

std::vector<std::int16_t> SoundCapture::stop()
{
    // Halting the pipeline joins its streaming thread, so it is done before taking lock_:
    // onSample() may be waiting for that same lock.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    std::lock_guard guard(lock_);
    return std::move(samples_);
}

std::size_t SoundCapture::recorded()
{
    std::lock_guard guard(lock_);
    return samples_.size();
}

std::vector<std::int16_t> SoundCapture::since(std::size_t from)
{
    std::lock_guard guard(lock_);
    if (from >= samples_.size())
        return {};
    return {samples_.begin() + static_cast<std::ptrdiff_t>(from), samples_.end()};
}

GstFlowReturn SoundCapture::onSample(GstElement* sink, gpointer data)
{
    auto* self = static_cast<SoundCapture*>(data);
    GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
    if (!sample)
        return GST_FLOW_EOS;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        const auto* begin = reinterpret_cast<const std::int16_t*>(map.data);
        std::lock_guard guard(self->lock_);
        // The map's size is in bytes, two to a mono sample: 1024 bytes add 512 samples.
        self->samples_.insert(self->samples_.end(), begin, begin + map.size / 2);
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

double rms(const std::vector<std::int16_t>& samples)
{
    if (samples.empty())
        return 0;
    double sum = 0;
    for (std::int16_t s : samples)
        sum += double(s) * s;
    return std::sqrt(sum / samples.size());
}

}  // namespace sonarium::test
