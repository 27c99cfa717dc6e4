/*
 * Hooks a pipeline so that a video decoder added to it gets its thread count from the caps of its
 * stream. The signal handler picks out video decoders and puts a probe on their sink pad; the
 * probe works out the count at each caps event and lets the event go on. The signal tells of
 * additions only, so the hook has to be in place before the decoders are made.
 */
#include "decoder_threads.h"

#include "gst_names.h"

#include <cstring>

namespace sonarium::media {

int decoderThreadsFor(int width, int height, int fpsNum, int fpsDen)
{
    if (width <= 0 || height <= 0)
        return 0;
    const double rate = (fpsNum > 0 && fpsDen > 0) ? double(fpsNum) / fpsDen : 30.0;
    // Widened to double before multiplying, so large sizes cannot overflow an int. 1280x720 at 30
    // gives 27,648,000, just on the limit, so 1; the same size at 50 gives 46,080,000, so 0.
    return double(width) * height * rate <= kOneThreadPixelsPerSecond ? 1 : 0;
}

namespace {

// The decoder opens its codec with the threads it has when the stream's
// format comes, so they are set just before it sees it.
GstPadProbeReturn onEvent(GstPad*, GstPadProbeInfo* info, gpointer decoder)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_OK;
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    const GstStructure* s = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    int width = 0, height = 0, num = 0, den = 0;
    if (s) {
        gst_structure_get_int(s, "width", &width);
        gst_structure_get_int(s, "height", &height);
        gst_structure_get_fraction(s, "framerate", &num, &den);
    }
    // Fields the caps lack stay 0: without a size the decoder chooses for itself, without a
    // framerate 30 is assumed.
    g_object_set(decoder, gst_names::kPropMaxThreads, decoderThreadsFor(width, height, num, den), nullptr);
    return GST_PAD_PROBE_OK;
}

void onElementAdded(GstBin*, GstBin*, GstElement* element, gpointer)
{
    const gchar* klass = gst_element_get_metadata(element, GST_ELEMENT_METADATA_KLASS);
    if (!klass || !std::strstr(klass, "Decoder") || !std::strstr(klass, "Video"))
        return;
    GParamSpec* threads = g_object_class_find_property(G_OBJECT_GET_CLASS(element), gst_names::kPropMaxThreads);
    // g_object_set reads its value as the property's type, and the probe passes an int.
    if (!threads || threads->value_type != G_TYPE_INT)
        return;
    GstPad* pad = gst_element_get_static_pad(element, "sink");
    if (!pad)
        return;
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &onEvent, element, nullptr);
    gst_object_unref(pad);
}

}  // namespace

void fitDecoderThreads(GstElement* pipeline)
{
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(&onElementAdded), nullptr);
}

}  // namespace sonarium::media
