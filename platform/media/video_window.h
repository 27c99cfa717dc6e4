#pragma once
// The window the picture is drawn in: a child X window of the display
// window, placed at the display rectangle. GStreamer's plain X sink ignores
// render rectangles and centres its picture in the whole window it is given,
// so the rectangle is made a window of its own. Input passes through it to
// the display window, which keeps the keyboard and the context menu.

#include "device_types.h"

#include <functional>
#include <memory>
#include <xcb/xcb.h>

class QSocketNotifier;

namespace sonarium::media {

class VideoWindow {
public:
    VideoWindow();
    ~VideoWindow();
    VideoWindow(const VideoWindow&) = delete;
    VideoWindow& operator=(const VideoWindow&) = delete;

    // Creates the child inside parent (again, if the parent changed or was
    // re-created) and places it. Returns its id, or 0 when it cannot be made.
    WindowHandle place(WindowHandle parent, int x, int y, int width, int height);
    WindowHandle id() const { return window_; }
    // The size of a window; false when it does not exist.
    bool sizeOf(WindowHandle window, int& width, int& height);
    void destroy();
    // Called on the thread that places the window whenever part of it was
    // uncovered and shows only the background: the picture must be drawn
    // again. (The sinks' own watch for this costs a thread that wakes many
    // times a second, also while paused.)
    void onUncovered(std::function<void()> redraw) { redraw_ = std::move(redraw); }

private:
    bool connect();
    void takeEvents();
    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> redraw_;
    WindowHandle parent_ = 0;
    xcb_window_t window_ = 0;
};

}  // namespace sonarium::media
