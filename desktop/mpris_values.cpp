/*
 * Converts between the player's values and those MPRIS clients expect: modes to status words,
 * device times to microseconds and back, and a track's details to a metadata map. The functions
 * keep no state, and a time that cannot be converted comes back as an empty optional, which
 * callers must check.
 */
#include "mpris_values.h"

#include "desktop_names.h"

#include <QDBusObjectPath>
#include <QFileInfo>
#include <QUrl>

namespace sonarium::desktop {

QString playbackStatus(vcl::TMPModes mode)
{
    switch (mode) {
    case vcl::mpPlaying:
    case vcl::mpRecording: return QStringLiteral("Playing");
    case vcl::mpPaused: return QStringLiteral("Paused");
    default: return QStringLiteral("Stopped");
    }
}

std::optional<std::int64_t> toMicroseconds(vcl::TMPTimeFormats format, std::uint32_t value)
{
    switch (format) {
    case vcl::tfMilliseconds: return std::int64_t(value) * 1000;
    case vcl::tfHMS: {
        // Hours are in the lowest byte, then minutes, then seconds: 0x00030201 is 1 h 2 min 3 s,
        // or 3723 s, and gives 3723000000.
        const std::int64_t hours = value & 0xff, minutes = (value >> 8) & 0xff, seconds = (value >> 16) & 0xff;
        return ((hours * 60 + minutes) * 60 + seconds) * 1000000;
    }
    default: return std::nullopt;
    }
}

std::optional<std::uint32_t> fromMicroseconds(vcl::TMPTimeFormats format, std::int64_t us)
{
    if (us < 0)
        return std::nullopt;
    switch (format) {
    case vcl::tfMilliseconds:
        if (us / 1000 > std::int64_t(UINT32_MAX))
            return std::nullopt;
        return std::uint32_t(us / 1000);
    case vcl::tfHMS: {
        // Part seconds are dropped: 3723900000 becomes 3723 s and is packed below as 0x00030201.
        const std::int64_t seconds = us / 1000000;
        const std::int64_t hours = seconds / 3600;
        // Hours have a single byte, so 256 would spill into the minutes.
        if (hours > 0xff)
            return std::nullopt;
        return std::uint32_t(hours | ((seconds / 60 % 60) << 8) | ((seconds % 60) << 16));
    }
    default: return std::nullopt;
    }
}

QString trackPath(int track) { return QLatin1String(names::kTrackPathPrefix) + QString::number(track); }

QVariantMap trackMetadata(const TrackInfo& info)
{
    QVariantMap map;
    if (info.track <= 0) {
        map.insert(QStringLiteral("mpris:trackid"),
                   QVariant::fromValue(QDBusObjectPath(QLatin1String(names::kNoTrack))));
        return map;
    }
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackPath(info.track))));
    if (info.lengthUs)
        map.insert(QStringLiteral("mpris:length"), qlonglong(*info.lengthUs));
    QString title = info.title;
    // An open track without a file name is described as the audio CD.
    if (info.fileName.isEmpty()) {
        map.insert(QStringLiteral("xesam:url"), QStringLiteral("cdda://"));
        if (title.isEmpty())
            title = QLatin1String(names::kCdTitle);
    } else {
        map.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(info.fileName).toString(QUrl::FullyEncoded));
        if (title.isEmpty())
            title = QFileInfo(info.fileName).fileName();
    }
    map.insert(QStringLiteral("xesam:title"), title);
    return map;
}

}  // namespace sonarium::desktop
