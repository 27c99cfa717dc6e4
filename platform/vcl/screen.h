#pragma once
// The screen's size: the whole primary screen, task bars included.

namespace sonarium::vcl {

int ScreenWidth();
int ScreenHeight();

}  // namespace sonarium::vcl
