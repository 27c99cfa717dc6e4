#include "content_type.h"

#include "gst_names.h"
#include "gst_setup.h"
#include "mpeg_audio_length.h"
#include "path_kind.h"
#include "run_within.h"

#include <QFile>
#include <gst/base/gsttypefindhelper.h>
#include <memory>
#include <unistd.h>

namespace sonarium::media {

namespace {
// Enough for the type finders that need several MPEG audio frames in a row.
constexpr qint64 kSniffBytes = 256 * 1024;
// Tags in a row before the sound, at most; more is no file anyone wrote.
constexpr int kMostTags = 4;

// GStreamer's best guess at what the bytes are; nullptr when it has none.
GstCaps* typeOf(const QByteArray& bytes)
{
    GstTypeFindProbability probability = GST_TYPE_FIND_NONE;
    GstCaps* caps = gst_type_find_helper_for_data(
        nullptr, reinterpret_cast<const guint8*>(bytes.constData()), static_cast<gsize>(bytes.size()), &probability);
    if (caps && (gst_caps_is_empty(caps) || gst_caps_is_any(caps))) {
        gst_caps_unref(caps);
        caps = nullptr;
    }
    return caps;
}

// The media type of what follows the ID3v2 tags at the file's start (an
// MP3's, mostly); empty when it is not told.
QString typeAfterTags(QFile& file)
{
    qint64 at = 0;
    for (int i = 0; i < kMostTags && file.seek(at); ++i) {
        const QByteArray header = file.read(10);
        const std::size_t tag =
            id3v2Size(reinterpret_cast<const std::uint8_t*>(header.constData()), static_cast<std::size_t>(header.size()));
        if (tag == 0)
            break;
        at += static_cast<qint64>(tag);
    }
    if (at == 0 || !file.seek(at))
        return {};
    GstCaps* caps = typeOf(file.read(kSniffBytes));
    if (!caps)
        return {};
    const QString type = QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
    gst_caps_unref(caps);
    return type;
}
}  // namespace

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

namespace {

// Reads the head of a regular file and finds its type.
DeviceError sniff(const QString& path, ContentType& out)
{
    DeviceError error;
    const int fd = openRegularFile(path, error);
    if (fd < 0)
        return error;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {ErrorCode::FileUnreadable, path};
    }
    const QByteArray head = file.read(kSniffBytes);
    if (head.isEmpty())
        return {ErrorCode::FileEmpty, path};

    GstCaps* caps = typeOf(head);
    if (!caps)
        return ErrorCode::UnknownFormat;
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    out.mediaType = QString::fromUtf8(gst_structure_get_name(s));
    gboolean system = FALSE;
    out.systemStream = gst_structure_get_boolean(s, "systemstream", &system) && system;
    gst_caps_unref(caps);
    // A tag says nothing of the sound behind it: sound behind one is sound
    // (no picture to make room for).
    if (out.mediaType == QLatin1String(gst_names::kCapsId3)) {
        const QString after = typeAfterTags(file);
        if (after.startsWith(QLatin1String("audio/")))
            out.mediaType = after;
    }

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

}  // namespace

DeviceError detectContent(const QString& path, ContentType& out, int timeLimitMs)
{
    if (DeviceError e = checkRegularFile(path))
        return e;
    ensureGstreamer();
    // A file on a server that went away can hold its reader for ever: the
    // reading is done aside, and given up on after the time limit.
    struct Sniffed {
        DeviceError error;
        ContentType type;
    };
    auto sniffed = std::make_shared<Sniffed>();
    if (!runWithin(timeLimitMs, [path, sniffed] { sniffed->error = sniff(path, sniffed->type); }))
        return {ErrorCode::FileNotResponding, path};
    out = sniffed->type;
    return sniffed->error;
}

}  // namespace sonarium::media
