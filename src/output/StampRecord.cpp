/*
 * Writes and finds a short text record inside encoded images: a version, the source's name, the
 * source's digest and the template's digest. AddStampRecord builds the text with RecordText and
 * hands it to one writer per container: a JPEG APP9 segment, a PNG tEXt chunk, a GIF application
 * extension, a WebP RIFF chunk, or a TIFF tag in a copied first directory. Reading goes through
 * TReader, a windowed reader over bytes in memory (FindStampRecord) or over a file read by
 * descriptor (ReadStampRecord). FindIn picks the walker from the first four bytes. Each walker
 * caps its steps, the text it takes and the bytes it reads, and any failure comes out as no
 * record.
 */
#include "output/StampRecord.h"
#include "output/OutputFormat.h"
#include "support/JpegSegments.h"
#include "support/UniqueFd.h"
#include <QCryptographicHash>
#include <QFile>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <webp/decode.h>
#include <zlib.h>

namespace {

// The record's text is a few hundred bytes; anything claiming more is not ours.
constexpr qsizetype kMaxText = 4096;
// Digests longer than this are refused both when a record is built and when one is parsed, which
// allows 128 hex digits.
constexpr qsizetype kMaxDigest = 64;
// A file read for its record never costs more than this, whatever its structure says.
constexpr qint64 kMaxFileRead = 8 * 1024 * 1024;
// Stops a walk over a file whose chunks, blocks or segments would chain on and on.
constexpr int kMaxSteps = 100000; // chunks, blocks or segments walked

// FindInJpeg matches this marker first and then looks for the id at the start of the payload.
constexpr uchar kJpegMarker = 0xE9; // APP9
// The literal's embedded nul is part of the id, so the record text begins right after a zero byte;
// in PNG that byte is the separator that ends the tEXt keyword.
const QByteArray kJpegId = QByteArrayLiteral("QuillmarkStamp\0");
const QByteArray kPngKeyword = QByteArrayLiteral("QuillmarkStamp\0");
// Exactly 11 bytes: the size of a GIF application extension's identifier and authentication code
// taken together.
const QByteArray kGifApp = QByteArrayLiteral("QUILLMRKST1");
const QByteArray kWebpFourcc = QByteArrayLiteral("QMST");
// AddToTiff keeps entries in ascending tag order, so a tag this high usually lands at the end of
// the directory.
constexpr quint16 kTiffTag = 65234;
// TIFF type 2 is ASCII, whose count includes the closing nul.
constexpr quint16 kTiffAscii = 2;
constexpr qint64 kMaxTiffEntries = 4096;

// ---- the record's text ----

bool IsHex(QByteArrayView s) {
    // Accepts only what toHex produces: lowercase digits, an even count, at most 2 * kMaxDigest.
    // For example, "0a1f" passes, while "0A1F" and "abc" fail.
    return !s.isEmpty() && s.size() % 2 == 0 && s.size() <= 2 * kMaxDigest &&
           std::all_of(s.begin(), s.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Builds "1;name;source digest;template digest" with the name percent-encoded, so "a b.jpg"
// becomes "a%20b.jpg". The result is empty when a field is missing or too long, and AddStampRecord
// refuses an empty text.
QByteArray RecordText(const TStampRecord& r) {
    if (r.SourceName.isEmpty() || r.SourceDigest.isEmpty() || r.TemplateDigest.isEmpty() ||
        r.SourceDigest.size() > kMaxDigest || r.TemplateDigest.size() > kMaxDigest)
        return {};
    // Percent-encoding leaves only letters, digits and "-._~": no ';', no byte a chunk,
    // segment or tag could take for its end.
    const QByteArray text = "1;" + r.SourceName.toUtf8().toPercentEncoding() + ';' + r.SourceDigest.toHex() +
                            ';' + r.TemplateDigest.toHex();
    return text.size() <= kMaxText ? text : QByteArray();
}

// Fields after the fourth are for later versions that only add; a different first field
// is a record this version cannot read.
std::optional<TStampRecord> ParseRecord(QByteArrayView text) {
    // Only printable ASCII without spaces can come from RecordText, so any other byte means the
    // text is not a record.
    if (text.isEmpty() || text.size() > kMaxText) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; }))
        return std::nullopt;
    // Extra fields after the fourth are allowed, so parts.size() is only required to be at least
    // 4.
    const QList<QByteArray> parts = text.toByteArray().split(';');
    if (parts.size() < 4 || parts[0] != "1" || parts[1].isEmpty() || !IsHex(parts[2]) || !IsHex(parts[3]))
        return std::nullopt;
    // The name was percent-encoded on writing; decoding can yield any bytes, so they are checked
    // as UTF-8 next.
    const QByteArray name = QByteArray::fromPercentEncoding(parts[1]);
    // The decoder is stateless, and hasError afterwards rejects a name that is not valid UTF-8
    // instead of keeping replacement characters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    TStampRecord r;
    r.SourceName = utf8(name);
    if (utf8.hasError()) return std::nullopt;
    r.SourceDigest = QByteArray::fromHex(parts[2]);
    r.TemplateDigest = QByteArray::fromHex(parts[3]);
    return r;
}

// ---- reading: the same walks over bytes in memory and over a file ----

// Bytes by position through a window, so that walking a file's structure costs a few
// reads, not one per byte; what lies past the data (or past what may be read) is absent.
class TReader {
  public:
    using TReadAt = std::function<qint64(qint64 pos, qint64 length, char* out)>;
    // read(pos, length, out) returns how many bytes it put into out; fewer than asked means the
    // data ends there (or its budget does).
    explicit TReader(TReadAt read) : FRead(std::move(read)) {}

    // Exactly `n` bytes from `pos`, else false.
    bool Read(qint64 pos, qint64 n, QByteArray& out) {
        if (pos < 0 || n < 0 || n > kMaxFileRead) return false;
        out.resize(qsizetype(n));
        // Requests longer than the window bypass it and go straight to the reading function.
        // Shorter ones refill the window from pos whenever the range does not lie wholly inside
        // it.
        if (n > kWindow) return FRead(pos, n, out.data()) == n;
        // With the window at 0 holding 16384 bytes, Read(16380, 8) crosses its end, so the window
        // is refilled starting at 16380. With FLength starting at 0, the first read always
        // refills.
        if (pos < FStart || pos + n > FStart + FLength) {
            FStart = pos;
            // A short read at the end of the data leaves a smaller window; a negative result
            // counts as empty.
            FLength = std::max<qint64>(0, FRead(pos, kWindow, FData));
            if (FLength < n) return false;
        }
        std::memcpy(out.data(), FData + (pos - FStart), size_t(n));
        return true;
    }
    // A byte, or -1 when there is none.
    int Byte(qint64 pos) {
        QByteArray b;
        return Read(pos, 1, b) ? uchar(b[0]) : -1;
    }
    // Used by FindInJpeg to give the segment walker the underlying reading function, without the
    // window.
    const TReadAt& Raw() const { return FRead; }

  private:
    static constexpr qint64 kWindow = 16 * 1024;
    TReadAt FRead;
    char FData[kWindow];
    qint64 FStart = 0, FLength = 0;
};

quint32 Be32(const QByteArray& b, qsizetype at) {
    return qFromBigEndian<quint32>(b.constData() + at);
}
quint32 Le32(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}
// The byte order comes from the TIFF header's "II" or "MM".
quint16 Get16(const char* p, bool little) {
    return little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
}
quint32 Get32(const char* p, bool little) {
    return little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
}
void Put16(char* p, quint16 v, bool little) {
    little ? qToLittleEndian(v, p) : qToBigEndian(v, p);
}
void Put32(char* p, quint32 v, bool little) {
    little ? qToLittleEndian(v, p) : qToBigEndian(v, p);
}

// zlib's CRC-32 starting from its initial value, the checksum PNG keeps after each chunk's type
// and data.
quint32 Crc(QByteArrayView bytes) {
    return quint32(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

// The callback returns true to go on and false to stop. It stops at the step cap, and once a
// segment carrying the id has been parsed, whether or not its text was valid.
std::optional<TStampRecord> FindInJpeg(TReader& r) {
    std::optional<TStampRecord> found;
    const TJpegReadAt read = [&r](qint64 pos, qint64 length, uchar* out) {
        return r.Raw()(pos, length, reinterpret_cast<char*>(out));
    };
    int steps = 0;
    WalkJpegSegments(read, [&](const TJpegSegment& s) {
        if (++steps > kMaxSteps) return false;
        // Size covers the marker and the length bytes, so the payload starts at Offset + 4;
        // AddToJpeg's insertion point after APP0 relies on the same measure.
        if (s.Marker != kJpegMarker || s.Size < 4 + kJpegId.size() || s.Size > 4 + kJpegId.size() + kMaxText)
            return true;
        QByteArray payload;
        // An APP9 segment from another writer lacks the id and is passed over, so the walk goes
        // on.
        if (!r.Read(s.Offset + 4, s.Size - 4, payload) || !payload.startsWith(kJpegId)) return true;
        found = ParseRecord(QByteArrayView(payload).sliced(kJpegId.size()));
        return false;
    });
    return found;
}

// Chunks are walked from just after the 8-byte signature. A record is written before the image
// data, so the search ends at the first IDAT or IEND.
std::optional<TStampRecord> FindInPng(TReader& r) {
    QByteArray head;
    for (qint64 pos = 8, steps = 0; steps < kMaxSteps; ++steps) {
        if (!r.Read(pos, 8, head)) return std::nullopt;
        const quint32 length = Be32(head, 0);
        const QByteArray type = head.sliced(4, 4);
        // PNG limits a chunk's length to 2^31 - 1; a larger value means the file is damaged.
        if (length > 0x7FFFFFFFu || type == "IDAT" || type == "IEND") return std::nullopt;
        if (type == "tEXt" && length >= quint32(kPngKeyword.size()) &&
            length <= quint32(kPngKeyword.size() + kMaxText)) {
            QByteArray body; // type, data and CRC
            // Type, data and CRC are read together, since the CRC covers the type and the data.
            if (!r.Read(pos + 4, 4 + qint64(length) + 4, body)) return std::nullopt;
            const QByteArrayView data = QByteArrayView(body).sliced(4, length);
            // The first chunk with the keyword decides the result: a CRC mismatch yields no record
            // instead of a search for another chunk.
            if (data.startsWith(kPngKeyword))
                return Crc(QByteArrayView(body).first(4 + length)) == Be32(body, 4 + length)
                           ? ParseRecord(data.sliced(kPngKeyword.size()))
                           : std::nullopt;
        }
        // Length field, type and CRC add 12 bytes, so a tEXt chunk with 20 data bytes moves the
        // walk 32 bytes on.
        pos += 12 + qint64(length);
    }
    return std::nullopt;
}

// Where the sub-blocks from `pos` end (after their terminator), or -1. With `data`, their
// bytes joined, up to kMaxText.
qint64 SkipSubBlocks(TReader& r, qint64 pos, QByteArray* data = nullptr) {
    // Each sub-block is a length byte followed by that many bytes; a zero length ends the
    // sequence.
    QByteArray block;
    for (int steps = 0; steps < kMaxSteps; ++steps) {
        const int n = r.Byte(pos);
        if (n < 0) return -1;
        if (n == 0) return pos + 1;
        if (data) {
            if (data->size() + n > kMaxText || !r.Read(pos + 1, n, block)) return -1;
            data->append(block);
        }
        pos += 1 + n;
    }
    return -1;
}

// Where the blocks of a GIF start: after its header and global colour table; -1 for no GIF.
qint64 GifBlocksStart(TReader& r) {
    QByteArray head;
    if (!r.Read(0, 13, head) || (!head.startsWith("GIF87a") && !head.startsWith("GIF89a"))) return -1;
    const uchar flags = uchar(head[10]);
    // Bit 7 of the flags byte marks a global colour table of 3 * 2^(N+1) bytes, where N is the low
    // three bits. With N = 7 that is 768 bytes, so the blocks start at 781.
    return 13 + ((flags & 0x80) ? 3 * (2 << (flags & 7)) : 0);
}

std::optional<TStampRecord> FindInGif(TReader& r) {
    qint64 pos = GifBlocksStart(r);
    if (pos < 0) return std::nullopt;
    QByteArray id;
    for (int steps = 0; steps < kMaxSteps; ++steps) {
        // Only extensions come before the first image; anything else ends the search.
        if (r.Byte(pos) != 0x21) return std::nullopt;
        const int label = r.Byte(pos + 1);
        if (label < 0) return std::nullopt;
        pos += 2;
        // An application extension (label 0xFF) whose first sub-block holds 11 bytes equal to the
        // id. Its text is the sub-blocks after that, from pos + 12.
        if (label == 0xFF && r.Byte(pos) == 11 && r.Read(pos + 1, 11, id) && id == kGifApp) {
            QByteArray text;
            return SkipSubBlocks(r, pos + 12, &text) < 0 ? std::nullopt : ParseRecord(text);
        }
        // The identifier block of any other extension is itself a length-prefixed sub-block, so
        // one skip passes over that block and the data after it.
        pos = SkipSubBlocks(r, pos);
        if (pos < 0) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<TStampRecord> FindInWebp(TReader& r) {
    QByteArray head;
    // The RIFF size at offset 4 counts from offset 8, so the chunks end at 8 + that size.
    if (!r.Read(0, 12, head) || !head.startsWith("RIFF") || head.sliced(8, 4) != "WEBP") return std::nullopt;
    const qint64 end = 8 + qint64(Le32(head, 4));
    for (qint64 pos = 12, steps = 0; pos + 8 <= end && steps < kMaxSteps; ++steps) {
        if (!r.Read(pos, 8, head)) return std::nullopt;
        const qint64 size = Le32(head, 4);
        if (head.first(4) == kWebpFourcc) {
            QByteArray text;
            // A record chunk that is too long or runs past the RIFF end gives no record rather
            // than a further search.
            if (size > kMaxText || pos + 8 + size > end || !r.Read(pos + 8, size, text)) return std::nullopt;
            return ParseRecord(text);
        }
        // Chunks are padded to an even length, so a 5-byte chunk moves the walk 14 bytes on.
        pos += 8 + size + (size & 1);
    }
    return std::nullopt;
}

struct TTiffHead {
    bool Little = true;
    qint64 Ifd0 = 0;
};

std::optional<TTiffHead> ReadTiffHead(TReader& r) {
    QByteArray head;
    if (!r.Read(0, 8, head)) return std::nullopt;
    TTiffHead t;
    if (head.startsWith(QByteArrayView("II*\0", 4)))
        t.Little = true;
    else if (head.startsWith(QByteArrayView("MM\0*", 4)))
        t.Little = false;
    else
        return std::nullopt; // BigTIFF too: this program writes classic TIFF only
    // The first directory's offset; a value below 8 would overlap the header itself.
    t.Ifd0 = Get32(head.constData() + 4, t.Little);
    if (t.Ifd0 < 8) return std::nullopt;
    return t;
}

std::optional<TStampRecord> FindInTiff(TReader& r) {
    const std::optional<TTiffHead> t = ReadTiffHead(r);
    if (!t) return std::nullopt;
    QByteArray bytes;
    if (!r.Read(t->Ifd0, 2, bytes)) return std::nullopt;
    const qint64 count = Get16(bytes.constData(), t->Little);
    // Each directory entry is 12 bytes: tag, type, count, then the value or its offset. Only the
    // first directory is searched.
    if (count > kMaxTiffEntries || !r.Read(t->Ifd0 + 2, 12 * count, bytes)) return std::nullopt;
    for (qint64 i = 0; i < count; ++i) {
        const char* e = bytes.constData() + 12 * i;
        if (Get16(e, t->Little) != kTiffTag) continue;
        const qint64 n = Get32(e + 4, t->Little);
        // The count includes the nul, so the text may be at most kMaxText long, and a count below
        // 2 would leave it empty.
        if (Get16(e + 2, t->Little) != kTiffAscii || n < 2 || n > kMaxText + 1) return std::nullopt;
        QByteArray text;
        // Values of up to 4 bytes sit in the entry's own offset field instead of elsewhere in the
        // file.
        if (n <= 4)
            text = QByteArray(e + 8, n);
        else if (!r.Read(Get32(e + 8, t->Little), n, text))
            return std::nullopt;
        if (!text.endsWith('\0')) return std::nullopt;
        text.chop(1);
        return ParseRecord(text);
    }
    return std::nullopt;
}

std::optional<TStampRecord> FindIn(TReader& r) {
    QByteArray magic;
    if (!r.Read(0, 4, magic)) return std::nullopt;
    // A JPEG is told by its start-of-image marker alone; the other formats need four signature
    // bytes.
    if (magic.startsWith("\xFF\xD8")) return FindInJpeg(r);
    if (magic == "\x89PNG") return FindInPng(r);
    if (magic == "GIF8") return FindInGif(r);
    if (magic == "RIFF") return FindInWebp(r);
    if (magic == QByteArrayView("II*\0", 4) || magic == QByteArrayView("MM\0*", 4)) return FindInTiff(r);
    return std::nullopt;
}

TReader MemoryReader(QByteArrayView data) {
    // The lambda captures the view, not the bytes, so the data must outlive the reader. Reads past
    // the end return 0.
    return TReader([data](qint64 pos, qint64 length, char* out) -> qint64 {
        const qint64 n = std::clamp<qint64>(data.size() - pos, 0, length);
        if (n > 0) std::memcpy(out, data.data() + pos, size_t(n));
        return n;
    });
}

// ---- writing ----

bool AddToJpeg(QByteArray& jpeg, const QByteArray& text) {
    const TJpegHead head = WalkJpegHead(jpeg);
    // The file is accepted only when its header segments are walked through to the start of a
    // scan.
    if (head.End != TJpegHeadEnd::Scan || head.Segments.isEmpty()) return false;
    const TJpegSegment& first = head.Segments.first();
    // The record goes right after APP0 when APP0 is the first segment after the start marker, and
    // right after the start marker otherwise.
    const qint64 at = first.Marker == 0xE0 && first.Offset == 2 ? first.Offset + first.Size : 2;
    // The length field counts itself, the id and the text; a 200-byte text gives 2 + 15 + 200 =
    // 217, and kMaxText keeps this within 16 bits.
    const qsizetype length = 2 + kJpegId.size() + text.size();
    QByteArray segment("\xFF\x00\x00\x00", 4);
    segment[1] = char(kJpegMarker);
    qToBigEndian(quint16(length), segment.data() + 2);
    jpeg.insert(at, segment + kJpegId + text);
    return true;
}

bool AddToPng(QByteArray& png, const QByteArray& text) {
    // 33 is the 8-byte signature plus the whole IHDR chunk: 4 length + 4 type + 13 data + 4 CRC.
    // The new chunk is inserted right after IHDR.
    if (png.size() < 33 || !png.startsWith("\x89PNG\r\n\x1A\n") || Be32(png, 8) != 13 ||
        png.sliced(12, 4) != "IHDR")
        return false;
    const QByteArray body = "tEXt" + kPngKeyword + text;
    QByteArray chunk(4, 0);
    // The chunk length counts the data only, not the 4-byte type at the front of body.
    qToBigEndian(quint32(body.size() - 4), chunk.data());
    chunk += body;
    chunk.resize(chunk.size() + 4);
    qToBigEndian(Crc(body), chunk.data() + chunk.size() - 4);
    png.insert(33, chunk);
    return true;
}

bool AddToGif(QByteArray& gif, const QByteArray& text) {
    TReader r = MemoryReader(gif);
    qint64 at = GifBlocksStart(r);
    if (at < 0 || at >= gif.size()) return false;
    // After a loop extension that comes first: some players look for it there.
    QByteArray id;
    // A NETSCAPE2.0 or ANIMEXTS1.0 extension is passed over as 0x21, 0xFF, 0x0B and the 11-byte id
    // (14 bytes), then its sub-blocks.
    if (r.Byte(at) == 0x21 && r.Byte(at + 1) == 0xFF && r.Byte(at + 2) == 11 && r.Read(at + 3, 11, id) &&
        (id == "NETSCAPE2.0" || id == "ANIMEXTS1.0")) {
        at = SkipSubBlocks(r, at + 14);
        if (at < 0) return false;
    }
    // An image or another extension must follow, so the file is whole up to here.
    if (r.Byte(at) != 0x21 && r.Byte(at) != 0x2C) return false;
    QByteArray block("\x21\xFF\x0B", 3);
    block += kGifApp;
    // The text is cut into sub-blocks of at most 255 bytes: a 600-byte text gives 255, 255 and 90,
    // then the zero terminator.
    for (qsizetype i = 0; i < text.size(); i += 255) {
        const QByteArray part = text.mid(i, 255);
        block += char(part.size());
        block += part;
    }
    block += '\0';
    gif.insert(at, block);
    // The 6-byte version in the header is rewritten, since a GIF87a file may now hold an
    // extension.
    gif.replace(0, 6, "GIF89a"); // extensions are GIF89a's
    return true;
}

// The size field counts the data but not the pad byte that keeps the next chunk at an even offset.
QByteArray RiffChunk(QByteArrayView fourcc, QByteArrayView data) {
    QByteArray c = fourcc.toByteArray();
    c.resize(8);
    qToLittleEndian(quint32(data.size()), c.data() + 4);
    c += data;
    if (data.size() & 1) c += '\0';
    return c;
}

bool AddToWebp(QByteArray& webp, const QByteArray& text) {
    // The RIFF size must match the byte count exactly, so a file with trailing or missing bytes is
    // refused.
    if (webp.size() < 20 || !webp.startsWith("RIFF") || webp.sliced(8, 4) != "WEBP" ||
        8 + qint64(Le32(webp, 4)) != webp.size())
        return false;
    const QByteArray first = webp.sliced(12, 4);
    const qint64 firstSize = Le32(webp, 16);
    if (20 + firstSize > webp.size()) return false;
    QByteArray inserted;
    qint64 at = 12;
    if (first == "VP8X") {
        if (firstSize < 10) return false;
        // In an extended file the record goes after VP8X (and after ICCP when that follows), with
        // padding counted.
        at = 20 + firstSize + (firstSize & 1);
        // The colour profile stays right after the extended header, where it belongs.
        if (at + 8 <= webp.size() && webp.sliced(at, 4) == "ICCP") {
            const qint64 size = Le32(webp, at + 4);
            at += 8 + size + (size & 1);
        }
        if (at > webp.size()) return false;
    } else if (first == "VP8 " || first == "VP8L") {
        // A simple file: unknown chunks need the extended layout, so it gains its header.
        WebPBitstreamFeatures f;
        if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(webp.constData()), size_t(webp.size()), &f) !=
                VP8_STATUS_OK ||
            f.width < 1 || f.height < 1)
            return false;
        // VP8X data: a flags byte (0x10 for alpha), 3 reserved bytes, then width - 1 and height -
        // 1 as 24-bit little-endian values. A width of 800 stores 799 as 0x1F, 0x03, 0x00.
        QByteArray vp8x(10, 0);
        vp8x[0] = char(f.has_alpha ? 0x10 : 0);
        const quint32 w = quint32(f.width - 1), h = quint32(f.height - 1);
        for (int i = 0; i < 3; ++i) {
            vp8x[4 + i] = char(w >> (8 * i));
            vp8x[7 + i] = char(h >> (8 * i));
        }
        // For a simple file `at` stays 12, so the new header lands before the VP8 or VP8L chunk.
        inserted = RiffChunk("VP8X", vp8x);
    } else {
        return false;
    }
    inserted += RiffChunk(kWebpFourcc, text);
    // The RIFF size grows by every inserted byte, pad bytes included; it must still fit in 32
    // bits.
    const qint64 riffSize = webp.size() - 8 + inserted.size();
    if (riffSize > 0xFFFFFFFEll) return false;
    webp.insert(at, inserted);
    qToLittleEndian(quint32(riffSize), webp.data() + 4);
    return true;
}

// The first directory is copied to the end with the tag in its place (entries stay
// sorted by tag); the old one is left where it was, unreferenced. The values of the other
// entries are not moved, so their offsets hold.
bool AddToTiff(QByteArray& tiff, const QByteArray& text) {
    TReader r = MemoryReader(tiff);
    const std::optional<TTiffHead> t = ReadTiffHead(r);
    QByteArray count, entries, next;
    if (!t || !r.Read(t->Ifd0, 2, count)) return false;
    const qint64 n = Get16(count.constData(), t->Little);
    // The count, the entries and the next-directory offset must all be readable before anything is
    // built.
    if (n < 1 || n > kMaxTiffEntries || !r.Read(t->Ifd0 + 2, 12 * n, entries) ||
        !r.Read(t->Ifd0 + 2 + 12 * n, 4, next))
        return false;

    QByteArray value = text + '\0';
    QByteArray out = tiff;
    // The record is appended at the end, and TIFF value offsets must be even.
    if (out.size() & 1) out += '\0'; // offsets are even
    QByteArray entry(12, 0);
    Put16(entry.data(), kTiffTag, t->Little);
    Put16(entry.data() + 2, kTiffAscii, t->Little);
    Put32(entry.data() + 4, quint32(value.size()), t->Little);
    Put32(entry.data() + 8, quint32(out.size()), t->Little); // the text is longer than 4 bytes
    out += value;
    if (out.size() & 1) out += '\0';

    // Finds where the tag goes among the sorted entries.
    qint64 i = 0;
    while (i < n && Get16(entries.constData() + 12 * i, t->Little) < kTiffTag)
        ++i;
    // An entry already carrying the tag is replaced, not duplicated, so stamping a stamped file
    // again still leaves one record.
    const bool replace = i < n && Get16(entries.constData() + 12 * i, t->Little) == kTiffTag;
    entries.replace(12 * i, replace ? 12 : 0, entry);
    const qint64 ifd = out.size();
    // Offsets are 32-bit, so the new directory must end within 4 GiB.
    if (ifd + 2 + entries.size() + 4 > 0xFFFFFFFFll) return false;
    Put16(count.data(), quint16(entries.size() / 12), t->Little);
    // The old next-directory offset is kept, so any later pages stay linked after the new first
    // directory.
    out += count + entries + next;
    // The header now points at the copy; the old directory stays in the bytes, unreferenced.
    Put32(out.data() + 4, quint32(ifd), t->Little);
    tiff = std::move(out);
    return true;
}

std::optional<TStampRecord> ReadFromFile(const QString& path) {
    // An empty encoded name makes lstat impossible, so it gives no record.
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // Looked at before opening, without following a link: opening a FIFO blocks, and a
    // device may never end.
    if (native.isEmpty() || ::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    TUniqueFd fd;
    // open is retried while it is interrupted by a signal.
    do
        fd.Reset(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    while (!fd.Valid() && errno == EINTR);
    // The descriptor is checked again, since the path may have been replaced between lstat and
    // open.
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // All reads together take at most kMaxFileRead bytes; after that the reading function returns
    // 0, and the walkers see the data as ended.
    qint64 spent = 0;
    TReader r([&fd, &spent](qint64 pos, qint64 length, char* out) -> qint64 {
        qint64 got = 0;
        length = std::min(length, kMaxFileRead - spent);
        while (got < length) {
            // pread reads at an absolute position, so no file offset is shared between reads.
            const ssize_t n = ::pread(fd.Get(), out + got, size_t(length - got), off_t(pos + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += n;
        }
        spent += got;
        return got;
    });
    return FindIn(r);
}

} // namespace

namespace {
// BLAKE2b-256 gives 32-byte digests: 64 hex digits in the record, within kMaxDigest.
constexpr QCryptographicHash::Algorithm kDigestAlgorithm = QCryptographicHash::Blake2b_256;
} // namespace

QByteArray StampDigest(QByteArrayView bytes) {
    return QCryptographicHash::hash(bytes, kDigestAlgorithm);
}

// The file is hashed as a stream; a failure to open or read gives no digest instead of a digest of
// part of it.
std::optional<QByteArray> StampDigestOfFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QCryptographicHash h(kDigestAlgorithm);
    if (!h.addData(&f) || f.error() != QFileDevice::NoError) return std::nullopt;
    return h.result();
}

// False when the record text cannot be built, when the format has no writer here, or when the
// container fails its writer's checks. Those checks come before the writer changes `encoded`.
bool AddStampRecord(QByteArray& encoded, int format, const TStampRecord& r) {
    const QByteArray text = RecordText(r);
    if (text.isEmpty()) return false;
    try {
        switch (format) {
        case ofJpeg:
            return AddToJpeg(encoded, text);
        case ofPng:
            return AddToPng(encoded, text);
        case ofGif:
            return AddToGif(encoded, text);
        case ofWebp:
            return AddToWebp(encoded, text);
        case ofTiff:
            return AddToTiff(encoded, text);
        default:
            return false; // BMP has no place for it
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Only the given bytes are searched, so a record lying past the end of `head` is not found.
std::optional<TStampRecord> FindStampRecord(QByteArrayView head) {
    try {
        TReader r = MemoryReader(head);
        return FindIn(r);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// Any exception while reading comes out as no record.
std::optional<TStampRecord> ReadStampRecord(const QString& path) {
    try {
        return ReadFromFile(path);
    } catch (...) {
        return std::nullopt;
    }
}
