#include "sound_sink_watch.h"

#include "gst_names.h"

namespace sonarium::media {

void SoundSinkWatch::attach(GstElement* pipeline, std::function<void()> ranOut)
{
    onRanOut_ = std::move(ranOut);
    ranOut_ = false;
    // Emitted for every element added to the pipeline or to any bin inside
    // it: the automatic sink makes the real one only when it gets ready.
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(&SoundSinkWatch::onElementAdded), this);
}

void SoundSinkWatch::onElementAdded(GstBin*, GstBin*, GstElement* element, gpointer self)
{
    static_cast<SoundSinkWatch*>(self)->tune(element);
}

void SoundSinkWatch::tune(GstElement* element)
{
    // Every sound sink of GStreamer's audio base takes these two times; a
    // bin (the automatic sink itself) is no sink.
    if (GST_IS_BIN(element) || !GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK))
        return;
    GObjectClass* klass = G_OBJECT_GET_CLASS(element);
    if (!g_object_class_find_property(klass, gst_names::kPropBufferTime) ||
        !g_object_class_find_property(klass, gst_names::kPropLatencyTime))
        return;
    g_object_set(element, gst_names::kPropBufferTime, kBufferUs, gst_names::kPropLatencyTime, kPeriodUs, nullptr);
    GstPad* pad = gst_element_get_static_pad(element, "sink");
    if (!pad)
        return;
    const auto events = static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH);
    gst_pad_add_probe(pad, events, &SoundSinkWatch::onEvent, this, nullptr);
    gst_object_unref(pad);
}

GstPadProbeReturn SoundSinkWatch::onEvent(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto* self = static_cast<SoundSinkWatch*>(data);
    switch (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info))) {
    case GST_EVENT_EOS:
    case GST_EVENT_STREAM_GROUP_DONE:
        if (!self->ranOut_.exchange(true) && self->onRanOut_)
            self->onRanOut_();
        break;
    case GST_EVENT_FLUSH_STOP:
    case GST_EVENT_STREAM_START:
        self->ranOut_ = false;
        break;
    default:
        break;
    }
    return GST_PAD_PROBE_OK;
}

}  // namespace sonarium::media
