#include "support/ImageMetadata.h"
#include "support/ExifOrientation.h"
#include "support/ImageCodecs.h"
#include "support/JpegSegments.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The most an EXIF block may be: what one JPEG APP1 segment holds after "Exif\0\0".
constexpr qint64 kMaxExifBytes = 65535 - 2 - 6;

// Walks give up after this many segments, chunks or boxes: no real file comes near it,
// and a hostile one cannot keep a walk going over millions of tiny ones.
constexpr int kMaxSteps = 100'000;

const QByteArray kExifHeader("Exif\0\0", 6);

class TReader {
  public:
    explicit TReader(const TMetaReadAt& read) : FRead(read) {}
    // Exactly `length` bytes from `pos`, or empty when the data ends before.
    QByteArray Read(qint64 pos, qint64 length) const {
        if (pos < 0 || length < 0) return {};
        QByteArray out(qsizetype(length), Qt::Uninitialized);
        if (length > 0 && FRead(pos, length, out.data()) != length) return {};
        return out;
    }
    // Up to `length` bytes from the start.
    QByteArray Head(qint64 length) const {
        QByteArray out(qsizetype(length), Qt::Uninitialized);
        out.truncate(qsizetype(std::max<qint64>(0, FRead(0, length, out.data()))));
        return out;
    }
    // Up to `length` bytes from `pos` into `out`; how many there were.
    qint64 ReadSome(qint64 pos, qint64 length, char* out) const { return FRead(pos, length, out); }
    bool Has(qint64 pos, qint64 length, QByteArray& out) const {
        out = Read(pos, length);
        return out.size() == length;
    }

  private:
    const TMetaReadAt& FRead;
};

TMetaReadAt BufferReader(QByteArrayView data) {
    return [data](qint64 pos, qint64 length, char* out) -> qint64 {
        const qint64 n = std::clamp<qint64>(data.size() - pos, 0, length);
        if (n > 0) std::memcpy(out, data.data() + pos, size_t(n));
        return n;
    };
}

quint32 Be32(const char* p) {
    return qFromBigEndian<quint32>(p);
}
quint32 Le32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}

enum class TMetaKind { Other, Jpeg, Png, Tiff, Webp, Heif };

TMetaKind KindOf(const QByteArray& head) {
    if (head.startsWith("\xFF\xD8")) return TMetaKind::Jpeg;
    if (head.startsWith("\x89PNG\r\n\x1A\n")) return TMetaKind::Png;
    if (head.startsWith(QByteArrayLiteral("II*\0")) || head.startsWith(QByteArrayLiteral("MM\0*")))
        return TMetaKind::Tiff;
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") return TMetaKind::Webp;
    if (IsHeifData(head)) return TMetaKind::Heif;
    return TMetaKind::Other;
}

QByteArray TiffOnly(QByteArray block) {
    if (block.startsWith(kExifHeader)) block.remove(0, kExifHeader.size()); // some writers add it
    if (block.startsWith(QByteArrayLiteral("II*\0")) || block.startsWith(QByteArrayLiteral("MM\0*")))
        return block;
    return {};
}

// The first APP1 that starts with "Exif\0\0", before the scan.
QByteArray JpegExif(const TReader& r) {
    QByteArray exif;
    int steps = 0;
    const TJpegReadAt read = [&r](qint64 pos, qint64 length, uchar* out) {
        return r.ReadSome(pos, length, reinterpret_cast<char*>(out));
    };
    WalkJpegSegments(read, [&](const TJpegSegment& s) {
        if (++steps > kMaxSteps) return false;
        const qint64 length = s.Size - 2;
        if (s.Marker != 0xE1 || length < 2 + 6 + 8 || r.Read(s.Offset + 4, 6) != kExifHeader) return true;
        exif = TiffOnly(r.Read(s.Offset + 10, length - 8));
        return false;
    });
    return exif;
}

// The eXIf chunk, when it comes before the image data (as decoders read it: with the
// header, before any pixel).
QByteArray PngExif(const TReader& r) {
    qint64 pos = 8;
    QByteArray b;
    for (int step = 0; step < kMaxSteps; ++step) {
        if (!r.Has(pos, 8, b)) return {};
        const quint32 length = Be32(b.constData());
        const QByteArray type = b.mid(4, 4);
        if (length > 0x7fffffffu || type == "IDAT" || type == "IEND") return {};
        if (type == "eXIf")
            return length <= kMaxExifBytes + 6 ? TiffOnly(r.Read(pos + 8, length)) : QByteArray();
        pos += 12 + qint64(length);
    }
    return {};
}

// The EXIF chunk of the RIFF container, wherever it stands.
QByteArray WebpExif(const TReader& r) {
    QByteArray b;
    if (!r.Has(0, 12, b)) return {};
    const qint64 end = 8 + qint64(Le32(b.constData() + 4));
    qint64 pos = 12;
    for (int step = 0; step < kMaxSteps && pos + 8 <= end; ++step) {
        if (!r.Has(pos, 8, b)) return {};
        const quint32 size = Le32(b.constData() + 4);
        if (b.startsWith("EXIF"))
            return size <= kMaxExifBytes + 6 ? TiffOnly(r.Read(pos + 8, size)) : QByteArray();
        pos += 8 + qint64(size) + (size & 1);
    }
    return {};
}

// The directories of a TIFF structure, read through the reader with every offset and
// length checked.
class TTiff {
  public:
    explicit TTiff(const TReader& r) : FR(r) {
        const QByteArray h = r.Read(0, 8);
        if (h.size() < 8) return;
        if (h.startsWith("II*"))
            FBig = false;
        else if (h.startsWith("MM\0*"))
            FBig = true;
        else
            return;
        FFirst = U32(h.constData() + 4);
        FValid = true;
    }
    bool Valid() const { return FValid; }
    bool Big() const { return FBig; }
    quint32 First() const { return FFirst; }
    quint16 U16(const char* p) const {
        return FBig ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    }
    quint32 U32(const char* p) const {
        return FBig ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    }

    struct TEntry {
        quint16 Tag = 0, Type = 0;
        quint32 Count = 0;
        qint64 At = 0;  // of the entry
        QByteArray Raw; // its 12 bytes
    };
    // The entries of the directory at `offset`; empty when it is damaged.
    std::vector<TEntry> Directory(qint64 offset) const {
        std::vector<TEntry> out;
        QByteArray b;
        if (!FR.Has(offset, 2, b)) return out;
        const int count = U16(b.constData());
        if (count == 0 || count > 4096 || !FR.Has(offset + 2, qint64(count) * 12, b)) return out;
        for (int i = 0; i < count; ++i) {
            const char* e = b.constData() + i * 12;
            out.push_back({U16(e), U16(e + 2), U32(e + 4), offset + 2 + i * 12, QByteArray(e, 12)});
        }
        return out;
    }
    static int TypeSize(int type) {
        switch (type) {
        case 1:
        case 2:
        case 6:
        case 7:
            return 1;
        case 3:
        case 8:
            return 2;
        case 4:
        case 9:
        case 11:
        case 13:
            return 4;
        case 5:
        case 10:
        case 12:
            return 8;
        default:
            return 0;
        }
    }
    // The value bytes of an entry (inline or at its offset), as stored; empty when it is
    // of an unknown type, larger than `limit` or runs past the data.
    QByteArray Value(const TEntry& e, qint64 limit) const {
        const qint64 size = qint64(TypeSize(e.Type)) * e.Count;
        if (size <= 0 || size > limit) return {};
        if (size <= 4) return e.Raw.mid(8, qsizetype(size));
        return FR.Read(U32(e.Raw.constData() + 8), size);
    }

  private:
    const TReader& FR;
    bool FValid = false, FBig = false;
    quint32 FFirst = 0;
};

// The Orientation entry of the first directory; Tag 0 when there is none.
TTiff::TEntry OrientationEntry(const TTiff& t) {
    if (!t.Valid()) return {};
    for (const TTiff::TEntry& e : t.Directory(t.First()))
        if (e.Tag == 0x0112 && e.Count >= 1 && (e.Type == 3 || e.Type == 4)) return e;
    return {};
}

int OrientationOf(const TTiff& t) {
    const TTiff::TEntry e = OrientationEntry(t);
    if (e.Tag == 0) return 1;
    const char* v = e.Raw.constData() + 8;
    return NormalOrientation(e.Type == 3 ? int(t.U16(v)) : int(std::min<quint32>(t.U32(v), 9)));
}

// A TIFF's photo tags as an EXIF block of their own, in the file's byte order. The
// directories of the EXIF and GPS tags (and the interoperability one inside EXIF) come
// along whole; their values are copied as stored.
class TExifRebuild {
  public:
    explicit TExifRebuild(const TTiff& t) : FT(t) {}

    QByteArray Build() {
        if (!FT.Valid()) return {};
        std::unique_ptr<TNode> root = Read(FT.First(), 0);
        // A TIFF without EXIF or GPS directories is no camera's photo: its resolution and
        // orientation alone are no EXIF to carry.
        if (!root || std::none_of(root->Entries.begin(), root->Entries.end(),
                                  [](const TItem& i) { return i.Child != nullptr; }))
            return {};
        FOut = FT.Big() ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4);
        FOut += Word32(8);
        Write(*root);
        if (FOut.size() > kMaxExifBytes) return {};
        return FOut;
    }

  private:
    struct TNode;
    struct TItem {
        TTiff::TEntry Entry;
        QByteArray Value;
        std::unique_ptr<TNode> Child;
    };
    struct TNode {
        std::vector<TItem> Entries;
    };

    static bool IsPointer(quint16 tag) { return tag == 0x8769 || tag == 0x8825 || tag == 0xA005; }
    static bool KeptInFirst(quint16 tag) {
        static constexpr quint16 kTags[] = {0x010E, 0x010F, 0x0110, 0x0112, 0x011A, 0x011B, 0x0128,
                                            0x0131, 0x0132, 0x013B, 0x8298, 0x8769, 0x8825};
        return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
    }

    std::unique_ptr<TNode> Read(qint64 offset, int depth) {
        auto node = std::make_unique<TNode>();
        for (const TTiff::TEntry& e : FT.Directory(offset)) {
            if (depth == 0 && !KeptInFirst(e.Tag)) continue;
            TItem item{e, {}, nullptr};
            if (IsPointer(e.Tag)) {
                if (depth >= 2 || e.Count != 1 || (e.Type != 4 && e.Type != 13)) continue;
                item.Child = Read(FT.U32(e.Raw.constData() + 8), depth + 1);
                if (item.Child->Entries.empty()) continue;
            } else {
                item.Value = FT.Value(e, kMaxExifBytes);
                if (item.Value.isEmpty()) continue;
            }
            node->Entries.push_back(std::move(item));
        }
        return node;
    }

    QByteArray Word16(quint16 v) const {
        char b[2];
        FT.Big() ? qToBigEndian(v, b) : qToLittleEndian(v, b);
        return QByteArray(b, 2);
    }
    QByteArray Word32(quint32 v) const {
        char b[4];
        FT.Big() ? qToBigEndian(v, b) : qToLittleEndian(v, b);
        return QByteArray(b, 4);
    }
    void Align() {
        if (FOut.size() & 1) FOut.append('\0');
    }
    void Patch(qsizetype at, quint32 v) { FOut.replace(at, 4, Word32(v)); }

    quint32 Write(const TNode& node) {
        Align();
        const quint32 start = quint32(FOut.size());
        FOut += Word16(quint16(node.Entries.size()));
        for (const TItem& item : node.Entries) {
            FOut += item.Entry.Raw.left(8);
            FOut += item.Value.size() <= 4 && !item.Child ? item.Value.leftJustified(4, '\0') : Word32(0);
        }
        FOut += Word32(0); // no next directory: the thumbnail's pixels stay behind
        for (std::size_t i = 0; i < node.Entries.size(); ++i) {
            const TItem& item = node.Entries[i];
            const qsizetype valueAt = start + 2 + qsizetype(i) * 12 + 8;
            if (item.Child) {
                Patch(valueAt, Write(*item.Child));
            } else if (item.Value.size() > 4) {
                Align();
                Patch(valueAt, quint32(FOut.size()));
                FOut += item.Value;
            }
            if (FOut.size() > kMaxExifBytes) return start; // refused by Build
        }
        return start;
    }

    const TTiff& FT;
    QByteArray FOut;
};

} // namespace

int ExifOrientation(QByteArrayView tiff) {
    const TMetaReadAt read = BufferReader(tiff);
    const TReader r(read);
    return OrientationOf(TTiff(r));
}

bool SetExifOrientation(QByteArray& tiff, int orientation) {
    TTiff::TEntry e;
    {
        const TMetaReadAt read = BufferReader(tiff);
        const TReader r(read);
        const TTiff t(r);
        e = OrientationEntry(t);
        if (e.Tag == 0) return false;
        char* v = tiff.data() + e.At + 8;
        if (e.Type == 3) {
            const quint16 value = quint16(orientation);
            t.Big() ? qToBigEndian(value, v) : qToLittleEndian(value, v);
        } else {
            const quint32 value = quint32(orientation);
            t.Big() ? qToBigEndian(value, v) : qToLittleEndian(value, v);
        }
    }
    return true;
}

bool SetXmpOrientationUpright(QByteArray& xmp) {
    static const QByteArray kName("tiff:Orientation");
    bool changed = false;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = xmp.indexOf(kName, from);
        if (at < 0) break;
        qsizetype p = at + kName.size();
        from = p;
        while (p < xmp.size() && (xmp[p] == ' ' || xmp[p] == '\t' || xmp[p] == '\r' || xmp[p] == '\n'))
            ++p;
        char close = 0;
        if (p < xmp.size() && xmp[p] == '>') {
            close = '<'; // <tiff:Orientation>6</tiff:Orientation>
            ++p;
        } else if (p < xmp.size() && xmp[p] == '=') {
            ++p;
            while (p < xmp.size() && (xmp[p] == ' ' || xmp[p] == '\t'))
                ++p;
            if (p < xmp.size() && (xmp[p] == '"' || xmp[p] == '\'')) close = xmp[p++];
        }
        // One digit only: anything longer is no orientation, and the length must stay.
        if (close && p + 1 < xmp.size() && xmp[p] >= '0' && xmp[p] <= '9' && xmp[p + 1] == close) {
            if (xmp[p] != '1') {
                xmp[p] = '1';
                changed = true;
            }
        }
    }
    return changed;
}

int StoredOrientationAt(const TMetaReadAt& read) {
    const TReader r(read);
    switch (KindOf(r.Head(16))) {
    case TMetaKind::Jpeg:
        return ExifOrientation(JpegExif(r));
    case TMetaKind::Png:
        return ExifOrientation(PngExif(r));
    case TMetaKind::Webp:
        return ExifOrientation(WebpExif(r));
    case TMetaKind::Tiff:
        return OrientationOf(TTiff(r));
    default:
        return 1; // HEIF and AVIF turn themselves; the other kinds have no EXIF
    }
}

int StoredOrientation(const QByteArray& data) {
    return StoredOrientationAt(BufferReader(data));
}

QByteArray ExifOfImageData(const QByteArray& data) {
    const TMetaReadAt read = BufferReader(data);
    const TReader r(read);
    switch (KindOf(data)) {
    case TMetaKind::Jpeg:
        return JpegExif(r);
    case TMetaKind::Png:
        return PngExif(r);
    case TMetaKind::Webp:
        return WebpExif(r);
    case TMetaKind::Tiff:
        return TExifRebuild(TTiff(r)).Build();
    case TMetaKind::Heif:
        return TiffOnly(HeifExif(data));
    default:
        return {};
    }
}
