/*
 * Builds a multi-page TIFF in a QByteArray by giving libtiff client I/O callbacks over a
 * TMemoryFile. That file is owned by TTiffPages' heap state. The same file also collects libtiff's
 * first error through per-file handlers. The calls must come in order: the constructor opens the
 * TIFF, each AddPage sets one page's tags and writes its rows and directory, and Finish closes the
 * TIFF and hands out the bytes. After Finish the TIFF pointer is null, so any further call throws.
 * Every failure becomes a TRenderError through Fail.
 */
#include "output/TiffWriter.h"
#include "render/DrawSurface.h"
#include <QColorSpace>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <tiffio.h>
#include <vector>

namespace {

[[noreturn]] void Fail(const QString& why) {
    throw TRenderError(QStringLiteral("无法编码为TIFF格式：%1").arg(why));
}

// The file libtiff writes, in memory. It seeks back to link each page's directory to the
// one before, so it is a file with a position, not a stream.
struct TMemoryFile {
    QByteArray Data;
    qint64 Pos = 0;
    bool OutOfMemory = false;
    QString Error; // libtiff's first complaint
};

TMemoryFile& FileOf(thandle_t h) {
    return *static_cast<TMemoryFile*>(h);
}

tmsize_t ReadProc(thandle_t h, void* buffer, tmsize_t size) {
    TMemoryFile& f = FileOf(h);
    // Returns what lies between Pos and the end, clamped at zero so a position past the end reads
    // nothing. With 100 bytes held, Pos 90 and a request for 20, it returns 10.
    const qint64 n = std::clamp<qint64>(f.Data.size() - f.Pos, 0, size);
    if (n > 0) std::memcpy(buffer, f.Data.constData() + f.Pos, size_t(n));
    f.Pos += n;
    return tmsize_t(n);
}

tmsize_t WriteProc(thandle_t h, void* buffer, tmsize_t size) {
    TMemoryFile& f = FileOf(h);
    try { // nothing may unwind through the C library
        const qint64 end = f.Pos + size;
        if (end > f.Data.size()) {
            // Capacity at least doubles, so the many small writes libtiff makes do not reallocate
            // each time. With capacity 1000 and end 1200, it reserves 2000.
            if (end > f.Data.capacity()) f.Data.reserve(std::max<qint64>(end, f.Data.capacity() * 2));
            f.Data.resize(end, '\0'); // a gap left by a seek past the end reads as zeros
        }
        std::memcpy(f.Data.data() + f.Pos, buffer, size_t(size));
        f.Pos = end;
        return size;
    } catch (...) {
        // Returning less than size makes libtiff treat the write as failed. The flag lets Failed
        // report lack of memory instead of libtiff's follow-on message.
        f.OutOfMemory = true;
        return 0;
    }
}

toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
    TMemoryFile& f = FileOf(h);
    qint64 base = 0;
    if (whence == SEEK_CUR) base = f.Pos;
    if (whence == SEEK_END) base = f.Data.size();
    const qint64 to = base + qint64(offset);
    // Only a negative position is refused. A position past the end is kept, and the next write
    // fills the gap.
    if (to < 0) return toff_t(-1);
    f.Pos = to;
    return toff_t(to);
}

int CloseProc(thandle_t) {
    return 0;
}

toff_t SizeProc(thandle_t h) {
    return toff_t(FileOf(h).Data.size());
}

int MapProc(thandle_t, void**, toff_t*) {
    return 0; // never mapped: libtiff reads through ReadProc
}

void UnmapProc(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char*, const char* format, va_list args) {
    TMemoryFile& f = *static_cast<TMemoryFile*>(user);
    // Only the first message is kept, since later errors usually follow from it.
    if (f.Error.isEmpty()) {
        char text[512];
        // vsnprintf cuts a longer message to 511 characters plus the terminator.
        std::vsnprintf(text, sizeof text, format, args);
        f.Error = QString::fromLocal8Bit(text);
    }
    return 1; // handled: nothing goes to stderr
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TTiffClose {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
struct TOptionsFree {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

// As Qt's writer chooses them: strips of about 4 MB.
uint32_t StripRows(TIFF* tiff) {
    // The scanline size is held to at least 1 so the division cannot be by zero. A 4000-pixel RGB
    // row is 12000 bytes, which asks for 4194304 / 12000 = 349 rows per strip.
    const qint64 scan = std::max<qint64>(1, TIFFScanlineSize(tiff));
    return TIFFDefaultStripSize(tiff, uint32_t(std::clamp<qint64>(4 * 1024 * 1024 / scan, 1, UINT32_MAX)));
}

} // namespace

struct TTiffPages::TState {
    TMemoryFile File; // outlives the TIFF below, which writes into it
    std::unique_ptr<TIFF, TTiffClose> Tiff;
    bool Lzw = false;
    // Pages is the total recorded in every page's PAGENUMBER tag. Written is both the count so far
    // and the index of the next page.
    int Pages = 0, Written = 0;

    [[noreturn]] void Failed() const {
        // Lack of memory is checked first, because any libtiff error that follows it is only a
        // consequence.
        if (File.OutOfMemory) Fail(QStringLiteral("内存不足"));
        Fail(File.Error.isEmpty() ? QStringLiteral("libtiff 出错") : File.Error);
    }
};

TTiffPages::TTiffPages(bool lzw, int pageCount) : F(std::make_unique<TState>()) {
    F->Lzw = lzw;
    F->Pages = pageCount;
    // TState sits on the heap, so the &F->File pointer given to the handlers and callbacks keeps
    // its address for the TIFF's whole life. The options object is freed when the constructor
    // returns.
    std::unique_ptr<TIFFOpenOptions, TOptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) Fail(QStringLiteral("内存不足"));
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &F->File);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, &F->File);
    F->Tiff.reset(TIFFClientOpenExt("output", "w", &F->File, ReadProc, WriteProc, SeekProc, CloseProc,
                                    SizeProc, MapProc, UnmapProc, options.get()));
    if (!F->Tiff) F->Failed();
}

TTiffPages::~TTiffPages() = default;

void TTiffPages::AddPage(const QImage& rgb32) {
    if (!F->Tiff) Fail(QStringLiteral("文件已写完"));
    if (rgb32.isNull() || rgb32.format() != QImage::Format_RGB32) Fail(QStringLiteral("图片为空或格式不对"));
    TIFF* tiff = F->Tiff.get();
    const int w = rgb32.width(), h = rgb32.height();
    // The resolution as Qt's writer puts it: per centimetre when that is exact, else per inch.
    const int dpmX = rgb32.dotsPerMeterX(), dpmY = rgb32.dotsPerMeterY();
    // An exact count per centimetre is kept metric. For example, 11800 dots per metre gives 118
    // per cm. A value such as 3780 falls back to the image's logical DPI.
    const bool metric = dpmX % 100 == 0 && dpmY % 100 == 0;
    const float resX = metric ? float(dpmX / 100.0) : float(rgb32.logicalDpiX());
    const float resY = metric ? float(dpmY / 100.0) : float(rgb32.logicalDpiY());
    const QByteArray icc = rgb32.colorSpace().iccProfile();
    // The && chain stops at the first field libtiff refuses. The ICC tag is set only when the
    // image carries a profile.
    bool ok =
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE) &&
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, uint16_t(F->Written), uint16_t(F->Pages)) &&
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(w)) &&
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(h)) &&
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, metric ? RESUNIT_CENTIMETER : RESUNIT_INCH) &&
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, resX) && TIFFSetField(tiff, TIFFTAG_YRESOLUTION, resY) &&
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
        (icc.isEmpty() || TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.constData())) &&
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, F->Lzw ? COMPRESSION_LZW : COMPRESSION_NONE) &&
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3) && TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    // This comes after the width, the samples per pixel and the bits per sample, because
    // TIFFScanlineSize in StripRows depends on them.
    ok = ok && TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, StripRows(tiff));
    if (!ok) F->Failed();
    std::vector<unsigned char> line;
    try {
        // The size is computed in size_t so that a very wide page cannot overflow int.
        line.resize(size_t(w) * 3);
    } catch (const std::bad_alloc&) {
        Fail(QStringLiteral("内存不足"));
    }
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // Each pixel becomes three bytes, R, G and B, and the alpha byte of the RGB32 word is
            // dropped.
            line[size_t(x) * 3] = uchar(qRed(in[x]));
            line[size_t(x) * 3 + 1] = uchar(qGreen(in[x]));
            line[size_t(x) * 3 + 2] = uchar(qBlue(in[x]));
        }
        if (TIFFWriteScanline(tiff, line.data(), uint32_t(y), 0) != 1) F->Failed();
    }
    // Writing the directory ends the page and links it after the previous one. OutOfMemory is
    // checked as well because WriteProc reports its failures through that flag.
    if (!TIFFWriteDirectory(tiff) || F->File.OutOfMemory) F->Failed();
    ++F->Written;
}

QByteArray TTiffPages::Finish() {
    if (!F->Tiff) Fail(QStringLiteral("文件已写完"));
    if (F->Written == 0) Fail(QStringLiteral("没有页面"));
    // The pointer is released first so the unique_ptr does not close it a second time. Closing
    // flushes the final data, so errors are checked only afterwards.
    TIFFClose(F->Tiff.release());
    if (F->File.OutOfMemory || !F->File.Error.isEmpty()) F->Failed();
    // The bytes are moved out, and Tiff is now null, so any later AddPage or Finish throws.
    return std::move(F->File.Data);
}

void QuietTiffWarnings() {
    static std::once_flag once;
    // This sets libtiff's process-wide warning handler to none, exactly once even when called from
    // several threads. Error handling is left as it is.
    std::call_once(once, [] { TIFFSetWarningHandler(nullptr); });
}
