#include "desktop_links.h"

#include "file_drop.h"
#include "mpris_service.h"

namespace sonarium::desktop {

DesktopLinks::DesktopLinks(ui::TfrmPrincipal& window)
    : drop_(std::make_unique<FileDrop>(window)), mpris_(MprisService::start(window))
{
}

DesktopLinks::~DesktopLinks() = default;

}  // namespace sonarium::desktop
