/*
 * Drives TThrottle in both modes, with time passing for real. Spin keeps the Qt event loop
 * turning, because held-back calls run only from that loop.
 */
#include "support/Throttle.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Handles events in 5 ms slices with 1 ms sleeps until `ms` have passed, so anything the throttle
// scheduled on the loop can run.
void Spin(int ms) {
    QDeadlineTimer until(ms);
    while (!until.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

} // namespace

TEST(ThrottleTest, FirstChangeRunsAtOnceAndTheLastOfABurstAlwaysRuns) {
    int calls = 0;
    TThrottle t(80, TThrottle::TMode::Throttle, [&] { ++calls; });
    t.Poke();
    EXPECT_EQ(calls, 1);
    for (int i = 0; i < 20; ++i)
        t.Poke(); // held back, not lost
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(t.Pending());
    // 200 ms is more than two 80 ms periods, so the held-back call has run exactly once.
    Spin(200);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(t.Pending());
}

TEST(ThrottleTest, FlushRunsAHeldBackCallNowAndCancelDropsIt) {
    int calls = 0;
    // The 10 s period keeps any timed call out of the test, so only Flush can run a held-back
    // call.
    TThrottle t(10'000, TThrottle::TMode::Throttle, [&] { ++calls; });
    t.Poke();
    t.Flush(); // nothing held back: no extra call
    EXPECT_EQ(calls, 1);
    t.Poke();
    t.Flush();
    EXPECT_EQ(calls, 2);
    t.Poke();
    t.Cancel();
    Spin(30);
    EXPECT_EQ(calls, 2);
}

TEST(ThrottleTest, DebounceRunsOnceWhenTheChangesPause) {
    int calls = 0;
    TThrottle t(60, TThrottle::TMode::Debounce, [&] { ++calls; });
    for (int i = 0; i < 5; ++i) {
        t.Poke();
        Spin(10);
    }
    EXPECT_EQ(calls, 0);
    // 150 ms after the last poke is more than the 60 ms pause, so the single call has run.
    Spin(150);
    EXPECT_EQ(calls, 1);
}
