// Ctrl+C and SIGTERM reach a run's stop token through the forwarding thread, wake whoever
// watches it, and go back to their previous handling afterwards.
#include "support/CancelSignals.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>

namespace {

class CancelSignalsTest : public ::testing::TestWithParam<int> {};

TEST_P(CancelSignalsTest, TheSignalSetsTheTokenAndWakesItsWatcher) {
    const int sig = GetParam();
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(sig, &ignore, &before);
    TCancelToken token;
    token.Set(); // left over from an earlier run
    std::mutex m;
    std::condition_variable woken;
    bool heard = false;
    {
        TCancelSignals signals(token);
        EXPECT_FALSE(token.IsSet());
        TCancelToken::TWatch watch(token, [&] {
            std::lock_guard lock(m);
            heard = true;
            woken.notify_all();
        });
        ASSERT_EQ(std::raise(sig), 0);
        std::unique_lock lock(m);
        ASSERT_TRUE(woken.wait_for(lock, std::chrono::seconds(30), [&] { return heard; }));
        EXPECT_TRUE(token.IsSet());
    }
    // Given back: the previous handling (ignoring, here) is in place again.
    struct sigaction now {};
    sigaction(sig, &before, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
}

INSTANTIATE_TEST_SUITE_P(, CancelSignalsTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "Interrupt" : "Terminate"; });

} // namespace
