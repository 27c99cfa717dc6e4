#pragma once
// After each of the soak's actions: the mode the device reports, the bar's
// lit buttons, the desktop's PlaybackStatus and CanPause, and whether the
// position moves must agree (tests/support/transport_agreement.h says how,
// and which differences the bar's enabling rules allow). A request may take
// a while (an end on its way, a pipeline prerolling): the view is looked at
// again until it agrees, for at most kSettleMs; one that still disagrees
// then is printed with the actions that led to it.

#include <QString>
#include <QStringList>

namespace sonarium::ui {
class TfrmPrincipal;
}

namespace sonarium::soak {

class BusClient;
class Trail;

class AgreementWatch {
public:
    static constexpr int kSettleMs = 3000;

    // Without the bus (ON_BUS false) the desktop's values are not read.
    AgreementWatch(const ui::TfrmPrincipal& window, BusClient& bus, bool onBus, const Trail& trail);
    // Looks until the view agrees; false, and the disagreement noted, when
    // it never did.
    bool check();

    int checks = 0;
    int settledLater = 0;  // agreed only after a look again
    QStringList disagreements;

private:
    QString look();

    const ui::TfrmPrincipal& window_;
    BusClient& bus_;
    bool onBus_;
    const Trail& trail_;
};

}  // namespace sonarium::soak
