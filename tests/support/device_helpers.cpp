/*
 * Opens media devices for tests through media::openDevice, turning a refusal into a null pointer
 * and a warning, except in the overload that leaves the error to its caller.
 */
#include "device_helpers.h"

#include <QtGlobal>

namespace sonarium::test {

std::unique_ptr<media::MediaDevice> openMediaFile(const QString& path, media::WindowHandle window)
{
    media::OpenRequest request;
    request.fileName = path;
    request.displayWindow = window;
    media::DeviceError error;
    auto device = media::openDevice(request, error);
    if (!device)
        qWarning("open %s: %s", qPrintable(path), qPrintable(error.text()));
    return device;
}

std::unique_ptr<media::MediaDevice> openCdDevice(media::DeviceError& error)
{
    media::OpenRequest request;
    // No file name is set here: the kind alone says what to open.
    request.kind = media::DeviceKind::CDAudio;
    return media::openDevice(request, error);
}

std::unique_ptr<media::MediaDevice> openCdDevice()
{
    media::DeviceError error;
    auto device = openCdDevice(error);
    if (!device)
        qWarning("open CD: %s", qPrintable(error.text()));
    return device;
}

}  // namespace sonarium::test
