// Sonarium's program entry.

#include <QApplication>
#include <QMainWindow>
#include <cstdio>
#include <cstdlib>

namespace {

// The video is drawn into a native X11 child window, so on a Wayland session
// the player runs through XWayland unless the user chose a platform.
bool choosePlatform()
{
    const bool x11 = qEnvironmentVariableIsSet("DISPLAY");
    const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true;
    if (!x11 && !wayland) {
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
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Velmoraz - Sonarium"));
    window.show();
    return app.exec();
}
