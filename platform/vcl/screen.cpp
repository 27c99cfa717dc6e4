/*
 * Reads the primary screen's size afresh on each call, in logical pixels; 0 when there is none.
 */
#include "screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace sonarium::vcl {

int ScreenWidth()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 0;
}

int ScreenHeight()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}

}  // namespace sonarium::vcl
