// Opening media: choosing a file, opening it (or the audio CD), preparing
// the video panel, and showing the medium's length.

#include "file_filters.h"
#include "frm_principal.h"
#include "media_texts.h"
#include "message_box.h"
#include "screen.h"
#include "window_layout.h"

namespace sonarium::ui {

using namespace sonarium::vcl;

void TfrmPrincipal::ActSonidoExecute() { ElegirArchivo(QString::fromUtf8(filters::kSonido)); }
void TfrmPrincipal::ActMIDIExecute() { ElegirArchivo(QString::fromUtf8(filters::kMIDI)); }
void TfrmPrincipal::ActAbrirExecute() { ElegirArchivo(QString::fromUtf8(filters::kAbrir)); }

void TfrmPrincipal::ActCDAudioExecute()
{
    Control->SetDeviceType(dtCDAudio);
    Control->SetFileName(QString());
    AbrirMedio();
}

void TfrmPrincipal::ElegirArchivo(const QString& filtro)
{
    AbrirArchivo->SetFilter(filtro);
    if (!AbrirArchivo->Execute())
        return;
    AbrirRuta(AbrirArchivo->FileName());
}

void TfrmPrincipal::AbrirRuta(const QString& ruta)
{
    Control->SetFileName(ruta);
    Control->SetDeviceType(dtAutoSelect);
    AbrirMedio();
}

void TfrmPrincipal::AbrirMedio()
{
    SondearAntesDeAbrir();
    ActGuardarCambios->SetEnabled(false);
    try {
        if (!Control->FileName().isEmpty() && isVideoExtension(extensionOf(Control->FileName()))) {
            // A film fills the screen once it is open: its first picture is
            // made at the panel's size then, rather than at today's and again.
            Control->Close();
            Control->SetDisplayRect(PanelRectAtSize(ScreenWidth(), ScreenHeight()));
        }
        Control->Open();
        Control->SetTimeFormat(tfMilliseconds);
        if (Control->FileName().isEmpty()) {
            setWindowTitle(QString::fromUtf8(layout::kTitle));
        } else {
            setWindowTitle(Control->FileName());
            if (isVideoExtension(extensionOf(Control->FileName()))) {
                Control->SetDisplay(Pantalla);
                Pantalla->show();
                Control->SetDisplayRect({0, 0, Pantalla->width(), Pantalla->height()});
                ClientLayout->setAlign(Pantalla, alClient);
                // In one resize: each one fits the picture to the panel anew.
                SetSize(ScreenWidth(), ScreenHeight());
            }
        }
        MostrarDuracion();
    } catch (const Exception&) {
        ShowMessage(Control->ErrorMessage(), this);
        setWindowTitle(QString::fromUtf8(layout::kTitle));
    }
}

void TfrmPrincipal::MostrarDuracion()
{
    // Read while milliseconds are in force: the length text below comes
    // from it too, whatever format the device takes next.
    const std::uint32_t length = Control->Length();
    Posicion->SetMin(0);
    Posicion->SetMax(static_cast<int>(length / 1000));
    Posicion->SetPosition(0);
    Control->SetTimeFormat(tfHMS);
    if (Control->DeviceType() == dtCDAudio) {
        BE->SetPanelText(1, songsText(Control->Tracks()));
        BE->SetPanelText(2, cdMinutesText(Control->Length()));
    } else {
        BE->SetPanelText(1, lengthText(length));
    }
}

}  // namespace sonarium::ui
