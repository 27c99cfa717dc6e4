// What the device layer's tests share: a listener for notifications and
// opening a file or the CD image the usual way.
#pragma once

#include "device_open.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace sonarium::test {

// Collects the notifications a device posts, in order.
struct Listener : QObject {
    std::vector<media::NotifyResult> heard;
    media::Notification make()
    {
        return {this, [this](media::NotifyResult r) { heard.push_back(r); }};
    }
};

// Opens a file with automatic selection; warns with the error text and
// returns nullptr when it cannot.
std::unique_ptr<media::MediaDevice> openMediaFile(const QString& path, media::WindowHandle window = 0);
// Opens the CD device on the drive or image SONARIUM_CD_DEVICE names.
std::unique_ptr<media::MediaDevice> openCdDevice(media::DeviceError& error);
std::unique_ptr<media::MediaDevice> openCdDevice();

}  // namespace sonarium::test
