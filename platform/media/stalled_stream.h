#pragma once
// Whether a pipeline's streaming has stopped for good before it was ready.
//
// A demuxer that gives up on a file in the very first moments of its
// streaming thread can have its error dropped inside the decoding bin (it
// arrives while the bin is still bringing the demuxer up), and then nothing
// ever reaches the sinks. Such a pipeline stays "going to paused" forever;
// the only trace left is the streaming task that paused itself, with no
// other streaming thread left to carry anything further.

#include <gst/gst.h>

namespace sonarium::media {

// True when some pad of `pipeline` (at any depth) drives a task that has
// paused and no pad drives one that still runs. Meaningful only while the
// pipeline has not yet prerolled. A source that reached the end of a short
// file pauses its task while what it read is still on its way through a
// queue's thread (slow on a loaded machine): that one still runs, so the
// pipeline is not taken for stopped.
bool streamingHasStopped(GstElement* pipeline);

}  // namespace sonarium::media
