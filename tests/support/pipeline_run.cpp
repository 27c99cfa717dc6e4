/*
 * Runs a textual GStreamer pipeline synchronously: it parses and starts it, then blocks on the bus
 * until end of stream, an error or the time limit. Only end of stream counts as success.
 */
#include "pipeline_run.h"

#include <QtGlobal>
#include <gst/gst.h>

namespace sonarium::test {

bool runPipelineToEnd(const QString& description, int timeLimitSeconds)
{
    gst_init(nullptr, nullptr);
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    // A pipeline made in spite of an error (a property unknown) still runs.
    if (error)
        qWarning("%s", error->message);
    g_clear_error(&error);
    if (!pipeline)
        return false;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // The result is null when time runs out, hence the null checks below.
    GstMessage* message = gst_bus_timed_pop_filtered(bus, GstClockTime(timeLimitSeconds) * GST_SECOND,
                                                     static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message && !ok) {
        GError* failure = nullptr;
        gst_message_parse_error(message, &failure, nullptr);
        qWarning("%s", failure ? failure->message : "?");
        g_clear_error(&failure);
    }
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    // An element must be back in the NULL state before its last reference is dropped, so this
    // comes before the unref.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

}  // namespace sonarium::test
