// Following the position between readings of the pipeline: followed only
// in steady playback that was seen moving, never across a new run, never
// for longer than a reading is good for, and never backwards within a run;
// a seek is where the medium stands until the next reading.

#include "position_follower.h"

#include <QTest>

using sonarium::media::PositionFollower;

namespace {
constexpr std::int64_t ms = 1'000'000;
}

class TestPositionFollower : public QObject {
    Q_OBJECT

private slots:
    void follows_only_steady_moving_playback_data()
    {
        QTest::addColumn<std::int64_t>("secondPosition");
        QTest::addColumn<bool>("steady");
        QTest::addColumn<quint64>("secondRun");
        QTest::addColumn<bool>("follows");
        // First reading: position 1000 ms at time 0, run 1. Second reading
        // at time 100 ms.
        QTest::newRow("moving, steady") << 1100 * ms << true << quint64(1) << true;
        QTest::newRow("moving, state changing") << 1100 * ms << false << quint64(1) << false;
        QTest::newRow("standing still") << 1000 * ms << true << quint64(1) << false;
        QTest::newRow("crawling") << 1020 * ms << true << quint64(1) << false;
        QTest::newRow("new run") << 1100 * ms << true << quint64(2) << false;
    }

    void follows_only_steady_moving_playback()
    {
        QFETCH(std::int64_t, secondPosition);
        QFETCH(bool, steady);
        QFETCH(quint64, secondRun);
        QFETCH(bool, follows);
        PositionFollower f;
        QVERIFY(!f.follow(0, 1));
        QCOMPARE(f.reading(1000 * ms, 0, 1, true), 1000 * ms);
        QVERIFY(!f.follow(10 * ms, 1));  // one reading shows no movement yet
        f.reading(secondPosition, 100 * ms, secondRun, steady);
        const auto followed = f.follow(130 * ms, secondRun);
        QCOMPARE(bool(followed), follows);
        if (follows)
            QCOMPARE(*followed, secondPosition + 30 * ms);
    }

    void stops_following_when_reading_is_old_or_run_changes()
    {
        PositionFollower f;
        f.reading(0, 0, 7, true);
        f.reading(100 * ms, 100 * ms, 7, true);
        QCOMPARE(f.follow(150 * ms, 7).value_or(-1), 150 * ms);
        QVERIFY(!f.follow(100 * ms + PositionFollower::kReadEveryNs, 7));
        QVERIFY(!f.follow(150 * ms, 8));
        f.forget();
        QVERIFY(!f.follow(150 * ms, 7));
    }

    void never_answers_backwards_while_steady()
    {
        PositionFollower f;
        f.reading(0, 0, 1, true);
        f.reading(100 * ms, 100 * ms, 1, true);
        QCOMPARE(f.follow(190 * ms, 1).value_or(-1), 190 * ms);
        // The sound output ran a little behind the monotonic clock.
        QCOMPARE(f.reading(185 * ms, 200 * ms, 1, true), 190 * ms);
        // Paused: the reading itself, whatever was answered before.
        QCOMPARE(f.reading(185 * ms, 300 * ms, 2, false), 185 * ms);
        QVERIFY(!f.follow(310 * ms, 2));
    }

    void a_seek_is_the_last_answer()
    {
        PositionFollower f;
        f.reading(0, 0, 1, true);
        f.reading(100 * ms, 100 * ms, 1, true);
        QCOMPARE(f.follow(150 * ms, 1).value_or(-1), 150 * ms);
        f.movedTo(1500 * ms);
        QCOMPARE(f.lastAnswer(), 1500 * ms);
        QVERIFY(!f.follow(160 * ms, 1));
        // Sent back: the answer goes back with it.
        f.movedTo(20 * ms);
        QCOMPARE(f.lastAnswer(), 20 * ms);
    }
};

QTEST_APPLESS_MAIN(TestPositionFollower)
#include "test_position_follower.moc"
