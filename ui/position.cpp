// Following the position during playback, the transport bar's events, and
// saving a recording.

#include "frm_principal.h"
#include "message_box.h"
#include "position_schedule.h"

namespace sonarium::ui {

using namespace sonarium::vcl;

void TfrmPrincipal::EventoPosicionTimer()
{
    const std::uint32_t position = Control->Position();
    posicionLeida_ = position;
    // The bar stays where the user holds it.
    if (!Posicion->isSliderDown()) {
        const int seconds = static_cast<int>(position / 1000);
        if (seconds != Posicion->Position()) {
            // Only the timer's own change of the bar is flagged, so that the
            // user's next move always seeks.
            ActualizandoPosicion = true;
            Posicion->SetPosition(seconds);
            ActualizandoPosicion = false;
        }
    }
    // The panel is written only when its text changes: a label that is set
    // lays out and repaints its status bar.
    const QString tracks = QString::number(Control->Tracks());
    if (BE->PanelText(2) != tracks)
        BE->SetPanelText(2, tracks);
}

void TfrmPrincipal::ProgramarEventoPosicion()
{
    // Stopped meanwhile by a notification, or a button, handled while the
    // tick's error was shown.
    if (!EventoPosicion->isActive())
        return;
    // Only a position in milliseconds tells when its second ends.
    if (Control->Mode() == mpNotReady || Control->TimeFormat() != tfMilliseconds) {
        EventoPosicion->start(kLookAgainMs);
        return;
    }
    const PositionLook look = nextPositionLook(posicionLeida_, segundoVisto_);
    segundoVisto_ = look.second;
    EventoPosicion->start(look.waitMs);
}

void TfrmPrincipal::MirarPosicionYa()
{
    segundoVisto_.reset();
    EventoPosicion->start(0);
}

void TfrmPrincipal::PosicionChange()
{
    if (ActualizandoPosicion)
        return;
    const std::uint32_t to = static_cast<std::uint32_t>(Posicion->Position()) * 1000;
    // A thumb being dragged asks for a seek at every value it takes: the
    // window does not wait for them, and the device makes the last one
    // asked for. Any other move waits for its seek.
    if (Posicion->isSliderDown())
        Control->SeekSoon(to);
    else
        Control->SetPosition(to);
}

void TfrmPrincipal::IrAPosicion(std::uint32_t valor)
{
    Control->SetPosition(valor);
    // Shown as the timer shows it: not a move of the user's, no second seek.
    ActualizandoPosicion = true;
    Posicion->SetPosition(static_cast<int>(Control->Position() / 1000));
    ActualizandoPosicion = false;
}

void TfrmPrincipal::ControlClick(TMPBtnType Button, bool& DoDefault)
{
    Q_UNUSED(DoDefault);
    // The device plays from here once the button has acted: the first look
    // comes right after.
    if (Button == btPlay)
        MirarPosicionYa();
    else
        EventoPosicion->stop();
    if (Button == btRecord)
        ActGuardarCambios->SetEnabled(true);
}

// Every request's end stops the timer: the end of a playback or a
// recording, one superseded or aborted, and the open's time-format requests.
void TfrmPrincipal::ControlNotify() { EventoPosicion->stop(); }

void TfrmPrincipal::ActGuardarCambiosExecute()
{
    // A device opened without a file (the audio CD) has nowhere to save:
    // the request does nothing, and whatever error an earlier request left
    // is not this save's to report.
    const bool attempted = !Control->FileName().isEmpty();
    Control->Save();
    // A save that failed would leave the user believing the recording is
    // kept: say so.
    if (attempted && Control->Error() != 0)
        ShowMessage(Control->ErrorMessage(), this);
}

}  // namespace sonarium::ui
