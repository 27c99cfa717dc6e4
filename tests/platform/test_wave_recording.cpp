// Recording into an open wave file and saving it, with the test sound
// server: a tone played into its null sink comes back through the monitor,
// which is the default input.

#include "device_helpers.h"
#include "device_open.h"
#include "file_bytes.h"
#include "test_media.h"
#include "test_tone.h"
#include "wave_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gst/gst.h>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace sonarium::media;
using namespace sonarium::test;

namespace {

// Used both to play the tone and to look for it in the saved samples.
constexpr int kRecordedHz = 1000;


// The caller owns the device; the tests keep it in a local, so it is released at the end of each
// one.
std::unique_ptr<MediaDevice> open(const QString& path) { return openMediaFile(path); }

}  // namespace

// The tests share one temporary folder, and each works on a copy under a name of its own, so that
// what one saves does not reach another.
class WaveRecordingTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    // Returns an empty path if the copy fails. An older copy is removed first because QFile::copy
    // does not overwrite. The permissions are then set outright, since QFile::copy carries over
    // those of the source, which may be read-only; they are also what the save is later expected
    // to keep.
    QString copyOf(const char* name, const QString& as)
    {
        const QString path = dir_.filePath(as);
        QFile::remove(path);
        if (!QFile::copy(mediaPath(name), path))
            return {};
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        return path;
    }

    // Records a second or a little more of the tone at 1 s into the device.
    void recordASecond(MediaDevice& device)
    {
        // Declared first, so the tone lives until the recording has been stopped and its
        // notification heard.
        TestTone tone(kRecordedHz);
        QTest::qWait(1500);  // the null sink's monitor runs about a second behind
        QVERIFY(!device.seek(1000));
        Listener listener;
        QVERIFY(!device.record(listener.make()));
        QCOMPARE(device.mode(), Mode::Recording);
        // The position advances with the recording; the capture may take a
        // moment to start on a busy machine, so it is followed, not timed.
        std::uint32_t pos = 0;
        // The comma expression reads the position anew at each poll before comparing it. From the
        // start at 1000 ms, reaching 2000 means a second was recorded.
        QTRY_VERIFY_WITH_TIMEOUT((device.position(pos), pos >= 2000), 10000);
        QVERIFY(!device.stop());
        QCOMPARE(device.mode(), Mode::Stopped);
        // A recording ended by stop() notifies Aborted, not Successful, and the notification may
        // come after stop() has returned, so it is waited for.
        QTRY_COMPARE(listener.heard, std::vector<NotifyResult>{NotifyResult::Aborted});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // With the variable set the folder stays behind, so that the recorded files can be
        // listened to.
        dir_.setAutoRemove(!qEnvironmentVariableIsSet("SONARIUM_KEEP_TEST_FILES"));
    }

    void recordsIntoTheWaveAndSaves()
    {
        const QString path = copyOf(kToneStereo16.name, QStringLiteral("grabar.wav"));
        const QByteArray original = readAll(path);
        auto device = open(path);
        QVERIFY(device);
        QVERIFY(device->capabilities().canRecord);
        recordASecond(*device);

        std::uint32_t length = 0, pos = 0;
        device->length(length);
        device->position(pos);
        // The file lasts 2000 ms and at least 1000 were inserted; the other 500 are slack for the
        // polling and the stop.
        QVERIFY2(length >= 3000 && length <= 3500, qPrintable(QString::number(length)));
        // One second of the original lies after the insertion. With a length of 3100 ms, 1100 were
        // inserted at 1000 and the position is 2100.
        QCOMPARE(pos, length - 1000);  // right after the inserted part
        // Nothing touches the file before saving.
        QCOMPARE(readAll(path), original);

        // Read before the save, which must leave the same permissions on the file however it
        // writes it.
        const auto mode = QFileInfo(path).permissions();
        QVERIFY(!device->save(path));
        QCOMPARE(QFileInfo(path).permissions(), mode);
        auto saved = readWav(path);
        QVERIFY(saved);
        auto before = parseWav(original);
        QCOMPARE(saved->rate, before->rate);
        QCOMPARE(saved->channels, before->channels);
        QCOMPARE(saved->bitsPerSample, before->bitsPerSample);
        // Bytes in one second of sound, so also the offset where the recording was inserted. At
        // 44100 Hz, stereo and 16 bits it would be 176400.
        const int second = before->rate * before->channels * before->bitsPerSample / 8;
        const qint64 inserted = saved->pcm.size() - before->pcm.size();
        // Converts the reported milliseconds to bytes and cuts both sides to whole blocks of 4.
        // With 176400 bytes a second, 3100 ms are 546840 bytes.
        QCOMPARE(qint64(length) * second / 1000 / 4 * 4, qint64(saved->pcm.size()) / 4 * 4);
        // The first second as it was, then the tone, then the rest as it was.
        QVERIFY(saved->pcm.left(second) == before->pcm.left(second));
        QVERIFY(saved->pcm.mid(second + inserted) == before->pcm.mid(second));
        WavData middle = *saved;
        // Evaluated from left to right, the offset is half the inserted bytes rounded down to a
        // block: 200000 gives 50000, 100000, 25000 and then 100000. A quarter of a second is taken
        // from there, away from both joins, and the rounding keeps left and right samples in their
        // places.
        middle.pcm = saved->pcm.mid(second + inserted / 4 * 2 / 4 * 4, second / 4);
        const std::vector<int16_t> samples = middle.toS16();
        const double hz = dominantFrequency(samples.data(), samples.size(), middle.channels, middle.rate);
        QVERIFY2(std::abs(hz - kRecordedHz) < 20, qPrintable(QStringLiteral("%1 Hz").arg(hz)));

        // Saving again with nothing new recorded rewrites nothing.
        const QDateTime written = QFileInfo(path).lastModified();
        // The inode tells whether another file was put in its place, the modification time whether
        // it was rewritten where it is; both must stay as they are.
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        const ino_t inode = st.st_ino;
        // Lets the clock move on, so that a rewrite would show as a different time.
        QTest::qWait(20);
        QVERIFY(!device->save(path));
        ::stat(QFile::encodeName(path).constData(), &st);
        QCOMPARE(st.st_ino, inode);
        QCOMPARE(QFileInfo(path).lastModified(), written);
    }

    // The capture takes the file's own format.
    void recordingKeepsAnEightBitMonoFile()
    {
        // One byte per frame here, against four in the stereo file: a capture in a fixed format
        // would not fit it. The saved header must still say mono and 8 bits.
        const QString path = copyOf(kToneMono8.name, QStringLiteral("mono8.wav"));
        auto device = open(path);
        QVERIFY(device);
        recordASecond(*device);
        QVERIFY(!device->save(path));
        auto saved = readWav(path);
        QVERIFY(saved);
        QCOMPARE(saved->rate, kToneMono8.audioRate);
        QCOMPARE(saved->channels, 1);
        QCOMPARE(saved->bitsPerSample, 8);
        QVERIFY(saved->durationMs() > 2300);
    }

    // Nothing is saved here: playback must use the sound with the insertion, not the file on disk.
    void playsTheEditedSound()
    {
        const QString path = copyOf(kToneStereo16.name, QStringLiteral("editado.wav"));
        auto device = open(path);
        QVERIFY(device);
        recordASecond(*device);
        std::uint32_t length = 0;
        device->length(length);
        Listener listener;
        // Recording leaves the position just after the inserted part, so without this the first
        // stretch would not be played.
        QVERIFY(!device->seekToStart());
        QVERIFY(!device->play(listener.make()));
        // The limit grows with the edited length, as the sound plays in real time: 3100 ms would
        // allow 9100.
        QTRY_VERIFY_WITH_TIMEOUT(!listener.heard.empty(), int(length) + 6000);
        QCOMPARE(listener.heard.front(), NotifyResult::Successful);
        std::uint32_t pos = 0;
        device->position(pos);
        QCOMPARE(pos, length);
    }

    // The input goes away in the middle of a recording (the sound server
    // drops the capture stream, as when a microphone is unplugged): what
    // was captured up to then stays in the working copy, the recording
    // ends as failed, and saving writes it.
    void captureFailureKeepsWhatWasRecorded()
    {
        // The steps of recordASecond() are repeated here because that one ends with stop(), while
        // this recording must still be running when its input goes.
        const QString path = copyOf(kToneStereo16.name, QStringLiteral("fallo-entrada.wav"));
        auto device = open(path);
        QVERIFY(device);
        TestTone tone(kRecordedHz);
        QTest::qWait(1500);  // the null sink's monitor runs about a second behind
        QVERIFY(!device->seek(1000));
        Listener listener;
        QVERIFY(!device->record(listener.make()));
        std::uint32_t pos = 0;
        QTRY_VERIFY_WITH_TIMEOUT((device->position(pos), pos >= 1800), 10000);

        // The sound server ends our capture stream, the only one.
        const QString server = qEnvironmentVariable("SONARIUM_TEST_SOUND_SERVER");
        // The variable names a program of the test desktop; run with "end-captures" it must exit
        // with 0, and execute() waits for that.
        QVERIFY2(!server.isEmpty(), "sin servidor de sonido del escritorio de pruebas");
        QCOMPARE(QProcess::execute(server, {QStringLiteral("end-captures")}), 0);

        // No stop() was called: the device has to notice the loss itself, report it once and leave
        // the recording mode.
        QTRY_COMPARE_WITH_TIMEOUT(listener.heard, std::vector<NotifyResult>{NotifyResult::Failure}, 10000);
        QCOMPARE(device->mode(), Mode::Stopped);
        std::uint32_t length = 0;
        device->length(length);
        // The 2000 ms of the file plus the 800 or more seen recorded make 2800; 100 are allowed
        // for what was lost with the stream.
        QVERIFY2(length >= 2700, qPrintable(QString::number(length)));
        QVERIFY(!device->save(path));
        auto saved = readWav(path);
        QVERIFY(saved);
        QCOMPARE(qRound(saved->durationMs()), int(length));
        // What was captured is the tone, right after the first second.
        WavData middle = *saved;
        const int second = saved->rate * saved->channels * saved->bitsPerSample / 8;
        // Skips an eighth of a second after the join and takes half a second, both cut to blocks
        // of 4. That ends 625 ms into the insertion, within the 700 ms checked above.
        middle.pcm = saved->pcm.mid(second + second / 8 / 4 * 4, second / 2 / 4 * 4);
        const std::vector<int16_t> samples = middle.toS16();
        const double hz = dominantFrequency(samples.data(), samples.size(), middle.channels, middle.rate);
        QVERIFY2(std::abs(hz - kRecordedHz) < 20, qPrintable(QStringLiteral("%1 Hz").arg(hz)));
    }

    // The first column picks what is broken and also names the folder, so that permissions or a
    // mount of one row do not touch the next.
    void saveFailuresLeaveTheOriginal_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("cause");  // the real cause, in Spanish
        QTest::newRow("read-only folder") << QStringLiteral("folder") << QStringLiteral("la carpeta es de solo lectura");
        QTest::newRow("read-only file") << QStringLiteral("file") << QStringLiteral("el archivo es de solo lectura");
        QTest::newRow("folder gone") << QStringLiteral("gone") << QStringLiteral("la carpeta no existe");
        QTest::newRow("disk full") << QStringLiteral("full") << QString();  // its own code says it
    }
    void saveFailuresLeaveTheOriginal()
    {
        QFETCH(QString, how);
        QFETCH(QString, cause);
        const QString folder = dir_.filePath(how);
        QDir().mkpath(folder);
        bool mounted = false;
        if (how == QLatin1String("full")) {
            // Mounting needs privileges the test may not have; the row is then skipped. The small
            // size lets it be filled quickly.
            mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=512k") == 0;
            if (!mounted)
                QSKIP("cannot mount a small file system here");
        }
        const QString path = QDir(folder).filePath(QStringLiteral("original.wav"));
        QVERIFY(QFile::copy(mediaPath(kToneStereo16.name), path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QByteArray original = readAll(path);
        auto device = open(path);
        QVERIFY(device);
        recordASecond(*device);

        // Done after the recording, so that what fails is the save and not the opening or the
        // capture. The execute permission stays because without it the files in the folder could
        // not be reached.
        if (how == QLatin1String("folder"))
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (how == QLatin1String("file"))
            QFile::setPermissions(path, QFileDevice::ReadOwner);
        if (how == QLatin1String("full")) {
            QFile filler(QDir(folder).filePath(QStringLiteral("relleno")));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            // The flush hands each block to the system; without it QFile could accept the write
            // into its own buffer and the full disk would show later. The loop ends at the first
            // block that does not fit.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
        // The missing folder is that of the target, while the opened file stays where it was and
        // can still be compared.
        const QString target = how == QLatin1String("gone") ? dir_.filePath(QStringLiteral("no-existe/original.wav")) : path;

        const DeviceError e = device->save(target);
        QCOMPARE(e.code, how == QLatin1String("full") ? ErrorCode::DiskFull : ErrorCode::SaveFailed);
        QVERIFY(!e.text().isEmpty());
        QCOMPARE(e.detail, cause);
        // Write permission is given back before the checks below, since a failing one returns at
        // once and the temporary folder could then not be removed.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(readAll(path), original);
        // Nothing half-written is left beside it.
        const QStringList left = QDir(folder).entryList(QDir::Files);
        // Two allows for the disk-full row, where the filler lies beside the original.
        QVERIFY2(left.size() <= 2, qPrintable(left.join(QLatin1Char(' '))));
        // The device goes first: a file it still held open there would keep the file system busy
        // and the unmount would fail.
        device.reset();
        if (mounted)
            ::umount(QFile::encodeName(folder).constData());
    }

    // Compressed sound, MIDI and video: the capability says no, and a call made regardless is
    // refused with its own code.
    void otherDevicesCannotRecord()
    {
        for (const MediaFile* f : {&kToneMp3, &kMelodyMid, &kClipAvi}) {
            auto device = open(mediaPath(f->name));
            QVERIFY(device);
            QVERIFY(!device->capabilities().canRecord);
            QCOMPARE(device->record({}).code, ErrorCode::CannotRecord);
        }
    }

    // An empty name is not an error: save() reports success, and the file still equals the one it
    // was copied from, although a recording is pending.
    void saveWithoutAFileNameDoesNothing()
    {
        const QString path = copyOf(kToneStereo16.name, QStringLiteral("sin-nombre.wav"));
        auto device = open(path);
        QVERIFY(device);
        recordASecond(*device);
        QVERIFY(!device->save(QString()));
        QCOMPARE(readAll(path), readAll(mediaPath(kToneStereo16.name)));
    }

    void noInputChangesNothing()
    {
        const QString path = copyOf(kToneStereo16.name, QStringLiteral("sin-entrada.wav"));
        auto device = open(path);
        QVERIFY(device);
        const QByteArray saved = qgetenv("PULSE_SERVER");
        // The PulseAudio client library takes its server from this variable; a socket that does
        // not exist makes the connection fail. The old value is put back before the checks,
        // because a failing one would return and leave the later tests without sound.
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
        const DeviceError e = device->record({});
        qputenv("PULSE_SERVER", saved);
        QCOMPARE(e.code, ErrorCode::NoAudioInput);
        QCOMPARE(device->mode(), Mode::Stopped);
        std::uint32_t length = 0;
        device->length(length);
        // The full two seconds: the failed start neither cut nor lengthened the sound.
        QCOMPARE(length, 2000u);
    }
};

QTEST_GUILESS_MAIN(WaveRecordingTest)
#include "test_wave_recording.moc"
