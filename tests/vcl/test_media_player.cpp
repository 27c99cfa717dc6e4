// The media player component over real generated media, in the test
// desktop: automatic enabling, the click and notification events, the
// errors it raises, and how the transport bar looks.

#include "application.h"
#include "program_test_main.h"
#include "device_error.h"
#include "media_player.h"
#include "message_box_watch.h"
#include "test_media.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QThread>
#include <functional>
#include <map>

using namespace sonarium::vcl;
using namespace sonarium::test;
using sonarium::media::ErrorCode;
using sonarium::media::errorText;

namespace {

// The exact title that aFailedClickIsReported demands of the message box, so it has to match the
// title the application runs under.
const QString kTitle = QStringLiteral("Velmoraz - Sonarium");
// Compared whole, both with the text of a raised EMCIDeviceError and with the text of the message
// box, so a change of one character fails both tests.
const QString kNotOpen = QStringLiteral("No hay dispositivos MCI abiertos");

// Buttons as a mask in bar order: Play Pause Stop Next Prev Step Back
// Record Eject. '?' in an expectation stands for "Record, as far as the
// device can record".
QString mask(const TMediaPlayer& p)
{
    // The loop index is cast straight to TMPBtnType, so the order of the characters is the order
    // of the enum. Play, Next, Prev and Record enabled give "100110010".
    QString m;
    for (int i = 0; i < kButtonCount; ++i)
        m += p.EnabledButtons().Contains(static_cast<TMPBtnType>(i)) ? QLatin1Char('1') : QLatin1Char('0');
    return m;
}

// Takes the pattern by value and edits that copy: the spaces that group it for reading go, and '?'
// becomes the player's own answer. "100 11 00 ?0" turns into "100110010" where CanRecord() is true
// and into "100110000" where it is not. CanRecord() is asked at the time of the call, so call this
// after the step being checked.
QString expected(QString m, const TMediaPlayer& p)
{
    return m.remove(QLatin1Char(' ')).replace(QLatin1Char('?'), p.CanRecord() ? QLatin1Char('1') : QLatin1Char('0'));
}

// The names are the step names in the tables of enablingFollowsTheRequests. It looks them up with
// at(), which throws on a name that is not here, so a misspelt step cannot pass unnoticed.
const std::map<QString, TMPBtnType> kButtons{
    {"play", btPlay}, {"pause", btPause}, {"stop", btStop},     {"next", btNext},   {"prev", btPrev},
    {"step", btStep}, {"back", btBack},   {"record", btRecord}, {"eject", btEject},
};

// Presses the real button with the mouse, so the request takes the same path as a user's click,
// OnClick included. Qt ignores clicks on a disabled widget, hence the check first: without it the
// click would do nothing and the test would fail later with a less clear message.
void click(TMediaPlayer& p, TMPBtnType b)
{
    QAbstractButton* button = p.Bar()->Button(b);
    QVERIFY2(button->isEnabled(), qPrintable(TransportBar::ButtonName(b) + " está deshabilitado"));
    QTest::mouseClick(button, Qt::LeftButton);
}

// The step test reads this as milliseconds. That holds because it leaves the time format alone,
// and a freshly opened clip counts in milliseconds, as the refused row of
// timeFormatRequestNotifies shows.
std::uint32_t ms(TMediaPlayer& p)
{
    return p.Position();
}

}  // namespace

// Each test builds its own player, so no device, mode or handler carries over from one to the
// next. Qt Test calls a slot ending in _data first and then runs the slot of the same name once
// for each row, again with a new player.
class MediaPlayerTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the other tests, so they run under this application name.
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("test")); }

    void startsWithEveryButtonDisabled()
    {
        TMediaPlayer p;
        // The designed size, which barLooksRight uses again as its first row and doubles for its
        // second.
        QCOMPARE(p.size(), QSize(253, 20));
        // Visible, coloured and enabled are three separate sets: with no device open the last is
        // empty while the other two are full.
        QCOMPARE(mask(p), QStringLiteral("000000000"));
        QCOMPARE(p.VisibleButtons(), TButtonSet::All());
        QCOMPARE(p.ColoredButtons(), TButtonSet::All());
        QVERIFY(p.AutoEnable());
        QVERIFY(!p.AutoOpen());
        QVERIFY(p.AutoRewind());
        QCOMPARE(p.DeviceType(), dtAutoSelect);
        QVERIFY(!p.Shareable());
        QVERIFY(p.FileName().isEmpty());
        // Each button is a real button with its Spanish name and hint.
        const QStringList names{"Reproducir", "Pausa",      "Detener", "Siguiente", "Anterior",
                                "Avanzar",    "Retroceder", "Grabar",  "Expulsar"};
        // The names are listed in the order of the enum, since the same index picks both the
        // button and its text.
        for (int i = 0; i < kButtonCount; ++i) {
            QAbstractButton* b = p.Bar()->Button(static_cast<TMPBtnType>(i));
            QCOMPARE(b->accessibleName(), names[i]);
            QCOMPARE(b->toolTip(), names[i]);
            QCOMPARE(b->statusTip(), names[i]);
            QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
        }
    }

    // Each row opens a file and clicks through the bar; after every step
    // the enabled buttons must be exactly the expected ones.
    void enablingFollowsTheRequests_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("steps");
        // One mask for each step, at the same index. '?' stands only at the open steps: after the
        // first play or step, the rows expect Record to be plainly 1 while the medium is paused or
        // stopped and 0 while it plays, whatever CanRecord() says.
        QTest::addColumn<QStringList>("masks");
        //                                                   PPS NP SB RE
        QTest::newRow("wave") << kToneStereo16.name
                              << QStringList{"open", "play", "pause", "pause", "stop", "play", "end", "next", "prev",
                                             "close"}
                              << QStringList{"100 11 00 ?0", "011 11 00 00", "111 11 00 10", "011 11 00 00",
                                             "100 11 00 10", "011 11 00 00", "100 11 00 10", "100 11 00 10",
                                             "100 11 00 10", "000 00 00 00"};
        // Step clicked during playback, and Next clicked during a pause, both expect the stopped
        // set: Play on, Pause and Stop off. The two buttons for stepping stay on from open to
        // close, unlike in the wave and MIDI rows.
        QTest::newRow("video") << kClipAvi.name
                               << QStringList{"open", "step", "back", "play", "step", "play", "pause", "next", "close"}
                               << QStringList{"100 11 11 ?0", "100 11 11 10", "100 11 11 10", "011 11 11 00",
                                              "100 11 11 10", "011 11 11 00", "111 11 11 10", "100 11 11 10",
                                              "000 00 00 00"};
        // The first playback is cut short by Stop and the second runs to its end, so the "end"
        // step must count the second one's notification alone.
        QTest::newRow("midi") << kMelodyMid.name << QStringList{"open", "play", "stop", "play", "end", "close"}
                              << QStringList{"100 11 00 ?0", "011 11 00 00", "100 11 00 10", "011 11 00 00",
                                             "100 11 00 10", "000 00 00 00"};
    }

    void enablingFollowsTheRequests()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, masks);
        // The loop below indexes both lists with the same i, so a row with a mask too few has to
        // stop here.
        QCOMPARE(steps.size(), masks.size());

        // A click that fails raises nothing here but shows a message box, so the watch has to
        // exist before the first step for the check in the loop to see it.
        MessageBoxWatch boxes;
        TMediaPlayer p;
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        int notifications = 0;
        p.OnNotify = [&] { ++notifications; };
        p.SetFileName(mediaPath(file.toUtf8().constData()));
        for (int i = 0; i < steps.size(); ++i) {
            const QString& step = steps[i];
            // Notifications owed by earlier steps arrive before this one.
            QCoreApplication::processEvents();
            // Cleared after the events have run, not before, so that an earlier step's
            // notification is not counted for this one. In the MIDI row the aborted notification
            // of "stop" is taken in at the start of the next "play" and does not reach the count
            // of "end".
            notifications = 0;
            if (step == "open") {
                p.Open();
            } else if (step == "close") {
                p.Close();
            } else if (step == "end") {
                // Both conditions are needed: the mode turns to stopped before the request's
                // outcome is told, so the mode alone could be seen too early, and NotifyValue()
                // alone would say nothing about the mode.
                QTRY_VERIFY_WITH_TIMEOUT(p.Mode() == mpStopped && p.NotifyValue() == nvSuccessful, 10000);
                QTRY_COMPARE(notifications, 1);
            } else {
                // Any other step is the name of a button.
                click(p, kButtons.at(step));
            }
            // value(0) gives an empty entry when the list is empty, which is the passing case,
            // where an index of 0 would be out of range.
            QVERIFY2(boxes.seen().isEmpty(), qPrintable(boxes.seen().value(0).text));
            // The step's name is added to both sides so that a mismatch says which step of the row
            // it belongs to.
            QCOMPARE(mask(p) + " after " + step, expected(masks[i], p) + " after " + step);
        }
    }

    // A named device type opens an empty device and leaves the file name aside. The file is a
    // video on purpose: had it been opened, CanPlay() and Length() would show it.
    void opensWithoutAFileForANamedKind()
    {
        TMediaPlayer p;
        p.SetDeviceType(dtWaveAudio);
        p.SetFileName(mediaPath(kClipAvi.name));  // not used by a named kind
        p.Open();
        QVERIFY(p.IsOpen());
        QVERIFY(!p.CanPlay());
        // An open device with nothing in it answers 0, while with no device at all the same call
        // raises, as requestsWithoutADevice checks.
        QCOMPARE(p.Length(), 0u);
        // Nothing to play: only Next and Prev.
        QCOMPARE(mask(p), QStringLiteral("000110000"));
        p.Close();
        QVERIFY(!p.IsOpen());
        QCOMPARE(mask(p), QStringLiteral("000000000"));
    }

    void clickEventRunsBeforeTheAction_data()
    {
        QTest::addColumn<bool>("doDefault");
        QTest::addColumn<int>("modeAfter");
        QTest::newRow("default action") << true << int(mpPlaying);
        QTest::newRow("skipped") << false << int(mpStopped);
    }

    // The handler notes the mode it finds, which proves the order: it sees stopped on the click on
    // Play and playing on the click on Stop, so the action had not yet run in either case.
    void clickEventRunsBeforeTheAction()
    {
        QFETCH(bool, doDefault);
        QFETCH(int, modeAfter);
        TMediaPlayer p;
        p.SetFileName(mediaPath(kToneStereo16.name));
        p.Open();
        QList<TMPBtnType> clicked;
        QList<TMPModes> modeInHandler;
        // The flag comes by reference and is already true, so a handler that leaves it alone lets
        // the action run; setting it to false skips the action.
        p.OnClick = [&](TMPBtnType b, bool& d) {
            QVERIFY(d);
            clicked << b;
            modeInHandler << p.Mode();
            d = doDefault;
        };
        // Kept so that the skipped row can show that a click without its action leaves the enabled
        // buttons as they were.
        const TButtonSet before = p.EnabledButtons();
        click(p, btPlay);
        QCOMPARE(clicked, QList<TMPBtnType>{btPlay});
        QCOMPARE(modeInHandler, QList<TMPModes>{mpStopped});
        QCOMPARE(int(p.Mode()), modeAfter);
        if (!doDefault)
            QCOMPARE(p.EnabledButtons(), before);
        else {
            click(p, btStop);
            QCOMPARE(clicked, (QList<TMPBtnType>{btPlay, btStop}));
            QCOMPARE(modeInHandler.last(), mpPlaying);
            QCOMPARE(p.Mode(), mpStopped);
        }
    }

    // Every request that needs a device raises the same text without one;
    // the others do nothing and raise nothing.
    void requestsWithoutADevice_data()
    {
        // Each row's name is also the key that the test looks up in its map with at(), so a new
        // row needs an entry there too.
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("raises");
        for (const char* r : {"Play", "Pause", "Resume", "Stop", "Next", "Previous", "Step", "Back", "Rewind",
                              "StartRecording", "Save", "Eject", "SetPosition", "Length", "Tracks", "TrackLength",
                              "TimeFormat"})
            QTest::newRow(r) << QString::fromLatin1(r) << true;
        for (const char* r : {"Close", "Position", "SetTimeFormat", "SetDisplay", "SetDisplayRect", "Mode", "Error",
                              "ErrorMessage"})
            QTest::newRow(r) << QString::fromLatin1(r) << false;
    }

    // The file name is set but Open() is not called, so what raises is the lack of a device and
    // not the lack of a name. Each row runs a single request on a fresh player.
    void requestsWithoutADevice()
    {
        QFETCH(QString, request);
        QFETCH(bool, raises);
        TMediaPlayer p;
        p.SetFileName(QStringLiteral("/tmp/x.wav"));
        QWidget window;
        const std::map<QString, std::function<void()>> requests{
            {"Play", [&] { p.Play(); }},
            {"Pause", [&] { p.Pause(); }},
            {"Resume", [&] { p.Resume(); }},
            {"Stop", [&] { p.Stop(); }},
            {"Next", [&] { p.Next(); }},
            {"Previous", [&] { p.Previous(); }},
            {"Step", [&] { p.Step(); }},
            {"Back", [&] { p.Back(); }},
            {"Rewind", [&] { p.Rewind(); }},
            {"StartRecording", [&] { p.StartRecording(); }},
            {"Save", [&] { p.Save(); }},
            {"Eject", [&] { p.Eject(); }},
            {"SetPosition", [&] { p.SetPosition(1000); }},
            {"Length", [&] { p.Length(); }},
            {"Tracks", [&] { p.Tracks(); }},
            {"TrackLength", [&] { p.TrackLength(1); }},
            {"TimeFormat", [&] { p.TimeFormat(); }},
            {"Close", [&] { p.Close(); }},
            {"Position", [&] { p.Position(); }},
            {"SetTimeFormat", [&] { p.SetTimeFormat(tfHMS); }},
            {"SetDisplay", [&] { p.SetDisplay(&window); }},
            {"SetDisplayRect", [&] { p.SetDisplayRect({0, 0, 10, 10}); }},
            {"Mode", [&] { QCOMPARE(p.Mode(), mpNotReady); }},
            {"Error", [&] { QCOMPARE(p.Error(), 0); }},
            {"ErrorMessage", [&] { QCOMPARE(p.ErrorMessage(), errorText(ErrorCode::None)); }},
        };
        // Stays empty when nothing is raised, so one comparison serves both kinds of row: the full
        // text where a request must raise, an empty string where it must not. Only EMCIDeviceError
        // is caught, so an exception of another type fails the test.
        QString message;
        try {
            requests.at(request)();
        } catch (const EMCIDeviceError& e) {
            message = e.Message();
        }
        QCOMPARE(message, raises ? kNotOpen : QString());
        // No request may open the named file by itself.
        QVERIFY(!p.IsOpen());
    }

    // A click that fails goes to the default error report: a message box
    // titled with the application title.
    void aFailedClickIsReported()
    {
        MessageBoxWatch boxes;
        TMediaPlayer p;
        // With no device open the buttons start disabled and click() would refuse Play, so they
        // are enabled by hand and automatic enabling is switched off.
        p.SetAutoEnable(false);
        p.SetEnabledButtons(TButtonSet::All());
        int clicks = 0;
        p.OnClick = [&](TMPBtnType, bool&) { ++clicks; };
        click(p, btPlay);
        QCOMPARE(clicks, 1);
        // Retried while events run, since the box need not have been seen by the time the click
        // returns.
        QTRY_COMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen()[0].title, kTitle);
        QCOMPARE(boxes.seen()[0].text, kNotOpen);
    }

    void aFailedOpenLeavesNoDevice()
    {
        TMediaPlayer p;
        p.SetFileName(mediaPath(kToneStereo16.name));
        p.Open();
        QVERIFY(p.IsOpen());
        // The first open succeeded, so this also shows that a failed open does not fall back to
        // the earlier device. The process id in the name keeps it from matching a file that
        // happens to exist.
        p.SetFileName(QDir::temp().filePath(QStringLiteral("no-existe-%1.wav").arg(QCoreApplication::applicationPid())));
        QString message;
        try {
            p.Open();
        } catch (const EMCIDeviceError& e) {
            message = e.Message();
        }
        // Only the beginning is compared, which lets the message say more after the standard text.
        QVERIFY2(message.startsWith(errorText(ErrorCode::FileNotFound)), qPrintable(message));
        QVERIFY(!p.IsOpen());
        // The error code and its text can still be read after the failure, although no device is
        // open.
        QCOMPARE(p.Error(), int(ErrorCode::FileNotFound));
        QCOMPARE(p.ErrorMessage(), message);
        QCOMPARE(mask(p), QStringLiteral("000000000"));
    }

    // The time-format request never raises, only stores its result, and
    // reports its end on the GUI thread after it has returned.
    void timeFormatRequestNotifies_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("notifyValue");
        QTest::addColumn<int>("formatAfter");
        QTest::newRow("milliseconds") << int(tfMilliseconds) << 0 << int(nvSuccessful) << int(tfMilliseconds);
        // A refusal shows in three places: the stored error, the failure notification and the
        // format, which stays as it was.
        QTest::newRow("hms refused") << int(tfHMS) << int(ErrorCode::UnsupportedTimeFormat) << int(nvFailure)
                                     << int(tfMilliseconds);
        QTest::newRow("frames") << int(tfFrames) << 0 << int(nvSuccessful) << int(tfFrames);
    }

    // The list of threads serves two checks: its size tells how many notifications came, its entry
    // on which thread the handler ran.
    void timeFormatRequestNotifies()
    {
        QFETCH(int, format);
        QFETCH(int, error);
        QFETCH(int, notifyValue);
        QFETCH(int, formatAfter);
        TMediaPlayer p;
        p.SetFileName(mediaPath(kClipAvi.name));
        p.Open();
        QList<QThread*> threads;
        p.OnNotify = [&] { threads << QThread::currentThread(); };
        p.SetTimeFormat(static_cast<TMPTimeFormats>(format));
        // Still empty right after the request: the notification waits for the event loop, so code
        // after SetTimeFormat() runs before the handler does.
        QVERIFY(threads.isEmpty());
        QCOMPARE(p.Error(), error);
        QCOMPARE(int(p.TimeFormat()), formatAfter);
        QTRY_COMPARE(threads.size(), 1);
        QCOMPARE(threads[0], qApp->thread());
        QCOMPARE(int(p.NotifyValue()), notifyValue);
    }

    // The aborted notification is awaited before the second Play(), so the two outcomes cannot
    // mix: the list holds one entry then, and the second comes when the wave has played to its
    // end.
    void stopEndsPlaybackWithAnAbortedNotification()
    {
        TMediaPlayer p;
        p.SetFileName(mediaPath(kToneStereo16.name));
        p.Open();
        QList<TMPNotifyValues> heard;
        p.OnNotify = [&] { heard << p.NotifyValue(); };
        p.Play();
        p.Stop();
        QTRY_COMPARE(heard, QList<TMPNotifyValues>{nvAborted});
        p.Play();
        QTRY_VERIFY_WITH_TIMEOUT(heard.size() == 2, 10000);
        QCOMPARE(heard.last(), nvSuccessful);
    }

    // Step and Back move a tenth of the length in frames; Step at the end
    // starts again from the beginning.
    void stepAndBackMoveByATenth()
    {
        TMediaPlayer p;
        p.SetFileName(mediaPath(kClipAvi.name));
        p.Open();
        // The length in frames divided by ten, with whole numbers, so a remainder is dropped. A
        // clip of 2000 ms with frames of 40 ms would have 50 frames, a step of 5 frames and so a
        // stepMs of 200.
        const int frames = kClipAvi.durationMs / kVideoFrameMs / 10;
        QCOMPARE(p.Frames(), frames);
        const int stepMs = frames * kVideoFrameMs;
        p.Step();
        // A seek may land one frame to either side. The position is unsigned, so it is cast before
        // the subtraction; otherwise a position just below stepMs would wrap round to a huge
        // number.
        QVERIFY2(std::abs(int(ms(p)) - stepMs) <= kVideoFrameMs, qPrintable(QString::number(ms(p))));
        p.Step();
        QVERIFY2(std::abs(int(ms(p)) - 2 * stepMs) <= kVideoFrameMs, qPrintable(QString::number(ms(p))));
        p.Back();
        QVERIFY2(std::abs(int(ms(p)) - stepMs) <= kVideoFrameMs, qPrintable(QString::number(ms(p))));
        p.Next();
        QCOMPARE(ms(p), p.Length());
        // Next has moved to the very end. The step from there lands one step after the beginning,
        // not on 0 and not past the end.
        p.Step();
        QVERIFY2(std::abs(int(ms(p)) - stepMs) <= kVideoFrameMs, qPrintable(QString::number(ms(p))));
        p.Previous();
        QCOMPARE(ms(p), 0u);
    }

    // Once a device is open, a refused seek only stores the error code.
    void seekOnlyStoresItsError()
    {
        TMediaPlayer p;
        p.SetFileName(mediaPath(kToneStereo16.name));
        p.Open();
        p.SetPosition(500);
        QCOMPARE(p.Error(), 0);
        QVERIFY(std::abs(int(p.Position()) - 500) <= 1);
        // Beyond the end by 5000 ms. An exception here would fail the test, so reaching the next
        // line already shows that the refusal was only stored.
        p.SetPosition(p.Length() + 5000);
        QCOMPARE(p.Error(), int(ErrorCode::OutOfRange));
        QCOMPARE(p.ErrorMessage(), errorText(ErrorCode::OutOfRange));
        // The device still answers after the refused seek, with its track count and length
        // unchanged.
        QCOMPARE(p.Tracks(), 1u);
        QCOMPARE(int(p.Length()), kToneStereo16.durationMs);
    }

    // The bar at the designed size and at twice that, disabled and enabled:
    // coloured glyphs only when enabled. SONARIUM_SHOT_DIR keeps the images.
    void barLooksRight_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("253x20") << QSize(253, 20);
        QTest::newRow("506x40") << QSize(506, 40);
    }

    void barLooksRight()
    {
        QFETCH(QSize, size);
        TMediaPlayer p;
        p.resize(size);
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        // Taken before any button is enabled: a new player starts with none, so this image shows
        // the whole bar disabled.
        const QImage disabled = p.grab().toImage();
        p.SetEnabledButtons(TButtonSet::All());
        const QImage enabled = p.grab().toImage();
        // Unset and empty are treated alike: no images are written.
        if (const QString dir = qEnvironmentVariable("SONARIUM_SHOT_DIR"); !dir.isEmpty()) {
            disabled.save(QDir(dir).filePath(QStringLiteral("transport-%1x%2-disabled.png").arg(size.width()).arg(size.height())));
            enabled.save(QDir(dir).filePath(QStringLiteral("transport-%1x%2-enabled.png").arg(size.width()).arg(size.height())));
        }
        // Counts the clearly coloured pixels, on scales of 0 to 255. Greys have saturation 0 and
        // drop out. The second limit drops near-black pixels, whose saturation can be high though
        // no colour is seen: (10, 0, 0) has saturation 255 but value 10, while (200, 50, 50) has
        // 191 and 200 and counts. The bounds use <= because bottom() and right() are the last row
        // and column inside the rectangle.
        auto saturated = [](const QImage& img, QRect r) {
            int count = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    if (c.hsvSaturation() > 120 && c.value() > 60)
                        ++count;
                }
            return count;
        };
        // The image is in device pixels and a button's geometry in logical ones. At a ratio of 2,
        // a button at x 28 starts at pixel 56, so position and size are both scaled before pixels
        // are read.
        const qreal dpr = enabled.devicePixelRatio();
        for (int i = 0; i < kButtonCount; ++i) {
            const auto b = static_cast<TMPBtnType>(i);
            const QRect r = p.Bar()->Button(b)->geometry();
            const QRect px(r.topLeft() * dpr, r.size() * dpr);
            // An enabled glyph needs more than a few coloured pixels, while a disabled one may not
            // have a single one.
            QVERIFY2(saturated(enabled, px) > 4, qPrintable(TransportBar::ButtonName(b)));
            QCOMPARE(saturated(disabled, px), 0);
        }
        // The buttons share the width out evenly and fill it.
        int width = 0;
        for (int i = 0; i < kButtonCount; ++i) {
            const int w = p.Bar()->Button(static_cast<TMPBtnType>(i))->width();
            // The width rarely divides evenly: 253 over 9 gives 28 and leaves 1, 506 gives 56 and
            // leaves 2. One pixel of difference lets the bar hand out that remainder.
            QVERIFY(std::abs(w - size.width() / kButtonCount) <= 1);
            width += w;
        }
        // The tolerance above would accept nine buttons of 28, which make 252; the exact sum
        // catches the pixel left uncovered.
        QCOMPARE(width, size.width());
    }
};

SONARIUM_PROGRAM_TEST_MAIN(MediaPlayerTest)

#include "test_media_player.moc"
