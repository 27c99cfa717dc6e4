#pragma once
// The program's end, once its window and devices are gone. A device may
// have left work on threads of its own: a pipeline whose teardown outlasted
// its bound, a read of a file that does not answer, a working copy being
// written. Those threads use GStreamer and the toolkit, so the process's
// objects must not be destroyed while one of them still runs.

namespace sonarium::media {

// Waits at most TIME_LIMIT_MS for every thread the device layer started,
// and joins them; false when one is still held (it cannot be taken back
// from a read the kernel holds).
bool joinAllWorkAway(int timeLimitMs);

// Ends the program with STATUS. Once every thread of ours has ended, the
// usual way: static objects are destroyed and the exit handlers run. When
// one is still held after the teardown's bound, at once, without running
// any destructor that thread might meet: what is written is flushed, and
// files of ours left unsaved have no name and go with the process.
[[noreturn]] void endProgram(int status);

}  // namespace sonarium::media
