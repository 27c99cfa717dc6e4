#pragma once
// The desktop's player controls as a panel applet or the media keys use
// them: a client on its own session bus connection calls the player's
// methods with random arguments and reads its values back. A call left
// without an answer, an error in reply, or values that contradict each
// other are faults, kept for the report.

#include <QDBusConnection>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace sonarium::soak {

class SoakMedia;
class Trail;

class BusClient {
public:
    BusClient(const SoakMedia& media, Trail& trail);
    ~BusClient();

    // Whether the player is on the bus to be called.
    bool reachable();
    // One random request, or a read of every value.
    void act();
    // What the desktop's controls show now, read in one call that is not
    // one of the soak's actions; false when no answer came.
    bool shown(QString& status, bool& canPause);

    QStringList faults;
    QMap<QString, int> calls;  // per method, for the report

private:
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& args = {});
    void readAndCheck();

    const SoakMedia& media_;
    Trail& trail_;
    QDBusConnection bus_;
    // From the last read: what SetPosition names and how far Seek goes.
    QString trackId_;
    qlonglong lengthUs_ = 10'000'000;
};

}  // namespace sonarium::soak
