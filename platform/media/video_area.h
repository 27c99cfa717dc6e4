#pragma once
// The video output of a file device: the sink the picture goes to, the
// window it is drawn in and the rectangle of that window it fills.

#include "device_error.h"
#include "device_types.h"
#include "video_window.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <gst/gst.h>

namespace sonarium::media {

class VideoArea {
public:
    VideoArea() = default;
    ~VideoArea();
    VideoArea(const VideoArea&) = delete;
    VideoArea& operator=(const VideoArea&) = delete;

    // Gives playbin our own sink and the window to draw in, before it
    // prerolls (or the sink opens a window of its own).
    void attach(GstElement* playbin, WindowHandle window);
    // Once the streams are known: the picture's natural size, or no video
    // at all (the window is then given up).
    void setVideo(bool hasVideo, int width, int height);

    void setWindow(WindowHandle window) { window_ = window; }
    void setRect(const DisplayRect& rect)
    {
        rect_ = rect;
        rectSet_ = true;
    }
    // Places the picture by the window and rectangle; InvalidWindow (and the
    // window forgotten) when the window does not exist. moved, when given,
    // says whether the picture now goes elsewhere or at another size (a
    // picture put where it already was needs no new frame).
    DeviceError apply(bool* moved = nullptr);
    // Draws the current picture again.
    void expose();
    // Frames the picture's sink drew, and frames dropped on the way for
    // being late, since the file was opened; false without a sink.
    bool frameCounts(std::uint64_t& drawn, std::uint64_t& dropped) const;
    // Any thread: an element (a decoder, the sink) dropped a late frame.
    void noteDropped(GstObject* by);
    void release();

private:
    GstElement* playbin_ = nullptr;  // not owned
    GstElement* sink_ = nullptr;     // ours, when we chose it
    bool hasVideo_ = false;
    int videoWidth_ = 0;
    int videoHeight_ = 0;
    WindowHandle window_ = 0;
    DisplayRect rect_;
    bool rectSet_ = false;
    VideoWindow videoWindow_;
    WindowHandle drawnIn_ = 0;  // the window the sink was given
    // Where the picture was last placed: in drawnIn_, at this rectangle,
    // scaled by us or not.
    int placedX_ = 0, placedY_ = 0, placedWidth_ = 0, placedHeight_ = 0;
    bool placedScaled_ = true;

    void countFrames();
    GstElement* drawing_ = nullptr;  // our reference
    std::atomic<std::uint64_t> reachedSink_{0};
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<std::uint64_t> droppedBySink_{0};
};

}  // namespace sonarium::media
