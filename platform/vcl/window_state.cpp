#include "window_state.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace sonarium::vcl {

namespace {

constexpr const char* kOnTopProperty = "sonariumStayOnTop";
constexpr const char* kKeeperProperty = "sonariumStayOnTopKeeper";
constexpr const char* kMarginsProperty = "sonariumFrameMargins";
constexpr const char* kNormalProperty = "sonariumNormalGeometry";
constexpr const char* kBorderlessProperty = "sonariumBorderless";

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// One _NET_WM_STATE request for the above state, as the EWMH asks clients
// to send it: a client message to the root window.
void requestAbove(QWidget* window, bool above)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window->windowHandle())
        return;
    xcb_connection_t* c = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window->winId());
    event.type = atom(c, "_NET_WM_STATE");
    event.data.data32[0] = above ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
    event.data.data32[1] = atom(c, "_NET_WM_STATE_ABOVE");
    event.data.data32[2] = 0;
    event.data.data32[3] = 1;  // from a normal application
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

// Asks again each time the window is mapped anew, once it is on screen:
// the window manager forgets the state of a window that was withdrawn (a
// hide and show does that), and Qt writes its own list of states when it
// maps the window, so a request made before the window is exposed is lost.
class OnTopKeeper : public QObject {
public:
    explicit OnTopKeeper(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Show) {
            pending_ = true;
            if (QWindow* handle = window_->windowHandle(); handle && handle != handle_) {
                handle_ = handle;
                handle->installEventFilter(this);
            }
        } else if (watched == window_ && event->type() == QEvent::WindowStateChange && StaysOnTop(window_)) {
            // Qt restates the window's flags to the window manager when its
            // state changes (full screen), taking "above" away: ask again
            // after Qt's own requests.
            QTimer::singleShot(0, this, [this] {
                if (window_ && StaysOnTop(window_))
                    requestAbove(window_, true);
            });
        } else if (watched == handle_ && event->type() == QEvent::Expose && pending_ && handle_->isExposed()) {
            pending_ = false;
            if (StaysOnTop(window_))
                requestAbove(window_, true);
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
    QPointer<QWindow> handle_;
    bool pending_ = false;
};

bool frameless(const QWidget* window) { return IsBorderless(window); }

// Tells the window manager, on the window as it is, whether to decorate it
// (the Motif hints every window manager reads, which Qt writes for its
// frameless flag). Changing Qt's flag instead would unmap the window and
// map it anew, and a window manager may then map it without the frame it
// was asked for; it would also re-create the native windows video is drawn
// in. False when there is no X window to change.
bool setDecorated(QWidget* window, bool decorated)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window->windowHandle())
        return false;
    xcb_connection_t* c = x11->connection();
    constexpr uint32_t kDecorationsGiven = 1u << 1;
    constexpr uint32_t kFunctionsGiven = 1u << 0;
    constexpr uint32_t kAllFunctions = 1u << 0;
    constexpr uint32_t kAllDecorations = 1u << 0;
    // flags, functions, decorations, input mode, status
    const uint32_t hints[5] = {kFunctionsGiven | kDecorationsGiven, kAllFunctions,
                               decorated ? kAllDecorations : 0u, 0u, 0u};
    const xcb_atom_t motif = atom(c, "_MOTIF_WM_HINTS");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), motif, motif, 32, 5,
                        hints);
    xcb_flush(c);
    return true;
}

// The frame the window manager puts around the window, as last seen while
// the window had one settled: Qt keeps answering with the old margins for a
// while after a frame change, so they are taken only from a framed window
// and kept for when it has none.
QMargins frameMargins(QWidget* window)
{
    if (!frameless(window) && window->isVisible()) {
        const QRect outer = window->frameGeometry();
        const QRect inner = window->geometry();
        const QMargins seen(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                            outer.bottom() - inner.bottom());
        if (!seen.isNull())
            window->setProperty(kMarginsProperty, QVariant::fromValue(seen));
    }
    return window->property(kMarginsProperty).value<QMargins>();
}

// The client rectangle where the X server has it. Qt's own idea lags behind
// when the window manager has just moved the window (a window larger than
// the screen is moved to its corner, for instance).
QRect clientGeometry(QWidget* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window->windowHandle())
        return window->geometry();
    xcb_connection_t* c = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, static_cast<xcb_window_t>(window->winId()), screen->root, 0, 0), nullptr);
    if (!at)
        return window->geometry();
    // The server counts the screen's pixels; Qt's positions on a scaled
    // screen are its pixels divided by the scale, from the screen's corner.
    const QPoint native(at->dst_x, at->dst_y);
    std::free(at);
    const QScreen* on = window->screen();
    const QPoint origin = on ? on->geometry().topLeft() : QPoint();
    const QPoint logical = origin + (QPointF(native - origin) / window->devicePixelRatioF()).toPoint();
    return {logical, window->size()};
}

// The window's outer rectangle, frame included, from its client rectangle.
QRect outerGeometry(QWidget* window)
{
    // A frameless window was placed by us just before; the server may not
    // have it there yet, but Qt has.
    const QRect client = frameless(window) ? window->geometry() : clientGeometry(window);
    return frameless(window) ? client : client.marginsAdded(frameMargins(window));
}

// Places the window so that its outer rectangle, frame included, is outer.
// Given as the client rectangle: a frame position would be converted with
// the margins Qt knows at this moment, which are wrong right after a frame
// change, and the window would end up shifted by the frame's size.
void setOuterGeometry(QWidget* window, const QRect& outer)
{
    window->setGeometry(frameless(window) ? outer : outer.marginsRemoved(frameMargins(window)));
}

}  // namespace

void SetMenuAttached(QMainWindow* window, bool attached) { window->menuBar()->setVisible(attached); }

void SetBorderless(QWidget* window, bool borderless)
{
    if (frameless(window) == borderless)
        return;
    if (!window->isVisible() || !window->testAttribute(Qt::WA_WState_Created)) {
        // Not on screen: Qt's flag goes with the window when it is mapped.
        window->setWindowFlag(Qt::FramelessWindowHint, borderless);
        window->setProperty(kBorderlessProperty, borderless);
        return;
    }
    // The window keeps its outer rectangle: without a frame the client area
    // takes the frame's place, with one it gives it back.
    const QRect outer = outerGeometry(window);
    if (!setDecorated(window, !borderless)) {
        // No X window to change (another platform): through Qt's flag,
        // which hides the window.
        window->setWindowFlag(Qt::FramelessWindowHint, borderless);
        window->show();
    }
    window->setProperty(kBorderlessProperty, borderless);
    // Full screen keeps covering the screen; the window manager places it.
    if (!window->isFullScreen())
        setOuterGeometry(window, outer);
}

bool IsBorderless(const QWidget* window)
{
    const QVariant asked = window->property(kBorderlessProperty);
    return asked.isValid() ? asked.toBool() : window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

void SetStayOnTop(QWidget* window, bool onTop)
{
    // One keeper per window (it has no meta-object of its own, so it is
    // marked on the window rather than looked up among its children).
    if (!window->property(kKeeperProperty).toBool()) {
        new OnTopKeeper(window);
        window->setProperty(kKeeperProperty, true);
    }
    window->setProperty(kOnTopProperty, onTop);
    requestAbove(window, onTop);
}

bool StaysOnTop(const QWidget* window) { return window->property(kOnTopProperty).toBool(); }

void SetFullScreen(QWidget* window, bool fullScreen)
{
    if (fullScreen) {
        if (!window->isFullScreen())
            window->setProperty(kNormalProperty, outerGeometry(window));
        window->showFullScreen();
        return;
    }
    const bool wasFullScreen = window->isFullScreen();
    window->showNormal();
    // Back where it was before, frame included: the window manager's own
    // memory of it went when a frame change withdrew the window.
    const QRect normal = window->property(kNormalProperty).toRect();
    if (wasFullScreen && normal.isValid())
        setOuterGeometry(window, normal);
}

}  // namespace sonarium::vcl
