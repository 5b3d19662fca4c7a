#include "support/SysErrorText.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

// Every reason comes out in Chinese: the system's own words are English on these machines.
TEST(SysErrorText, ChineseForEveryReason) {
    EXPECT_EQ(SysErrorText(ENOSPC), QStringLiteral("磁盘空间不足（错误 28）"));
    EXPECT_EQ(SysErrorText(EACCES), QStringLiteral("没有权限（错误 13）"));
    EXPECT_EQ(SysErrorText(EDQUOT), QStringLiteral("超出磁盘配额（错误 %1）").arg(EDQUOT));
    EXPECT_EQ(SysErrorText(ENOTDIR), QStringLiteral("路径中有一项不是文件夹（错误 20）"));
    for (int code = 1; code < 134; ++code) {
        const QString text = SysErrorText(code);
        for (const QChar c : text)
            ASSERT_FALSE((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) << text.toStdString();
    }
}

} // namespace
