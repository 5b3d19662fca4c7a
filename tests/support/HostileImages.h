#pragma once
// Picture files that claim far more than they hold, made in code: for the decode tests
// and for bench/hostile, which times them. Header only, so the benchmark can take it too.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <jpeglib.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace hostile {

inline QByteArray PngChunk(const char* type, const QByteArray& data) {
    QByteArray c(4, 0);
    qToBigEndian<quint32>(quint32(data.size()), c.data());
    c += QByteArray(type, 4) + data;
    QByteArray crc(4, 0);
    const QByteArray body = c.mid(4);
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))), crc.data());
    return c + crc;
}

// A PNG of w by h whose rows are all zero (filter byte and samples), compressed as one
// zlib stream; only the first `rows` rows are stored when rows >= 0 (a file that ends its
// data early), all of them otherwise. `extra` goes between IHDR and IDAT (tRNS, PLTE).
inline QByteArray ZeroPng(int w, int h, int depth, int colourType, const QByteArray& extra = {},
                          int rows = -1, bool interlaced = false) {
    QByteArray ihdr(13, 0);
    qToBigEndian<quint32>(quint32(w), ihdr.data());
    qToBigEndian<quint32>(quint32(h), ihdr.data() + 4);
    ihdr[8] = char(depth);
    ihdr[9] = char(colourType);
    ihdr[12] = char(interlaced ? 1 : 0);
    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const auto rowBytes = [&](qint64 width) { return 1 + (width * channels * depth + 7) / 8; };
    qint64 total = (rows < 0 ? h : rows) * rowBytes(w);
    if (interlaced && rows < 0) {
        // The seven passes of Adam7: start column and row, column and row steps.
        static const int pass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        total = 0;
        for (const auto& p : pass) {
            const qint64 pw = (w - p[0] + p[2] - 1) / p[2], ph = (h - p[1] + p[3] - 1) / p[3];
            if (pw > 0 && ph > 0) total += ph * rowBytes(pw);
        }
    }
    z_stream z{};
    deflateInit(&z, Z_BEST_SPEED);
    std::vector<unsigned char> zeros(1 << 20, 0), out(1 << 20);
    QByteArray idat;
    for (qint64 left = total;;) {
        const qint64 n = std::min<qint64>(left, qint64(zeros.size()));
        z.next_in = zeros.data();
        z.avail_in = uInt(n);
        left -= n;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int ret;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            ret = deflate(&z, flush);
            idat.append(reinterpret_cast<const char*>(out.data()), int(out.size() - z.avail_out));
        } while (z.avail_out == 0);
        if (flush == Z_FINISH && ret == Z_STREAM_END) break;
    }
    deflateEnd(&z);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + extra + PngChunk("IDAT", idat) +
           PngChunk("IEND", {});
}

// tRNS naming black as the transparent colour of 16-bit RGB.
inline QByteArray BlackTrns16() {
    return PngChunk("tRNS", QByteArray(6, '\0'));
}

// A JPEG of w by h through libjpeg, colour components at full resolution; `row` fills
// the RGB bytes of row y. Rows are made one at a time, so a flat picture of the whole
// budget costs no picture in memory (a progressive one costs the encoder's coefficients).
inline QByteArray Jpeg(int w, int h, const std::function<void(int y, uchar* rgb)>& row, bool progressive,
                       int quality = 90) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    for (int i = 0; i < 3; ++i)
        c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uchar> buffer(std::size_t(w) * 3);
    while (c.next_scanline < c.image_height) {
        row(int(c.next_scanline), buffer.data());
        JSAMPROW r = buffer.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    const QByteArray jpeg(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return jpeg;
}

inline QByteArray Jpeg(const QImage& image, bool progressive, int quality = 90) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    return Jpeg(
        rgb.width(), rgb.height(),
        [&](int y, uchar* out) { std::memcpy(out, rgb.constScanLine(y), std::size_t(rgb.width()) * 3); },
        progressive, quality);
}

inline QByteArray FlatJpeg(int w, int h, bool progressive) {
    return Jpeg(
        w, h, [&](int, uchar* out) { std::memset(out, 0x80, std::size_t(w) * 3); }, progressive);
}

// Where each scan (SOS marker up to the next marker that is not a restart) starts and ends.
inline std::vector<std::pair<int, int>> JpegScans(const QByteArray& jpeg) {
    std::vector<std::pair<int, int>> scans;
    const auto* d = reinterpret_cast<const uchar*>(jpeg.constData());
    const int n = int(jpeg.size());
    int pos = 2;
    while (pos + 4 <= n && d[pos] == 0xFF) {
        const uchar marker = d[pos + 1];
        if (marker == 0xD9) break;
        const int length = (d[pos + 2] << 8) | d[pos + 3];
        int end = pos + 2 + length;
        if (marker == 0xDA) {
            while (end + 1 < n &&
                   !(d[end] == 0xFF && d[end + 1] != 0 && (d[end + 1] < 0xD0 || d[end + 1] > 0xD7)))
                ++end;
            scans.emplace_back(pos, end);
        }
        pos = end;
    }
    return scans;
}

// The JPEG with scan number `scan` repeated `copies` more times right after itself. A
// first scan sets its coefficients afresh, so repeating one changes no pixel.
inline QByteArray RepeatScan(const QByteArray& jpeg, int scan, int copies) {
    const auto [start, end] = JpegScans(jpeg).at(std::size_t(scan));
    const QByteArray one = jpeg.mid(start, end - start);
    QByteArray out = jpeg.left(end);
    out.reserve(jpeg.size() + qsizetype(one.size()) * copies);
    for (int i = 0; i < copies; ++i)
        out += one;
    return out + jpeg.mid(end);
}

// The JPEG with its frame header saying w by h; the data behind it stays as it was.
inline QByteArray WithFrameSize(QByteArray jpeg, int w, int h) {
    const auto* d = reinterpret_cast<const uchar*>(jpeg.constData());
    for (int pos = 2; pos + 9 < jpeg.size();) {
        const uchar marker = d[pos + 1];
        if (marker >= 0xC0 && marker <= 0xC2) {
            qToBigEndian<quint16>(quint16(h), jpeg.data() + pos + 5);
            qToBigEndian<quint16>(quint16(w), jpeg.data() + pos + 7);
            return jpeg;
        }
        pos += 2 + ((d[pos + 2] << 8) | d[pos + 3]);
    }
    return jpeg;
}

// A file that starts with `head` and is `size` bytes long, the rest a hole: it takes no
// space on disk however large it claims to be.
inline bool WriteSparseFile(const QString& path, const QByteArray& head, qint64 size) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok =
        ::write(fd, head.constData(), size_t(head.size())) == head.size() && ::ftruncate(fd, size) == 0;
    ::close(fd);
    return ok;
}

} // namespace hostile
