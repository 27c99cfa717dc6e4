// Showing and hiding the controls, the tool bar, the menu and the title
// bar, keeping the window on top, full screen, and the "Vídeo..." command.

#include "ajustar_pantalla.h"
#include "file_filters.h"
#include "frm_principal.h"
#include "window_state.h"

namespace sonarium::ui {

using namespace sonarium::vcl;

void TfrmPrincipal::ActVerControlesExecute()
{
    PB->setVisible(!PB->isVisible());
    ActVerControles->SetChecked(!ActVerControles->Checked());
    AjustarPantalla();
}

void TfrmPrincipal::ActVerBarraExecute()
{
    bb->setVisible(!bb->isVisible());
    ActVerBarra->SetChecked(!ActVerBarra->Checked());
    AjustarPantalla();
}

void TfrmPrincipal::ActOcultarMenuExecute()
{
    SetMenuAttached(this, !ActOcultarMenu->Checked());
    ActOcultarMenu->SetChecked(!ActOcultarMenu->Checked());
    AjustarPantalla();
}

void TfrmPrincipal::ActVerBarraTituloExecute()
{
    // An auto-check command: its check has already flipped.
    SetBorderless(this, ActVerBarraTitulo->Checked());
    AjustarPantalla();
}

void TfrmPrincipal::ActSiempreEncimaExecute()
{
    SetStayOnTop(this, !ActSiempreEncima->Checked());
    ActSiempreEncima->SetChecked(!ActSiempreEncima->Checked());
    update();
}

void TfrmPrincipal::ActVideoExecute()
{
    ElegirArchivo(QString::fromUtf8(filters::kVideo));
    ActPantallaCompletaExecute();
    Control->Play();
}

void TfrmPrincipal::ActPantallaCompletaExecute()
{
    if (!ActPantallaCompleta->Checked()) {
        ActPantallaCompleta->SetChecked(true);
        SetMenuAttached(this, false);
        SetBorderless(this, true);
        Control->SetDisplay(Pantalla);
        Pantalla->repaint();
        // Each component's own flag decides: the status bar inside hidden
        // controls is still shown by itself, and must be hidden all the same.
        if (!BE->isHidden())
            BE->hide();
        if (!PB->isHidden()) {
            PB->hide();
            ActVerControles->SetChecked(false);
        }
        if (!bb->isHidden()) {
            bb->hide();
            ActVerBarra->SetChecked(false);
        }
        SetFullScreen(this, true);
        // A window that already had the screen's size is not resized, and
        // the panel grew by the bars just hidden: fit the picture anyway.
        AjustarPantalla();
    } else {
        ActPantallaCompleta->SetChecked(false);
        SetMenuAttached(this, true);
        SetBorderless(this, false);
        SetFullScreen(this, false);
        BE->show();
        PB->show();
        ActVerControles->SetChecked(true);
        bb->show();
        ActVerBarra->SetChecked(true);
        AjustarPantalla();
    }
}

}  // namespace sonarium::ui
