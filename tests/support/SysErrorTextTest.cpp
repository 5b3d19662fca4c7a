#include "support/SysErrorText.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(SysErrorText, ChineseForTheCommonReasonsTheSystemsWordsElse) {
    EXPECT_EQ(SysErrorText(ENOSPC), QStringLiteral("磁盘空间不足（错误 28）"));
    EXPECT_EQ(SysErrorText(EPERM), QStringLiteral("没有写入权限（错误 1）"));
    EXPECT_EQ(SysErrorText(EDQUOT), QStringLiteral("超出磁盘配额（错误 %1）").arg(EDQUOT));
    EXPECT_EQ(SysErrorText(ENOTDIR),
              QString::fromLocal8Bit(std::strerror(ENOTDIR)) + QStringLiteral("（错误 20）"));
}

} // namespace
