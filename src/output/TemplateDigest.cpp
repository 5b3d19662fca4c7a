#include "output/TemplateDigest.h"
#include "store/RecordFields.h"
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>

namespace {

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
        out << QByteArray(f.Column) << f.Get(rec);
    }
}

QByteArray PictureDigest(const QString& path) {
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly) || !h.addData(&f))
        return QByteArray("?") + path.toUtf8();
    return h.result();
}

} // namespace

QByteArray TemplateDigest(const TTemplateState& state) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << QByteArray("templet");
    AddRecord(out, TempletFields(), state.Templet);
    for (const auto& f : state.FontInfoList) {
        out << QByteArray("font");
        if (f) AddRecord(out, FontInfoFields(), *f);
    }
    for (const auto& i : state.ImagesInfoList) {
        out << QByteArray("img");
        if (!i) continue;
        AddRecord(out, ImagesInfoFields(), *i);
        out << PictureDigest(i->IPath);
    }
    out << qint32(state.CurFontIndex) << qint32(state.CurImageIndex) << qint32(state.MarkDrawMode);
    for (const QPointF& p : state.FPointDatas)
        out << p;
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}
