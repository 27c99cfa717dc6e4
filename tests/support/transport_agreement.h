#pragma once
// Whether what the player shows of itself agrees: the mode the device
// reports, the transport buttons that are lit, what the desktop's player
// controls read (PlaybackStatus, CanPause), whether the position moves and,
// where it was listened to, whether sound is heard. Pure, so that a table
// tests it; the window's table test and the soak both ask it.

#include "media_player_types.h"

#include <QString>
#include <optional>

namespace sonarium::test {

struct TransportView {
    vcl::TMPModes mode = vcl::mpNotReady;
    vcl::TButtonSet lit;
    QString status;  // PlaybackStatus
    bool canPause = false;
    bool moving = false;
    std::optional<bool> heard;  // none where nobody listened
};

// Empty when the view agrees with itself; otherwise what disagrees, one
// clause for each fault. Differences the enabling rules allow:
// - Step and Back leave the device paused on its frame (a step pauses
//   playback), while the bar shows what it shows after a stop: Play lit,
//   Pause and Stop grey. Play then plays on from that frame, as it would
//   from a stop, so a paused device with Pause and Stop grey agrees.
// - The bar lights Play after every stop whatever the device can do, and
//   never lights anything without a device.
QString disagreement(const TransportView& view);

// "Playing", "paused"... for a message.
QString modeName(vcl::TMPModes mode);
// The lit buttons as "Play Pause Stop ..." for a message.
QString litNames(vcl::TButtonSet lit);

}  // namespace sonarium::test
