#include "sound_sink_watch.h"

#include "gst_names.h"

namespace sonarium::media {

void SoundSinkWatch::attach(GstElement* pipeline, std::function<void()> ranOut)
{
    detach();
    onRanOut_ = std::move(ranOut);
    ranOut_ = false;
    gate_ = std::make_shared<CallGate>(this);
    // Emitted for every element added to the pipeline or to any bin inside
    // it: the automatic sink makes the real one only when it gets ready.
    g_signal_connect_data(pipeline, "deep-element-added", G_CALLBACK(&SoundSinkWatch::onElementAdded),
                          CallGate::hold(gate_), &CallGate::releaseClosure, GConnectFlags(0));
}

void SoundSinkWatch::detach()
{
    if (gate_)
        gate_->close();
    gate_.reset();
}

void SoundSinkWatch::onElementAdded(GstBin*, GstBin*, GstElement* element, gpointer gate)
{
    CallGate::of(gate).pass<SoundSinkWatch>([element](SoundSinkWatch* self) { self->tune(element); });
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
    gst_pad_add_probe(pad, events, &SoundSinkWatch::onEvent, CallGate::hold(gate_), &CallGate::release);
    gst_object_unref(pad);
}

GstPadProbeReturn SoundSinkWatch::onEvent(GstPad*, GstPadProbeInfo* info, gpointer gate)
{
    const GstEventType type = GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info));
    CallGate::of(gate).pass<SoundSinkWatch>([type](SoundSinkWatch* self) { self->seen(type); });
    return GST_PAD_PROBE_OK;
}

void SoundSinkWatch::seen(GstEventType type)
{
    switch (type) {
    case GST_EVENT_EOS:
    case GST_EVENT_STREAM_GROUP_DONE:
        if (!ranOut_.exchange(true) && onRanOut_)
            onRanOut_();
        break;
    case GST_EVENT_FLUSH_STOP:
    case GST_EVENT_STREAM_START:
        ranOut_ = false;
        break;
    default:
        break;
    }
}

}  // namespace sonarium::media
