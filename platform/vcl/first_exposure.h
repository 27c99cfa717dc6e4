#pragma once
// Work that waits for a window to be on screen.

#include <QWidget>
#include <functional>

namespace sonarium::vcl {

// Runs WORK once, from the event loop, after WINDOW's first exposure has
// been handled (painted); soon, from the event loop, when it is already
// exposed. By then the window manager has framed the window. Nothing runs
// if the window goes first.
void AfterFirstExposure(QWidget& window, std::function<void()> work);

}  // namespace sonarium::vcl
