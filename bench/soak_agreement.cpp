/*
 * Compares what the window's transport control shows with what the desktop is told of it. check()
 * repeats look() until one look finds no disagreement or the time runs out; look() gathers one
 * view and hands it to test::disagreement(), where an empty string means that all agree. Both run
 * the event loop while they wait, so the player can change state under them.
 */
#include "soak_agreement.h"

#include "frm_principal.h"
#include "soak_bus_client.h"
#include "soak_support.h"
#include "transport_agreement.h"

#include <QElapsedTimer>

namespace sonarium::soak {

namespace {
// A playing position reads a new millisecond at once; one that stands
// still is watched this long.
constexpr int kStandsForMs = 40;
}  // namespace

AgreementWatch::AgreementWatch(const ui::TfrmPrincipal& window, BusClient& bus, bool onBus, const Trail& trail)
    : window_(window), bus_(bus), onBus_(onBus), trail_(trail)
{
}

QString AgreementWatch::look()
{
    test::TransportView view;
    vcl::TMediaPlayer* control = window_.Control;
    view.mode = control->Mode();
    view.lit = control->Bar()->EnabledButtons();
    const bool open = control->IsOpen();
    // Taken before the bus is asked, so that movement during that wait counts as well.
    const std::uint32_t from = control->Position();
    if (onBus_) {
        if (!bus_.shown(view.status, view.canPause))
            return QStringLiteral("the desktop's controls did not answer");
    } else {
        // Without the bus both values are derived from the control itself, which leaves mode,
        // buttons and movement to be compared.
        view.status = view.mode == vcl::mpPlaying || view.mode == vcl::mpRecording ? QStringLiteral("Playing")
                      : view.mode == vcl::mpPaused                                  ? QStringLiteral("Paused")
                                                                                    : QStringLiteral("Stopped");
        view.canPause = view.lit.Contains(vcl::btPause);
    }
    QElapsedTimer watched;
    watched.start();
    do {
        spin(5);
        view.moving = open && control->IsOpen() && control->Position() != from;
    } while (!view.moving && watched.elapsed() < kStandsForMs);
    // A request the bus or a dialog ran meanwhile changed what was read.
    if (control->Mode() != view.mode || control->Bar()->EnabledButtons() != view.lit)
        return QStringLiteral("changed while looked at");
    return test::disagreement(view);
}

bool AgreementWatch::check()
{
    ++checks;
    QElapsedTimer waited;
    waited.start();
    QString said = look();
    if (said.isEmpty())
        return true;
    // The time is tested before each new look, so the last one may end after kSettleMs, and a
    // first look that took longer than that gets no second.
    while (waited.elapsed() < kSettleMs) {
        spin(20);
        said = look();
        if (said.isEmpty()) {
            ++settledLater;
            return true;
        }
    }
    disagreements << QStringLiteral("%1\n  after: %2 [%3]").arg(said, trail_.text(), window_.windowTitle());
    return false;
}

}  // namespace sonarium::soak
