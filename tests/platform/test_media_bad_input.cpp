// Files that cannot be played: each gives its own clear text and leaves no
// device behind. Names that are awkward in a URI still open.

#include "awkward_names.h"
#include "device_open.h"
#include "file_bytes.h"
#include "test_media.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace sonarium::media;
using namespace sonarium::test;

Q_DECLARE_METATYPE(ErrorCode)

class BadInputTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(writeAll(path("empty.wav"), {}));
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("folder.avi")));
        QByteArray noise(64 * 1024, '\0');
        QRandomGenerator gen(42);
        for (char& c : noise)
            c = char(gen.bounded(256));
        QVERIFY(writeAll(path("noise.mp3"), noise));
        QVERIFY(writeAll(path("noise.avi"), noise));
        QVERIFY(writeAll(path("notes.wav"), QByteArray("Esto no es un sonido, es una lista de la compra.\n").repeated(200)));

        // An AVI whose picture is in a codec nobody decodes: its four-letter
        // code is replaced, in the stream header and in the format.
        QByteArray avi = readAll(mediaPath(kClipSilentAvi.name));
        const QByteArray fourcc = avi.mid(avi.indexOf("strh") + 12, 4);
        QVERIFY(!fourcc.isEmpty());
        avi.replace(fourcc, QByteArray("QQZZ"));
        avi.replace(fourcc.toLower(), QByteArray("qqzz"));
        QVERIFY(writeAll(path("unknown_codec.avi"), avi));

        // A MIDI file whose track runs past the end of the file.
        QByteArray midi = standardMidiFileBytes(melodySong());
        QVERIFY(writeAll(path("corrupt.mid"), midi.left(midi.size() - 12)));
        // MIDI files whole but damaged: a track whose first event is a data
        // byte with no status, one whose last event runs past its chunk, a
        // header that promises no track.
        const QByteArray header = midiHeaderChunk(0, 1, 480);
        QVERIFY(writeAll(path("no_status.mid"),
                         header + midiTrackChunk({{0, QByteArray("\x3C\x64", 2)}, {480, midiEndOfTrack()}})));
        QVERIFY(writeAll(path("past_chunk.mid"),
                         header + midiTrackChunk({{0, midiTempo(500000)}, {480, QByteArray("\x90\x3C", 2)}})));
        QVERIFY(writeAll(path("no_tracks.mid"), midiHeaderChunk(1, 0, 480)));

        // The first half of a QuickTime file: its index is gone.
        const QByteArray mov = readAll(mediaPath(kClipMov.name));
        QVERIFY(writeAll(path("truncated.mov"), mov.left(mov.size() / 2)));

        // The first half of a WAV: its header promises more than is there.
        const QByteArray wav = readAll(mediaPath(kToneStereo16.name));
        QVERIFY(writeAll(path("truncated.wav"), wav.left(wav.size() / 2)));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<ErrorCode>("code");
        QTest::addColumn<QString>("detail");  // part of the text, when it names something
        QTest::newRow("missing") << path("no-such-file.wav") << ErrorCode::FileNotFound << QString();
        QTest::newRow("folder") << path("folder.avi") << ErrorCode::IsFolder << QString();
        QTest::newRow("empty") << path("empty.wav") << ErrorCode::FileEmpty << QString();
        QTest::newRow("random bytes as mp3") << path("noise.mp3") << ErrorCode::UnknownFormat << QString();
        QTest::newRow("random bytes as avi") << path("noise.avi") << ErrorCode::UnknownFormat << QString();
        QTest::newRow("text") << path("notes.wav") << ErrorCode::UnknownFormat << QString();
        QTest::newRow("codec without plugin")
            << path("unknown_codec.avi") << ErrorCode::MissingPlugin << QStringLiteral("QQZZ");
        QTest::newRow("corrupt midi") << path("corrupt.mid") << ErrorCode::CorruptFile << QString();
        QTest::newRow("midi: data byte with no status") << path("no_status.mid") << ErrorCode::CorruptFile << QString();
        QTest::newRow("midi: event past its track") << path("past_chunk.mid") << ErrorCode::CorruptFile << QString();
        QTest::newRow("midi: no tracks") << path("no_tracks.mid") << ErrorCode::CorruptFile << QString();
        QTest::newRow("truncated mov") << path("truncated.mov") << ErrorCode::CorruptFile << QString();
    }
    void refused()
    {
        QFETCH(QString, file);
        QFETCH(ErrorCode, code);
        QFETCH(QString, detail);
        OpenRequest request;
        request.fileName = file;
        DeviceError error;
        auto device = openDevice(request, error);
        QVERIFY(!device);
        QVERIFY2(error.code == code, qPrintable(error.text()));
        QVERIFY(!error.text().isEmpty());
        if (!detail.isEmpty())
            QVERIFY2(error.text().contains(detail, Qt::CaseInsensitive), qPrintable(error.text()));
        // Wholly Spanish: the code's own text, and at most the path the user
        // gave or the technical names of what is missing, never the media
        // framework's English.
        QVERIFY2(error.text().startsWith(errorText(error.code)), qPrintable(error.text()));
        static const QRegularExpression technicalNames(
            QStringLiteral("^((código|formato|componente) «[^»]+»(, )?)+$"));
        QVERIFY2(error.detail.isEmpty() || error.detail == file || technicalNames.match(error.detail).hasMatch(),
                 qPrintable(error.text()));
    }

    void unreadableFile()
    {
        if (geteuid() == 0)
            QSKIP("root reads every file");
        const QString file = path("locked.wav");
        QVERIFY(QFile::copy(mediaPath(kToneStereo16.name), file));
        QFile::setPermissions(file, QFileDevice::WriteOwner);
        OpenRequest request;
        request.fileName = file;
        DeviceError error;
        QVERIFY(!openDevice(request, error));
        QCOMPARE(error.code, ErrorCode::FileUnreadable);
    }

    void midiWithoutSoundfont()
    {
        qputenv("SONARIUM_SOUNDFONT", "/nonexistent/none.sf2");
        OpenRequest request;
        request.fileName = mediaPath(kMelodyMid.name);
        DeviceError error;
        auto device = openDevice(request, error);
        qunsetenv("SONARIUM_SOUNDFONT");
        QVERIFY(!device);
        QCOMPARE(error.code, ErrorCode::NoSoundfont);
    }

    // A WAV cut short plays what it has.
    void truncatedWavePlaysWhatItHas()
    {
        OpenRequest request;
        request.fileName = path("truncated.wav");
        DeviceError error;
        auto device = openDevice(request, error);
        QVERIFY2(device, qPrintable(error.text()));
        std::uint32_t length = 0;
        device->length(length);
        QVERIFY2(length > 800 && length <= 2000, qPrintable(QString::number(length)));
    }

    void awkwardNamesOpen_data() { awkwardNameRows(); }
    void awkwardNamesOpen()
    {
        QFETCH(QString, name);
        const QString file = dir_.filePath(name);
        QFile::remove(file);
        QVERIFY(QFile::copy(mediaPath(kToneStereo16.name), file));
        OpenRequest request;
        request.fileName = file;
        DeviceError error;
        auto device = openDevice(request, error);
        QVERIFY2(device, qPrintable(error.text()));
        std::uint32_t length = 0;
        device->length(length);
        QCOMPARE(length, 2000u);
        QCOMPARE(device->fileName(), file);
    }
};

QTEST_GUILESS_MAIN(BadInputTest)
#include "test_media_bad_input.moc"
