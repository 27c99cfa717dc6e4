/*
 * Checks the arithmetic that turns nanosecond positions into packed time fields, frame numbers and
 * milliseconds, and the texts given for error codes. Qt Test calls each _data slot before the slot
 * it is named after, then runs that slot once per row. QFETCH finds a column by name, so its name
 * and type must match the addColumn call. The tests work on plain values and share no state.
 */
#include "time_format.h"
#include "device_error.h"

#include <QTest>

using namespace sonarium::media;

class TimeFormatTest : public QObject {
    Q_OBJECT
private slots:
    void hms_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<uint>("packed");
        QTest::newRow("zero") << qint64(0) << 0u;
        // Hours sit in the lowest byte, minutes in the next and seconds in the third: 185 s packs
        // as 0, 3, 5.
        QTest::newRow("3 min 5 s") << qint64(185000) << (0u | (3u << 8) | (5u << 16));
        QTest::newRow("1 h 2 min 5 s") << qint64(3725000) << (1u | (2u << 8) | (5u << 16));
        QTest::newRow("fraction dropped") << qint64(59999) << (0u | (0u << 8) | (59u << 16));
        QTest::newRow("hours saturate") << qint64(300LL * 3600 * 1000) << (255u | (0u << 8) | (0u << 16));
    }
    void hms()
    {
        QFETCH(qint64, ms);
        QFETCH(uint, packed);
        QCOMPARE(packHms(ms * kNsPerMs), packed);
        // Packing drops the fraction, so 59999 ms comes back as 59000. Saturated hours can't be
        // recovered, hence the limit.
        if (ms < 255LL * 3600 * 1000)
            QCOMPARE(unpackHms(packed) / kNsPerMs, ms / 1000 * 1000);
    }

    void frames_data()
    {
        QTest::addColumn<qint64>("ns");
        QTest::addColumn<int>("num");
        QTest::addColumn<int>("den");
        QTest::addColumn<uint>("frame");
        QTest::newRow("start") << qint64(0) << 25 << 1 << 0u;
        QTest::newRow("one second at 25") << qint64(1000000000) << 25 << 1 << 25u;
        QTest::newRow("before frame 1") << qint64(39990000) << 25 << 1 << 0u;
        // Frame 1 starts at 33366666.67 ns, so a position cut to whole nanoseconds falls just
        // short of it and must still count as frame 1.
        QTest::newRow("ntsc frame 1 rounded down") << qint64(33366666) << 30000 << 1001 << 1u;
        QTest::newRow("ntsc before frame 1") << qint64(33300000) << 30000 << 1001 << 0u;
        QTest::newRow("no rate") << qint64(1000000000) << 0 << 1 << 0u;
    }
    void frames()
    {
        QFETCH(qint64, ns);
        QFETCH(int, num);
        QFETCH(int, den);
        QFETCH(uint, frame);
        QCOMPARE(nsToFrames(ns, {num, den}), frame);
    }

    void framesRoundTrip()
    {
        for (Fraction fps : {Fraction{25, 1}, Fraction{30000, 1001}, Fraction{24, 1}}) {
            for (std::uint32_t f : {0u, 1u, 7u, 1000u, 123456u})
                QCOMPARE(nsToFrames(framesToNs(f, fps), fps), f);
        }
    }

    void tmsf_data()
    {
        QTest::addColumn<int>("track");
        QTest::addColumn<qint64>("ns");
        QTest::addColumn<uint>("packed");
        QTest::newRow("track 1 start") << 1 << qint64(0) << 1u;
        // 20/75 s is cut to 266666666 ns, a hair under frame 20, yet 20 is expected in the top
        // byte.
        QTest::newRow("track 2, 1:02 and 20 frames")
            << 2 << qint64(62LL * 1000000000 + 20LL * 1000000000 / 75) << (2u | (1u << 8) | (2u << 16) | (20u << 24));
        QTest::newRow("track 12, 74 frames") << 12 << qint64(74LL * 1000000000 / 75 + 1) << (12u | (74u << 24));
    }
    void tmsf()
    {
        QFETCH(int, track);
        QFETCH(qint64, ns);
        QFETCH(uint, packed);
        QCOMPARE(packTmsf(track, ns), packed);
        const Tmsf t = unpackTmsf(packed);
        QCOMPARE(t.track, track);
    }

    void msToNsAndBack()
    {
        QCOMPARE(nsToMs(msToNs(123456)), 123456u);
        QCOMPARE(nsToMs(-5), 0u);
        // 2^62 ns is about 4.6e12 ms, too large for 32 bits, so the result is clamped instead of
        // wrapping.
        QCOMPARE(nsToMs(std::int64_t(1) << 62), 0xFFFFFFFFu);
    }

    void errorTexts()
    {
        QCOMPARE(errorText(9999), QStringLiteral("Código de error desconocido"));
        QCOMPARE(errorText(-1), QStringLiteral("Código de error desconocido"));
        // Every code the layer uses has a text of its own.
        QSet<QString> seen;
        // Codes must run from 1 to kLastErrorCode without a gap, since a number with no text gets
        // the fallback and fails here.
        for (int code = 1; code <= static_cast<int>(kLastErrorCode); ++code) {
            const QString text = errorText(code);
            QVERIFY2(text != QStringLiteral("Código de error desconocido"), qPrintable(QString::number(code)));
            QVERIFY2(!seen.contains(text), qPrintable(text));
            seen.insert(text);
        }
        const DeviceError e{ErrorCode::MissingPlugin, QStringLiteral("vídeo XYZ")};
        QVERIFY(e.text().contains(QStringLiteral("vídeo XYZ")));
    }
};

QTEST_GUILESS_MAIN(TimeFormatTest)
#include "test_time_format.moc"
