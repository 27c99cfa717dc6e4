#pragma once
// What a file holds, told from its bytes rather than its name.

#include "device_error.h"
#include "device_types.h"

#include <QString>

namespace sonarium::media {

struct ContentType {
    QString mediaType;          // GStreamer's media type, e.g. "audio/x-wav"
    bool systemStream = false;  // an MPEG program stream
    DeviceKind kind = DeviceKind::DigitalVideo;

    // GStreamer's length right after preroll is missing or wrong for these.
    bool lengthNeedsScan() const;
    // Whether the file can hold a picture: not a wave, MIDI or a plain
    // sound stream.
    bool mayHoldPicture() const;
};

// Checks that the path is a readable, non-empty regular file and finds its
// type, within TIME_LIMIT_MS however long the file takes to answer.
DeviceError detectContent(const QString& path, ContentType& out, int timeLimitMs);

}  // namespace sonarium::media
