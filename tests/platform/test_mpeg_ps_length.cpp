// Timestamps read from MPEG program stream packets, built byte by byte.

#include "mpeg_ps_length.h"

#include <QTest>
#include <vector>

using namespace sonarium::media;

namespace {

using Bytes = std::vector<std::uint8_t>;

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

Bytes ptsBytes(std::int64_t ticks, int prefix)
{
    return {std::uint8_t(prefix << 4 | ((ticks >> 29) & 0x0E) | 1), std::uint8_t(ticks >> 22),
            std::uint8_t(((ticks >> 14) & 0xFE) | 1), std::uint8_t(ticks >> 7), std::uint8_t(((ticks << 1) & 0xFE) | 1)};
}

// An MPEG-2 PES packet with a timestamp and a payload.
Bytes pes(int id, std::int64_t ticks, const Bytes& payload)
{
    Bytes header{0x80, 0x80, 5};
    append(header, ptsBytes(ticks, 2));
    const std::size_t length = header.size() + payload.size();
    Bytes p{0, 0, 1, std::uint8_t(id), std::uint8_t(length >> 8), std::uint8_t(length)};
    append(p, header);
    append(p, payload);
    return p;
}

// An MPEG-1 PES packet: stuffing, buffer size, timestamp.
Bytes pesMpeg1(int id, std::int64_t ticks)
{
    Bytes header{0xFF, 0xFF, 0x40, 0x20};
    append(header, ptsBytes(ticks, 2));
    header.push_back(0xAA);
    Bytes p{0, 0, 1, std::uint8_t(id), 0, std::uint8_t(header.size())};
    append(p, header);
    return p;
}

Bytes packHeader() { return {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0, 0, 3, 0xF8}; }

// A stream map listing the streams: its body holds their ids after start-
// code-like bytes, which must not be taken for packets.
Bytes streamMap() { return {0, 0, 1, 0xBC, 0, 10, 0x80, 0x01, 0, 0, 0, 0, 1, 0xE0, 0x00, 0x00}; }

Bytes sequenceHeader25() { return {0, 0, 1, 0xB3, 0x14, 0x00, 0xF0, 0x13, 0xFF, 0xFF, 0xE0, 0x18}; }

// MPEG-1 layer II, 44.1 kHz: 1152 samples a frame.
Bytes mp2Frame() { return {0xFF, 0xFD, 0x90, 0x04, 0, 0, 0, 0}; }

constexpr std::int64_t kTick = 90000;  // ticks a second

}  // namespace

class MpegPsLengthTest : public QObject {
    Q_OBJECT
private slots:
    void lengths_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<qint64>("lengthMs");

        Bytes video;
        append(video, packHeader());
        append(video, streamMap());
        append(video, pes(0xE0, kTick, sequenceHeader25()));
        for (int frame = 1; frame < 50; ++frame)
            append(video, pes(0xE0, kTick + frame * kTick / 25, {0x00, 0x00, 0x01, 0x00}));
        QTest::newRow("25 fps, 50 pictures from 1 s") << QByteArray(reinterpret_cast<const char*>(video.data()), int(video.size())) << qint64(2000);

        Bytes both = video;
        for (int frame = 0; frame < 80; ++frame)
            append(both, pes(0xC0, kTick + frame * 1152 * kTick / 44100, mp2Frame()));
        // 80 audio frames of 26.12 ms end at 2.0898 s after the start.
        QTest::newRow("audio outlasting the video") << QByteArray(reinterpret_cast<const char*>(both.data()), int(both.size())) << qint64(2089);

        Bytes mpeg1;
        append(mpeg1, pesMpeg1(0xC0, 0));
        append(mpeg1, pesMpeg1(0xC0, 3 * kTick));
        QTest::newRow("MPEG-1 packets, no frame size known") << QByteArray(reinterpret_cast<const char*>(mpeg1.data()), int(mpeg1.size())) << qint64(3000);
    }
    void lengths()
    {
        QFETCH(QByteArray, stream);
        QFETCH(qint64, lengthMs);
        PsTimestamps times;
        times.scan(reinterpret_cast<const std::uint8_t*>(stream.constData()), std::size_t(stream.size()));
        const auto length = times.lengthNs();
        QVERIFY(length);
        QCOMPARE(*length / 1000000, lengthMs);
    }

    void nothingFound()
    {
        const QByteArray noise("no start codes here at all, just text");
        PsTimestamps times;
        times.scan(reinterpret_cast<const std::uint8_t*>(noise.constData()), std::size_t(noise.size()));
        QVERIFY(!times.lengthNs());
    }
};

QTEST_GUILESS_MAIN(MpegPsLengthTest)
#include "test_mpeg_ps_length.moc"
