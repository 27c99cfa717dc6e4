// Start-up probe, shutdown, the zoom entries and the web-address label.

#include "frm_principal.h"

#include "application.h"
#include "first_exposure.h"
#include "message_box.h"
#include "open_url.h"

namespace sonarium::ui {

using namespace sonarium::vcl;

namespace {

struct ProbeRow {
    TMPDeviceTypes type;
    TMenuItem* TfrmPrincipal::*entry;
};

// In this order; a kind the machine lacks loses only its main-menu entry.
const ProbeRow kProbe[] = {
    {dtWaveAudio, &TfrmPrincipal::OpcionSonido},
    {dtSequencer, &TfrmPrincipal::OpcionMIDI},
    {dtAVIVideo, &TfrmPrincipal::OpcionVideoAVI},
    {dtCDAudio, &TfrmPrincipal::OpcionAudioCD},
};

}  // namespace

void TfrmPrincipal::SondearAlMostrar()
{
    // From the event loop once the window is first on screen, so that it
    // appears without waiting for the devices; until then every menu of
    // the window runs it before it shows an entry.
    for (QMenu* menu : findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, [this] { RunHandler([this] { AsegurarSondeo(); }); });
    AfterFirstExposure(*this, [this] {
        // A window closed before this has nothing left to offer.
        if (isVisible())
            RunHandler([this] { AsegurarSondeo(); });
    });
}

void TfrmPrincipal::AsegurarSondeo()
{
    if (sondeoHecho_)
        return;
    sondeoHecho_ = true;
    FormCreate();
    emit DispositivosSondeados();
}

void TfrmPrincipal::SondearAntesDeAbrir()
{
    if (sondeoHecho_)
        return;
    const QString fileName = Control->FileName();
    const TMPDeviceTypes type = Control->DeviceType();
    Control->SetFileName(QString());
    AsegurarSondeo();
    Control->SetFileName(fileName);
    Control->SetDeviceType(type);
}

void TfrmPrincipal::FormCreate()
{
    for (const ProbeRow& row : kProbe) {
        Control->SetDeviceType(row.type);
        try {
            Control->Open();
            Control->Close();
        } catch (const EMCIDeviceError&) {
            (this->*row.entry)->setVisible(false);
        }
    }
}

void TfrmPrincipal::FormClose()
{
    // A closed window follows no position: a tick after "Salir" has released
    // the device would only report that nothing is open.
    EventoPosicion->stop();
    // Stop, then release; a device that cannot stop is left alone, and no
    // failure keeps the window from closing.
    try {
        Control->Stop();
        Control->Close();
    } catch (const Exception&) {
    }
}

void TfrmPrincipal::ActSalirExecute()
{
    Control->Close();
    close();
}

void TfrmPrincipal::Aumentar1Click() { ShowMessage(QStringLiteral("No disponible"), this); }

void TfrmPrincipal::Disminuir1Click() { ShowMessage(QStringLiteral("No disponible"), this); }

void TfrmPrincipal::LWEBClick2() { OpenUrl(LWEB->text()); }

}  // namespace sonarium::ui
