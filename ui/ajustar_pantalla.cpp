// Fitting the video output into the window.

#include "ajustar_pantalla.h"

#include "frm_principal.h"

namespace sonarium::ui {

using namespace sonarium::vcl;

void AjustarPantalla()
{
    TfrmPrincipal* f = frmPrincipal;
    // Assigned again every time: the panel's native window may have been
    // made anew since (frame and menu changes).
    f->Control->SetDisplay(f->Pantalla);
    f->Pantalla->show();
    f->ClientLayout->setAlign(f->Pantalla, alClient);
    // A menu bar just hidden leaves the window's own layout to be redone
    // later; the client area must have its new size before the panel is
    // measured, or the picture keeps the old one.
    f->layout()->activate();
    f->Client->layout()->activate();
    f->Control->SetDisplayRect({0, 0, f->Pantalla->width(), f->Pantalla->height()});
}

void TfrmPrincipal::FormResize() { AjustarPantalla(); }

}  // namespace sonarium::ui
