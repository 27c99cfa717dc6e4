/*
 * Captures audio input through a GStreamer pipeline that converts it to a given wave's sample
 * format and writes headerless samples to a file. start() builds and runs the pipeline, finish()
 * ends the stream and waits for the file to be completed, and drop() tears everything down without
 * waiting. While it runs, a probe at the sink counts bytes and a bus handler passes errors on,
 * both called from GStreamer's own threads with a pointer to this object.
 */
#include "wave_recorder.h"

#include "element_set.h"
#include "gst_names.h"
#include "gst_setup.h"
#include "wave_file.h"

#include <QFile>

namespace sonarium::media {

namespace {
// Bounds the waits in start() and finish(). A pipeline still changing state when it runs out is
// accepted by start(), whereas finish() treats the absence of an answer as a failed recording.
constexpr int kTimeLimitMs = 5000;
}

bool audioInputAvailable()
{
    ensureGstreamer();
    return reachesReady(gst_element_factory_make(gst_names::kPulseSrc, nullptr));
}

WaveRecorder::~WaveRecorder() { drop(); }

DeviceError WaveRecorder::start(const WaveLayout& format, const QString& rawPath,
                               std::function<void(GstMessage*)> onError)
{
    ensureGstreamer();
    // The old pipeline is stopped before the counter is reset, or its last buffers could still be
    // added to the new count.
    drop();
    bytes_ = 0;
    const QString sampleFormat = format.rawFormat();
    if (sampleFormat.isEmpty())
        return {ErrorCode::CannotRecord, QStringLiteral("formato de muestras no admitido")};

    GstElement *source, *convert, *resample, *filter, *sink;
    if (makeElements({{gst_names::kPulseSrc, &source},
                      {gst_names::kAudioConvert, &convert},
                      {gst_names::kAudioResample, &resample},
                      {gst_names::kCapsFilter, &filter},
                      {gst_names::kFileSink, &sink}}))
        return ErrorCode::NoAudioInput;
    pipeline_ = takeOwnership(gst_pipeline_new(nullptr));
    // The filter after the converters forces the file's format, rate and channel count. The
    // samples are later inserted byte for byte, so any difference would be heard as noise or wrong
    // speed.
    GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, sampleFormat.toUtf8().constData(),
                                        "rate", G_TYPE_INT, format.rate, "channels", G_TYPE_INT, format.channels,
                                        "layout", G_TYPE_STRING, "interleaved", nullptr);
    g_object_set(filter, gst_names::kPropCaps, caps, nullptr);
    gst_caps_unref(caps);
    g_object_set(sink, gst_names::kPropLocation, QFile::encodeName(rawPath).constData(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline_), source, convert, resample, filter, sink, nullptr);
    if (!gst_element_link_many(source, convert, resample, filter, sink, nullptr)) {
        drop();
        return ErrorCode::RecordFailed;
    }
    // Counting at the sink's input means the bytes are already in the file's format, so they
    // convert directly into recorded time.
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &WaveRecorder::onBuffer, this, nullptr);
    gst_object_unref(pad);
    // Set before the pipeline is started, since the handler may need it from a streaming thread as
    // soon as data flows.
    onError_ = std::move(onError);
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, &WaveRecorder::onSyncMessage, this, nullptr);
    gst_object_unref(bus);

    // A live source starts at once; there is nothing to preroll.
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE ||
        gst_element_get_state(pipeline_, nullptr, nullptr, kTimeLimitMs * GST_MSECOND) == GST_STATE_CHANGE_FAILURE) {
        drop();
        return ErrorCode::NoAudioInput;
    }
    return {};
}

DeviceError WaveRecorder::finish()
{
    if (!pipeline_)
        return {};
    // The end of stream travels through the elements, so samples still on their way reach the file
    // before the pipeline is stopped.
    gst_element_send_event(pipeline_, gst_event_new_eos());
    GstBus* bus = gst_element_get_bus(pipeline_);
    // An error from earlier in the recording is still queued on the bus, because the sync handler
    // lets messages pass, and it is found here too.
    GstMessage* msg = gst_bus_timed_pop_filtered(bus, kTimeLimitMs * GST_MSECOND,
                                                 static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    DeviceError result;
    if (!msg || GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR)
        result = ErrorCode::RecordFailed;
    if (msg)
        gst_message_unref(msg);
    gst_object_unref(bus);
    drop();
    return result;
}

void WaveRecorder::drop()
{
    if (!pipeline_)
        return;
    // Going to the null state stops the streaming threads first, so that the probe no longer uses
    // this object once it is gone. Calling drop() again does nothing, as the pointer is cleared.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(pipeline_);
    pipeline_ = nullptr;
}

GstBusSyncReply WaveRecorder::onSyncMessage(GstBus*, GstMessage* message, gpointer data)
{
    auto* self = static_cast<WaveRecorder*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR && self->onError_)
        self->onError_(message);
    // finish() waits for the end on the bus itself.
    return GST_BUS_PASS;
}

GstPadProbeReturn WaveRecorder::onBuffer(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto* self = static_cast<WaveRecorder*>(data);
    self->bytes_ += static_cast<qint64>(gst_buffer_get_size(GST_PAD_PROBE_INFO_BUFFER(info)));
    return GST_PAD_PROBE_OK;
}

}  // namespace sonarium::media
