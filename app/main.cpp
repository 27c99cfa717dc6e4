// Sonarium's program entry. The first argument, a path or a URI as the
// desktop passes it, opens once the window is on screen.

#include "application.h"
#include "desktop_links.h"
#include "display_choice.h"
#include "frm_principal.h"
#include "malloc_settings.h"
#include "open_from_outside.h"
#include "program_end.h"

#include <cstdlib>

int main(int argc, char* argv[])
{
    sonarium::vcl::LimitMallocArenas();
    if (!sonarium::vcl::ChooseDisplay())
        return EXIT_FAILURE;
    int status = EXIT_SUCCESS;
    {
        sonarium::vcl::TApplication Application(argc, argv);
        Application.SetTitle(QStringLiteral("Velmoraz - Sonarium"));
        Application.CreateForm(sonarium::ui::frmPrincipal);
        // Dropped files and the desktop's player controls reach the window
        // until the event loop ends; the window outlives them. The controls
        // take their name on the bus once the window has probed its devices,
        // right after it is first on screen.
        sonarium::desktop::DesktopLinks links(*sonarium::ui::frmPrincipal,
                                              sonarium::desktop::DesktopLinks::BusStart::AfterProbe);
        sonarium::desktop::openArgumentsWhenShown(*sonarium::ui::frmPrincipal, Application.arguments().mid(1));
        status = Application.Run();
    }
    // The window and its devices are gone; a pipeline they left to end by
    // itself may still be ending, and nothing may be destroyed under it.
    sonarium::media::endProgram(status);
}
