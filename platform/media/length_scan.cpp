/*
 * Measures a file by running it through parsebin as fast as it can be read and noting the
 * timestamps that pass. scanLength() builds the pipeline and waits; onPadAdded() gives each parsed
 * stream a sink that discards it, and onBuffer() widens one Span shared by the streams. The result
 * is the latest end minus the earliest start.
 */
#include "length_scan.h"

#include "gst_names.h"
#include "gst_setup.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <gst/gst.h>
#include <mutex>

namespace sonarium::media {

namespace {

// Written from streaming threads, hence the lock; it lives on scanLength()'s stack, so the
// pipeline must stop before it goes.
struct Span {
    std::mutex lock;
    GstClockTime first = GST_CLOCK_TIME_NONE;
    GstClockTime last = GST_CLOCK_TIME_NONE;
    GstElement* pipeline = nullptr;
};

GstPadProbeReturn onBuffer(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto* span = static_cast<Span*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    // Some buffers carry only a decoding time, which then stands in; a buffer with neither is
    // skipped.
    const GstClockTime pts = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : GST_BUFFER_DTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(pts))
        return GST_PAD_PROBE_OK;
    const GstClockTime end = pts + (GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0);
    std::lock_guard guard(span->lock);
    // Minimum and maximum rather than first and last seen, because streams interleave and
    // reordered video frames do not arrive in presentation order.
    if (!GST_CLOCK_TIME_IS_VALID(span->first) || pts < span->first)
        span->first = pts;
    if (!GST_CLOCK_TIME_IS_VALID(span->last) || end > span->last)
        span->last = end;
    return GST_PAD_PROBE_OK;
}

void onPadAdded(GstElement*, GstPad* pad, gpointer data)
{
    auto* span = static_cast<Span*>(data);
    GstElement* sink = gst_element_factory_make(gst_names::kFakeSink, nullptr);
    // With sync on, the sink would hold each buffer until its time on the clock, and the scan
    // would last as long as playback.
    g_object_set(sink, gst_names::kPropSync, FALSE, nullptr);
    gst_bin_add(GST_BIN(span->pipeline), sink);
    // The pipeline is already changing state when pads appear, so a sink added now must catch up
    // or it would accept no data.
    gst_element_sync_state_with_parent(sink);
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_BUFFER, onBuffer, span, nullptr);
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
}

}  // namespace

std::optional<std::int64_t> scanLength(const QString& path, int timeLimitMs)
{
    ensureGstreamer();
    Span span;
    span.pipeline = takeOwnership(gst_pipeline_new(nullptr));
    GstElement* source = gst_element_factory_make(gst_names::kFilesrc, nullptr);
    GstElement* parser = gst_element_factory_make(gst_names::kParsebin, nullptr);
    if (!source || !parser) {
        // An element not yet in a bin still has a floating reference; it is sunk first, then
        // released.
        if (source) gst_object_unref(gst_object_ref_sink(source));
        if (parser) gst_object_unref(gst_object_ref_sink(parser));
        gst_object_unref(span.pipeline);
        return std::nullopt;
    }
    g_object_set(source, gst_names::kPropLocation, QFile::encodeName(path).constData(), nullptr);
    gst_bin_add_many(GST_BIN(span.pipeline), source, parser, nullptr);
    gst_element_link(source, parser);
    g_signal_connect(parser, "pad-added", G_CALLBACK(onPadAdded), &span);

    std::optional<std::int64_t> result;
    if (gst_element_set_state(span.pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
        GstBus* bus = gst_element_get_bus(span.pipeline);
        // Null when the time runs out; then, as after an error, the result stays empty, since a
        // partial span would pass for the whole length.
        GstMessage* msg = gst_bus_timed_pop_filtered(
            bus, static_cast<GstClockTime>(timeLimitMs) * GST_MSECOND,
            static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS) {
            std::lock_guard guard(span.lock);
            // Buffers from 500 ms to one at 179980 ms lasting 20 ms give 179500 ms. A lone buffer
            // without duration gives no span, so no result.
            if (GST_CLOCK_TIME_IS_VALID(span.first) && span.last > span.first)
                result = static_cast<std::int64_t>(span.last - span.first);
        }
        if (msg)
            gst_message_unref(msg);
        gst_object_unref(bus);
    }
    // Stops the streaming threads, after which no probe can touch the Span.
    gst_element_set_state(span.pipeline, GST_STATE_NULL);
    gst_object_unref(span.pipeline);
    return result;
}

}  // namespace sonarium::media
