/*
 * Exports a template with its text and image watermarks to a JSON document, checks and reads such
 * a document back, and turns the result into store rows or into an in-memory template state. The
 * field tables drive every direction: Travels picks the columns that go into the file, and ToJson
 * and FromJson convert one value each way. CheckColumns runs FromJson ahead of time, so later
 * callers can ignore its result. ImportTemplateFile and TemplateStateFromFile rely on a
 * TTemplateFile that ReadTemplateFile filled, with one picture per image entry. Pictures are
 * written through PlacePicture, which never overwrites a file with other bytes.
 */
#include "store/TemplateFile.h"
#include "store/DataMod.h"
#include "store/RecordFields.h"
#include "store/Records.h"
#include "store/SqlExec.h"
#include "support/ImageDecode.h"
#include "support/SaveFile.h"
#include "support/SysErrorText.h"
#include "support/WaterImages.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlRecord>
#include <cerrno>
#include <cmath>
#include <limits>

namespace {

const QString kFormat = QStringLiteral("quillmark-template");
const QString kKeyFormat = QStringLiteral("format");
const QString kKeyVersion = QStringLiteral("version");
const QString kKeyTemplate = QStringLiteral("template");
const QString kKeyFonts = QStringLiteral("textMarks");
const QString kKeyImages = QStringLiteral("imageMarks");
const QString kKeyPicture = QStringLiteral("picture");
const QString kKeyPictureName = QStringLiteral("fileName");
const QString kKeyPictureData = QStringLiteral("base64");

// The columns a file carries: all but the row's own ID and its owner's, which the store gives.
template <class TRec> bool Travels(const TRecordField<TRec>& f) {
    // This leaves out the row's ID and its TemID owner column. The store assigns both when the
    // rows are inserted again.
    return f.Kind != TFieldKind::Key && f.Kind != TFieldKind::ForeignKey;
}

QJsonValue ToJson(TFieldKind kind, const QVariant& v) {
    if (v.isNull()) return QJsonValue::Null;
    switch (kind) {
    case TFieldKind::Bool:
        // Stored booleans may come back as -1/0 integers, so any nonzero value counts as true. For
        // example, -1 becomes true.
        return v.typeId() == QMetaType::Bool ? v.toBool() : v.toLongLong() != 0;
    case TFieldKind::Int:
    case TFieldKind::Color:
        return v.toLongLong();
    case TFieldKind::Float:
        return v.toDouble();
    default:
        // Every other kind is written as its string form.
        return v.toString();
    }
}

// A file value as the record setters and the store take it; false when it is of the wrong kind.
bool FromJson(TFieldKind kind, const QJsonValue& j, QVariant& v) {
    // Null is accepted for every kind and becomes a null QVariant. A file may therefore carry null
    // in any column.
    if (j.isNull()) {
        v = QVariant();
        return true;
    }
    switch (kind) {
    case TFieldKind::Bool:
        if (!j.isBool()) return false;
        v = j.toBool();
        return true;
    case TFieldKind::Int:
    case TFieldKind::Color: {
        if (!j.isDouble()) return false;
        const double d = j.toDouble();
        // The value must be a whole number in qint32 range. For example, 3.5 and 2147483648 are
        // refused, while -1 passes.
        if (d != std::floor(d) || d < std::numeric_limits<qint32>::min() ||
            d > std::numeric_limits<qint32>::max())
            return false;
        v = qint32(d);
        return true;
    }
    case TFieldKind::Float:
        if (!j.isDouble()) return false;
        v = j.toDouble();
        return true;
    default:
        if (!j.isString()) return false;
        v = j.toString();
        return true;
    }
}

template <class TRec>
QJsonObject RowToJson(const std::vector<TRecordField<TRec>>& fields, const QSqlRecord& r) {
    QJsonObject o;
    for (const TRecordField<TRec>& f : fields) {
        if (!Travels(f)) continue;
        // A column missing from the row is still written, as null. That keeps the key present, so
        // reading the file back passes CheckColumns.
        const int i = r.indexOf(QLatin1String(f.Column));
        o.insert(QLatin1String(f.Column), ToJson(f.Kind, i < 0 ? QVariant() : r.value(i)));
    }
    return o;
}

// Every travelling column present and of its kind.
template <class TRec>
bool CheckColumns(const std::vector<TRecordField<TRec>>& fields, const QJsonObject& o, const QString& where,
                  QString& err) {
    for (const TRecordField<TRec>& f : fields) {
        if (!Travels(f)) continue;
        const QString key = QLatin1String(f.Column);
        if (!o.contains(key)) {
            // `where` names the part being checked, for example the result of MarkWhere for the
            // n-th text watermark.
            err = QStringLiteral("缺少字段“%1”（%2）。").arg(key, where);
            return false;
        }
        // The converted value is discarded; only the kind is checked here.
        QVariant ignored;
        if (!FromJson(f.Kind, o.value(key), ignored)) {
            err = QStringLiteral("字段“%1”（%2）的值类型不对。").arg(key, where);
            return false;
        }
    }
    return true;
}

template <class TRec>
TRec RecordFromJson(const std::vector<TRecordField<TRec>>& fields, const QJsonObject& o) {
    TRec rec;
    for (const TRecordField<TRec>& f : fields) {
        // Fields without a setter are skipped, as are the ID and owner columns. FromJson's result
        // is ignored because CheckColumns has already passed this object.
        if (!f.Set || !Travels(f)) continue;
        QVariant v;
        FromJson(f.Kind, o.value(QLatin1String(f.Column)), v);
        f.Set(rec, v);
    }
    return rec;
}

// Inserts one row from the file's columns; `fixed` gives the columns the import decides.
template <class TRec>
qint32 InsertFromJson(const QSqlDatabase& db, const QString& table,
                      const std::vector<TRecordField<TRec>>& fields, const QJsonObject& o,
                      const QHash<QString, QVariant>& fixed) {
    QStringList columns, marks;
    QVariantList binds;
    for (const TRecordField<TRec>& f : fields) {
        // Unlike Travels, this keeps ForeignKey fields, so TemID is written. Its value has to come
        // from `fixed`.
        if (f.Kind == TFieldKind::Key) continue;
        const QString column = QLatin1String(f.Column);
        QVariant v;
        // Columns in `fixed` win over the file's value. This is how name, Def, TemID and IPath are
        // decided by the import.
        if (fixed.contains(column))
            v = fixed.value(column);
        else
            FromJson(f.Kind, o.value(column), v);
        columns << column;
        marks << QStringLiteral("?");
        // Null stays null; every other value goes through StoredValue before it is bound.
        binds << (v.isNull() ? v : StoredValue(f, v));
    }
    // Table and column names come from the field tables and the callers' literals; every value is
    // bound to a '?' marker.
    const QSqlQuery q = ExecSql(db,
                                QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                                    .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                binds);
    // A missing or non-numeric insert ID turns into 0, which the templet insert treats as failure.
    return q.lastInsertId().toInt();
}

QString MarkWhere(const QString& subject, int n) {
    return QStringLiteral("%1第 %2 个").arg(subject).arg(n);
}

// A picture's own file name, nothing that could reach out of the folder it is written to.
bool PlainFileName(const QString& name) {
    // Refuses an empty name, "." and "..", and any name containing '/' or a NUL character.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

bool SameFileBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Comparing sizes first avoids reading a file of another length. A file that cannot be opened
    // counts as different.
    if (f.size() != bytes.size() || !f.open(QIODevice::ReadOnly)) return false;
    return f.readAll() == bytes;
}

// Writes a picture into `dir` under its name, or "name(n).ext" when another picture has it;
// a file with the same bytes is used as it is. `created` tells whether a new file was made.
bool PlacePicture(const QString& dir, const TTemplatePicture& p, QString& target, bool& created,
                  QString& err) {
    created = false;
    const QFileInfo fi(p.FileName);
    const QString base = fi.completeBaseName();
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    // Try 0 is the original name. Later tries insert "(n)" before the last suffix: "a.b.png"
    // becomes "a.b(1).png", "a.b(2).png"… up to n = 9999.
    for (int n = 0; n < 10000; ++n) {
        const QString candidate = dir + (n == 0 ? p.FileName : base + QStringLiteral("(%1)").arg(n) + suffix);
        const QFileInfo existing(candidate);
        // An existing entry, including a dangling symlink, blocks the name. It is reused only when
        // it is a regular, non-symlink file with identical bytes.
        if (existing.exists() || existing.isSymLink()) {
            if (existing.isFile() && !existing.isSymLink() && SameFileBytes(candidate, p.Bytes)) {
                target = candidate;
                return true;
            }
            continue;
        }
        bool taken = false;
        if (WriteFileNoReplace(candidate, p.Bytes, taken, err)) {
            target = candidate;
            created = true;
            return true;
        }
        // When the write fails with `taken` set, the next name is tried. Any other failure ends
        // the search with the write's error.
        if (!taken) {
            err = QStringLiteral("无法写入水印图片“%1”：%2").arg(QDir::toNativeSeparators(candidate), err);
            return false;
        }
    }
    err = QStringLiteral("无法为水印图片“%1”找到空闲的文件名。").arg(p.FileName);
    return false;
}

// Removes the pictures an import made when the import does not go through.
class TPlacedPictures {
  public:
    // Removes only files this import created; reused existing pictures are never listed. After
    // Keep, nothing is removed.
    ~TPlacedPictures() {
        if (FKeep) return;
        for (const QString& f : FCreated)
            QFile::remove(f);
    }
    void Add(const QString& f) { FCreated << f; }
    void Keep() { FKeep = true; }

  private:
    QStringList FCreated;
    bool FKeep = false;
};

// Returns the wanted name when no template has it, else the first free "name(n)". For example,
// with "A" and "A(1)" taken, the result is "A(2)".
QString UniqueTemplateName(const QSqlDatabase& db, const QString& wanted) {
    const QString sql = QStringLiteral("SELECT COUNT(0) FROM templet WHERE name=?");
    if (ExecScalar(db, sql, {wanted}).toLongLong() == 0) return wanted;
    for (qint64 n = 1;; ++n) {
        const QString name = QStringLiteral("%1(%2)").arg(wanted).arg(n);
        if (ExecScalar(db, sql, {name}).toLongLong() == 0) return name;
    }
}

} // namespace

QString TTemplateFile::Name() const {
    // A name that is missing or not a string gives an empty QString.
    return Templet.value(QStringLiteral("name")).toString();
}

bool ExportTemplateFile(TDm& dm, qint32 temId, QByteArray& json, QString& err) {
    err.clear();
    const QString head = QStringLiteral("导出模板失败，原因: ");
    // Every engine error thrown by ExecSql or its query handling ends up in err, after the common
    // head.
    try {
        const QSqlDatabase db = dm.Connection();
        QSqlQuery t = ExecSql(db, QStringLiteral("SELECT * FROM templet WHERE ID=?"), {temId});
        if (!t.next()) {
            err = head + QStringLiteral("模板不存在。");
            return false;
        }
        QJsonObject root;
        root.insert(kKeyFormat, kFormat);
        root.insert(kKeyVersion, kTemplateFileVersion);
        root.insert(kKeyTemplate, RowToJson(TempletFields(), t.record()));
        QJsonArray fonts;
        // ORDER BY ID keeps the watermarks' order. Import inserts them in that same order, so
        // their new IDs follow it.
        QSqlQuery f = ExecSql(db, QStringLiteral("SELECT * FROM font WHERE TemID=? ORDER BY ID"), {temId});
        while (f.next())
            fonts.append(RowToJson(FontInfoFields(), f.record()));
        root.insert(kKeyFonts, fonts);
        QJsonArray images;
        QSqlQuery i = ExecSql(db, QStringLiteral("SELECT * FROM img WHERE TemID=? ORDER BY ID"), {temId});
        while (i.next()) {
            QJsonObject o = RowToJson(ImagesInfoFields(), i.record());
            const QString path = i.record().value(QStringLiteral("IPath")).toString();
            // No path means no picture. ReadTemplateFile accepts a null picture only when IPath is
            // empty.
            if (path.isEmpty()) {
                o.insert(kKeyPicture, QJsonValue::Null);
            } else {
                QFile pic(path);
                if (!pic.open(QIODevice::ReadOnly)) {
                    // errno is read right after the failed open, before any other call can change
                    // it.
                    const int code = errno;
                    err = head + QStringLiteral("无法读取水印图片“%1”：%2")
                                     .arg(QDir::toNativeSeparators(path), FileErrorText(pic, code));
                    return false;
                }
                const QByteArray bytes = pic.readAll();
                const QString name = QFileInfo(path).fileName();
                // Only the bare file name travels. Import replaces IPath with the placed path, and
                // the state builder clears it.
                o.insert(QStringLiteral("IPath"), name);
                o.insert(kKeyPicture, QJsonObject{{kKeyPictureName, name},
                                                  {kKeyPictureData, QString::fromLatin1(bytes.toBase64())}});
            }
            images.append(o);
        }
        root.insert(kKeyImages, images);
        // `json` is written only here, so a failed export leaves the caller's bytes unchanged.
        json = QJsonDocument(root).toJson(QJsonDocument::Indented);
    } catch (const TStoreError& e) {
        err = head + e.Message();
        return false;
    }
    return true;
}

bool ReadTemplateFile(const QByteArray& json, TTemplateFile& file, QString& err) {
    err.clear();
    // Cleared first so nothing from an earlier read mixes in. After a refusal, `file` may hold the
    // parts read before it.
    file = {};
    const QString head = QStringLiteral("不是可用的模板文件：");
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        err =
            head +
            QStringLiteral("内容不是 JSON 对象（第 %1 个字节处：%2）。").arg(pe.offset).arg(pe.errorString());
        return false;
    }
    const QJsonObject root = doc.object();
    if (root.value(kKeyFormat).toString() != kFormat) {
        err = head + QStringLiteral("它不是本程序导出的水印模板。");
        return false;
    }
    const QJsonValue version = root.value(kKeyVersion);
    // The version must be a whole number of at least 1; 1.5 or 0 are refused here. A whole number
    // above kTemplateFileVersion, such as 2, passes this check and is refused next with its own
    // message.
    if (!version.isDouble() || version.toDouble() < 1 ||
        version.toDouble() != std::floor(version.toDouble())) {
        err = head + QStringLiteral("格式版本无效。");
        return false;
    }
    if (version.toDouble() > kTemplateFileVersion) {
        err = QStringLiteral("模板文件的格式版本 %1 比本程序能读的版本 %2 新，请先升级本程序。")
                  .arg(version.toInt())
                  .arg(kTemplateFileVersion);
        return false;
    }
    if (!root.value(kKeyTemplate).isObject() || !root.value(kKeyFonts).isArray() ||
        !root.value(kKeyImages).isArray()) {
        err = head + QStringLiteral("缺少“%1”、“%2”或“%3”部分。").arg(kKeyTemplate, kKeyFonts, kKeyImages);
        return false;
    }
    file.Templet = root.value(kKeyTemplate).toObject();
    if (!CheckColumns(TempletFields(), file.Templet, QStringLiteral("模板"), err)) {
        err = head + err;
        return false;
    }
    int n = 0;
    // Each entry must be an object carrying every travelling column of its kind. n counts from 1
    // for the messages.
    for (const QJsonValue v : root.value(kKeyFonts).toArray()) {
        const QString where = MarkWhere(QStringLiteral("文字水印"), ++n);
        if (!v.isObject()) {
            err = head + QStringLiteral("%1不是对象。").arg(where);
            return false;
        }
        if (!CheckColumns(FontInfoFields(), v.toObject(), where, err)) {
            err = head + err;
            return false;
        }
        file.Fonts << v.toObject();
    }
    n = 0;
    for (const QJsonValue v : root.value(kKeyImages).toArray()) {
        const QString where = MarkWhere(QStringLiteral("图片水印"), ++n);
        if (!v.isObject()) {
            err = head + QStringLiteral("%1不是对象。").arg(where);
            return false;
        }
        const QJsonObject o = v.toObject();
        if (!CheckColumns(ImagesInfoFields(), o, where, err)) {
            err = head + err;
            return false;
        }
        TTemplatePicture pic;
        const QJsonValue p = o.value(kKeyPicture);
        // A watermark whose IPath is not empty must carry a picture object.
        const bool wantsPicture = !o.value(QStringLiteral("IPath")).toString().isEmpty();
        if (p.isObject()) {
            const QJsonObject po = p.toObject();
            pic.FileName = po.value(kKeyPictureName).toString();
            // Decoding stops at the first invalid base64 character. The separate isString check is
            // needed because a non-string value reads as an empty string.
            const auto decoded = QByteArray::fromBase64Encoding(
                po.value(kKeyPictureData).toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!PlainFileName(pic.FileName) || !po.value(kKeyPictureData).isString() || !decoded) {
                err = head + QStringLiteral("%1的图片缺少文件名或内容。").arg(where);
                return false;
            }
            pic.Bytes = *decoded;
            try {
                // The decoded image is thrown away; the call only proves the bytes are a picture
                // that can be read.
                DecodeImage(pic.Bytes, pic.FileName);
            } catch (const TImageDecodeError& e) {
                err = head + QStringLiteral("%1的图片“%2”无法读取：%3").arg(where, pic.FileName, e.reason());
                return false;
            } catch (const std::exception& e) {
                err = head + QStringLiteral("%1的图片“%2”无法读取：%3")
                                 .arg(where, pic.FileName, QString::fromUtf8(e.what()));
                return false;
            }
        } else if (wantsPicture || !(p.isNull() || p.isUndefined())) {
            err = head + QStringLiteral("%1缺少图片。").arg(where);
            return false;
        }
        file.Images << o;
        file.Pictures << pic;
    }
    return true;
}

bool ReadTemplateFile(const QString& path, TTemplateFile& file, QString& err) {
    err.clear();
    QFile f(path);
    // The isFile check comes first so a folder or a missing path gets its own message instead of
    // an open error.
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        const int code = errno;
        err = QStringLiteral("无法读取模板文件“%1”：%2")
                  .arg(QDir::toNativeSeparators(path), QFileInfo(path).isFile() ? FileErrorText(f, code)
                                                       : QFileInfo::exists(path)
                                                           ? QStringLiteral("不是普通文件")
                                                           : QStringLiteral("文件不存在"));
        return false;
    }
    if (!ReadTemplateFile(f.readAll(), file, err)) {
        // The path is put in front of the inner message, so the caller sees which file was
        // refused.
        err = QStringLiteral("“%1”").arg(QDir::toNativeSeparators(path)) + err;
        return false;
    }
    return true;
}

bool ImportTemplateFile(TDm& dm, const TTemplateFile& file, const QString& name, qint32& newId,
                        QString& finalName, QString& err) {
    err.clear();
    newId = 0;
    const QString head = QStringLiteral("导入模板失败，原因: ");
    const QString dir = WaterImagesDir();
    TPlacedPictures placed;
    QStringList paths;
    // A watermark without a picture gets an empty path. The folder is created only when some
    // picture exists.
    for (const TTemplatePicture& p : file.Pictures) {
        if (p.Bytes.isEmpty() && p.FileName.isEmpty()) {
            paths << QString();
            continue;
        }
        // mkpath also succeeds when the folder already exists.
        if (!QDir().mkpath(dir)) {
            err = head + QStringLiteral("无法创建文件夹“%1”。").arg(QDir::toNativeSeparators(dir));
            return false;
        }
        QString target;
        bool created = false;
        if (!PlacePicture(dir, p, target, created, err)) {
            err = head + err;
            return false;
        }
        // Only new files are recorded for removal; reused identical files stay in any case.
        if (created) placed.Add(target);
        paths << target;
    }
    try {
        const QSqlDatabase db = dm.Connection();
        // The transaction rolls back unless Commit is reached, so any TStoreError below leaves no
        // rows behind.
        TTransaction tx(db);
        // A null `name` means the file's own name. An empty result falls back to a fixed default
        // name before the uniqueness check.
        const QString wanted = name.isNull() ? file.Name() : name;
        finalName = UniqueTemplateName(db, wanted.isEmpty() ? QStringLiteral("模板") : wanted);
        // Def=-1 is how a stored true boolean reads, so this counts templates already marked
        // default.
        const bool hasDefault =
            ExecScalar(db, QStringLiteral("SELECT COUNT(0) FROM templet WHERE Def=-1")).toLongLong() > 0;
        newId = InsertFromJson(db, QStringLiteral("templet"), TempletFields(), file.Templet,
                               {{QStringLiteral("name"), finalName}, {QStringLiteral("Def"), !hasDefault}});
        // A 0 ID means the insert gave no usable key. Throwing here rolls back through the
        // transaction.
        if (newId == 0) throw TStoreError(QStringLiteral("新模板没有编号"));
        for (const QJsonObject& f : file.Fonts)
            InsertFromJson(db, QStringLiteral("font"), FontInfoFields(), f,
                           {{QStringLiteral("TemID"), newId}});
        for (int i = 0; i < file.Images.size(); ++i)
            InsertFromJson(db, QStringLiteral("img"), ImagesInfoFields(), file.Images[i],
                           {{QStringLiteral("TemID"), newId}, {QStringLiteral("IPath"), paths[i]}});
        tx.Commit();
    } catch (const TStoreError& e) {
        // Keep is not reached on this path, so `placed` removes the pictures written above when it
        // goes out of scope.
        newId = 0;
        err = head + e.Message();
        return false;
    }
    // Keep runs only after Commit, so the pictures stay only when the rows exist.
    placed.Keep();
    return true;
}

bool TemplateStateFromFile(const TTemplateFile& file, const QString& pictureDir, TTemplateState& st,
                           QString& err) {
    err.clear();
    QString dir = pictureDir;
    // PlacePicture joins the folder and the name by plain concatenation, so the folder needs a
    // trailing '/'.
    if (!dir.endsWith(u'/')) dir += u'/';
    st = TTemplateState();
    st.Templet = RecordFromJson(TempletFields(), file.Templet);
    for (const QJsonObject& f : file.Fonts)
        st.FontInfoList.push_back(std::make_unique<TFontInfo>(RecordFromJson(FontInfoFields(), f)));
    for (int i = 0; i < file.Images.size(); ++i) {
        TImagesInfo rec = RecordFromJson(ImagesInfoFields(), file.Images[i]);
        const TTemplatePicture& p = file.Pictures[i];
        // The file's IPath is never used; only a picture placed in `dir` sets it. Pictures written
        // before a later failure are left in `dir`.
        rec.IPath.clear();
        if (!p.FileName.isEmpty()) {
            QString target;
            bool created = false;
            if (!PlacePicture(dir, p, target, created, err)) return false;
            rec.IPath = target;
        }
        st.ImagesInfoList.push_back(std::make_unique<TImagesInfo>(std::move(rec)));
    }
    // A state built this way draws every shown watermark, with no current text or image watermark
    // selected.
    st.MarkDrawMode = mdAll;
    const TTemplet& t = st.Templet;
    // The three border points come from the template row's PD1–PD3 columns.
    st.FPointDatas = {QPointF(t.PD1X, t.PD1Y), QPointF(t.PD2X, t.PD2Y), QPointF(t.PD3X, t.PD3Y)};
    return true;
}
