/*
 * Turns GStreamer's error messages into the device's own error codes and puts a readable name to a
 * format that has no plugin. An error message is first checked for coming from the sound output,
 * because that cause outranks its code; otherwise its GError is unpacked and mapped by domain and
 * code. The file device asks the same source checks directly, to tell a lost sound server from
 * trouble with the file. Nothing is kept between calls.
 */
#include "gst_errors.h"

#include <gst/pbutils/missing-plugins.h>

#include <cstring>

namespace sonarium::media {

namespace {

// The message's source or any bin around it is of this class ("Sink/Audio").
bool fromClass(GstMessage* message, const char* role, const char* medium)
{
    for (GstObject* o = GST_MESSAGE_SRC(message); o; o = GST_OBJECT_PARENT(o)) {
        // A pad can post a message too: it has no class metadata, so the walk goes on to its
        // parent.
        if (!GST_IS_ELEMENT(o))
            continue;
        const char* klass = gst_element_get_metadata(GST_ELEMENT(o), GST_ELEMENT_METADATA_KLASS);
        // One element must match both words: "Sink/Audio" passes for "Sink" and "Audio",
        // "Sink/Video" does not.
        if (klass && std::strstr(klass, role) && std::strstr(klass, medium))
            return true;
    }
    return false;
}

// A negative code accepts every resource error.
bool isResourceError(GstMessage* message, int code = -1)
{
    if (!message || GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR)
        return false;
    GError* err = nullptr;
    gst_message_parse_error(message, &err, nullptr);
    const bool yes = err && err->domain == GST_RESOURCE_ERROR && (code < 0 || err->code == code);
    g_clear_error(&err);
    return yes;
}

}  // namespace

bool fromAudioOutput(GstMessage* message)
{
    // A stream error posted by an audio sink does not count as a lost output: deviceErrorFrom()
    // then maps it by its code.
    return isResourceError(message) && fromClass(message, "Sink", "Audio");
}

bool fromAudioInput(GstMessage* message)
{
    // A capture that loses its server may first say so as a stream error.
    return message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR && fromClass(message, "Source", "Audio");
}

bool isWriteError(GstMessage* message)
{
    return isResourceError(message, GST_RESOURCE_ERROR_WRITE) ||
           isResourceError(message, GST_RESOURCE_ERROR_NO_SPACE_LEFT);
}

DeviceError deviceErrorFrom(const GError* err, Medium medium)
{
    if (!err)
        return ErrorCode::PlaybackFailed;
    // A disc must be settled before the file table below: OPEN_READ there means an unreadable
    // file, here a plain playback failure.
    if (err->domain == GST_RESOURCE_ERROR && medium == Medium::Disc)
        return err->code == GST_RESOURCE_ERROR_NOT_FOUND ? ErrorCode::NoDisc : ErrorCode::PlaybackFailed;
    if (err->domain == GST_RESOURCE_ERROR) {
        switch (err->code) {
        case GST_RESOURCE_ERROR_NOT_FOUND: return ErrorCode::FileNotFound;
        case GST_RESOURCE_ERROR_OPEN_READ:
        case GST_RESOURCE_ERROR_READ: return ErrorCode::FileUnreadable;
        case GST_RESOURCE_ERROR_OPEN_WRITE:
        case GST_RESOURCE_ERROR_OPEN_READ_WRITE:
        case GST_RESOURCE_ERROR_BUSY: return ErrorCode::NoAudioOutput;
        default: return ErrorCode::PlaybackFailed;
        }
    }
    if (err->domain == GST_STREAM_ERROR) {
        switch (err->code) {
        case GST_STREAM_ERROR_TYPE_NOT_FOUND:
        case GST_STREAM_ERROR_WRONG_TYPE: return ErrorCode::UnknownFormat;
        case GST_STREAM_ERROR_CODEC_NOT_FOUND: return ErrorCode::MissingPlugin;
        default: return ErrorCode::CorruptFile;
        }
    }
    if (err->domain == GST_CORE_ERROR && err->code == GST_CORE_ERROR_MISSING_PLUGIN)
        return ErrorCode::MissingPlugin;
    return ErrorCode::CorruptFile;
}

DeviceError deviceErrorFrom(GstMessage* message, Medium medium)
{
    if (!message || GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR)
        return ErrorCode::PlaybackFailed;
    // Whatever the sound server said, the user's trouble is the output.
    if (fromAudioOutput(message))
        return ErrorCode::AudioOutputLost;
    GError* err = nullptr;
    gst_message_parse_error(message, &err, nullptr);
    const DeviceError e = deviceErrorFrom(err, medium);
    g_clear_error(&err);
    return e;
}

QString missingFormatName(GstMessage* message)
{
    // The structure, and the caps read from it, still belong to the message: nothing here is to be
    // unreferenced.
    const GstStructure* s = gst_message_get_structure(message);
    const GstCaps* caps = nullptr;
    // The detail is caps for a missing decoder but a string for an element, so its type is checked
    // first.
    if (s && gst_structure_has_field_typed(s, "detail", GST_TYPE_CAPS))
        caps = gst_value_get_caps(gst_structure_get_value(s, "detail"));
    const GstStructure* format = caps && !gst_caps_is_empty(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
    if (format) {
        guint fourcc = 0;
        gint signedFourcc = 0;
        // The code may be stored signed or unsigned, and each getter fails on the other type. With
        // neither, it stays 0 and the format's name is used.
        if (gst_structure_get_int(format, "fourcc", &signedFourcc))
            fourcc = static_cast<guint>(signedFourcc);
        else
            gst_structure_get_uint(format, "fourcc", &fourcc);
        // For an unknown codec its code is all a user can look up.
        if (fourcc != 0) {
            // The lowest byte is the first letter: 0x34363248 gives "H264".
            const char code[5] = {char(fourcc & 0xFF), char((fourcc >> 8) & 0xFF), char((fourcc >> 16) & 0xFF),
                                  char((fourcc >> 24) & 0xFF), 0};
            return QStringLiteral("código «%1»").arg(QString::fromLatin1(code));
        }
        return QStringLiteral("formato «%1»").arg(QString::fromUtf8(gst_structure_get_name(format)));
    }
    // An element or a URI handler: its name is in the detail string.
    if (s) {
        if (const gchar* detail = gst_structure_get_string(s, "detail"))
            return QStringLiteral("componente «%1»").arg(QString::fromUtf8(detail));
    }
    return {};
}

DeviceError missingPluginError(const QStringList& formats)
{
    // Empty names and repeats are dropped in order of arrival: "", "A", "B", "A" gives "A, B".
    // With no names left the error still stands, without detail.
    QStringList named;
    for (const QString& f : formats)
        if (!f.isEmpty() && !named.contains(f))
            named << f;
    return {ErrorCode::MissingPlugin, named.join(QStringLiteral(", "))};
}

}  // namespace sonarium::media
