#pragma once
// Which of the toolkit's platforms the player runs on. The video is drawn
// into a native X11 child window of the panel, so the player runs on X11:
// through Xwayland on a Wayland session, even when QT_QPA_PLATFORM asks for
// Wayland, whose windows the video sinks cannot draw into.

namespace sonarium::vcl {

// Sets QT_QPA_PLATFORM for the application object about to be created.
// Where an X display answers, the toolkit's X11 platform is chosen (with one
// line on standard error when the user's QT_QPA_PLATFORM named Wayland
// first); where none does, one line says so and false is returned, instead
// of the toolkit's own abort. A platform other than X11 or Wayland that the
// user named (offscreen, for instance) is left as it is.
bool ChooseDisplay();

}  // namespace sonarium::vcl
