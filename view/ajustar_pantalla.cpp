// Fitting the video output into the window.

#include "ajustar_pantalla.h"

#include "frm_principal.h"

namespace sonarium::ui {

void AjustarPantalla()
{
    TfrmPrincipal* f = frmPrincipal;
    // Assigned again every time: the panel's native window may have been
    // made anew since (frame and menu changes).
    f->Control->SetDisplay(f->Pantalla);
    f->Pantalla->show();
    f->ClientLayout->setAlign(f->Pantalla, alClient);
    f->Client->layout()->activate();
    f->Control->SetDisplayRect({0, 0, f->Pantalla->width(), f->Pantalla->height()});
}

void TfrmPrincipal::FormResize() { AjustarPantalla(); }

}  // namespace sonarium::ui
