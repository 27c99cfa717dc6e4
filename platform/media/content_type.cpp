#include "content_type.h"

#include "gst_names.h"
#include "gst_setup.h"

#include <QFile>
#include <QFileInfo>
#include <gst/base/gsttypefindhelper.h>

namespace sonarium::media {

namespace {
// Enough for the type finders that need several MPEG audio frames in a row.
constexpr qint64 kSniffBytes = 256 * 1024;
}

bool ContentType::lengthNeedsScan() const
{
    return mediaType == QLatin1String(gst_names::kCapsMpegAudio) ||
           mediaType == QLatin1String(gst_names::kCapsId3) ||
           (mediaType == QLatin1String(gst_names::kCapsMpegVideo) && systemStream);
}

bool ContentType::mayHoldPicture() const
{
    return kind == DeviceKind::DigitalVideo && !mediaType.startsWith(QLatin1String("audio/"));
}

DeviceError detectContent(const QString& path, ContentType& out)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {ErrorCode::FileNotFound, path};
    if (info.isDir())
        return {ErrorCode::IsFolder, path};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {ErrorCode::FileUnreadable, path};
    const QByteArray head = file.read(kSniffBytes);
    if (head.isEmpty())
        return {ErrorCode::FileEmpty, path};

    ensureGstreamer();
    GstTypeFindProbability probability = GST_TYPE_FIND_NONE;
    GstCaps* caps = gst_type_find_helper_for_data(
        nullptr, reinterpret_cast<const guint8*>(head.constData()), static_cast<gsize>(head.size()), &probability);
    if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps)) {
        if (caps)
            gst_caps_unref(caps);
        return ErrorCode::UnknownFormat;
    }
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    out.mediaType = QString::fromUtf8(gst_structure_get_name(s));
    gboolean system = FALSE;
    out.systemStream = gst_structure_get_boolean(s, "systemstream", &system) && system;
    gst_caps_unref(caps);

    if (out.mediaType == QLatin1String(gst_names::kCapsWav))
        out.kind = DeviceKind::WaveAudio;
    else if (out.mediaType == QLatin1String(gst_names::kCapsMidi) ||
             out.mediaType == QLatin1String(gst_names::kCapsRiffMidi))
        out.kind = DeviceKind::Sequencer;
    else if (out.mediaType.startsWith(QLatin1String("text/")) ||
             out.mediaType.startsWith(QLatin1String("application/xml")))
        return {ErrorCode::UnknownFormat};
    else
        out.kind = DeviceKind::DigitalVideo;
    return {};
}

}  // namespace sonarium::media
