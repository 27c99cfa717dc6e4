/*
 * Judges a TransportView by the rules for its mode and words the result. disagreement chooses a
 * set of expectations by mode, collects a clause for each one broken and joins them behind the
 * mode's name; an empty string means agreement. modeName and litNames supply the wording. Nothing
 * is kept between calls.
 */
#include "transport_agreement.h"

#include <QStringList>

namespace sonarium::test {

using namespace sonarium::vcl;

namespace {

// Indexed by the numeric value of TMPBtnType, so the order must follow that enum. A button added
// there needs its name here, or its entry is a null pointer.
const char* const kButtonNames[kButtonCount] = {"Play", "Pause", "Stop", "Next", "Prev",
                                                "Step", "Back", "Record", "Eject"};

}  // namespace

QString modeName(TMPModes mode)
{
    switch (mode) {
    case mpNotReady: return QStringLiteral("not ready");
    case mpStopped: return QStringLiteral("stopped");
    case mpPlaying: return QStringLiteral("playing");
    case mpRecording: return QStringLiteral("recording");
    case mpSeeking: return QStringLiteral("seeking");
    case mpPaused: return QStringLiteral("paused");
    case mpOpen: return QStringLiteral("open");
    }
    // Reached only by a value outside the cases above, such as a number cast to TMPModes.
    return QStringLiteral("?");
}

QString litNames(TButtonSet lit)
{
    QStringList names;
    for (int b = 0; b < kButtonCount; ++b)
        if (lit.Contains(TMPBtnType(b)))
            names << QLatin1String(kButtonNames[b]);
    return names.isEmpty() ? QStringLiteral("none") : names.join(QLatin1Char(' '));
}

QString disagreement(const TransportView& view)
{
    QStringList faults;
    // Records a fault and carries on, so one call reports all that is wrong instead of stopping at
    // the first.
    auto expect = [&](bool ok, const QString& what) {
        if (!ok)
            faults << what;
    };
    const bool play = view.lit.Contains(btPlay);
    const bool pause = view.lit.Contains(btPause);
    const bool stop = view.lit.Contains(btStop);
    switch (view.mode) {
    case mpPlaying:
    case mpRecording:
        // A request runs: it can be paused or stopped, not started again.
        expect(!play && pause && stop, QStringLiteral("lit %1 while %2").arg(litNames(view.lit), modeName(view.mode)));
        expect(view.status == QLatin1String("Playing"), QStringLiteral("PlaybackStatus %1").arg(view.status));
        expect(view.canPause, QStringLiteral("CanPause false"));
        expect(view.moving, QStringLiteral("the position stands still"));
        // The first test asks whether anybody listened, the second what was heard. Recording is
        // left out, so silence is no fault there.
        if (view.mode == mpPlaying && view.heard)
            expect(*view.heard, QStringLiteral("nothing is heard"));
        break;
    case mpPaused:
        // After Pause, Play lights and Pause (which resumes) and Stop stay;
        // after Step and Back the bar shows what it shows after a stop.
        expect(play, QStringLiteral("Play grey while paused"));
        // Both lit is the bar after Pause, both grey the bar after a step; one without the other
        // fits neither.
        expect(pause == stop, QStringLiteral("lit %1 while paused").arg(litNames(view.lit)));
        expect(view.status == QLatin1String("Paused"), QStringLiteral("PlaybackStatus %1").arg(view.status));
        // CanPause is held to the Pause button, not to the mode: after a step both are false and
        // agree.
        expect(view.canPause == pause, QStringLiteral("CanPause %1 with Pause %2")
                                           .arg(view.canPause ? "true" : "false", pause ? "lit" : "grey"));
        expect(!view.moving, QStringLiteral("the position moves"));
        if (view.heard)
            expect(!*view.heard, QStringLiteral("sound is heard"));
        break;
    // Takes each mode not named above, mpSeeking included. All but mpNotReady must show Play lit
    // with Pause and Stop grey.
    default:
        // Stopped, at the end, the drive's door open, or nothing open.
        if (view.mode == mpNotReady)
            expect(view.lit == TButtonSet{}, QStringLiteral("lit %1 with no device").arg(litNames(view.lit)));
        else
            expect(play && !pause && !stop,
                   QStringLiteral("lit %1 while %2").arg(litNames(view.lit), modeName(view.mode)));
        expect(view.status == QLatin1String("Stopped"), QStringLiteral("PlaybackStatus %1").arg(view.status));
        expect(!view.canPause, QStringLiteral("CanPause true"));
        expect(!view.moving, QStringLiteral("the position moves"));
        if (view.heard)
            expect(!*view.heard, QStringLiteral("sound is heard"));
        break;
    }
    if (faults.isEmpty())
        return {};
    // A stopped device with the running buttons and CanPause true gives "stopped: lit Pause Stop
    // Next Prev while stopped; CanPause true".
    return QStringLiteral("%1: %2").arg(modeName(view.mode), faults.join(QStringLiteral("; ")));
}

}  // namespace sonarium::test
