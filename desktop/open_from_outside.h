#pragma once
// Opening what came from outside the window through the window's own
// routines: a file as "Abrir..." opens the file chosen in its dialog, the
// audio CD as the "CD audio" command.

#include "outside_medium.h"

namespace sonarium::ui {
class TfrmPrincipal;
}

namespace sonarium::desktop {

// Opens the medium now. A file that cannot be opened shows the window's own
// message box; a URI the player cannot read shows one saying so.
void openMedium(ui::TfrmPrincipal& window, const OutsideMedium& medium);

// Whether the window would take a user's command now: not while one of its
// modal dialogs or message boxes is up.
bool windowTakesCommands();

// Opens the first of the program's arguments (without the program's name)
// once the window is first on screen, as a user would choose it from the
// menu; without arguments nothing happens.
void openArgumentsWhenShown(ui::TfrmPrincipal& window, const QStringList& arguments);

}  // namespace sonarium::desktop
