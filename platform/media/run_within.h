#pragma once
// Work that may never end, such as a read from a file on a server that went
// away, done where it cannot hold the caller for longer than it may wait.

#include <functional>

namespace sonarium::media {

// Runs WORK on a thread of its own and waits at most TIME_LIMIT_MS for it
// to end. True when it ended in time, and then whatever WORK wrote is the
// caller's to read. When it did not, the thread ends by itself as soon as
// WORK returns (a read the kernel holds cannot be taken back from it), and
// whatever WORK captured lives until then: capture shared results by value.
bool runWithin(int timeLimitMs, std::function<void()> work);

}  // namespace sonarium::media
