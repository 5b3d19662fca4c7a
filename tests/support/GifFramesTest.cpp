// GIFs made byte by byte: a frame cut short is a damaged file wherever the cut falls, and
// a file of more frames than the budget allows is refused from its structure alone,
// before any frame is decoded.
#include "support/ImageCodecs.h"
#include "support/ImageDecode.h"
#include "support/ImageFrames.h"
#include <gtest/gtest.h>

namespace {

// LZW data of `pixels` palette indices (code size 2) that never grows its codes past 3
// bits: a clear code before every two indices.
QByteArray Lzw(const QByteArray& pixels) {
    QByteArray out;
    quint32 acc = 0;
    int bits = 0;
    const auto put = [&](int code) {
        acc |= quint32(code) << bits;
        bits += 3;
        while (bits >= 8) {
            out.append(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    for (qsizetype i = 0; i < pixels.size(); ++i) {
        if (i % 2 == 0) put(4); // clear
        put(pixels[i] & 3);
    }
    put(5); // end of information
    if (bits > 0) out.append(char(acc & 0xFF));
    return out;
}

QByteArray Le16(int v) {
    return QByteArray(1, char(v & 0xFF)) + char(v >> 8);
}

// A GIF of `frames` frames of w x h (on a w x h screen), frame i filled with colour i % 4.
QByteArray MakeGif(int w, int h, int frames) {
    QByteArray g = "GIF89a" + Le16(w) + Le16(h) + char(0x81) + char(0) + char(0);
    g += QByteArray::fromHex("000000ff000000ff000000ff"); // black, red, green, blue
    g += QByteArray::fromHex("21ff0b") + "NETSCAPE2.0" + QByteArray::fromHex("0301000000");
    for (int i = 0; i < frames; ++i) {
        g += QByteArray::fromHex("21f904000a000000"); // 100 ms
        g += char(0x2C) + Le16(0) + Le16(0) + Le16(w) + Le16(h) + char(0) + char(2);
        const QByteArray lzw = Lzw(QByteArray(w * h, char(i % 4)));
        for (qsizetype at = 0; at < lzw.size(); at += 255) {
            const QByteArray block = lzw.mid(at, 255);
            g += char(block.size()) + block;
        }
        g += char(0);
    }
    return g + char(0x3B);
}

QString Reason(const std::function<void()>& f) {
    try {
        f();
    } catch (const TImageDecodeError& e) {
        return e.reason();
    }
    return QStringLiteral("(decoded)");
}

struct TCutCase {
    const char* Name;
    int KeepFromEnd; // bytes cut off the end of a two-frame GIF
    bool Damaged;
};

class GifCut : public ::testing::TestWithParam<TCutCase> {};

} // namespace

TEST(GifFramesTest, AMadeGifDecodesWholeFrameByFrame) {
    const QByteArray gif = MakeGif(16, 16, 3);
    EXPECT_EQ(WalkGif(gif).Frames, 3);
    EXPECT_TRUE(WalkGif(gif).Complete);
    EXPECT_EQ(DecodeImage(gif, "a.gif").pixel(5, 5), 0xFF000000u);
    TImageFrameReader frames(gif, "a.gif");
    ASSERT_EQ(frames.Count(), 3);
    EXPECT_EQ(frames.Next().Image.pixel(5, 5), 0xFF000000u);
    EXPECT_EQ(frames.Next().Image.pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(frames.Next().Image.pixel(15, 15), 0xFF00FF00u);
}

TEST_P(GifCut, AFrameCutShortIsADamagedFile) {
    const QByteArray whole = MakeGif(16, 16, 2);
    const QByteArray gif = whole.left(whole.size() - GetParam().KeepFromEnd);
    const QString expected = GetParam().Damaged ? DamagedImageReason() : QStringLiteral("(decoded)");
    EXPECT_EQ(Reason([&] { DecodeImage(gif, "cut.gif"); }), expected);
    EXPECT_EQ(Reason([&] {
                  TImageFrameReader frames(gif, "cut.gif");
                  while (!frames.AtEnd())
                      frames.Next();
              }),
              expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, GifCut,
                         ::testing::Values(TCutCase{"TrailerMissing", 1, false},
                                           TCutCase{"BlockTerminatorMissing", 2, true},
                                           TCutCase{"InsideLastFrameData", 20, true},
                                           TCutCase{"InsideFirstFrameData", 200, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A hundred thousand tiny frames would take minutes; a file past the frames' budget is
// refused before any frame is decoded, and says why in Chinese.
TEST(GifFramesTest, TooManyFramesAreRefusedFromTheStructure) {
    const int many = int(FramesPixelLimit() / kFramePixelFloor) + 1;
    const QByteArray gif = MakeGif(2, 2, many);
    const QString reason = Reason([&] { TImageFrameReader frames(gif, "many.gif"); });
    EXPECT_EQ(reason, TooManyFramesReason(many, false));
    EXPECT_TRUE(reason.contains(QStringLiteral("帧"))) << reason.toStdString();
    // One frame fewer is within the budget.
    TImageFrameReader fewer(MakeGif(2, 2, many - 1), "fewer.gif");
    EXPECT_EQ(fewer.Count(), many - 1);
}
