#pragma once
// One mapping from what GStreamer reports to our error codes. The texts the
// user reads are wholly Spanish: GStreamer's own English detail is left out,
// and only a technical name a user can look up (a codec's four-letter code,
// a media type, an element) is kept as detail.

#include "device_error.h"

#include <QStringList>
#include <gst/gst.h>

namespace sonarium::media {

// What was being read when the error came: a drive's trouble is no file's.
enum class Medium { File, Disc };

// The code for an error GStreamer raised; no detail.
DeviceError deviceErrorFrom(const GError* error, Medium medium = Medium::File);
// The same for an error message.
DeviceError deviceErrorFrom(GstMessage* errorMessage, Medium medium = Medium::File);

// Whether an error message comes from the sound output (a sink that plays
// sound, or something inside one), or from the sound input.
bool fromAudioOutput(GstMessage* errorMessage);
bool fromAudioInput(GstMessage* errorMessage);
// Whether it says that something could not be written out.
bool isWriteError(GstMessage* errorMessage);

// The technical name of a format nobody here decodes, from a missing-plugin
// message: the stream's four-letter code where the container gives one,
// otherwise its media type.
QString missingFormatName(GstMessage* missingPluginMessage);
// The error for streams that need plugins we do not have.
DeviceError missingPluginError(const QStringList& formats);

}  // namespace sonarium::media
