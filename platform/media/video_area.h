#pragma once
// The video output of a file device: the sink the picture goes to, the
// window it is drawn in and the rectangle of that window it fills.

#include "call_gate.h"
#include "device_error.h"
#include "device_types.h"
#include "video_window.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <gst/gst.h>

namespace sonarium::media {

class VideoArea {
public:
    VideoArea() = default;
    ~VideoArea();
    VideoArea(const VideoArea&) = delete;
    VideoArea& operator=(const VideoArea&) = delete;

    // Gives playbin our own sink, the window to draw in and, when given, the
    // rectangle of it to fill, before it prerolls (or the sink opens a
    // window of its own).
    void attach(GstElement* playbin, WindowHandle window, const std::optional<DisplayRect>& rect);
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
    // window forgotten) when the window does not exist. moved says whether
    // the picture now goes elsewhere or at another size.
    DeviceError apply(bool& moved);
    // Whether the picture on show was made for where the picture goes now:
    // a picture put back where it was made for needs no new frame.
    bool pictureFits() const { return made_ == placed_; }
    // The frames from now on are made for the current place.
    void pictureMade() { made_ = placed_; }
    // Draws the current picture again.
    void expose();
    // Frames the picture's sink drew, and frames dropped on the way for
    // being late, since the file was opened; false without a sink.
    bool frameCounts(std::uint64_t& drawn, std::uint64_t& dropped) const;
    // Any thread: an element (a decoder, the sink) dropped the late frame
    // of that stream time (-1 when unknown).
    void noteDropped(GstObject* by, std::int64_t streamTimeNs);
    // The frames are sent anew from there (a seek): the drops before it
    // are no longer to be taken back.
    void sentFrom();
    // The stream time of the last frame that reached the sink; -1 before
    // the first, or without a picture.
    std::int64_t pictureTime() const;
    // While the pipeline is brought up anew and sought back to at: the
    // frames on the way there are neither shown nor counted, and the
    // picture on show stays. The frames dropped from at on are drawn again,
    // so their drops are taken back. Released, the frame the sink holds
    // counts if it is another than the one on show before.
    void holdPicture(std::int64_t atNs);
    void releasePicture();
    // Nothing more is heard from the pipeline's threads, before the
    // pipeline is taken down.
    void unhook();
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
    // Where a picture goes: the window the sink draws in, the rectangle
    // there, scaled by us or not.
    struct Placement {
        WindowHandle window = 0;
        int x = 0, y = 0, width = 0, height = 0;
        bool scaled = true;
        bool operator==(const Placement&) const = default;
    };
    Placement placed_;  // where the sink now draws
    Placement made_;    // what the picture on show was made for

    void countFrames();
    // A streaming thread: a frame reached the sink.
    void reached(GstClockTime pts);
    std::shared_ptr<CallGate> gate_;
    GstElement* drawing_ = nullptr;  // our reference
    std::atomic<std::uint64_t> reachedSink_{0};
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<std::uint64_t> droppedBySink_{0};
    std::atomic<std::int64_t> lastPts_{-1};
    // The latest drops, for taking back those a seek back sends again.
    struct Drop {
        std::int64_t streamTimeNs;
        bool bySink;
    };
    static constexpr std::size_t kDropsKept = 256;
    std::mutex dropsLock_;
    std::deque<Drop> drops_;
    std::atomic<bool> held_{false};
    std::int64_t heldPts_ = -1;
};

}  // namespace sonarium::media
