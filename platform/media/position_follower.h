#pragma once
// Follows the position of steady playback between readings of the pipeline.
//
// Reading the position from the pipeline goes through every bin down to the
// sinks and takes the sound output's lock: far more than the position timer
// may spend a hundred times a second. While the pipeline plays steadily the
// position moves with the monotonic clock, so a reading is taken at most
// every kReadEveryNs and followed in between. A reading starts steady
// following only when it shows the position moving since the last one of the
// same run; anything the device does to the pipeline begins a new run and
// so forgets the readings.

#include <cstdint>
#include <optional>

namespace sonarium::media {

class PositionFollower {
public:
    static constexpr std::int64_t kReadEveryNs = 100'000'000;

    // The position at NOW_NS when the last readings allow following it,
    // never behind what was answered before in this run.
    std::optional<std::int64_t> follow(std::int64_t nowNs, std::uint64_t run);
    // A fresh reading of the pipeline; STEADY says whether the pipeline is
    // playing with no change of state under way. Returns what to answer:
    // the reading, or the last answer when the reading is behind it.
    std::int64_t reading(std::int64_t positionNs, std::int64_t nowNs, std::uint64_t run, bool steady);
    void forget() { valid_ = false; moving_ = false; }
    // The medium was sent to POSITION_NS: the readings are forgotten and
    // that position is what was answered last.
    void movedTo(std::int64_t positionNs)
    {
        forget();
        answeredNs_ = positionNs;
    }
    // What was answered last, in whichever run.
    std::int64_t lastAnswer() const { return answeredNs_; }

private:
    bool valid_ = false;
    bool moving_ = false;
    std::uint64_t run_ = 0;
    std::int64_t readAtNs_ = 0;
    std::int64_t readPositionNs_ = 0;
    std::int64_t answeredNs_ = 0;
};

}  // namespace sonarium::media
