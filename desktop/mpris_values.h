#pragma once
// The values the desktop's player controls read, built from what the
// player shows. Pure, so that a table can test them.

#include "media_player_types.h"

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <optional>

namespace sonarium::desktop {

// "Playing", "Paused" or "Stopped" for the device's mode. A recording runs
// like playback: Pause and Stop act on it.
QString playbackStatus(vcl::TMPModes mode);

// A device time value as microseconds, for the formats that are a time of
// day; nullopt for the others (frames, tracks).
std::optional<std::int64_t> toMicroseconds(vcl::TMPTimeFormats format, std::uint32_t value);

// Microseconds as a device time value, for the same formats.
std::optional<std::uint32_t> fromMicroseconds(vcl::TMPTimeFormats format, std::int64_t us);

// The object path of the n-th medium opened since start.
QString trackPath(int track);

struct TrackInfo {
    int track = 0;           // 0: nothing open
    QString fileName;        // full path; empty for the audio CD
    QString title;           // the stream's title tag, when known
    std::optional<std::int64_t> lengthUs;
};

// mpris:trackid, mpris:length, xesam:url, xesam:title; only the "no track"
// id when nothing is open.
QVariantMap trackMetadata(const TrackInfo& info);

}  // namespace sonarium::desktop
