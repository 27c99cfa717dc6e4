#include "window_state.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace sonarium::vcl {

namespace {

constexpr const char* kOnTopProperty = "sonariumStayOnTop";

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

// Asks again after every time the window is mapped anew: the window
// manager forgets a window's state when it is withdrawn.
class OnTopKeeper : public QObject {
public:
    explicit OnTopKeeper(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Show && StaysOnTop(window_))
            requestAbove(window_, true);
        return false;
    }

private:
    QPointer<QWidget> window_;
};

}  // namespace

void SetMenuAttached(QMainWindow* window, bool attached) { window->menuBar()->setVisible(attached); }

void SetBorderless(QWidget* window, bool borderless)
{
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint) == borderless)
        return;
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::FramelessWindowHint, borderless);
    if (visible)
        window->show();  // changing the flags hides the window
}

void SetStayOnTop(QWidget* window, bool onTop)
{
    if (!window->findChild<OnTopKeeper*>(QString(), Qt::FindDirectChildrenOnly))
        new OnTopKeeper(window);
    window->setProperty(kOnTopProperty, onTop);
    requestAbove(window, onTop);
}

bool StaysOnTop(const QWidget* window) { return window->property(kOnTopProperty).toBool(); }

void SetFullScreen(QWidget* window, bool fullScreen)
{
    if (fullScreen)
        window->showFullScreen();
    else
        window->showNormal();
}

}  // namespace sonarium::vcl
