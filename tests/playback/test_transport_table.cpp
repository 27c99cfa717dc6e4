// Each transport button pressed in each state, on each kind of medium,
// through the real window: afterwards the device's mode, what is heard on
// the sound server's monitor, whether the position moves, the lit buttons
// and what the desktop's player controls read must agree. Then Play, and
// the bar must follow the sound. One window and one recording of the
// monitor serve every row.

#include "bus_values.h"
#include "desktop_links.h"
#include "desktop_names.h"
#include "frm_principal.h"
#include "program_test_main.h"
#include "sound_capture.h"
#include "test_media.h"
#include "transport_agreement.h"
#include "window_driver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace sonarium;
using namespace sonarium::ui;
using namespace sonarium::vcl;
using namespace sonarium::test;

namespace {

namespace names = desktop::names;

// Long enough for a state, a button and a Play after it before the end.
constexpr int kMediumSeconds = 6;
// Sound is the tone (or the synthesiser); silence on the null sink is zero.
constexpr double kHeardRms = 300;
// The monitor's last stretch looked at, in samples.
constexpr std::size_t kStretch = SoundCapture::kRate / 10;
// How long a request may take to be heard, or to fall silent, on the
// monitor (a new stream on the null sink starts about a second late).
constexpr int kSoundWithinMs = 4000;

enum class State { Stopped, Playing, Paused, AtEnd };
const char* const kStateNames[] = {"stopped", "playing", "paused", "at the end"};

const TMPBtnType kButtons[] = {btPlay, btPause, btStop, btNext, btPrev};

// What the bar's enabling rule makes of a button in a state: the mode the
// device must be left in, or none when the button is grey there.
std::optional<TMPModes> outcome(State state, TMPBtnType button)
{
    const bool running = state == State::Playing || state == State::Paused;
    switch (button) {
    case btPlay:
        if (state == State::Playing)
            return std::nullopt;
        return mpPlaying;
    case btPause:
        if (!running)
            return std::nullopt;
        return state == State::Playing ? mpPaused : mpPlaying;
    case btStop:
        if (!running)
            return std::nullopt;
        return mpStopped;
    default:  // Next and Previous stop where they go
        return mpStopped;
    }
}

QString gst(const QStringList& args)
{
    QProcess make;
    make.start(QStringLiteral("gst-launch-1.0"), QStringList{QStringLiteral("-q")} + args);
    if (!make.waitForFinished(60000) || make.exitCode() != 0)
        return QString::fromLocal8Bit(make.readAllStandardError());
    return {};
}

QStringList tone(int seconds)
{
    return QStringList{"audiotestsrc", "wave=sine", "freq=440", "samplesperbuffer=4410",
                       "num-buffers=" + QString::number(seconds * 10), "!", "audio/x-raw,rate=44100,channels=2"};
}

}  // namespace

class TransportTable : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    std::unique_ptr<TfrmPrincipal> window_;
    std::unique_ptr<desktop::DesktopLinks> links_;
    QDBusConnection client_{QString()};
    SoundCapture monitor_;
    QMap<QString, QString> media_;  // kind → path; the CD has none

    TfrmPrincipal* f() { return window_.get(); }
    TButtonSet lit() { return f()->Control->Bar()->EnabledButtons(); }

    QVariant busProperty(const char* name)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(names::kBusName),
                                                        QString::fromLatin1(names::kObjectPath),
                                                        QString::fromLatin1(names::kPropertiesInterface), "Get");
        m.setArguments({QString::fromLatin1(names::kPlayerInterface), QString::fromLatin1(name)});
        QDBusPendingCall pending = client_.asyncCall(m);
        // The player answers from this thread's event loop.
        for (int waited = 0; waited < 10000 && !pending.isFinished(); waited += 5)
            QTest::qWait(5);
        const QDBusMessage reply = pending.reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return plainBusValue(reply.arguments().first());
    }

    bool heardLately()
    {
        const std::size_t now = monitor_.recorded();
        if (now < kStretch)
            return false;
        return rms(monitor_.since(now - kStretch)) > kHeardRms;
    }

    // Waits until the monitor's last stretch is as wanted: sound, or
    // silence; false if it is not within kSoundWithinMs.
    bool soundBecomes(bool heard)
    {
        QElapsedTimer waited;
        waited.start();
        while (heardLately() != heard) {
            if (waited.elapsed() > kSoundWithinMs)
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    // Whether the position moves: it must move within a while when the
    // device plays, and stand for as long when it does not.
    bool positionMoves(bool expected)
    {
        const std::uint32_t from = f()->Control->Position();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < (expected ? 2000 : 300)) {
            if (f()->Control->Position() != from)
                return true;
            QTest::qWait(20);
        }
        return false;
    }

    // Everything the player shows of itself now; the sound is listened for
    // as the device's mode says it should be. Sound that keeps going, or
    // silence that does not come, shows as the opposite of what the mode
    // says; a device that does not play must then stay silent and stand.
    TransportView look()
    {
        TransportView view;
        view.mode = f()->Control->Mode();
        view.lit = lit();
        view.status = busProperty("PlaybackStatus").toString();
        view.canPause = busProperty("CanPause").toBool();
        const bool playing = view.mode == mpPlaying;
        if (playing) {
            view.moving = positionMoves(true);
            view.heard = soundBecomes(true);
            return view;
        }
        const std::uint32_t from = f()->Control->Position();
        view.heard = !soundBecomes(false);
        QTest::qWait(250);
        view.heard = *view.heard || heardLately();
        view.moving = f()->Control->Position() != from;
        return view;
    }

    void click(TMPBtnType button)
    {
        TransportButton* b = f()->Control->Bar()->Button(button);
        QVERIFY2(b->isEnabled(), qPrintable(TransportBar::ButtonName(button)));
        QTest::mouseClick(b, Qt::LeftButton);
    }

    void open(const QString& kind)
    {
        if (kind == QLatin1String("cd"))
            f()->ActCDAudioExecute();
        else
            f()->AbrirRuta(media_.value(kind));
        QVERIFY2(f()->Control->IsOpen(), qPrintable(kind));
        // The open's time-format requests end with their notifications.
        QCoreApplication::processEvents();
        QCOMPARE(f()->Control->TimeFormat(), tfMilliseconds);
        QCOMPARE(f()->Control->Mode(), mpStopped);
    }

    void bring(const QString& kind, State state)
    {
        open(kind);
        if (state == State::Stopped)
            return;
        click(btPlay);
        QVERIFY(positionMoves(true));
        if (state == State::Paused) {
            click(btPause);
            QCOMPARE(f()->Control->Mode(), mpPaused);
        } else if (state == State::AtEnd) {
            // Where a playback ends by itself, sooner; the end is told by
            // its notification.
            QSignalSpy ended(f()->Control->Player(), &TMediaControl::Notified);
            f()->IrAPosicion(f()->Control->Length());
            QVERIFY(ended.wait(5000));
            QCOMPARE(ended.first().first().value<TMPNotifyValues>(), nvSuccessful);
            QCOMPARE(f()->Control->Mode(), mpStopped);
            QCOMPARE(f()->Control->Position(), f()->Control->Length());
        }
    }

    void agree(const QString& when)
    {
        const TransportView view = look();
        const QString said = disagreement(view);
        QVERIFY2(said.isEmpty(), qPrintable(QStringLiteral("%1: %2 (lit %3, %4)")
                                                .arg(when, said, litNames(view.lit), view.status)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        media_["WAV"] = dir_.filePath("tono.wav");
        QCOMPARE(gst(tone(kMediumSeconds) + QStringList{"!", "wavenc", "!", "filesink", "location=" + media_["WAV"]}),
                 QString());
        media_["MP3"] = dir_.filePath("tono.mp3");
        QCOMPARE(gst(tone(kMediumSeconds) + QStringList{"!", "lamemp3enc", "!", "filesink", "location=" + media_["MP3"]}),
                 QString());
        media_["film"] = dir_.filePath("película.mov");
        QCOMPARE(gst(QStringList{"videotestsrc", "num-buffers=" + QString::number(kMediumSeconds * 25), "!",
                                 "video/x-raw,width=160,height=120,framerate=25/1", "!", "x264enc",
                                 "speed-preset=ultrafast", "!", "h264parse", "!", "qtmux", "name=mux", "!",
                                 "filesink", "location=" + media_["film"]} +
                     tone(kMediumSeconds) + QStringList{"!", "audioconvert", "!", "avenc_aac", "!", "aacparse", "!",
                                                        "mux."}),
                 QString());
        // Quarter notes at 120 bpm, one after another.
        MidiSong song;
        for (int i = 0; i < kMediumSeconds * 2; ++i)
            song.notes.push_back({std::uint32_t(i * 480), 480, std::uint8_t(60 + i % 12)});
        media_["MIDI"] = dir_.filePath("melodía.mid");
        QVERIFY(writeStandardMidiFile(media_["MIDI"], song));
        media_["cd"] = QString();

        QVERIFY(monitor_.start());
        window_ = startWindow();
        links_ = std::make_unique<desktop::DesktopLinks>(*window_);
        QVERIFY2(links_->Mpris(), "the player did not get its name on the session bus");
        client_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "cliente de prueba");
        QVERIFY(client_.isConnected());
    }

    void cleanupTestCase()
    {
        links_.reset();
        window_.reset();
        QDBusConnection::disconnectFromBus("cliente de prueba");
        monitor_.stop();
    }

    void eachButtonInEachState_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("button");
        for (const char* kind : {"WAV", "MP3", "MIDI", "film", "cd"})
            for (int state = 0; state < 4; ++state)
                for (TMPBtnType button : kButtons)
                    QTest::addRow("%s %s %s", kind, kStateNames[state], qPrintable(TransportBar::ButtonName(button)))
                        << QString::fromLatin1(kind) << state << int(button);
    }

    void eachButtonInEachState()
    {
        QFETCH(QString, kind);
        QFETCH(int, state);
        QFETCH(int, button);
        const auto b = TMPBtnType(button);
        bring(kind, State(state));
        const std::optional<TMPModes> expected = outcome(State(state), b);
        QCOMPARE(f()->Control->Bar()->Button(b)->isEnabled(), expected.has_value());
        if (expected) {
            click(b);
            // The request may take a moment (an end on its way).
            QTRY_COMPARE_WITH_TIMEOUT(f()->Control->Mode(), *expected, 3000);
        }
        agree(QStringLiteral("after the button"));
        if (f()->Control->Mode() == mpPlaying || !lit().Contains(btPlay))
            return;
        click(btPlay);
        QCOMPARE(f()->Control->Mode(), mpPlaying);
        agree(QStringLiteral("after Play"));
        // The bar follows: no notification of the requests before stopped
        // its timer, and it shows the second the device is in.
        QVERIFY(f()->EventoPosicion->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(f()->Posicion->Position(), int(f()->Control->Position() / 1000), 1500);
    }
};

SONARIUM_PROGRAM_TEST_MAIN(TransportTable)
#include "test_transport_table.moc"
