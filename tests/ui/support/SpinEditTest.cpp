// What a typed entry turns into: the fallback for garbage, the nearest bound for numbers past it.
#include "support/ui/SpinEdit.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct TTypedCase {
    const char* Name;
    const char* Typed;
    int Expected;
};

class SpinEditTyping : public ::testing::TestWithParam<TTypedCase> {};

// Range 1..3000, fallback 72, start value 10. The edit is cleared so keystrokes replace the text
// before NormalizeSpinEdit reads it.
TEST_P(SpinEditTyping, NormalizesLikeARead) {
    TSpinEdit spin;
    spin.setRange(1, 3000);
    spin.SetFallback(72);
    spin.setValue(10);
    spin.findChild<QLineEdit*>()->clear();
    QTest::keyClicks(&spin, QString::fromUtf8(GetParam().Typed));
    spin.NormalizeSpinEdit();
    EXPECT_EQ(spin.value(), GetParam().Expected);
}

// "99999999999" overflows int, yet clamps to the maximum 3000 rather than taking the fallback.
// Empty text gives the fallback 72, and "0" is raised to the minimum 1.
INSTANTIATE_TEST_SUITE_P(Cases, SpinEditTyping,
                         ::testing::Values(TTypedCase{"Plain", "250", 250},
                                           TTypedCase{"AboveMaximum", "4000", 3000},
                                           TTypedCase{"FarAboveMaximum", "99999999999", 3000},
                                           TTypedCase{"Empty", "", 72}, TTypedCase{"BelowMinimum", "0", 1}),
                         [](const ::testing::TestParamInfo<TTypedCase>& i) {
                             return std::string(i.param.Name);
                         });

TEST(SpinEdit, MinusAfterTheFirstCharacterGivesTheFallback) {
    TSpinEdit spin;
    spin.setRange(-1000, 1000);
    spin.SetFallback(2);
    // setText goes around keystroke handling. "12-3" gives the fallback, neither 12 nor a clamped
    // value.
    spin.findChild<QLineEdit*>()->setText(QStringLiteral("12-3"));
    spin.NormalizeSpinEdit();
    EXPECT_EQ(spin.value(), 2);
}

TEST(SpinEdit, TypingPastTheMaximumShowsTheMaximumAtOnce) {
    TSpinEdit spin;
    spin.setRange(0, 100);
    spin.findChild<QLineEdit*>()->clear();
    // NormalizeSpinEdit is never called. Both the value and the shown text must already be 100
    // once typing ends.
    QTest::keyClicks(&spin, QStringLiteral("400"));
    EXPECT_EQ(spin.value(), 100);
    EXPECT_EQ(spin.findChild<QLineEdit*>()->text(), QStringLiteral("100"));
}

} // namespace
