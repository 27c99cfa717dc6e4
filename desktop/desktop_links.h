#pragma once
// Everything that lets the desktop reach the main window: dropped files and
// the player controls on the session bus. Lives as long as it is kept.

#include <memory>

class QObject;

namespace sonarium::ui {
class TfrmPrincipal;
}

namespace sonarium::desktop {

class FileDrop;
class MprisService;

class DesktopLinks {
public:
    // When the player controls take their name on the bus: now (the
    // window's device probe is run first if it has not been), or once the
    // window has run its probe, which it does right after it is first on
    // screen. Either way the controls never see the probe's devices.
    enum class BusStart { Now, AfterProbe };

    explicit DesktopLinks(ui::TfrmPrincipal& window, BusStart bus = BusStart::Now);
    ~DesktopLinks();
    // Null when there is no session bus or the name belongs to another
    // instance, and until the probe with BusStart::AfterProbe.
    MprisService* Mpris() const { return mpris_.get(); }

private:
    void startBus(ui::TfrmPrincipal& window);

    std::unique_ptr<FileDrop> drop_;
    std::unique_ptr<MprisService> mpris_;
    // Holds the wait for the probe: it ends with this object.
    std::unique_ptr<QObject> waiting_;
};

}  // namespace sonarium::desktop
