// The media device layer over real generated media, in the test desktop.

#include "device_helpers.h"
#include "content_type.h"
#include "device_open.h"
#include "sound_capture.h"
#include "test_media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace sonarium::media;
using namespace sonarium::test;

// Needed for the DeviceKind column in opensEachKind: QTest keeps each cell by its metatype, and
// addColumn and QFETCH with this enum rely on the declaration.
Q_DECLARE_METATYPE(DeviceKind)

namespace {

// Finds a fixture by its bare name. A window of 0 opens it with no window to draw in. The caller
// owns the device, so it is destroyed at the end of the test, also when a failed QVERIFY returns
// early.
std::unique_ptr<MediaDevice> openFile(const char* name, WindowHandle window = 0)
{
    return openMediaFile(mediaPath(name), window);
}

// The number is in whatever time format the device is set to, so it is milliseconds only while
// that format stands. The test that switches to frames calls position() itself.
std::uint32_t positionMs(MediaDevice& d)
{
    std::uint32_t p = 0;
    d.position(p);
    return p;
}

// Compares each channel on its own, because decoded video seldom gives back the exact colour. With
// the default tolerance a wanted value of 100 accepts 76 to 124, and one channel outside its range
// is enough to fail.
bool near(QRgb c, Rgb want, int tolerance = 24)
{
    return std::abs(qRed(c) - want.r) <= tolerance && std::abs(qGreen(c) - want.g) <= tolerance &&
           std::abs(qBlue(c) - want.b) <= tolerance;
}

// A grey native window of 400 x 300 at (100, 100), for a device to draw in.
void showDisplayPanel(QWidget& panel)
{
    // Gives the widget a window of its own in the window system, so that its winId() names
    // something a device can draw in.
    panel.setAttribute(Qt::WA_NativeWindow);
    // The background has to differ clearly from kVideoColour: the tests tell where the picture
    // ends by finding this grey next to it.
    panel.setAutoFillBackground(true);
    panel.setPalette(QPalette(Qt::darkGray));
    // Without a frame the geometry below is the drawing area itself, so panel pixel (x, y) lies at
    // screen pixel (100 + x, 100 + y).
    panel.setWindowFlag(Qt::FramelessWindowHint);
    panel.setGeometry(100, 100, 400, 300);
    panel.show();
}

}  // namespace

// Each test that needs a device opens its own, so none depends on the state another left. What
// they do share is the environment and the sound server, and the two probe tests at the end, which
// change these, put them back.
class MediaDevicesTest : public QObject {
    Q_OBJECT
private slots:
    void opensEachKind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<DeviceKind>("kind");
        QTest::addColumn<bool>("video");
        QTest::addColumn<int>("lengthMs");
        QTest::addColumn<int>("toleranceMs");
        for (const MediaFile* f : kMediaFiles) {
            // Any name not ending in .wav or .mid keeps this kind, sound-only files included.
            // Whether there is a picture is therefore a column of its own and does not follow from
            // the kind.
            DeviceKind kind = DeviceKind::DigitalVideo;
            const QString name = QString::fromLatin1(f->name);
            if (name.endsWith(QLatin1String(".wav")))
                kind = DeviceKind::WaveAudio;
            else if (name.endsWith(QLatin1String(".mid")))
                kind = DeviceKind::Sequencer;
            // No file is held to less than one video frame: with frames of 40 ms, a tolerance of
            // 10 ms would become 40 and one of 60 would stay 60.
            QTest::newRow(f->name) << name << kind << f->hasVideo << f->durationMs
                                   << std::max(f->toleranceMs, kVideoFrameMs);
        }
    }
    void opensEachKind()
    {
        QFETCH(QString, name);
        QFETCH(DeviceKind, kind);
        QFETCH(bool, video);
        QFETCH(int, lengthMs);
        QFETCH(int, toleranceMs);
        auto device = openFile(qPrintable(name));
        QVERIFY(device);
        QCOMPARE(device->kind(), kind);
        QCOMPARE(device->mode(), Mode::Stopped);
        const Capabilities caps = device->capabilities();
        QVERIFY(caps.canPlay);
        QCOMPARE(caps.hasVideo, video);
        QCOMPARE(caps.canStep, video);
        QVERIFY(!caps.canEject);
        std::uint32_t length = 0;
        // These calls return an error that tests true when something went wrong, so QVERIFY(!...)
        // asks for success here and in the tests below.
        QVERIFY(!device->length(length));
        // The cast comes before the subtraction because the length is unsigned: 1990 - 2000 would
        // wrap round to a huge number instead of giving -10.
        QVERIFY2(std::abs(int(length) - lengthMs) <= toleranceMs,
                 qPrintable(QStringLiteral("length %1 ms, want %2").arg(length).arg(lengthMs)));
        std::uint32_t tracks = 0;
        QVERIFY(!device->trackCount(tracks));
        QCOMPARE(tracks, 1u);
        // GStreamer's program-stream demuxer starts this file at its second
        // pack, about half a second in: that is where the device stands.
        if (name == QLatin1String(kClipMpg.name))
            QVERIFY(positionMs(*device) < 600);
        else
            QCOMPARE(positionMs(*device), 0u);
    }

    // A WAV whose name says MP3 is still a wave file.
    void choosesByContentNotName()
    {
        const QString copy = QDir::temp().filePath(QStringLiteral("sonarium-disguised.mp3"));
        // QFile::copy refuses to overwrite, so a copy left by a run that stopped halfway would
        // make the next line fail.
        QFile::remove(copy);
        QVERIFY(QFile::copy(mediaPath(kToneStereo16.name), copy));
        OpenRequest request;
        request.fileName = copy;
        DeviceError error;
        auto device = openDevice(request, error);
        QVERIFY2(device, qPrintable(error.text()));
        QCOMPARE(device->kind(), DeviceKind::WaveAudio);
        QFile::remove(copy);
    }

    // The file's type decides whether its device is given a video output:
    // only the files that can carry a picture count as such, never a sound
    // file (waves, MIDI, MPEG audio).
    void pictureExpectedOnlyInVideoFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("picture");
        for (const MediaFile* f : kMediaFiles)
            QTest::newRow(f->name) << QString::fromLatin1(f->name) << f->hasVideo;
    }
    // Asks the detector alone and opens no device, so a failure here points at the reading of the
    // type and not at the pipeline built from it.
    void pictureExpectedOnlyInVideoFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, picture);
        ContentType type;
        QVERIFY(!detectContent(mediaPath(qPrintable(name)), type, 10000));
        QCOMPARE(type.mayHoldPicture(), picture);
    }

    // An MP3 behind ID3 tags (one, a large one holding a picture of its
    // cover, two in a row) is sound: told by what follows the tags, it gets
    // no video output and plays its whole length.
    void soundBehindTagsIsSound_data()
    {
        // Each number is the size of one tag's body, without its ten-byte header. The tags are
        // written one after another in this order.
        QTest::addColumn<QList<int>>("tags");
        QTest::newRow("one tag") << QList<int>{300};
        QTest::newRow("a tag larger than the bytes sniffed") << QList<int>{400 * 1024};
        QTest::newRow("two tags") << QList<int>{300, 2000};
    }
    void soundBehindTagsIsSound()
    {
        QFETCH(QList<int>, tags);
        QTemporaryDir dir;
        QFile source(mediaPath(kToneMp3.name));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QByteArray bytes;
        for (int body : tags) {
            // Three letters, two version bytes and a flags byte. The explicit 6 matters: without
            // it the string would end at the first zero byte.
            QByteArray tag("ID3\x04\x00\x00", 6);
            // ID3 stores the size as four groups of seven bits, highest first, with the top bit of
            // every byte clear. 300 is 2 * 128 + 44 and becomes 00 00 02 2C; 409600 is 25 * 16384
            // and becomes 00 19 00 00.
            for (int shift : {21, 14, 7, 0})
                tag += char((body >> shift) & 0x7F);
            // The filler holds no FF byte, so nothing inside a tag can be taken for the start of
            // an MPEG audio frame.
            bytes += tag + QByteArray(body, '\x55');
        }
        bytes += source.readAll();
        QFile tagged(dir.filePath(QStringLiteral("tagged.mp3")));
        QVERIFY(tagged.open(QIODevice::WriteOnly) && tagged.write(bytes) == bytes.size());
        // Closing flushes what is still buffered. The detector and the device open the file by
        // name and must find all of it on disk.
        tagged.close();

        ContentType type;
        QVERIFY(!detectContent(tagged.fileName(), type, 10000));
        QCOMPARE(type.mediaType, QStringLiteral("audio/mpeg"));
        QVERIFY(!type.mayHoldPicture());
        auto device = openMediaFile(tagged.fileName(), 0);
        QVERIFY(device);
        QVERIFY(!device->capabilities().hasVideo);
        std::uint32_t length = 0;
        QVERIFY(!device->length(length));
        // The tags must not count as sound. A length estimated from the size of the whole file
        // would come out far too long with the 400 KB tag.
        QVERIFY2(std::abs(int(length) - int(kToneMp3.durationMs)) <= 60, qPrintable(QString::number(length)));
    }

    // Every frame of a film is drawn or counted as dropped, across the
    // seeks that set the sink's own count back; a sound file draws none.
    void framesAreCounted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("mpeg-4 in avi") << QString::fromLatin1(kClipAvi.name);
        QTest::newRow("h.264 in mov") << QString::fromLatin1(kClipMov.name);
    }

    void framesAreCounted()
    {
        QFETCH(QString, name);
        auto device = openFile(qPrintable(name));
        QVERIFY(device);
        std::uint64_t drawn = 0, dropped = 0;
        // The return value says whether this device counts frames at all. The sound file at the
        // end of the test has to answer false.
        QVERIFY(device->frameCounts(drawn, dropped));
        // Both rows take their number from the AVI clip, so the QuickTime clip has to last as
        // long. A clip of 2000 ms with frames of 40 ms would give 50.
        const std::uint64_t frames = kClipAvi.durationMs / kVideoFrameMs;
        Listener listener;
        QVERIFY(!device->play(listener.make()));
        QTRY_VERIFY_WITH_TIMEOUT(!listener.heard.empty(), int(kClipAvi.durationMs) + 8000);
        QVERIFY(device->frameCounts(drawn, dropped));
        // The first frame may be drawn twice (preroll, then play).
        QVERIFY2(drawn + dropped >= frames - 1 && drawn + dropped <= frames + 2,
                 qPrintable(QStringLiteral("%1 drawn, %2 dropped of %3").arg(drawn).arg(dropped).arg(frames)));
        // The second half again, after a seek: the counts go on.
        const std::uint64_t before = drawn + dropped;
        // A seek makes the sink start counting from zero again, so the device has to carry the
        // earlier total over for the sums below to hold.
        QVERIFY(!device->seek(kClipAvi.durationMs / 2));
        // Emptied before playing again, or the wait below would be satisfied at once by the first
        // notification.
        listener.heard.clear();
        QVERIFY(!device->play(listener.make()));
        QTRY_VERIFY_WITH_TIMEOUT(!listener.heard.empty(), int(kClipAvi.durationMs) + 8000);
        QVERIFY(device->frameCounts(drawn, dropped));
        // With 50 frames and 51 counted before, the sum must now lie between 75 and 78. A count
        // that began again at the seek would show about 25.
        QVERIFY2(drawn + dropped >= before + frames / 2 - 1 && drawn + dropped <= before + frames / 2 + 2,
                 qPrintable(QStringLiteral("%1 drawn, %2 dropped after %3").arg(drawn).arg(dropped).arg(before)));

        auto sound = openFile(kToneStereo16.name);
        QVERIFY(sound);
        QVERIFY(!sound->frameCounts(drawn, dropped));
    }

    void playToEndNotifiesOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("wave") << QString::fromLatin1(kToneMono8.name);
        QTest::newRow("midi") << QString::fromLatin1(kMelodyMid.name);
        QTest::newRow("video") << QString::fromLatin1(kClipSilentAvi.name);
        QTest::newRow("mp3") << QString::fromLatin1(kToneMp3.name);
    }
    void playToEndNotifiesOnce()
    {
        QFETCH(QString, name);
        auto device = openFile(qPrintable(name));
        QVERIFY(device);
        std::uint32_t length = 0;
        device->length(length);
        Listener listener;
        QVERIFY(!device->play(listener.make()));
        // The notification never arrives inside the request itself.
        QVERIFY(listener.heard.empty());
        QCOMPARE(device->mode(), Mode::Playing);
        // The wait runs the event loop, through which the notification arrives. The limit is the
        // file's own length plus 8 seconds of slack for a slow start.
        QTRY_VERIFY_WITH_TIMEOUT(!listener.heard.empty(), int(length) + 8000);
        QCOMPARE(device->mode(), Mode::Stopped);
        QCOMPARE(positionMs(*device), length);
        // Leaves time for a second notification to turn up. The comparison after it takes the
        // whole list, so a repeated Successful fails as surely as a wrong result.
        QTest::qWait(300);
        QCOMPARE(listener.heard, std::vector<NotifyResult>{NotifyResult::Successful});

        // At the end, play starts again from the start.
        QVERIFY(!device->play(listener.make()));
        // Long enough for the position to have left the end. A device that stayed there would
        // still report the full length.
        QTest::qWait(300);
        QVERIFY(positionMs(*device) < length);
        device->stop();
    }

    void stopAndCloseAbort()
    {
        auto device = openFile(kToneStereo16.name);
        QVERIFY(device);
        Listener listener;
        QVERIFY(!device->play(listener.make()));
        QTest::qWait(200);
        QVERIFY(!device->stop());
        QCOMPARE(device->mode(), Mode::Stopped);
        // Retried because the notification comes later through the event loop, not from within
        // stop().
        QTRY_COMPARE(listener.heard, std::vector<NotifyResult>{NotifyResult::Aborted});

        // A stopped device stays where it stopped.
        const std::uint32_t stoppedAt = positionMs(*device);
        QTest::qWait(300);
        QCOMPARE(positionMs(*device), stoppedAt);

        listener.heard.clear();
        QVERIFY(!device->play(listener.make()));
        QTest::qWait(100);
        device->close();
        // The device is gone before the event loop runs again, so the notification of the aborted
        // play has to outlive the device that sent it.
        device.reset();
        QTRY_COMPARE(listener.heard, std::vector<NotifyResult>{NotifyResult::Aborted});
        // Closing and destroying could each report the same play as aborted. The extra wait and
        // the count of one make sure that only one of them does.
        QTest::qWait(300);
        QCOMPARE(listener.heard.size(), size_t(1));
    }

    void newPlaySupersedesAndPauseResumes()
    {
        auto device = openFile(kToneStereo16.name);
        QVERIFY(device);
        Listener first, second;
        QVERIFY(!device->play(first.make()));
        // Playing again while the first play still runs is allowed. The first listener hears
        // Superseded, not Aborted, and the second takes its place.
        QVERIFY(!device->play(second.make()));
        QTRY_COMPARE(first.heard, std::vector<NotifyResult>{NotifyResult::Superseded});
        QTest::qWait(500);
        // Pausing ends the wait of whoever asked for the play: the second listener hears Aborted
        // and nothing later. The end of the file is reported to the listener given to resume().
        QVERIFY(!device->pause());
        QCOMPARE(device->mode(), Mode::Paused);
        QTRY_COMPARE(second.heard, std::vector<NotifyResult>{NotifyResult::Aborted});
        const std::uint32_t pausedAt = positionMs(*device);
        QTest::qWait(300);
        QCOMPARE(positionMs(*device), pausedAt);

        Listener third;
        QVERIFY(!device->resume(third.make()));
        QCOMPARE(device->mode(), Mode::Playing);
        QTRY_VERIFY_WITH_TIMEOUT(!third.heard.empty(), 8000);
        QCOMPARE(third.heard, std::vector<NotifyResult>{NotifyResult::Successful});
    }

    void seekThenPosition_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("target");
        QTest::newRow("wave") << QString::fromLatin1(kToneStereo16.name) << 1250u;
        QTest::newRow("mp3") << QString::fromLatin1(kToneMp3.name) << 2000u;
        QTest::newRow("midi") << QString::fromLatin1(kMelodyMid.name) << 1000u;
        QTest::newRow("avi") << QString::fromLatin1(kClipAvi.name) << 1200u;
        QTest::newRow("mov") << QString::fromLatin1(kClipMov.name) << 800u;
        QTest::newRow("mpg") << QString::fromLatin1(kClipMpg.name) << 1000u;
    }
    void seekThenPosition()
    {
        QFETCH(QString, name);
        QFETCH(uint, target);
        auto device = openFile(qPrintable(name));
        QVERIFY(device);
        QVERIFY(!device->seek(target));
        const std::uint32_t pos = positionMs(*device);
        // One video frame of slack for every kind of file, since a film can only stand on a whole
        // frame.
        QVERIFY2(std::abs(int(pos) - int(target)) <= kVideoFrameMs,
                 qPrintable(QStringLiteral("position %1 after seeking to %2").arg(pos).arg(target)));
        std::uint32_t length = 0;
        device->length(length);
        // A place past the end is refused, not moved back to the end: in a file of 2000 ms this
        // asks for 3000.
        QCOMPARE(device->seek(length + 1000).code, ErrorCode::OutOfRange);
        QVERIFY(!device->seekToEnd());
        QCOMPARE(positionMs(*device), length);
        QVERIFY(!device->seekToStart());
        // Exactly zero for the MPEG program stream as well, although that file may stand up to 600
        // ms in when it has just been opened.
        QCOMPARE(positionMs(*device), 0u);
    }

    void stepAndBackByFrames()
    {
        auto device = openFile(kClipAvi.name);
        QVERIFY(device);
        // From here on length, seek and position all count in frames, which is why the numbers
        // below are so small.
        QVERIFY(!device->setTimeFormat(TimeFormat::Frames));
        std::uint32_t length = 0;
        device->length(length);
        QCOMPARE(length, std::uint32_t(2 * kVideoFps));
        QVERIFY(!device->seek(10));
        std::uint32_t frame = 0;
        device->position(frame);
        QCOMPARE(frame, 10u);
        QVERIFY(!device->step(5));
        device->position(frame);
        QCOMPARE(frame, 15u);
        // Steps are relative and a negative one goes back: 15 - 3 is 12.
        QVERIFY(!device->step(-3));
        device->position(frame);
        QCOMPARE(frame, 12u);
        // From frame 12 this would lead to -88. A step past the start stops at frame 0 and still
        // succeeds, unlike a seek past the end, which is refused.
        QVERIFY(!device->step(-100));
        device->position(frame);
        QCOMPARE(frame, 0u);

        auto audio = openFile(kToneStereo16.name);
        // A sound file has no frames, and each request is refused with its own code: the step for
        // want of a picture, the format as unsupported.
        QCOMPARE(audio->step(1).code, ErrorCode::NoVideo);
        QCOMPARE(audio->setTimeFormat(TimeFormat::Frames).code, ErrorCode::UnsupportedTimeFormat);
    }

    void refusedTimeFormatKeepsMilliseconds()
    {
        auto device = openFile(kToneStereo16.name);
        QVERIFY(device);
        Listener listener;
        // A refusal is told twice: at once in the returned error, and later to the listener as
        // Failure. The device keeps the format it had, which the length of 2000 below confirms.
        QCOMPARE(device->setTimeFormat(TimeFormat::Hms, listener.make()).code, ErrorCode::UnsupportedTimeFormat);
        QCOMPARE(device->timeFormat(), TimeFormat::Milliseconds);
        std::uint32_t length = 0;
        device->length(length);
        QCOMPARE(length, 2000u);
        QTRY_COMPARE(listener.heard, std::vector<NotifyResult>{NotifyResult::Failure});
        listener.heard.clear();
        QVERIFY(!device->setTimeFormat(TimeFormat::Milliseconds, listener.make()));
        QTRY_COMPARE(listener.heard, std::vector<NotifyResult>{NotifyResult::Successful});
    }

    // The picture lands inside the window given, in the rectangle given.
    void drawsIntoDisplayWindow()
    {
        // Declared before the device, so it is destroyed after it: the window still exists while
        // the device shuts down.
        QWidget panel;
        showDisplayPanel(panel);
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        auto device = openFile(kClipSilentAvi.name, panel.winId());
        QVERIFY(device);
        QVERIFY(!device->setDisplayRect({0, 0, 200, 150}));
        // A seek is enough to put a picture on show, so the checks up to the play below look at a
        // still frame.
        QVERIFY(!device->seek(500));

        // Reads the pixels back from the screen. QWidget::grab() would only have the widget paint
        // itself and would miss what the device draws into the window.
        const auto grab = [&] { return panel.screen()->grabWindow(panel.winId()).toImage(); };
        // The panel repaints what the picture no longer covers when it
        // handles the exposure.
        QTRY_VERIFY_WITH_TIMEOUT(near(grab().pixel(100, 75), kVideoColour) && !near(grab().pixel(300, 250), kVideoColour), 5000);
        QImage shot = grab();
        if (qEnvironmentVariableIsSet("SONARIUM_TEST_SHOTS"))
            shot.save(qEnvironmentVariable("SONARIUM_TEST_SHOTS") + QStringLiteral("/display-window.png"));
        // Two pixels in from each corner of a 200 x 150 picture, whose last column is 199 and last
        // row 149. All four are read from one shot, so they belong to the same moment.
        for (QPoint p : {QPoint(2, 2), QPoint(197, 2), QPoint(2, 147), QPoint(197, 147)})
            QVERIFY2(near(shot.pixel(p), kVideoColour), qPrintable(QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y())));
        QVERIFY(!near(shot.pixel(300, 250), kVideoColour));

        // A new rectangle refits the picture at once, even while paused.
        QVERIFY(!device->setDisplayRect({0, 0, 400, 300}));
        // This pixel lies outside the earlier 200 x 150, so it takes the colour only once the
        // picture has grown.
        QTRY_VERIFY_WITH_TIMEOUT(near(grab().pixel(395, 295), kVideoColour), 5000);
        shot = grab();
        QVERIFY(near(shot.pixel(2, 2), kVideoColour));

        // A rectangle of another shape than the picture's is filled all
        // the same: the picture is stretched, not framed in black.
        QVERIFY(!device->setDisplayRect({0, 0, 400, 120}));
        // A 4:3 picture that kept its shape would be 160 wide in a height of 120 and leave 120
        // pixels bare on either side, so the corners tell stretching from framing. The point at
        // (200, 200) must have gone back to the grey of the panel.
        QTRY_VERIFY_WITH_TIMEOUT(near(grab().pixel(2, 2), kVideoColour) && near(grab().pixel(397, 117), kVideoColour) &&
                                     !near(grab().pixel(200, 200), kVideoColour),
                                 5000);
        QVERIFY(!device->setDisplayRect({0, 0, 400, 300}));

        // Playing keeps drawing there.
        Listener listener;
        QVERIFY(!device->play(listener.make()));
        QTest::qWait(400);
        QVERIFY(near(grab().pixel(200, 150), kVideoColour));
        device->stop();

        // Right and bottom at 0 ask for the picture's natural size.
        QVERIFY(!device->setDisplayRect({0, 0, 0, 0}));
        QTest::qWait(300);
        shot = grab();
        QVERIFY(near(shot.pixel(kVideoWidth - 3, kVideoHeight - 3), kVideoColour));
        panel.update();
    }

    // The picture is made for the rectangle the device opens with. Places
    // given one after another, as a window being resized gives them, make
    // one new picture, for the last; a place the picture on show was made
    // for makes none.
    void pictureIsMadeForItsLastPlace()
    {
        QWidget panel;
        showDisplayPanel(panel);
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        OpenRequest request;
        request.fileName = mediaPath(kClipSilentAvi.name);
        request.displayWindow = panel.winId();
        // Given with the request and not afterwards, so the first picture is already made at this
        // size and the count starts at one.
        request.displayRect = DisplayRect{0, 0, 200, 150};
        DeviceError error;
        auto device = openDevice(request, error);
        QVERIFY2(device, qPrintable(error.text()));
        // While the device is not playing, the number of frames drawn is the number of pictures
        // made, so it shows whether a new rectangle cost one.
        const auto made = [&] {
            std::uint64_t drawn = 0, dropped = 0;
            device->frameCounts(drawn, dropped);
            return drawn;
        };
        const auto grab = [&] { return panel.screen()->grabWindow(panel.winId()).toImage(); };
        QTRY_VERIFY_WITH_TIMEOUT(near(grab().pixel(197, 147), kVideoColour) && !near(grab().pixel(300, 250), kVideoColour), 5000);
        QCOMPARE(made(), 1u);

        // The four places follow each other with no return to the event loop. The first three must
        // cost nothing, and only the width of 400 brings the count from 1 to 2.
        for (int width : {250, 300, 350, 400})
            QVERIFY(!device->setDisplayRect({0, 0, width, 300}));
        QTRY_VERIFY_WITH_TIMEOUT(near(grab().pixel(395, 295), kVideoColour), 5000);
        QCOMPARE(made(), 2u);

        // Away and straight back: the last place is the one the picture on show was made for, so
        // the count stays at 2.
        QVERIFY(!device->setDisplayRect({0, 0, 300, 300}));
        QVERIFY(!device->setDisplayRect({0, 0, 400, 300}));
        // A plain wait, because nothing is expected to happen: a retrying check would pass at
        // once, before a needless picture could be counted.
        QTest::qWait(200);
        QCOMPARE(made(), 2u);
        QVERIFY(near(grab().pixel(395, 295), kVideoColour));
    }

    // A paused picture that another window covered for a while is drawn
    // again once it is uncovered.
    void pausedPictureComesBackWhenUncovered()
    {
        QWidget panel;
        showDisplayPanel(panel);
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        auto device = openFile(kClipSilentAvi.name, panel.winId());
        QVERIFY(device);
        QVERIFY(!device->setDisplayRect({0, 0, 400, 300}));
        QVERIFY(!device->seek(500));
        // Window 0 stands for the whole screen, so this sees whatever lies on top, the cover
        // included. Screen point (300, 250) is (200, 150) in the panel, its centre.
        const auto centre = [&] { return panel.screen()->grabWindow(0, 300, 250, 1, 1).toImage().pixel(0, 0); };
        QTRY_VERIFY_WITH_TIMEOUT(near(centre(), kVideoColour), 5000);

        QWidget cover;
        cover.setAutoFillBackground(true);
        cover.setPalette(QPalette(Qt::yellow));
        cover.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        // Reaches 50 pixels past the panel on every side, so no part of the picture stays in view.
        cover.setGeometry(50, 50, 500, 400);
        cover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));
        // The cover must really be seen over the picture first. Otherwise the last check could
        // pass on a picture that was never hidden.
        QTRY_VERIFY_WITH_TIMEOUT(!near(centre(), kVideoColour), 5000);
        cover.hide();
        QTRY_VERIFY2_WITH_TIMEOUT(near(centre(), kVideoColour), qPrintable(QString::number(centre(), 16)), 5000);
    }

    // What a device plays reaches the sound server.
    void playsAudibleSound_data()
    {
        QTest::addColumn<QString>("name");
        // True where the file holds one steady tone, whose pitch can be measured. The melody
        // changes its notes, so it is only checked for not being silent.
        QTest::addColumn<bool>("tone");
        QTest::newRow("wave") << QString::fromLatin1(kToneStereo16.name) << true;
        QTest::newRow("mp3") << QString::fromLatin1(kToneMp3.name) << true;
        QTest::newRow("midi") << QString::fromLatin1(kMelodyMid.name) << false;
    }
    void playsAudibleSound()
    {
        QFETCH(QString, name);
        QFETCH(bool, tone);
        auto device = openFile(qPrintable(name));
        QVERIFY(device);
        SoundCapture capture;
        // Recording starts before the play, so that the beginning of the sound is not lost.
        QVERIFY(capture.start());
        Listener listener;
        QVERIFY(!device->play(listener.make()));
        QTRY_VERIFY_WITH_TIMEOUT(!listener.heard.empty(), 10000);
        QTest::qWait(1500);  // the null sink runs about a second behind
        const std::vector<std::int16_t> samples = capture.stop();
        // The samples are 16 bits wide and reach 32767, so 50 is a very low bar: it only tells
        // sound from silence.
        QVERIFY2(rms(samples) > 50, qPrintable(QStringLiteral("rms %1").arg(rms(samples))));
        if (tone) {
            const double hz = dominantFrequency(samples.data(), samples.size(), 1, SoundCapture::kRate);
            QVERIFY2(std::abs(hz - kToneHz) < 5, qPrintable(QStringLiteral("%1 Hz").arg(hz)));
        }
    }

    void probesKinds()
    {
        QVERIFY(!checkDeviceKind(DeviceKind::WaveAudio));
        QVERIFY(!checkDeviceKind(DeviceKind::Sequencer));
        QVERIFY(!checkDeviceKind(DeviceKind::DigitalVideo));

        // A kind with no file name opens an idle device of that kind, which is also expected to
        // report an empty file name.
        OpenRequest request;
        request.kind = DeviceKind::WaveAudio;
        DeviceError error;
        auto idle = openDevice(request, error);
        QVERIFY(idle);
        QCOMPARE(idle->kind(), DeviceKind::WaveAudio);
        QVERIFY(idle->fileName().isEmpty());
        idle->close();

        qputenv("SONARIUM_SOUNDFONT", "/nonexistent/none.sf2");
        QCOMPARE(checkDeviceKind(DeviceKind::Sequencer).code, ErrorCode::NoSoundfont);
        // Taken back so that MIDI devices opened later in this process find their soundfont again.
        qunsetenv("SONARIUM_SOUNDFONT");
    }

    // Without a sound server nothing can be heard, and the probe says so.
    // The server is taken away whole: PipeWire is reached through ALSA as
    // well as through its pulse server, where pipewire-alsa is installed.
    void probeFindsNoSoundServer()
    {
        // With a real card ALSA could still give an output after the server has stopped, and the
        // probes would rightly find one.
        if (QFileInfo::exists(QStringLiteral("/dev/snd")))
            QSKIP("this machine has a sound card of its own");
        const QString server = qEnvironmentVariable("SONARIUM_TEST_SOUND_SERVER");
        QVERIFY2(!server.isEmpty(), "sin servidor de sonido del escritorio de pruebas");
        QCOMPARE(QProcess::execute(server, {QStringLiteral("stop")}), 0);
        // Runs on every way out from here, a failed QCOMPARE included, so the desktop gets its
        // sound back for whatever runs next.
        auto restart = qScopeGuard([&server] { QProcess::execute(server, {QStringLiteral("start")}); });
        const DeviceError wave = checkDeviceKind(DeviceKind::WaveAudio);
        const DeviceError midi = checkDeviceKind(DeviceKind::Sequencer);
        QCOMPARE(wave.code, ErrorCode::NoAudioOutput);
        QCOMPARE(midi.code, ErrorCode::NoAudioOutput);
    }
};

// The tests show widgets and read the screen, so they need a full application object with a
// display, which the guiless main does not provide.
QTEST_MAIN(MediaDevicesTest)
#include "test_media_devices.moc"
