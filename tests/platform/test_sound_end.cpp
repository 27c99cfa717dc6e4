// A playback's end comes even when the sound server stops taking sound
// just before it. The sound server's sink is suspended once the stream's
// end is in the player's sound sink, as a server that stops its clock short
// of the last sample does: the sink's own wait for the last sample never
// returns, and the device must still end the playback, once, at its end.

#include "device_helpers.h"
#include "pipeline_run.h"
#include "test_media.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gst/gst.h>

using namespace sonarium::media;
using namespace sonarium::test;

namespace {

bool suspendSoundOutput(bool suspend)
{
    return QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("suspend-sink"), QStringLiteral("@DEFAULT_SINK@"),
                                                      suspend ? QStringLiteral("1") : QStringLiteral("0")}) == 0;
}

std::uint32_t positionMs(MediaDevice& d)
{
    std::uint32_t p = 0;
    d.position(p);
    return p;
}

// Writes a film (container "avi" or "mov") whose picture lasts pictureMs
// and whose sound stops after soundMs; false when the pipeline fails.
bool writeFilmWithShortSound(const QString& path, const QString& container, int pictureMs, int soundMs)
{
    const bool mov = container == QLatin1String("mov");
    const QString description =
        QStringLiteral("videotestsrc num-buffers=%1 ! video/x-raw,width=160,height=120,framerate=25/1 ! %3 "
                       "name=mux ! filesink location=\"%4\" "
                       "audiotestsrc num-buffers=%2 samplesperbuffer=4410 ! "
                       "audio/x-raw,format=S16LE,rate=44100,channels=2 ! %5 mux.")
            .arg(pictureMs / 40)
            .arg(soundMs / 100)
            .arg(mov ? QStringLiteral("x264enc speed-preset=ultrafast ! h264parse ! qtmux")
                     : QStringLiteral("avenc_mpeg4 ! avimux"),
                 path,
                 mov ? QStringLiteral("audioconvert ! avenc_aac ! aacparse !") : QString());
    return runPipelineToEnd(description, 30);
}

}  // namespace

class SoundEndTest : public QObject {
    Q_OBJECT
private slots:
    void endComesWhenTheOutputStops_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("wave") << QString::fromLatin1(kToneStereo16.name);
        QTest::newRow("mp3") << QString::fromLatin1(kToneMp3.name);
        QTest::newRow("midi") << QString::fromLatin1(kMelodyMid.name);
        QTest::newRow("video with sound") << QString::fromLatin1(kClipMov.name);
    }

    void endComesWhenTheOutputStops()
    {
        QFETCH(QString, name);
        auto device = openMediaFile(mediaPath(qPrintable(name)));
        QVERIFY(device);
        std::uint32_t length = 0;
        QVERIFY(!device->length(length));
        QVERIFY(length > 1000);
        Listener listener;
        QVERIFY(!device->play(listener.make()));
        // The sink holds the last half second of sound, its end included,
        // well before the last 150 ms are heard.
        QTRY_VERIFY_WITH_TIMEOUT(positionMs(*device) + 150 >= length || !listener.heard.empty(), int(length) + 8000);
        QVERIFY(listener.heard.empty());
        auto resume = qScopeGuard([] { suspendSoundOutput(false); });
        QVERIFY(suspendSoundOutput(true));
        QTRY_VERIFY_WITH_TIMEOUT(!listener.heard.empty(), 10000);
        QCOMPARE(listener.heard, std::vector<NotifyResult>{NotifyResult::Successful});
        QCOMPARE(device->mode(), Mode::Stopped);
        QCOMPARE(positionMs(*device), length);
        // Announced once, whatever comes later.
        QVERIFY(suspendSoundOutput(false));
        QTest::qWait(1500);
        QCOMPARE(listener.heard, std::vector<NotifyResult>{NotifyResult::Successful});
        QCOMPARE(device->mode(), Mode::Stopped);
    }

    // The end of the sound is not the end of a film whose picture goes on:
    // it plays to the end of its picture.
    void filmPlaysOnAfterItsSound_data()
    {
        QTest::addColumn<QString>("container");
        QTest::newRow("avi") << QStringLiteral("avi");
        QTest::newRow("mov") << QStringLiteral("mov");
    }

    void filmPlaysOnAfterItsSound()
    {
        QFETCH(QString, container);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("short_sound.") + container);
        QVERIFY(writeFilmWithShortSound(path, container, 4000, 1500));
        auto device = openMediaFile(path);
        QVERIFY(device);
        std::uint32_t length = 0;
        QVERIFY(!device->length(length));
        QVERIFY(length >= 3900);
        Listener listener;
        std::uint32_t lastSeen = 0;
        QTimer watch;
        watch.setInterval(50);
        connect(&watch, &QTimer::timeout, [&] {
            if (listener.heard.empty())
                lastSeen = positionMs(*device);
        });
        watch.start();
        QVERIFY(!device->play(listener.make()));
        QTRY_VERIFY_WITH_TIMEOUT(!listener.heard.empty(), int(length) + 8000);
        QCOMPARE(listener.heard, std::vector<NotifyResult>{NotifyResult::Successful});
        // Followed to the last moments of the picture, not cut a second
        // after the sound.
        QVERIFY2(lastSeen + 500 >= length, qPrintable(QStringLiteral("ended at %1 of %2 ms").arg(lastSeen).arg(length)));
        QCOMPARE(device->mode(), Mode::Stopped);
    }
};

QTEST_GUILESS_MAIN(SoundEndTest)
#include "test_sound_end.moc"
