/*
 * Serializes everything a template draws into a byte buffer through a QDataStream and hashes that
 * buffer with SHA-256. TemplateDigest writes a tag and then the fields of the template record,
 * each font record and each image record through AddRecord. AddRecord drops the fields that
 * DrawsNothingDifferent marks. Each watermark picture adds the SHA-256 of its file's bytes from
 * PictureDigest. The current font and image indexes, the draw mode and the points come last.
 */
#include "output/TemplateDigest.h"
#include "store/RecordFields.h"
#include "support/SysErrorText.h"
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace {

// True means the field is skipped. Key, foreign-key and time fields are skipped by kind, and the
// name, Def and IPath columns are skipped by name.
bool DrawsNothingDifferent(const char* column, TFieldKind kind) {
    if (kind == TFieldKind::Key || kind == TFieldKind::ForeignKey || kind == TFieldKind::Time) return true;
    const QLatin1String c(column);
    // The picture's path: its bytes are counted instead.
    return c == QLatin1String("name") || c == QLatin1String("Def") || c == QLatin1String("IPath");
}

template <class TRec>
void AddRecord(QDataStream& out, const std::vector<TRecordField<TRec>>& fields, const TRec& rec) {
    for (const TRecordField<TRec>& f : fields) {
        if (!f.Get || DrawsNothingDifferent(f.Column, f.Kind)) continue;
        // Each value follows its column name, so two equal values under different columns add
        // different bytes.
        out << QByteArray(f.Column) << f.Get(rec);
    }
}

bool PictureDigest(const QString& path, QByteArray& digest, QString& err) {
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        // An empty or absent path hashes as a fixed marker, so the digest stays the same from run
        // to run while the picture stays missing.
        digest = QByteArray("missing");
        return true;
    }
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !h.addData(&f) || f.error() != QFileDevice::NoError) {
        const int code = errno;
        err = QStringLiteral("无法读取水印图片“%1”：%2")
                  .arg(QDir::toNativeSeparators(path), FileErrorText(f, code));
        return false;
    }
    digest = h.result();
    return true;
}

} // namespace

bool TemplateDigest(const TTemplateState& state, QByteArray& digest, QString& err) {
    err.clear();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The version is pinned because QDataStream's encoding can change between Qt versions, and the
    // digest must match across runs.
    out.setVersion(QDataStream::Qt_6_0);
    out << QByteArray("templet");
    AddRecord(out, TempletFields(), state.Templet);
    for (const auto& f : state.FontInfoList) {
        // The tag is written even for a null entry, so the number and the order of entries still
        // count in the digest.
        out << QByteArray("font");
        if (f) AddRecord(out, FontInfoFields(), *f);
    }
    for (const auto& i : state.ImagesInfoList) {
        out << QByteArray("img");
        if (!i) continue;
        AddRecord(out, ImagesInfoFields(), *i);
        QByteArray picture;
        // On a read failure, err carries the message and the caller's digest is left untouched.
        if (!PictureDigest(i->IPath, picture, err)) return false;
        out << picture;
    }
    out << qint32(state.CurFontIndex) << qint32(state.CurImageIndex) << qint32(state.MarkDrawMode);
    for (const QPointF& p : state.FPointDatas)
        out << p;
    digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return true;
}
