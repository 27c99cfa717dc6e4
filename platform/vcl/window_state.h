#pragma once
// How the main window looks to the window manager: menu bar, frame,
// staying above other windows, full screen.

class QMainWindow;
class QWidget;

namespace sonarium::vcl {

// Attaches or detaches the main menu. The commands' shortcuts live on the
// window, so they keep working either way.
void SetMenuAttached(QMainWindow* window, bool attached);

// A window without title bar and frame, or with both. A window on screen
// stays mapped: only the window manager's decoration changes.
void SetBorderless(QWidget* window, bool borderless);
bool IsBorderless(const QWidget* window);

// Asks the window manager to keep the window above others. Changing Qt's
// own stay-on-top flag would re-create the window, and with it the native
// windows video is drawn in; the request leaves them alone. The wish is
// kept and asked again whenever the window is shown anew.
void SetStayOnTop(QWidget* window, bool onTop);
bool StaysOnTop(const QWidget* window);

// Full screen covers the whole screen; leaving it restores the window.
void SetFullScreen(QWidget* window, bool fullScreen);

}  // namespace sonarium::vcl
