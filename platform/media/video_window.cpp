/*
 * Keeps one child X window inside a parent named by the caller, over an XCB connection of its own
 * that is opened on first need. place() and sizeOf() both go through connect(). place() moves the
 * existing window while the parent stays the same and otherwise makes a new one; it returns 0 on
 * failure. Exposures are read by takeEvents(), called by the socket notifier or after a request,
 * and lead to redraw_.
 */
#include "video_window.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cstdlib>

namespace sonarium::media {

VideoWindow::VideoWindow() = default;

VideoWindow::~VideoWindow()
{
    destroy();
    // The notifier watches the connection's descriptor, so it goes before the connection closes
    // it.
    notifier_.reset();
    if (connection_)
        xcb_disconnect(connection_);
}

bool VideoWindow::connect()
{
    // An XCB connection that has failed never recovers, so it is replaced by a new one.
    if (connection_ && !xcb_connection_has_error(connection_))
        return true;
    notifier_.reset();
    if (connection_)
        xcb_disconnect(connection_);
    connection_ = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even on failure, and that one has to be disconnected too.
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return false;
    }
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { takeEvents(); });
    return true;
}

// Reads what the server sent. Waiting for a reply can pull events off the
// socket as well, so this also runs after every request of ours.
void VideoWindow::takeEvents()
{
    if (!connection_)
        return;
    bool uncovered = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // The top bit only marks an event sent by another client: 0x8C and 0x0C are both
        // exposures.
        if ((event->response_type & 0x7F) == XCB_EXPOSE) {
            const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
            if (expose->window == window_ && window_ != 0)
                uncovered = true;
        }
        std::free(event);
    }
    // Asked for once, after the queue is empty, however many exposures it held.
    if (uncovered && redraw_)
        redraw_();
}

WindowHandle VideoWindow::place(WindowHandle parent, int x, int y, int width, int height)
{
    if (parent == 0) {
        destroy();
        return 0;
    }
    if (!connect())
        return 0;
    const auto w = static_cast<std::uint32_t>(std::max(width, 1));
    const auto h = static_cast<std::uint32_t>(std::max(height, 1));
    if (window_ && parent == parent_) {
        // XCB reads the values in the order of the mask's bits: x, y, width, height.
        const std::uint32_t geometry[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), w, h};
        const auto mask = static_cast<std::uint16_t>(XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                                     XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT);
        // The parent may have been destroyed with its children since: check.
        xcb_generic_error_t* error =
            xcb_request_check(connection_, xcb_configure_window_checked(connection_, window_, mask, geometry));
        if (!error) {
            takeEvents();
            return window_;
        }
        std::free(error);  // the reply is ours to free
        // The id no longer names a usable window, so destroy() below must find nothing to take
        // down.
        window_ = 0;
    }
    destroy();
    window_ = xcb_generate_id(connection_);
    // Black background: the area is never left showing garbage between
    // frames. Only exposures are asked for: input goes on to the parent.
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    const std::uint32_t values[] = {screen ? screen->black_pixel : 0u, XCB_EVENT_MASK_EXPOSURE};
    xcb_void_cookie_t made = xcb_create_window_checked(
        connection_, XCB_COPY_FROM_PARENT, window_, static_cast<xcb_window_t>(parent), static_cast<std::int16_t>(x),
        static_cast<std::int16_t>(y), static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // Waits for the server's answer, so a parent that is gone shows here and not in a later event.
    if (xcb_generic_error_t* error = xcb_request_check(connection_, made)) {
        std::free(error);
        window_ = 0;
        return 0;
    }
    parent_ = parent;
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);
    takeEvents();
    return window_;
}

bool VideoWindow::sizeOf(WindowHandle window, int& width, int& height)
{
    if (window == 0 || !connect())
        return false;
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, static_cast<xcb_drawable_t>(window)), nullptr);
    // No reply means no such window; width and height are then left untouched.
    if (!reply)
        return false;
    width = reply->width;
    height = reply->height;
    std::free(reply);
    takeEvents();
    return true;
}

void VideoWindow::destroy()
{
    // Checked so that an error does not turn up among the events, and discarded so that nothing
    // waits for it.
    if (window_ && connection_) {
        // Fails harmlessly when the parent already took it down.
        xcb_discard_reply(connection_, xcb_destroy_window_checked(connection_, window_).sequence);
        xcb_flush(connection_);
    }
    window_ = 0;
    parent_ = 0;
}

}  // namespace sonarium::media
