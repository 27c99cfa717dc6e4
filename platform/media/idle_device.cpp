/*
 * Answers for a device with no medium: playing fails, while position, length and track count read
 * 0.
 */
#include "idle_device.h"

namespace sonarium::media {

DeviceError IdleDevice::play(Notification n)
{
    // Posted as well as returned, so a caller that only listens hears of it.
    n.post(NotifyResult::Failure);
    return ErrorCode::DeviceNotReady;
}

DeviceError IdleDevice::trackCount(std::uint32_t& out) const
{
    out = 0;
    return {};
}

void IdleDevice::close()
{
    MediaDevice::close();
    closed_ = true;
}

DeviceError IdleDevice::positionNs(std::int64_t& out) const
{
    out = 0;
    return {};
}

DeviceError IdleDevice::lengthNs(std::int64_t& out) const
{
    out = 0;
    return {};
}

// 0 is both start and end here, so seekToStart() and seekToEnd() succeed.
DeviceError IdleDevice::seekNs(std::int64_t ns) { return ns == 0 ? DeviceError() : DeviceError(ErrorCode::OutOfRange); }

}  // namespace sonarium::media
