#include "position_follower.h"

#include <algorithm>

namespace sonarium::media {

std::optional<std::int64_t> PositionFollower::follow(std::int64_t nowNs, std::uint64_t run)
{
    if (!valid_ || !moving_ || run != run_)
        return std::nullopt;
    const std::int64_t since = nowNs - readAtNs_;
    if (since < 0 || since >= kReadEveryNs)
        return std::nullopt;
    answeredNs_ = std::max(answeredNs_, readPositionNs_ + since);
    return answeredNs_;
}

std::int64_t PositionFollower::reading(std::int64_t positionNs, std::int64_t nowNs, std::uint64_t run, bool steady)
{
    const bool sameRun = valid_ && run == run_;
    // Moving: the position advanced by at least half the time that passed
    // since the last reading of this run, and the pipeline is still steady.
    const std::int64_t since = nowNs - readAtNs_;
    moving_ = steady && sameRun && since > 0 && positionNs - readPositionNs_ >= since / 2;
    if (!sameRun)
        answeredNs_ = positionNs;
    else if (steady)
        answeredNs_ = std::max(answeredNs_, positionNs);
    else
        answeredNs_ = positionNs;
    valid_ = true;
    run_ = run;
    readAtNs_ = nowNs;
    readPositionNs_ = positionNs;
    return answeredNs_;
}

}  // namespace sonarium::media
