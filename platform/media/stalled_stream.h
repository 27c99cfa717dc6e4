#pragma once
// Whether a pipeline's streaming has stopped for good before it was ready.
//
// A demuxer that gives up on a file in the very first moments of its
// streaming thread can have its error dropped inside the decoding bin (it
// arrives while the bin is still bringing the demuxer up), and then nothing
// ever reaches the sinks. Such a pipeline stays "going to paused" forever;
// the only trace left is the streaming task that paused itself.

#include <gst/gst.h>

namespace sonarium::media {

// True when some pad of `pipeline` (at any depth) drives a task that has
// paused. Meaningful only while the pipeline has not yet prerolled: a paused
// task then means no more data is on its way, apart from the moment between
// a short stream's end and its end-of-stream reaching the sinks.
bool hasPausedStreamingTask(GstElement* pipeline);

}  // namespace sonarium::media
