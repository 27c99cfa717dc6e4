// Start-up probe, shutdown, the zoom entries and the web-address label.

#include "frm_principal.h"

#include "application.h"
#include "message_box.h"
#include "open_url.h"

#include <QEvent>
#include <QWindow>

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

// Runs the probe from the event loop once the window is first on screen:
// after its first exposure has been handled (painted), so that the window
// appears without waiting for the devices. Until then every menu of the
// window runs it before it shows an entry.
class ProbeWhenShown : public QObject {
public:
    explicit ProbeWhenShown(TfrmPrincipal& window) : QObject(&window), window_(window)
    {
        window.installEventFilter(this);
        for (QMenu* menu : window.findChildren<QMenu*>())
            connect(menu, &QMenu::aboutToShow, this, [this] { RunHandler([this] { window_.AsegurarSondeo(); }); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::Show && window_.windowHandle()) {
            window_.removeEventFilter(this);
            window_.windowHandle()->installEventFilter(this);
        } else if (watched == window_.windowHandle() && event->type() == QEvent::Expose &&
                   window_.windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // A window closed before this has nothing left to offer.
                    if (window_.isVisible())
                        RunHandler([this] { window_.AsegurarSondeo(); });
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    TfrmPrincipal& window_;
};

}  // namespace

void TfrmPrincipal::SondearAlMostrar() { new ProbeWhenShown(*this); }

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
