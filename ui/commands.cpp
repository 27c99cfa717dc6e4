// The command list: every command's texts, shortcut, image and initial
// state, as data.

#include "frm_principal.h"

namespace sonarium::ui {

using namespace sonarium::vcl;

namespace {

// Turns a constant table into the form's actions. Each row ties a TfrmPrincipal member that will
// hold the action to the member function that runs it, and CreateCommands walks the rows once,
// building one TAction per row and storing it through the member pointer. Code that uses those
// members therefore has to run after CreateCommands. A new command needs a row here plus its field
// and handler in the form class.
struct CommandSpec {
    // Pointer to member, so the table can name the destination without a form existing; it is
    // resolved against this in CreateCommands.
    TAction* TfrmPrincipal::*field;
    const char* name;
    const char* caption;
    const char* hint;
    const char* shortcut;  // empty: none
    int image;             // -1: none
    bool enabled;
    bool checked;
    bool autoCheck;
    void (TfrmPrincipal::*handler)();
};

// In the order of the command list.
const CommandSpec kCommands[] = {
    {&TfrmPrincipal::ActSonido, "ActSonido", "Sonido...", "Abre wav, mp3, ...", "F2", 3, true, false, false,
     &TfrmPrincipal::ActSonidoExecute},
    {&TfrmPrincipal::ActCDAudio, "ActCDAudio", "CD audio", "CD de música", "F4", 0, true, false, false,
     &TfrmPrincipal::ActCDAudioExecute},
    {&TfrmPrincipal::ActVideo, "ActVideo", "Vídeo...", "Abre mov, mpeg, avi, ...", "F6", 1, true, false, false,
     &TfrmPrincipal::ActVideoExecute},
    {&TfrmPrincipal::ActMIDI, "ActMIDI", "MIDI...", "Abre MIDI", "F5", 2, true, false, false,
     &TfrmPrincipal::ActMIDIExecute},
    {&TfrmPrincipal::ActAbrir, "ActAbrir", "Abrir...", "Abrir archivo multimedia", "F7", 4, true, false, false,
     &TfrmPrincipal::ActAbrirExecute},
    {&TfrmPrincipal::ActSalir, "ActSalir", "Salir", "Cierra el reproductor", "F10", 5, true, false, false,
     &TfrmPrincipal::ActSalirExecute},
    {&TfrmPrincipal::ActGuardarCambios, "ActGuardarCambios", "Guardar cambios", "Guarda los cambios efectuados",
     "Ctrl+G", 6, false, false, false, &TfrmPrincipal::ActGuardarCambiosExecute},
    {&TfrmPrincipal::ActVerControles, "ActVerControles", "Controles", "Muestra/Oculta los controles", "F8", -1, true,
     true, false, &TfrmPrincipal::ActVerControlesExecute},
    {&TfrmPrincipal::ActVerBarra, "ActVerBarra", "Barra de herramientas", "Muestra/Oculta la barra de herramientas",
     "F9", -1, true, true, false, &TfrmPrincipal::ActVerBarraExecute},
    {&TfrmPrincipal::ActPantallaCompleta, "ActPantallaCompleta", "Pantalla completa",
     "Muestra la vista a pantalla completa", "F11", 7, true, false, false, &TfrmPrincipal::ActPantallaCompletaExecute},
    {&TfrmPrincipal::ActSiempreEncima, "ActSiempreEncima", "Siempre encima", "Ventana siempre encima", "F12", -1, true,
     false, false, &TfrmPrincipal::ActSiempreEncimaExecute},
    {&TfrmPrincipal::ActOcultarMenu, "ActOcultarMenu", "Menú", "Oculta el menú", "", -1, true, true, false,
     &TfrmPrincipal::ActOcultarMenuExecute},
    {&TfrmPrincipal::ActVerBarraTitulo, "ActVerBarraTitulo", "Barra de título", "Muestra/Oculta la barra de título",
     "", -1, true, false, true, &TfrmPrincipal::ActVerBarraTituloExecute},
};

}  // namespace

// Calling this again would build a second set of actions and overwrite the stored pointers.
void TfrmPrincipal::CreateCommands()
{
    for (const CommandSpec& spec : kCommands) {
        auto* action = new TAction(this, QString::fromLatin1(spec.name));
        // ImageList1 is read here, so it must be set before this method runs.
        action->SetImages(ImageList1);
        // Captions and hints hold accented text such as "Vídeo..." and are decoded as UTF-8; names
        // and shortcuts are plain ASCII, for which Latin-1 is enough.
        action->SetCaption(QString::fromUtf8(spec.caption));
        action->SetHint(QString::fromUtf8(spec.hint));
        // An empty string gives an empty key sequence, as for ActOcultarMenu.
        action->SetShortCut(QKeySequence(QString::fromLatin1(spec.shortcut)));
        action->SetImageIndex(spec.image);
        action->SetEnabled(spec.enabled);
        action->SetChecked(spec.checked);
        action->SetAutoCheck(spec.autoCheck);
        // The handler pointer is copied into the closure, while the form is captured as a bare
        // this and must be alive whenever the action fires.
        action->OnExecute = [this, handler = spec.handler] { (this->*handler)(); };
        this->*spec.field = action;
    }
}

}  // namespace sonarium::ui
