#pragma once
// Opening devices: a file (the device chosen from its content or named) or
// a kind of device without a file.

#include "device_error.h"
#include "device_types.h"
#include "media_device.h"

#include <QString>
#include <memory>
#include <optional>

namespace sonarium::media {

struct OpenRequest {
    DeviceKind kind = DeviceKind::AutoSelect;
    QString fileName;             // empty: the device without a file
    WindowHandle displayWindow = 0;  // where a device with video draws
    std::optional<DisplayRect> displayRect;  // the part of it; none: all of it
    int timeLimitMs = 15000;      // bound on waiting for the device to be ready
};

// Opens and waits until the device is ready. On failure returns nullptr and
// sets error; nothing is left open.
std::unique_ptr<MediaDevice> openDevice(const OpenRequest& request, DeviceError& error);

// Whether the machine offers a kind of device at all, cheaply: nothing is
// prerolled.
DeviceError checkDeviceKind(DeviceKind kind);

}  // namespace sonarium::media
