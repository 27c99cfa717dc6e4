#pragma once
// Who hears how a request ended. The device posts the result to the
// context's thread through the Qt event loop, so it always arrives after the
// request has returned and never while another handler runs; a context that
// is gone by then simply hears nothing.

#include "device_types.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>

namespace sonarium::media {

struct Notification {
    QPointer<QObject> context;
    std::function<void(NotifyResult)> callback;

    bool wanted() const { return !context.isNull() && callback != nullptr; }

    void post(NotifyResult result) const
    {
        if (!wanted())
            return;
        QMetaObject::invokeMethod(
            context.data(), [cb = callback, result] { cb(result); }, Qt::QueuedConnection);
    }
};

// The one notification a device still owes, if any.
class PendingNotification {
public:
    // A new request takes the slot; the one it replaces is superseded.
    void replace(Notification n)
    {
        finish(NotifyResult::Superseded);
        pending_ = std::move(n);
    }
    void finish(NotifyResult result)
    {
        Notification n = std::move(pending_);
        pending_ = {};
        n.post(result);
    }
    bool active() const { return pending_.wanted(); }

private:
    Notification pending_;
};

}  // namespace sonarium::media
