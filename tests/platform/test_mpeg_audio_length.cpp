// The MPEG audio frame walk: headers decoded by the standard's tables,
// lengths that agree with GStreamer's own parse of the same files, and
// files of whole seconds that last exactly that long, to the nanosecond.

#include "device_helpers.h"
#include "length_scan.h"
#include "media_device.h"
#include "mpeg_audio_length.h"
#include "file_bytes.h"
#include "test_media.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace sonarium::media;
using namespace sonarium::test;

namespace {

std::optional<std::int64_t> lengthOf(const QByteArray& bytes)
{
    return mpegAudioLengthNs(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
}

QByteArray id3v2(int bodyBytes)
{
    QByteArray tag("ID3\x04\x00\x00", 6);
    tag += char((bodyBytes >> 21) & 0x7F);
    tag += char((bodyBytes >> 14) & 0x7F);
    tag += char((bodyBytes >> 7) & 0x7F);
    tag += char(bodyBytes & 0x7F);
    return tag + QByteArray(bodyBytes, '\0');
}

// Frames as an encoder without an info header writes them: each header
// followed by silent side information and data. Every second frame carries
// the padding byte where the padded header is given, as a constant bit rate
// at 44.1 kHz needs.
QByteArray frames(const QByteArray& header, const QByteArray& padded, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        const QByteArray& h = padded.isEmpty() || i % 2 == 0 ? header : padded;
        const auto f = parseMpegAudioHeader(reinterpret_cast<const std::uint8_t*>(h.constData()), 4);
        out += h;
        out += QByteArray(f->bytes - 4, '\0');
    }
    return out;
}

// A length as the window shows it in hours, minutes and seconds.
QString shownHms(std::int64_t ns)
{
    const std::uint32_t hms = packHms(ns);
    return QStringLiteral("%1:%2:%3").arg(hms & 0xFF).arg((hms >> 8) & 0xFF).arg((hms >> 16) & 0xFF);
}

}  // namespace

class MpegAudioLengthTest : public QObject {
    Q_OBJECT
private slots:
    void headers_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("rate");
        QTest::newRow("MPEG-1 layer III 128k 44.1k") << QByteArray::fromHex("FFFB9064") << 417 << 1152 << 44100;
        QTest::newRow("same, padded") << QByteArray::fromHex("FFFB9264") << 418 << 1152 << 44100;
        QTest::newRow("MPEG-1 layer III 320k 48k") << QByteArray::fromHex("FFFBE464") << 960 << 1152 << 48000;
        QTest::newRow("MPEG-2 layer III 64k 22.05k") << QByteArray::fromHex("FFF38064") << 208 << 576 << 22050;
        QTest::newRow("MPEG-2.5 layer III 8k 8k") << QByteArray::fromHex("FFE31864") << 72 << 576 << 8000;
        QTest::newRow("MPEG-1 layer II 192k 48k") << QByteArray::fromHex("FFFDA464") << 576 << 1152 << 48000;
        QTest::newRow("MPEG-1 layer I 448k 32k") << QByteArray::fromHex("FFFFE864") << 672 << 384 << 32000;
        QTest::newRow("free bit rate") << QByteArray::fromHex("FFFB0064") << 0 << 0 << 0;
        QTest::newRow("bad bit rate") << QByteArray::fromHex("FFFBF064") << 0 << 0 << 0;
        QTest::newRow("reserved rate") << QByteArray::fromHex("FFFB9C64") << 0 << 0 << 0;
        QTest::newRow("reserved version") << QByteArray::fromHex("FFEB9064") << 0 << 0 << 0;
        QTest::newRow("no sync") << QByteArray::fromHex("FF7B9064") << 0 << 0 << 0;
        QTest::newRow("AAC ADTS") << QByteArray::fromHex("FFF15080") << 0 << 0 << 0;
    }
    void headers()
    {
        QFETCH(QByteArray, header);
        QFETCH(int, bytes);
        QFETCH(int, samples);
        QFETCH(int, rate);
        const auto f = parseMpegAudioHeader(reinterpret_cast<const std::uint8_t*>(header.constData()), 4);
        QCOMPARE(bool(f), bytes > 0);
        if (!f)
            return;
        QCOMPARE(f->bytes, bytes);
        QCOMPARE(f->samples, samples);
        QCOMPARE(f->rate, rate);
    }

    // The walk and GStreamer's parsers agree, with and without an info
    // frame, and around tags.
    void agreesWithTheParsers_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("plain frames") << QString::fromLatin1(kToneMp3.name);
        QTest::newRow("Xing header") << QString::fromLatin1(kToneXingMp3.name);
    }
    void agreesWithTheParsers()
    {
        QFETCH(QString, file);
        const QString path = mediaPath(qPrintable(file));
        const auto parsed = scanLength(path, 10000);
        QVERIFY(parsed);
        const auto walked = mpegAudioFileLength(path);
        QVERIFY(walked);
        QVERIFY2(std::abs(*walked - *parsed) < 1000000,
                 qPrintable(QStringLiteral("walked %1 ns, parsed %2 ns").arg(*walked).arg(*parsed)));

        const QByteArray bytes = readAll(path);
        QByteArray tagged = id3v2(300) + bytes + "TAG" + QByteArray(125, ' ');
        QCOMPARE(lengthOf(tagged), walked);
    }

    // A file of whole seconds lasts exactly that: its frames are counted in
    // samples, since a frame of 1152 samples at 44.1 kHz lasts no whole
    // number of nanoseconds.
    void wholeSeconds_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("padded");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("shown");
        const QByteArray none;
        QTest::newRow("64 s, 128 kbit/s at 44.1 kHz")
            << QByteArray::fromHex("FFFB9064") << QByteArray::fromHex("FFFB9264") << 2450 << qint64(64) << "0:1:4";
        QTest::newRow("7200 s, 32 kbit/s at 44.1 kHz")
            << QByteArray::fromHex("FFFB1064") << QByteArray::fromHex("FFFB1264") << 275625 << qint64(7200) << "2:0:0";
        QTest::newRow("32 s at 44.1 kHz, the shortest of whole frames")
            << QByteArray::fromHex("FFFB9064") << none << 1225 << qint64(32) << "0:0:32";
        QTest::newRow("64 s, MPEG-2 at 22.05 kHz")
            << QByteArray::fromHex("FFF38064") << none << 2450 << qint64(64) << "0:1:4";
        QTest::newRow("3 s at 48 kHz") << QByteArray::fromHex("FFFB9464") << none << 125 << qint64(3) << "0:0:3";
        QTest::newRow("3 s, layer I at 32 kHz")
            << QByteArray::fromHex("FFFFE864") << none << 250 << qint64(3) << "0:0:3";
    }
    void wholeSeconds()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, padded);
        QFETCH(int, count);
        QFETCH(qint64, seconds);
        QFETCH(QString, shown);
        const auto ns = lengthOf(frames(header, padded, count));
        QVERIFY(ns);
        QCOMPARE(*ns, seconds * 1000000000);
        QCOMPARE(shownHms(*ns), shown);
    }

    // The device opened on such a file reports its whole seconds, in the
    // milliseconds the window's length text is made of.
    void theDeviceReportsWholeSeconds_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("shown");
        QTest::newRow("64 s") << 2450 << qint64(64000) << "0:1:4";
        QTest::newRow("7200 s") << 275625 << qint64(7200000) << "2:0:0";
    }
    void theDeviceReportsWholeSeconds()
    {
        QFETCH(int, count);
        QFETCH(qint64, ms);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("whole.mp3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(frames(QByteArray::fromHex("FFFB1064"), QByteArray::fromHex("FFFB1264"), count));
        file.close();
        auto device = openMediaFile(path);
        QVERIFY(device);
        std::uint32_t length = 0;
        QVERIFY(!device->length(length));
        QCOMPARE(qint64(length), ms);
        QCOMPARE(shownHms(msToNs(length)), shown);
    }

    void refusesWhatIsNoMpegAudio()
    {
        const QByteArray mp3 = readAll(mediaPath(kToneMp3.name));
        QByteArray damaged = mp3;
        damaged.replace(mp3.size() / 3, 20000, QByteArray(20000, 'x'));
        QVERIFY(!lengthOf(damaged));
        QVERIFY(!lengthOf(QByteArray(100000, '\0')));
        QVERIFY(!lengthOf(readAll(mediaPath(kToneStereo16.name))));
        QVERIFY(!lengthOf(QByteArray()));
    }

    // Files found by bench/fuzz, kept as it minimised them, and the same
    // faults in files the player takes for tagged sound: each once made the
    // walk read past the end of the bytes it was given.
    void filesFromTheFuzzer_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString found = QFINDTESTDATA("fixtures/fuzz/mp3_tag_past_the_end.mp3");
        QVERIFY(!found.isEmpty());
        QTest::newRow("a tag that says it is longer than the file") << readAll(found);
        // GStreamer's type finder calls this an ID3 tag, and the player
        // scans it for its length when it opens it.
        QTest::newRow("the same before real frames")
            << QByteArray("ID3\x04\x00\x00\x7f\x7f\x7f\x7f", 10) + readAll(mediaPath(kToneMp3.name));
    }
    void filesFromTheFuzzer()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("sonido.mp3"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
        f.close();
        QVERIFY(!mpegAudioFileLength(path));
        QVERIFY(!lengthOf(bytes));
    }
};

QTEST_GUILESS_MAIN(MpegAudioLengthTest)
#include "test_mpeg_audio_length.moc"
