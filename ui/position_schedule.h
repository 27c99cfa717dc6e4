#pragma once
// When the position timer looks at the device next.
//
// The bar shows the whole second of the position, so while a medium plays
// what it shows can change only when the position reaches the next whole
// second. The timer sleeps until then instead of looking a hundred times a
// second, and comes back within kLookAgainMs whenever the position is not
// where it should be by then (a device that stalls or runs slow), so the
// bar is never later than a timer looking every kLookAgainMs would leave it.

#include <cstdint>
#include <optional>

namespace sonarium::ui {

// The longest the bar may lag a second the position has reached: the
// interval of a timer that looks without knowing when to.
inline constexpr int kLookAgainMs = 10;

struct PositionLook {
    // The whole second the position was in at this look.
    std::uint32_t second = 0;
    // Milliseconds until the next look.
    int waitMs = kLookAgainMs;
};

// The next look after reading POSITION_MS (milliseconds, playing forward at
// the medium's own speed). LAST_SECOND is the second seen at the look
// before, none after anything that may have moved the position. A position
// still in that second has not reached the next one when it was due: look
// again soon, at most kLookAgainMs later. Otherwise wait until the next
// whole second.
PositionLook nextPositionLook(std::uint32_t positionMs, std::optional<std::uint32_t> lastSecond);

}  // namespace sonarium::ui
