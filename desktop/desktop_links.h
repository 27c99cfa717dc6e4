#pragma once
// Everything that lets the desktop reach the main window: dropped files and
// the player controls on the session bus. Lives as long as it is kept.

#include <memory>

namespace sonarium::ui {
class TfrmPrincipal;
}

namespace sonarium::desktop {

class FileDrop;
class MprisService;

class DesktopLinks {
public:
    explicit DesktopLinks(ui::TfrmPrincipal& window);
    ~DesktopLinks();
    // Null when there is no session bus or the name belongs to another
    // instance.
    MprisService* Mpris() const { return mpris_.get(); }

private:
    std::unique_ptr<FileDrop> drop_;
    std::unique_ptr<MprisService> mpris_;
};

}  // namespace sonarium::desktop
