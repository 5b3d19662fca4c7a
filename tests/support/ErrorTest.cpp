// The errors every layer throws share one base: the text a user reads comes back as given
// through Message(), and what() holds the same text in UTF-8 for code that only knows
// std::exception. The derived errors are defined in their headers, so one table covers all.
#include "support/Error.h"
#include "render/DrawSurface.h"
#include "store/StoreError.h"
#include "support/ImageDecode.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

// CJK, a character outside the basic plane (two UTF-16 units, four UTF-8 bytes) and an
// accented Latin letter: a conversion through Latin-1 or the locale would spoil each.
const QString kText = QStringLiteral("无法读取“照片😀.jpg”：文件已损坏 é");

struct TErrorCase {
    const char* Name;
    std::function<void()> Throw;
    QString Expected;
};

void PrintTo(const TErrorCase& c, std::ostream* os) {
    *os << c.Name;
}

class SharedErrorTest : public ::testing::TestWithParam<TErrorCase> {};

TEST_P(SharedErrorTest, TextReadsBackWholeAndWhatIsUtf8) {
    const TErrorCase& c = GetParam();
    try {
        c.Throw();
        FAIL() << "nothing thrown";
    } catch (const std::exception& e) {
        const auto* shared = dynamic_cast<const TError*>(&e);
        ASSERT_NE(shared, nullptr) << "not derived from TError";
        EXPECT_EQ(shared->Message(), c.Expected);
        EXPECT_EQ(std::string(e.what()), c.Expected.toStdString());
        EXPECT_EQ(QString::fromUtf8(e.what()), c.Expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SharedErrorTest,
    ::testing::Values(TErrorCase{"Base", [] { throw TError(kText); }, kText},
                      TErrorCase{"Render", [] { throw TRenderError(kText); }, kText},
                      TErrorCase{"Store", [] { throw TStoreError(kText); }, kText},
                      TErrorCase{"Decode", [] { throw TImageDecodeError(kText); }, kText},
                      TErrorCase{"DecodeNameAndReason",
                                 [] {
                                     throw TImageDecodeError(QStringLiteral("照片😀.jpg"),
                                                             QStringLiteral("文件已损坏"));
                                 },
                                 QStringLiteral("无法读取图片“照片😀.jpg”：文件已损坏")},
                      TErrorCase{"Empty", [] { throw TRenderError(QString()); }, QString()}),
    [](const auto& info) { return std::string(info.param.Name); });

// Each kind is still caught by its own name, and a decoding error keeps its reason apart
// from the file name it was built with.
TEST(SharedError, OwnTypesStayDistinct) {
    EXPECT_THROW(throw TStoreError(kText), TStoreError);
    bool asRender = false;
    try {
        throw TImageDecodeError(QStringLiteral("a.png"), QStringLiteral("不支持的图片格式"));
    } catch (const TRenderError&) {
        asRender = true;
    } catch (const TImageDecodeError& e) {
        EXPECT_EQ(e.reason(), QStringLiteral("不支持的图片格式"));
        EXPECT_EQ(TImageDecodeError(kText).reason(), kText);
    }
    EXPECT_FALSE(asRender) << "a decoding error must not be taken for a drawing error";
}

} // namespace
