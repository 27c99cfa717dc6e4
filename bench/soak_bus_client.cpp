/*
 * Plays the part of a desktop control on the session bus and notes what goes wrong. act() draws
 * one request at random and sends it through call(), which puts it on the trail, counts it and
 * waits for the answer. readAndCheck() tests a full set of values and keeps the track id and
 * length that later requests are built from. Player and client share one thread, so a wait for the
 * player must keep the event loop running.
 */
#include "soak_bus_client.h"

#include "bus_values.h"
#include "desktop_names.h"
#include "soak_media.h"
#include "soak_support.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>

namespace sonarium::soak {

namespace names = desktop::names;

namespace {

const QString kConnection = QStringLiteral("soak");
// A desktop gives up on a player that does not answer in this time.
constexpr int kAnswerMs = 10000;

QString player() { return QString::fromLatin1(names::kPlayerInterface); }

}  // namespace

BusClient::BusClient(const SoakMedia& media, Trail& trail)
    : media_(media), trail_(trail), bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection))
{
}

// Qt keeps connections by name; a later connectToBus() with the same name would otherwise get this
// one back.
BusClient::~BusClient() { QDBusConnection::disconnectFromBus(kConnection); }

bool BusClient::reachable()
{
    // interface() is null without a connection, hence the order of the two tests.
    return bus_.isConnected() && bus_.interface()->isServiceRegistered(QString::fromLatin1(names::kBusName));
}

QDBusMessage BusClient::call(const QString& interface, const QString& method, const QVariantList& args)
{
    QStringList shown;
    for (const QVariant& a : args)
        shown << (a.userType() == qMetaTypeId<QDBusObjectPath>() ? a.value<QDBusObjectPath>().path() : a.toString());
    const QString what = QStringLiteral("bus %1(%2)").arg(method, shown.join(QStringLiteral(", ")));
    trail_.add(what);
    ++calls[method];
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(names::kBusName),
                                                    QString::fromLatin1(names::kObjectPath), interface, method);
    m.setArguments(args);
    // The call's own time limit is a second longer than the wait below, so that it is normally the
    // wait that gives up first and words the fault.
    QDBusPendingCall pending = bus_.asyncCall(m, kAnswerMs + 1000);
    // The player answers from this thread's event loop.
    for (int waited = 0; waited < kAnswerMs && !pending.isFinished(); waited += 5)
        spin(5);
    if (!pending.isFinished()) {
        faults << QStringLiteral("%1: sin respuesta en %2 s [%3]").arg(what).arg(kAnswerMs / 1000).arg(trail_.text());
        return {};
    }
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage)
        faults << QStringLiteral("%1: %2 %3 [%4]").arg(what, reply.errorName(), reply.errorMessage(), trail_.text());
    return reply;
}

void BusClient::act()
{
    static const char* const kPlain[] = {"Play", "Pause", "PlayPause", "Stop", "Next", "Previous"};
    switch (pick(10)) {
    case 0:
    case 1:
    case 2: readAndCheck(); break;
    // One in four goes two track lengths either way, ±20 s with the initial 10'000'000 µs; the
    // rest fall within ±10 s.
    case 3: {
        // Steps as the media keys make them, and now and then past either end.
        const qlonglong offset =
            pick(4) == 0 ? (pick(2) ? 2 : -2) * lengthUs_ : static_cast<qlonglong>(pick(20'000'001)) - 10'000'000;
        call(player(), QStringLiteral("Seek"), {offset});
        break;
    }
    case 4: {
        // Mostly the current track at a place inside it; sometimes a track
        // that is gone or a place outside.
        const QString track = pick(4) == 0 ? QString::fromLatin1(names::kNoTrack) : trackId_;
        // The length plus 1 µs is the nearest place outside. The double overload of bounded()
        // takes lengths past the int range, which in µs ends at about 35 minutes.
        const qlonglong at = pick(5) == 0 ? lengthUs_ + 1 : static_cast<qlonglong>(random().bounded(double(lengthUs_)));
        // trackId_ is empty until a read has filled it, and an empty string is not a valid object
        // path, so kNoTrack stands in.
        call(player(), QStringLiteral("SetPosition"),
             {QVariant::fromValue(QDBusObjectPath(track.isEmpty() ? QString::fromLatin1(names::kNoTrack) : track)), at});
        break;
    }
    case 5:
        if (pick(4) == 0)
            call(QString::fromLatin1(names::kRootInterface), QStringLiteral("Raise"));
        else
            call(player(), QStringLiteral("OpenUri"), {media_.randomUri()});
        break;
    default: call(player(), QString::fromLatin1(kPlain[pick(std::size(kPlain))])); break;
    }
}

// Sent without call(), so trail and counts stay as they were. status and canPause are written only
// when true is returned. An error in reply gives false without a fault; a missing answer adds one.
bool BusClient::shown(QString& status, bool& canPause)
{
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(names::kBusName),
                                                    QString::fromLatin1(names::kObjectPath),
                                                    QString::fromLatin1(names::kPropertiesInterface),
                                                    QStringLiteral("GetAll"));
    m.setArguments({player()});
    QDBusPendingCall pending = bus_.asyncCall(m, kAnswerMs + 1000);
    for (int waited = 0; waited < kAnswerMs && !pending.isFinished(); waited += 1)
        spin(1);
    if (!pending.isFinished()) {
        faults << QStringLiteral("GetAll: sin respuesta en %1 s [%2]").arg(kAnswerMs / 1000).arg(trail_.text());
        return false;
    }
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QVariantMap values = test::plainBusValue(reply.arguments().first()).toMap();
    status = values.value(QStringLiteral("PlaybackStatus")).toString();
    canPause = values.value(QStringLiteral("CanPause")).toBool();
    return true;
}

// Everything read in one call, so that the values belong to the same moment.
void BusClient::readAndCheck()
{
    const QDBusMessage reply =
        call(QString::fromLatin1(names::kPropertiesInterface), QStringLiteral("GetAll"), {player()});
    // After an error or a missing answer call() has noted the fault already; trackId_ and
    // lengthUs_ keep their last values.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return;
    const QVariantMap values = test::plainBusValue(reply.arguments().first()).toMap();
    const QVariantMap metadata = values.value(QStringLiteral("Metadata")).toMap();
    const QString status = values.value(QStringLiteral("PlaybackStatus")).toString();
    const qlonglong position = values.value(QStringLiteral("Position")).toLongLong();
    trackId_ = metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
    // A track without a length leaves the earlier one in place, and a length of 0 is kept as 1, so
    // that Seek and SetPosition still have a range to draw from.
    if (metadata.contains(QStringLiteral("mpris:length")))
        lengthUs_ = std::max<qlonglong>(1, metadata.value(QStringLiteral("mpris:length")).toLongLong());
    const QString what = metadata.value(QStringLiteral("xesam:url")).toString();
    if (status != QLatin1String("Playing") && status != QLatin1String("Paused") && status != QLatin1String("Stopped"))
        faults << QStringLiteral("PlaybackStatus «%1» (%2)").arg(status, what);
    if (trackId_.isEmpty())
        faults << QStringLiteral("Metadata sin mpris:trackid (%1)").arg(what);
    // The upper end is tested only if this reply carries a length, as lengthUs_ may belong to an
    // earlier track. With 3'000'000 µs, position 3'000'000 passes and 3'000'001 is a fault.
    if (position < 0 || (metadata.contains(QStringLiteral("mpris:length")) && position > lengthUs_))
        faults << QStringLiteral("Position %1 µs fuera de 0..%2 µs (%3) [%4]")
                      .arg(position)
                      .arg(lengthUs_)
                      .arg(what, trail_.text());
}

}  // namespace sonarium::soak
