/*
 * Checks whether a kind of device can work on this system, and opens devices. Without a file name,
 * openDevice runs that check and then gives the CD device or an idle one. With a file name it
 * finds the type from the content, compares it with the kind asked for and hands over to
 * FileDevice. Where openDevice itself gives up, it sets error and returns nullptr.
 */
#include "device_open.h"

#include "cd_device.h"
#include "content_type.h"
#include "gst_names.h"
#include "gst_setup.h"
#include "idle_device.h"
#include "media_outputs.h"
#include "file_device.h"
#include "soundfont.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <gst/gst.h>
#include <initializer_list>

namespace sonarium::media {

namespace {

// Looks the factories up in GStreamer's registry without making any element. Each lookup that
// succeeds returns a reference, which is let go at once.
bool haveElements(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        GstElementFactory* factory = gst_element_factory_find(name);
        if (!factory)
            return false;
        gst_object_unref(factory);
    }
    return true;
}

bool haveVideoDecoder()
{
    // Decoders ranked below marginal do not count. The list holds references to its factories, so
    // it is freed with them; an empty list is a null pointer, which the free call accepts.
    GList* decoders = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO, GST_RANK_MARGINAL);
    const bool any = decoders != nullptr;
    gst_plugin_feature_list_free(decoders);
    return any;
}

}  // namespace

DeviceError checkDeviceKind(DeviceKind kind)
{
    ensureGstreamer();
    switch (kind) {
    // Without a file there is no kind to check yet.
    case DeviceKind::AutoSelect: return {};
    case DeviceKind::WaveAudio:
        // The first check that fails decides the answer: with neither wavparse nor a sound output,
        // MissingPlugin comes back.
        if (!haveElements({"wavparse"}))
            return {ErrorCode::MissingPlugin, QStringLiteral("wavparse")};
        return audioOutputAvailable() ? DeviceError() : DeviceError(ErrorCode::NoAudioOutput);
    case DeviceKind::Sequencer:
        if (!haveElements({gst_names::kFluidDec}))
            return ErrorCode::NoMidiSupport;
        if (findSoundfont().isEmpty())
            return ErrorCode::NoSoundfont;
        return audioOutputAvailable() ? DeviceError() : DeviceError(ErrorCode::NoAudioOutput);
    case DeviceKind::DigitalVideo:
        if (!haveElements({gst_names::kAviDemux, gst_names::kPlaybin}) || !haveVideoDecoder())
            return ErrorCode::NoVideoSupport;
        return videoOutput() != VideoOutput::None ? DeviceError() : DeviceError(ErrorCode::NoVideoOutput);
    case DeviceKind::CDAudio:
        if (DeviceError e = CdDevice::check())
            return e;
        return audioOutputAvailable() ? DeviceError() : DeviceError(ErrorCode::NoAudioOutput);
    }
    return ErrorCode::UnsupportedCommand;
}

std::unique_ptr<MediaDevice> openDevice(const OpenRequest& request, DeviceError& error)
{
    ensureGstreamer();
    error = {};
    if (request.fileName.isEmpty()) {
        if (request.kind == DeviceKind::AutoSelect) {
            // With no kind and no file there is nothing to choose a device by.
            error = {ErrorCode::FileNotFound};
            return nullptr;
        }
        error = checkDeviceKind(request.kind);
        if (error)
            return nullptr;
        // The CD device has a medium without a file: the disc in the drive.
        if (request.kind == DeviceKind::CDAudio)
            return CdDevice::open(request, error);
        return std::make_unique<IdleDevice>(request.kind);
    }

    // One bound for the whole open: the content check's reading and the
    // pipeline's readiness share it.
    const QDeadlineTimer deadline(request.timeLimitMs);
    ContentType type;
    error = detectContent(request.fileName, type, request.timeLimitMs);
    if (error)
        return nullptr;
    // A named kind must match what the file holds; a video device plays
    // anything GStreamer can.
    if (request.kind == DeviceKind::WaveAudio && type.kind != DeviceKind::WaveAudio) {
        error = ErrorCode::UnknownFormat;
        return nullptr;
    }
    if (request.kind == DeviceKind::Sequencer && type.kind != DeviceKind::Sequencer) {
        error = ErrorCode::UnknownFormat;
        return nullptr;
    }
    OpenRequest rest = request;
    // The content check has used part of the time. With a limit of 5000 ms and 1800 ms spent on
    // it, FileDevice::open gets 3200; when the time is used up it gets 0. The limit is changed in
    // a copy, as the request belongs to the caller.
    rest.timeLimitMs = static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
    return FileDevice::open(rest, type, error);
}

}  // namespace sonarium::media
