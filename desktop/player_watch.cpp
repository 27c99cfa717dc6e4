/*
 * Filters the transport bar's button events, folding a burst of enabled changes into one queued
 * changed() and remembering in closed_ that the device was seen closed until takeClosed() reads
 * and resets it.
 */
#include "player_watch.h"

#include "frm_principal.h"

#include <QEvent>

namespace sonarium::desktop {

PlayerWatch::PlayerWatch(ui::TfrmPrincipal& window) : QObject(&window), window_(window)
{
    for (int i = 0; i < vcl::kButtonCount; ++i)
        window.Control->Bar()->Button(static_cast<vcl::TMPBtnType>(i))->installEventFilter(this);
}

bool PlayerWatch::takeClosed()
{
    const bool closed = closed_;
    closed_ = false;
    return closed;
}

bool PlayerWatch::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::EnabledChange)
        return false;
    // Closing the device disables the whole bar, the old medium's device
    // already gone.
    if (!window_.Control->IsOpen())
        closed_ = true;
    if (!pending_) {
        pending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the signal, so a change made by a slot queues another one.
                pending_ = false;
                emit changed();
            },
            Qt::QueuedConnection);
    }
    return false;
}

}  // namespace sonarium::desktop
