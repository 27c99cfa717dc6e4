#pragma once
// Waiting, in the benchmarks, for the main window's playback to end.

#include "frm_principal.h"
#include "media_control.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace sonarium::bench {

// Runs the event loop until the playback has ended: the device out of
// Play and the position timer stopped, which the window does when the
// device reports the end. The player's signals say when either can have
// changed, so nothing else wakes the loop: every wake-up would cost CPU
// counted as the player's.
inline bool waitForEnd(ui::TfrmPrincipal& window, int timeLimitMs)
{
    QEventLoop loop;
    bool ended = false;
    const auto look = [&] {
        ended = window.Control->Mode() != vcl::mpPlaying && !window.EventoPosicion->isActive();
        if (ended)
            loop.quit();
    };
    vcl::TMediaControl* player = window.Control->Player();
    QObject::connect(player, &vcl::TMediaControl::ModeChanged, &loop, look);
    QObject::connect(player, &vcl::TMediaControl::Notified, &loop, look);
    QTimer::singleShot(timeLimitMs, &loop, &QEventLoop::quit);
    look();
    if (!ended)
        loop.exec();
    return ended;
}

}  // namespace sonarium::bench
