#include "bus_relay.h"

#include <QCoreApplication>

namespace sonarium::media {

namespace {
// Runs count from 1: a message tagged 0 belongs to none.
constexpr quint64 kNoRun = 0;
}  // namespace

QEvent::Type RelayedMessage::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

RelayedMessage::RelayedMessage(GstMessage* message, quint64 run)
    : QEvent(eventType()), message_(gst_message_ref(message)), run_(run)
{
}

RelayedMessage::~RelayedMessage() { gst_message_unref(message_); }

BusRelay::BusRelay(Handler handler) : handler_(std::move(handler))
{
    setObjectName(QStringLiteral("sonarium-bus-relay"));
}

void BusRelay::post(GstMessage* message)
{
    // Events posted to an object die with it, so nothing reaches a device
    // that is gone.
    QCoreApplication::postEvent(this, new RelayedMessage(message, run_.load()));
}

void BusRelay::postLasting(GstMessage* message)
{
    QCoreApplication::postEvent(this, new RelayedMessage(message, kNoRun));
}

bool BusRelay::event(QEvent* e)
{
    if (e->type() != RelayedMessage::eventType())
        return QObject::event(e);
    auto* relayed = static_cast<RelayedMessage*>(e);
    if ((relayed->run() == kNoRun || relayed->run() == run_.load()) && handler_)
        handler_(relayed->message());
    return true;
}

}  // namespace sonarium::media
