/*
 * Sets up file drops on the window at once, and starts the session bus controls either in the
 * constructor or when the window signals that its probe has run.
 */
#include "desktop_links.h"

#include "file_drop.h"
#include "frm_principal.h"
#include "mpris_service.h"

#include <QObject>

namespace sonarium::desktop {

DesktopLinks::DesktopLinks(ui::TfrmPrincipal& window, BusStart bus) : drop_(std::make_unique<FileDrop>(window))
{
    if (bus == BusStart::Now || window.SondeoHecho()) {
        startBus(window);
        return;
    }
    waiting_ = std::make_unique<QObject>();
    QObject::connect(&window, &ui::TfrmPrincipal::DispositivosSondeados, waiting_.get(),
                     [this, &window] {
                         // Without this, a second probe signal would start the bus controls again.
                         QObject::disconnect(&window, nullptr, waiting_.get(), nullptr);
                         startBus(window);
                     });
}

DesktopLinks::~DesktopLinks() = default;

void DesktopLinks::startBus(ui::TfrmPrincipal& window)
{
    window.AsegurarSondeo();
    mpris_ = MprisService::start(window);
}

}  // namespace sonarium::desktop
