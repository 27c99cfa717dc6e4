// Sonarium's program entry.

#include "application.h"
#include "frm_principal.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The video is drawn into a native X11 child window, so on a Wayland session
// the player runs through XWayland unless the user chose a platform.
bool choosePlatform()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true;
    if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
        std::fputs("sonarium: no hay pantalla gráfica (DISPLAY no está definido)\n", stderr);
        return false;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (!choosePlatform())
        return EXIT_FAILURE;
    sonarium::vcl::TApplication Application(argc, argv);
    Application.SetTitle(QStringLiteral("Velmoraz - Sonarium"));
    Application.CreateForm(sonarium::ui::frmPrincipal);
    return Application.Run();
}
