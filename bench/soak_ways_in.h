#pragma once
// The ways into the window from outside it, taken as the program takes
// them: an argument through the routine main() calls with the first one,
// a file dragged in through Qt's own drop path, and Ctrl+G pressed after
// Record through the key path.

#include <QString>

namespace sonarium::ui {
class TfrmPrincipal;
}

namespace sonarium::soak {

class SoakMedia;
class Trail;

class WaysIn {
public:
    WaysIn(ui::TfrmPrincipal& window, const SoakMedia& media, Trail& trail);

    // As if the program had started with one or two arguments: the window
    // is on screen already, so the first one opens from the event loop.
    void openByArgument();
    // A drag that enters the window at a random place and moves over it,
    // then is dropped there or taken away. Mostly a file, sometimes
    // several, a folder or a web address.
    void dragAndDrop();
    // Record, when the bar offers it; a moment later, Ctrl+G.
    void saveAfterRecord();

    int arguments = 0;
    int drops = 0;       // drags that ended in a drop the window took
    int refused = 0;     // drags the window refused
    int recordings = 0;  // Record clicks followed by Ctrl+G
    int saves = 0;       // times Ctrl+G reached "Guardar cambios"

private:
    ui::TfrmPrincipal& window_;
    const SoakMedia& media_;
    Trail& trail_;
};

}  // namespace sonarium::soak
