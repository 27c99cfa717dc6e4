#include "position_schedule.h"

#include <algorithm>

namespace sonarium::ui {

PositionLook nextPositionLook(std::uint32_t positionMs, std::optional<std::uint32_t> lastSecond)
{
    const std::uint32_t second = positionMs / 1000;
    // Reached exactly at the next whole second of the position: the
    // millisecond read then shows the new second.
    const int untilNext = static_cast<int>(1000 - positionMs % 1000);
    if (lastSecond && *lastSecond == second)
        return {second, std::min(untilNext, kLookAgainMs)};
    return {second, untilNext};
}

}  // namespace sonarium::ui
