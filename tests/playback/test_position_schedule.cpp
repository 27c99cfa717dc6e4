#include "position_schedule.h"

#include <QTest>

using namespace sonarium::ui;

Q_DECLARE_METATYPE(std::optional<std::uint32_t>)

class PositionScheduleTest : public QObject {
    Q_OBJECT
private slots:
    void nextLook_data()
    {
        const std::optional<std::uint32_t> none;
        QTest::addColumn<std::uint32_t>("positionMs");
        QTest::addColumn<std::optional<std::uint32_t>>("lastSecond");
        QTest::addColumn<std::uint32_t>("second");
        QTest::addColumn<int>("waitMs");
        // Steady playback: each look lands on a new second and sleeps
        // until the one after.
        QTest::newRow("first look at the start") << 0u << none << 0u << 1000;
        QTest::newRow("first look mid-second") << 12345u << none << 12u << 655;
        QTest::newRow("on time for the next second") << 13000u << std::optional<std::uint32_t>(12) << 13u << 1000;
        QTest::newRow("a little late") << 13004u << std::optional<std::uint32_t>(12) << 13u << 996;
        QTest::newRow("last millisecond of a second") << 13999u << none << 13u << 1;
        // Woken a little early, or the device has not got there: look again
        // soon, never later than a timer every kLookAgainMs.
        QTest::newRow("woken a millisecond early") << 12999u << std::optional<std::uint32_t>(12) << 12u << 1;
        QTest::newRow("woken early by more than the step")
            << 12970u << std::optional<std::uint32_t>(12) << 12u << kLookAgainMs;
        QTest::newRow("stalled device") << 12500u << std::optional<std::uint32_t>(12) << 12u << kLookAgainMs;
        QTest::newRow("stalled at a second's start") << 12000u << std::optional<std::uint32_t>(12) << 12u
                                                      << kLookAgainMs;
        // A jump either way is a new second: wait for the one after it.
        QTest::newRow("jumped back") << 5300u << std::optional<std::uint32_t>(40) << 5u << 700;
        QTest::newRow("jumped ahead") << 90100u << std::optional<std::uint32_t>(3) << 90u << 900;
        QTest::newRow("near the end of the range") << 4294967295u << none << 4294967u << 705;
    }
    void nextLook()
    {
        QFETCH(std::uint32_t, positionMs);
        QFETCH(std::optional<std::uint32_t>, lastSecond);
        QFETCH(std::uint32_t, second);
        QFETCH(int, waitMs);
        const PositionLook look = nextPositionLook(positionMs, lastSecond);
        QCOMPARE(look.second, second);
        QCOMPARE(look.waitMs, waitMs);
    }
};

QTEST_APPLESS_MAIN(PositionScheduleTest)
#include "test_position_schedule.moc"
