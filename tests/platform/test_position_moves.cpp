// Every move of the position on every video file, from every state, through
// the media player component as the window uses it: the position lands
// where the move says, and no request a user makes on a playing file is
// refused.

#include "application.h"
#include "media_player.h"
#include "program_test_main.h"
#include "test_media.h"

#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>

using namespace sonarium::vcl;
using namespace sonarium::test;

namespace {

enum class State { Stopped, Paused, Playing };
enum class Move { Step, Back, Next, Prev, BarSeek };

// How far a playing file may run on between reading the position and the
// move taking hold. Generous: it only has to tell "moved by the request"
// from "did not move" or "jumped elsewhere".
constexpr int kRunOnMs = 400;

// While a file plays steadily the device reads the pipeline's position at
// most every 100 ms and follows it with the clock in between; a pipeline
// slower than the clock (a loaded machine, a sanitizer build) may be found
// up to that much behind the position read before the move, once the move
// pauses it and reads it afresh.
constexpr int kFollowedMs = 100;

// Where a move starts from: 40 % in, so that a tenth either way stays
// inside the file.
std::uint32_t startMs(const TMediaPlayer& p) { return p.Length() * 4 / 10; }

void enter(TMediaPlayer& p, State state)
{
    p.SetPosition(startMs(p));
    QCOMPARE(p.Error(), 0);
    switch (state) {
    case State::Stopped: break;
    case State::Paused:
        p.Play();
        p.Pause();
        break;
    case State::Playing: p.Play(); break;
    }
}

// The window's video panel: the device draws into it as in the window.
void showPanel(QWidget& panel)
{
    panel.setAttribute(Qt::WA_NativeWindow);
    panel.resize(kVideoWidth, kVideoHeight);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
}

// Runs one request the way the window does and fails the test with the
// message a user would see when it raises.
bool runs(const char* what, const std::function<void()>& request)
{
    try {
        request();
    } catch (const EMCIDeviceError& e) {
        qWarning("%s: %s", what, qPrintable(e.Message()));
        return false;
    }
    return true;
}

}  // namespace

Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(Move)

class PositionMovesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("test")); }

    void landsWhereTheMoveSays_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<State>("state");
        QTest::addColumn<Move>("move");
        const std::pair<State, const char*> states[] = {
            {State::Stopped, "stopped"}, {State::Paused, "paused"}, {State::Playing, "playing"}};
        const std::pair<Move, const char*> moves[] = {{Move::Step, "step"},
                                                      {Move::Back, "back"},
                                                      {Move::Next, "next"},
                                                      {Move::Prev, "prev"},
                                                      {Move::BarSeek, "bar seek"}};
        for (const MediaFile* f : kMediaFiles) {
            if (!f->hasVideo)
                continue;
            for (const auto& [state, stateName] : states)
                for (const auto& [move, moveName] : moves)
                    QTest::addRow("%s %s %s", f->name, stateName, moveName)
                        << QString::fromLatin1(f->name) << state << move;
        }
    }
    void landsWhereTheMoveSays()
    {
        QFETCH(QString, name);
        QFETCH(State, state);
        QFETCH(Move, move);
        QWidget panel;
        showPanel(panel);
        TMediaPlayer p;
        p.SetDisplay(&panel);
        p.SetFileName(mediaPath(qPrintable(name)));
        QVERIFY2(runs("Open", [&] { p.Open(); }), "the file did not open");
        QVERIFY(p.CanStep());
        const int length = static_cast<int>(p.Length());
        const int tenth = p.Frames() * 1000 / kVideoFps;
        QVERIFY(tenth > 0);
        QVERIFY2(runs("entering the state", [&] { enter(p, state); }), "the state was refused");
        if (QTest::currentTestFailed())
            return;

        const int before = static_cast<int>(p.Position());
        int want = 0;
        bool ok = false;
        switch (move) {
        case Move::Step:
            ok = runs("Step", [&] { p.Step(); });
            want = before + tenth;
            break;
        case Move::Back:
            ok = runs("Back", [&] { p.Back(); });
            want = before - tenth;
            break;
        case Move::Next:
            ok = runs("Next", [&] { p.Next(); });
            want = length;
            break;
        case Move::Prev:
            ok = runs("Prev", [&] { p.Previous(); });
            want = 0;
            break;
        case Move::BarSeek:
            // The bar seeks in whole seconds.
            want = length * 3 / 4 / 1000 * 1000;
            ok = runs("bar", [&] { p.SetPosition(static_cast<std::uint32_t>(want)); });
            QCOMPARE(p.Error(), 0);
            break;
        }
        const int after = static_cast<int>(p.Position());
        QVERIFY2(ok, "the request was refused");
        // A playing file runs on between the reading and the move (Step and
        // Back pause it first), and after a move that leaves it playing.
        const int late = state == State::Playing && move != Move::Next ? kRunOnMs : 0;
        const int early = state == State::Playing ? kFollowedMs : 0;
        QVERIFY2(after >= want - kVideoFrameMs - early && after <= want + kVideoFrameMs + late,
                 qPrintable(QStringLiteral("at %1 ms after the move from %2 ms, expected %3 ms (length %4)")
                                .arg(after)
                                .arg(before)
                                .arg(want)
                                .arg(length)));
        if (move == Move::Step || move == Move::Back)
            QCOMPARE(p.Mode(), mpPaused);
        // Moving a playing file to its end ends the playback.
        if (move == Move::Next && state == State::Playing)
            QTRY_COMPARE_WITH_TIMEOUT(p.Mode(), mpStopped, 10000);
    }

    // A user's pace on the MPEG program stream, with the window's display
    // and its timer following the position: each request comes while the
    // one before is still settling in the pipeline. Step and Back still
    // move by a tenth from wherever the playback had got to.
    void userPaceOnProgramStream()
    {
        QWidget panel;
        showPanel(panel);
        TMediaPlayer p;
        p.SetDisplay(&panel);
        p.SetFileName(mediaPath(kClipMpg.name));
        p.Open();
        QTimer follow;
        follow.setInterval(10);
        QObject::connect(&follow, &QTimer::timeout, &p, [&] { p.Position(); });
        follow.start();
        const int tenth = p.Frames() * 1000 / kVideoFps;
        const int length = static_cast<int>(p.Length());

        // How far a click moves the position from where it was; 0 for a
        // click that goes elsewhere.
        struct Click {
            const char* name;
            std::function<void()> run;
            int by;
        };
        const Click clicks[] = {{"Play", [&] { p.Play(); }, 0},      {"Next", [&] { p.Next(); }, 0},
                                {"Prev", [&] { p.Previous(); }, 0},  {"Play", [&] { p.Play(); }, 0},
                                {"Step", [&] { p.Step(); }, tenth},  {"Back", [&] { p.Back(); }, -tenth},
                                {"Play", [&] { p.Play(); }, 0},      {"Back", [&] { p.Back(); }, -tenth}};
        for (int round = 0; round < 8; ++round) {
            for (const Click& click : clicks) {
                const bool playing = p.Mode() == mpPlaying;
                const int before = static_cast<int>(p.Position());
                QVERIFY2(runs(click.name, click.run), click.name);
                const int after = static_cast<int>(p.Position());
                if (click.by != 0) {
                    const int want = std::clamp(before + click.by, 0, length);
                    QVERIFY2(after >= want - kVideoFrameMs - (playing ? kFollowedMs : 0) &&
                                 after <= want + kVideoFrameMs + (playing ? kRunOnMs : 0),
                             qPrintable(QStringLiteral("round %1, %2 from %3 ms landed at %4 ms")
                                            .arg(round)
                                            .arg(QLatin1String(click.name))
                                            .arg(before)
                                            .arg(after)));
                }
                QTest::qWait(400);
            }
        }
    }
};

SONARIUM_PROGRAM_TEST_MAIN(PositionMovesTest)

#include "test_position_moves.moc"
