// Work taken in item order from a pool: the order holds however the items finish, workers
// stay within their window of what has been taken, and a cancel wakes the taker and starts
// nothing more. The stop request that runs wait on wakes its watchers.
#include "support/OrderedWork.h"
#include "support/CancelToken.h"

#include <QSemaphore>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

enum class TTaking { OneByOne, ReadyBatches };

class OrderedWorkOrder : public ::testing::TestWithParam<TTaking> {};

TEST_P(OrderedWorkOrder, ResultsComeInItemOrderWhateverOrderTheyFinishIn) {
    constexpr int kCount = 60;
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    // Each item takes a random while, so later items often finish before earlier ones.
    std::vector<int> pauseUs(kCount);
    std::mt19937 rng(7);
    for (int& p : pauseUs)
        p = int(rng() % 3000);
    TOrderedWork<int> work(kCount, 6, [&pauseUs](int i) {
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs[std::size_t(i)]));
        return i * 10;
    });
    work.Start(pool, 4);
    std::vector<int> got;
    if (GetParam() == TTaking::OneByOne) {
        while (std::optional<int> r = work.Take())
            got.push_back(*r);
    } else {
        while (!work.IsDone())
            for (int r : work.TakeReady())
                got.push_back(r);
    }
    ASSERT_EQ(int(got.size()), kCount);
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(got[std::size_t(i)], i * 10) << i;
    EXPECT_TRUE(work.IsDone());
    work.WaitIdle();
}

INSTANTIATE_TEST_SUITE_P(, OrderedWorkOrder, ::testing::Values(TTaking::OneByOne, TTaking::ReadyBatches),
                         [](const auto& info) {
                             return info.param == TTaking::OneByOne ? "Take" : "TakeReady";
                         });

TEST(OrderedWork, WorkersStopAtTheWindowUntilSomethingIsTaken) {
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    std::atomic_int made{0};
    TOrderedWork<int> work(50, 4, [&made](int i) {
        ++made;
        return i;
    });
    work.Start(pool, 3);
    // Nobody takes: the workers make the window's items and then all of them stop.
    work.WaitIdle();
    EXPECT_EQ(made.load(), 4);
    ASSERT_EQ(work.Take(), 0);
    work.WaitIdle();
    EXPECT_EQ(made.load(), 5);
    EXPECT_EQ(work.TakeReady(), (std::vector<int>{1, 2, 3, 4}));
    work.WaitIdle();
    EXPECT_EQ(made.load(), 9);
}

TEST(OrderedWork, CancelWakesTheTakerAndStartsNothingMore) {
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    QSemaphore gate;    // items wait here until the test lets them finish
    QSemaphore started; // one per item begun
    std::atomic_int begun{0};
    TOrderedWork<int> work(40, 10, [&](int i) {
        ++begun;
        started.release();
        gate.acquire();
        return i;
    });
    work.Start(pool, 2);
    started.acquire(2); // both workers are stuck in their first item
    auto taken = std::async(std::launch::async, [&work] { return work.Take(); });
    // Lets the taker start waiting (should it not have yet, the cancel is seen on entry).
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    work.Cancel();
    // The taker returns although no item has finished: the cancel itself woke it.
    ASSERT_EQ(taken.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(taken.get().has_value());
    gate.release(40);
    work.WaitIdle();
    EXPECT_EQ(begun.load(), 2);
    EXPECT_TRUE(work.IsDone());
    EXPECT_TRUE(work.TakeReady().empty());
}

TEST(CancelToken, WatchersHearTheStopWhileTheyWatch) {
    TCancelToken token;
    int calls = 0;
    {
        TCancelToken::TWatch watch(token, [&calls] { ++calls; });
        EXPECT_EQ(calls, 0);
        token.Set();
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(token.Flag().load());
    }
    token.Set(); // the watch has ended
    EXPECT_EQ(calls, 1);
    // Set before the watch began: heard at once.
    TCancelToken::TWatch late(token, [&calls] { ++calls; });
    EXPECT_EQ(calls, 2);
    token.Reset();
    EXPECT_FALSE(token.IsSet());
}

} // namespace
