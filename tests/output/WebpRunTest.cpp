// WebP outputs made by a run: the source's kind told by its bytes, its EXIF in the container.
#include "output/OutputFormat.h"
#include "output/RenderOutput.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <webp/mux.h>

namespace {
// Returns the payload of the named chunk, or an empty array when the container has no such chunk;
// bytes that do not parse as WebP give a non-empty marker text instead, so such output can neither
// match the expected EXIF nor pass an isEmpty check.
QByteArray Chunk(const QByteArray& webp, const char* fourcc) {
    const WebPData data{reinterpret_cast<const uint8_t*>(webp.constData()), size_t(webp.size())};
    // The deleter frees the mux on every return path; the 0 flag makes the mux refer to the
    // caller's bytes, which live for the whole call.
    std::unique_ptr<WebPMux, decltype(&WebPMuxDelete)> mux(WebPMuxCreate(&data, 0), &WebPMuxDelete);
    if (!mux) return QByteArray("not a WebP container");
    WebPData chunk;
    if (WebPMuxGetChunk(mux.get(), fourcc, &chunk) != WEBP_MUX_OK) return {};
    // The chunk points into data held by the mux, so it is copied out before the mux is deleted on
    // return.
    return QByteArray(reinterpret_cast<const char*>(chunk.bytes), qsizetype(chunk.size));
}
QString Write(QTemporaryDir& d, const QString& n, const QByteArray& b) {
    QFile f(d.filePath(n));
    f.open(QIODevice::WriteOnly);
    f.write(b);
    return f.fileName();
}
} // namespace

// A WebP source kept as WebP, and a JPEG's EXIF carried into a WebP output only when asked.
TEST(WebpRun, KeepsAWebpAndCarriesExifWhenAsked) {
    QTemporaryDir dir;
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    TRunPlan plan;
    plan.Options.UDSelFormat = true;
    const QString webp = Write(dir, "a.webp", EncodeCanvas(img, {ofWebp, 80, false}));
    TEncodedImage out = RenderOutputImage(webp, plan, 1);
    EXPECT_EQ(out.Format, ofWebp);
    EXPECT_TRUE(out.Bytes.startsWith("RIFF"));
    // The explicit length keeps the embedded zero bytes, which would end a plain C string.
    const QByteArray tiff("II*\x00\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00", 14);
    QByteArray app1("\xFF\xE1\x00\x16"
                    "Exif\x00\x00",
                    10);
    // The JPEG gets an APP1 segment: the 10-byte marker, length and Exif header, then the TIFF
    // bytes.
    app1 += tiff;
    const QString jpg = Write(dir, "b.jpg", EncodeCanvas(img, {ofJpeg, 80, false}, app1));
    plan.Options.UDSelFormat = false;
    plan.Options.UDFormat = 5;
    out = RenderOutputImage(jpg, plan, 1);
    EXPECT_EQ(out.Format, ofWebp);
    // The EXIF chunk must hold only the TIFF bytes; the APP1 marker, length and Exif header are
    // not carried over.
    EXPECT_EQ(Chunk(out.Bytes, "EXIF"), tiff);
    plan.Options.SaveExif = false;
    out = RenderOutputImage(jpg, plan, 1);
    // This holds only if Chunk parsed a container, since its failure marker is not empty.
    EXPECT_TRUE(Chunk(out.Bytes, "EXIF").isEmpty());
}
