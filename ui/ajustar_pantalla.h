#pragma once

namespace sonarium::ui {

// Attaches the video output to the panel Pantalla again, shows the panel,
// lets it fill the client area and fits the picture to it.
void AjustarPantalla();

}  // namespace sonarium::ui
