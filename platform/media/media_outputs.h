#pragma once
// The machine's sound and picture outputs, as GStreamer reaches them.

#include <gst/gst.h>

namespace sonarium::media {

// True when a real audio output answers (not GStreamer's silent fallback).
bool audioOutputAvailable();

enum class VideoOutput { None, XVideo, XImage };

// The video output that reaches the display: XVideo where the X server has
// it (it scales the picture itself), plain X images otherwise. Decided once
// per process.
VideoOutput videoOutput();

// A new, floating video sink for the output, or nullptr for None.
// With plain X images the sink cannot scale, so it comes with its own
// converter and scaler and a caps filter that setVideoSinkSize() sets to the
// size to draw at; playbin then need not convert (videoSinkConverts()).
GstElement* makeVideoSink(VideoOutput output);
bool videoSinkConverts(VideoOutput output);
void setVideoSinkSize(GstElement* sink, int width, int height);  // 0 x 0: natural size

}  // namespace sonarium::media
