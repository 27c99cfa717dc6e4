#pragma once
// Video decoders' threads. A decoder left to choose decodes on a thread per
// core, and every thread keeps frames of its own; a picture that one core
// decodes with ease is decoded on one, and those frames are not kept.

#include <gst/gst.h>

namespace sonarium::media {

// Pictures of up to this many pixels a second are decoded on one thread:
// 720p at 30 frames a second, which a core of today decodes many times over.
inline constexpr double kOneThreadPixelsPerSecond = 1280.0 * 720.0 * 30.0;

// The threads for a picture of that size and rate (a rate of 0 or unknown
// counts as 30 a second): 1, or 0 for the decoder's own choice.
int decoderThreadsFor(int width, int height, int fpsNum, int fpsDen);

// Every video decoder of pipeline, however deep and whenever it is made,
// is given its threads by the picture it is about to decode.
void fitDecoderThreads(GstElement* pipeline);

}  // namespace sonarium::media
