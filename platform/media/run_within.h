#pragma once
// Work that may never end, such as a read from a file on a server that went
// away, done where it cannot hold the caller for longer than it may wait.

#include <functional>
#include <memory>

namespace sonarium::media {

// Work started on a thread of its own, to be waited for later and for at
// most a time limit. When it does not end in time, the thread ends by
// itself as soon as the work returns (a read the kernel holds cannot be
// taken back from it), and whatever the work captured lives until then:
// capture shared results by value. Nothing here waits for it unasked; the
// thread is joined once its work has ended, by the next work started or at
// the program's end (program_end.h).
class WorkAway {
public:
    struct Finish;

    WorkAway() = default;
    explicit WorkAway(std::function<void()> work);

    // False when no thread could be had: the work was not done.
    bool started() const { return finish_ != nullptr; }
    // True once the work has ended, and then whatever it wrote is the
    // caller's to read.
    bool waitFor(int timeLimitMs) const;

private:
    std::shared_ptr<Finish> finish_;
};

// Runs WORK away and waits at most TIME_LIMIT_MS for it to end.
bool runWithin(int timeLimitMs, std::function<void()> work);

}  // namespace sonarium::media
