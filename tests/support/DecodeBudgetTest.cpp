// The process's decode allowance: what fits is taken at once, what does not waits (first
// come, first served) and can be stopped, a picture larger than the whole allowance goes
// through alone, and a hold keeps what its thread's decodes took without ever waiting
// twice.
#include "support/DecodeBudget.h"
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A stop that says so the first time it is asked: Take asks only when it has to wait, so
// a ticket coming back means it was granted at once.
bool StopAtOnce() {
    return true;
}

// Waits (without a clock) until `n` requests wait on the budget.
void AwaitWaiting(const TDecodeBudget& budget, int n) {
    while (budget.Waiting() != n)
        std::this_thread::yield();
}

struct TAtOnceCase {
    const char* Name;
    qint64 Allowance, HeldByOthers, Request;
    bool AtOnce;
};

class DecodeBudgetAtOnce : public ::testing::TestWithParam<TAtOnceCase> {};

} // namespace

TEST_P(DecodeBudgetAtOnce, GrantsOnlyWhatFitsOrWhatGoesAlone) {
    const TAtOnceCase& c = GetParam();
    TDecodeBudget budget(c.Allowance);
    std::optional<TDecodeTicket> other = budget.Take(c.HeldByOthers);
    ASSERT_TRUE(other);
    std::optional<TDecodeTicket> t = budget.Take(c.Request, StopAtOnce);
    EXPECT_EQ(t.has_value(), c.AtOnce);
    EXPECT_EQ(budget.InUse(), c.HeldByOthers + (c.AtOnce ? c.Request : 0));
    EXPECT_EQ(budget.Waiting(), 0); // a stopped request leaves no trace in the queue
    t.reset();
    other.reset();
    EXPECT_EQ(budget.InUse(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeBudgetAtOnce,
                         ::testing::Values(TAtOnceCase{"Fits", 1000, 300, 600, true},
                                           TAtOnceCase{"FillsExactly", 1000, 400, 600, true},
                                           TAtOnceCase{"OneByteTooMany", 1000, 400, 601, false},
                                           TAtOnceCase{"LargerThanAllowanceAlone", 1000, 0, 5000, true},
                                           TAtOnceCase{"LargerThanAllowanceBesideOther", 1000, 1, 5000,
                                                       false},
                                           TAtOnceCase{"NothingFitsBesideOversized", 1000, 5000, 1, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A waiting request goes on as soon as enough is given back; one behind it waits its turn
// even though it would fit, so a large picture is never passed over by small ones.
TEST(DecodeBudgetTest, WaitersGoInTheOrderTheyCameWhenMemoryComesBack) {
    TDecodeBudget budget(1000);
    std::optional<TDecodeTicket> first = budget.Take(600);
    std::optional<TDecodeTicket> large;
    std::thread a([&] { large = budget.Take(700); });
    AwaitWaiting(budget, 1);
    EXPECT_FALSE(budget.Take(100, StopAtOnce)); // fits beside `first`, but comes after `large`
    first.reset();
    a.join();
    ASSERT_TRUE(large);
    EXPECT_EQ(budget.InUse(), 700);
    EXPECT_TRUE(budget.Take(300, StopAtOnce)); // its turn now
}

// The run's stop reaches a decode that waits for memory.
TEST(DecodeBudgetTest, AStopEndsAWaitAndTakesNothing) {
    TDecodeBudget budget(1000);
    std::optional<TDecodeTicket> held = budget.Take(900);
    std::atomic_bool stop{false};
    std::optional<TDecodeTicket> got{TDecodeTicket()};
    std::thread t([&] { got = budget.Take(500, [&] { return stop.load(); }); });
    AwaitWaiting(budget, 1);
    stop = true;
    t.join();
    EXPECT_FALSE(got);
    EXPECT_EQ(budget.Waiting(), 0);
    EXPECT_EQ(budget.InUse(), 900);
}

// Within a hold, decodes keep what they took until the hold ends; once it holds
// something, more comes at once even past the allowance (two holders waiting on each
// other would never end), and the memory taken ahead serves the decodes first.
TEST(DecodeBudgetTest, AHoldKeepsWhatItsDecodesTookAndNeverWaitsTwice) {
    TDecodeBudget budget(1000);
    {
        TDecodeHold hold(budget);
        ASSERT_TRUE(hold.Reserve(400));
        ASSERT_TRUE(TakeDecodeMemory(300, StopAtOnce, budget)); // from what was taken ahead
        EXPECT_EQ(budget.InUse(), 400);
        std::optional<TDecodeTicket> other = budget.Take(500);
        ASSERT_TRUE(other);
        ASSERT_TRUE(TakeDecodeMemory(300, StopAtOnce, budget)); // 200 more, at once
        EXPECT_EQ(budget.InUse(), 1100);
        {
            TDecodeHold inner(budget); // takes for the outer one
            ASSERT_TRUE(inner.Reserve(50, StopAtOnce));
        }
        EXPECT_EQ(hold.Bytes(), 650);
        other.reset();
        EXPECT_EQ(budget.InUse(), 650);
    }
    EXPECT_EQ(budget.InUse(), 0);
    // Without a hold a decode's ticket is its own.
    std::optional<TDecodeTicket> own = TakeDecodeMemory(100, {}, budget);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->Bytes(), 100);
    own.reset();
    EXPECT_EQ(budget.InUse(), 0);
}

// The first taking of a hold waits like any other, and a stop ends it.
TEST(DecodeBudgetTest, AnEmptyHoldWaitsAndCanBeStopped) {
    TDecodeBudget budget(1000);
    std::optional<TDecodeTicket> held = budget.Take(900);
    TDecodeHold hold(budget);
    EXPECT_FALSE(hold.Reserve(200, StopAtOnce));
    EXPECT_FALSE(TakeDecodeMemory(200, StopAtOnce, budget));
    EXPECT_EQ(budget.InUse(), 900);
}

TEST(DecodeBudgetTest, TheDefaultAllowanceIsAboutAGigabyteAtMost) {
    const qint64 a = DefaultDecodeAllowance();
    EXPECT_LE(a, qint64(1) << 30);
    EXPECT_GE(a, qint64(64) << 20);
}
