#pragma once
// The machine's sound and picture outputs, as GStreamer reaches them.

#include <gst/gst.h>

namespace sonarium::media {

// True when a real audio output answers (not GStreamer's silent fallback).
bool audioOutputAvailable();

// A new, floating sound sink for playing a file, with GStreamer's own
// buffer and period. A sink that queues more and wakes less (500 ms and
// 100 ms were tried) could leave the end of a playback that follows a seek
// unannounced: its sound server's clock stopped just short of the last
// sample, and the end never came.
GstElement* makeFileAudioSink();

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
