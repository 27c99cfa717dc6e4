#include "display_choice.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <cstdio>
#include <xcb/xcb.h>

namespace sonarium::vcl {

namespace {

// The platform's name in one entry of QT_QPA_PLATFORM's list
// ("xcb:option=value" names xcb).
QByteArray platformName(const QByteArray& entry) { return entry.split(':').first().trimmed().toLower(); }

bool isWayland(const QByteArray& name) { return name.startsWith("wayland"); }

// Whether the X display named by DISPLAY accepts a connection: the same
// connection the toolkit is about to open, opened once here and closed.
bool displayAnswers()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    return answers;
}

}  // namespace

bool ChooseDisplay()
{
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    QList<QByteArray> entries;
    for (const QByteArray& entry : asked.split(';'))
        if (!platformName(entry).isEmpty())
            entries << entry.trimmed();
    const QByteArray first = entries.isEmpty() ? QByteArray() : platformName(entries.first());
    if (!first.isEmpty() && first != "xcb" && !isWayland(first))
        return true;

    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        std::fputs("sonarium: no hay pantalla gráfica (DISPLAY no está definido)\n", stderr);
        return false;
    }
    if (!displayAnswers()) {
        std::fprintf(stderr, "sonarium: no se puede abrir la pantalla gráfica %s\n", display.constData());
        return false;
    }
    if (first == "xcb")
        return true;
    // The user's own X11 entry keeps its options.
    QByteArray xcb = "xcb";
    for (const QByteArray& entry : entries)
        if (platformName(entry) == "xcb")
            xcb = entry;
    if (isWayland(first))
        std::fprintf(stderr,
                     "sonarium: QT_QPA_PLATFORM pide Wayland, pero el vídeo solo se dibuja dentro de la ventana en "
                     "X11: se usa la pantalla %s (Xwayland)\n",
                     display.constData());
    qputenv("QT_QPA_PLATFORM", xcb);
    return true;
}

}  // namespace sonarium::vcl
