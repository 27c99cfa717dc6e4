#pragma once
// The player component's values and the media device layer's, converted
// one to the other by name.

#include "device_types.h"
#include "media_player_types.h"

namespace sonarium::vcl {

media::DeviceKind kindOf(TMPDeviceTypes type);
media::TimeFormat formatOf(TMPTimeFormats format);
TMPTimeFormats formatOf(media::TimeFormat format);
TMPModes modeOf(media::Mode mode);
TMPNotifyValues resultOf(media::NotifyResult result);

}  // namespace sonarium::vcl
