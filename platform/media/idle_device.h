#pragma once
// A device opened without a file: it exists, holds no medium and so has
// nothing to play. The start-up probe opens and closes these.

#include "media_device.h"

namespace sonarium::media {

class IdleDevice : public MediaDevice {
public:
    explicit IdleDevice(DeviceKind kind) : MediaDevice(kind, QString()) {}

    Capabilities capabilities() const override { return {}; }
    Mode mode() const override { return closed_ ? Mode::NotReady : Mode::Stopped; }
    DeviceError play(Notification n) override;
    DeviceError stop() override { return {}; }
    DeviceError trackCount(std::uint32_t& out) const override;
    void close() override;

protected:
    DeviceError positionNs(std::int64_t& out) const override;
    DeviceError lengthNs(std::int64_t& out) const override;
    DeviceError seekNs(std::int64_t ns) override;

private:
    bool closed_ = false;
};

}  // namespace sonarium::media
