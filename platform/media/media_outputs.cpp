#include "media_outputs.h"

#include "element_set.h"
#include "gst_names.h"
#include "gst_setup.h"

#include <cstring>
#include <mutex>

namespace sonarium::media {

namespace {

constexpr const char* kScalerName = "sonarium-size";

// Neither input nor exposures are the sink's business: the window takes its
// own keyboard and mouse, and the window the picture goes into tells us when
// it must be redrawn. Left to itself the sink runs a thread that wakes many
// times a second to look for them, paused or not.
void quietSink(GstElement* sink)
{
    g_object_set(sink, gst_names::kPropHandleEvents, FALSE, gst_names::kPropHandleExpose, FALSE, nullptr);
}

}  // namespace

bool audioOutputAvailable()
{
    ensureGstreamer();
    GstElement* sink = gst_element_factory_make(gst_names::kAutoAudioSink, nullptr);
    if (!sink)
        return false;
    gst_object_ref_sink(sink);
    bool real = false;
    if (gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
        // autoaudiosink hides a missing output behind a fake sink.
        GstIterator* it = gst_bin_iterate_sinks(GST_BIN(sink));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            GstElement* child = GST_ELEMENT(g_value_get_object(&item));
            GstElementFactory* factory = gst_element_get_factory(child);
            const char* name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : "";
            if (std::strcmp(name, gst_names::kFakeSink) != 0)
                real = true;
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
    }
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_object_unref(sink);
    return real;
}

VideoOutput videoOutput()
{
    static VideoOutput chosen = VideoOutput::None;
    static std::once_flag once;
    std::call_once(once, [] {
        ensureGstreamer();
        if (reachesReady(gst_element_factory_make(gst_names::kXvImageSink, nullptr)))
            chosen = VideoOutput::XVideo;
        else if (reachesReady(gst_element_factory_make(gst_names::kXImageSink, nullptr)))
            chosen = VideoOutput::XImage;
    });
    return chosen;
}

GstElement* makeVideoSink(VideoOutput output)
{
    switch (output) {
    case VideoOutput::None: return nullptr;
    case VideoOutput::XVideo: {
        GstElement* sink = gst_element_factory_make(gst_names::kXvImageSink, nullptr);
        if (sink)
            quietSink(sink);
        return sink;
    }
    case VideoOutput::XImage: break;
    }
    // Converts, then stretches the picture over the whole rectangle: without
    // add-borders=false the scaler would keep the picture's shape and fill
    // the rest with black.
    GstElement *convert, *scale, *size, *sink;
    if (makeElements({{gst_names::kVideoConvert, &convert},
                      {gst_names::kVideoScale, &scale},
                      {gst_names::kCapsFilter, &size, kScalerName},
                      {gst_names::kXImageSink, &sink}}))
        return nullptr;
    GstElement* bin = gst_bin_new(nullptr);
    g_object_set(scale, gst_names::kPropAddBorders, FALSE, nullptr);
    // A new size set while playing reaches the filter before the frames made
    // for it: the filter must let the old size through until the scaler has
    // followed, or the stream fails as not negotiated and playback stops.
    g_object_set(size, gst_names::kPropCapsChangeMode, gst_names::kCapsChangeDelayed, nullptr);
    quietSink(sink);
    gst_bin_add_many(GST_BIN(bin), convert, scale, size, sink, nullptr);
    gst_element_link_many(convert, scale, size, sink, nullptr);
    GstPad* pad = gst_element_get_static_pad(convert, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
    gst_object_unref(pad);
    return bin;
}

bool videoSinkConverts(VideoOutput output) { return output == VideoOutput::XImage; }

void setVideoSinkSize(GstElement* sink, int width, int height)
{
    if (!sink || !GST_IS_BIN(sink))
        return;  // XVideo scales by itself
    GstElement* size = gst_bin_get_by_name(GST_BIN(sink), kScalerName);
    if (!size)
        return;
    GstCaps* caps = (width > 0 && height > 0)
        ? gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, width, "height", G_TYPE_INT, height, nullptr)
        : gst_caps_new_any();
    g_object_set(size, gst_names::kPropCaps, caps, nullptr);
    gst_caps_unref(caps);
    gst_object_unref(size);
}

}  // namespace sonarium::media
