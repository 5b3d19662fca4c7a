/*
 * Shows two row sets to the file grid as a two-level tree. Each row of the files set is a
 * top-level row. Each row of the extension set whose fid matches the ID of a folder row becomes a
 * child of that row. Rebuild redoes the field positions, the id-to-row map and the per-folder
 * child lists whenever a reset ends; nested resets from both sets are counted so the view sees one
 * begin and end. A child index carries its parent's row plus one as its internal id, and a
 * top-level index carries 0. Checking the first column writes IsSel back through the row set.
 */
#include "filelist/ui/FileGridModel.h"

#include "store/StoreError.h"

#include <QBrush>
#include <QColor>

namespace {

// A folder row's Ext value is compared with this text to colour it blue.
const QString kFolderText = QStringLiteral("文件夹");

// Null counts as false, and any non-zero integer value counts as true: 1 and -1 are both marked, 0
// is not.
bool IsTrue(const QVariant& v) {
    return !v.isNull() && v.toLongLong() != 0;
}

} // namespace

TFileGridModel::TFileGridModel(TRowSet& files, TRowSet& exts, QObject* parent)
    : QAbstractItemModel(parent), FFiles(&files), FExts(&exts) {
    for (TRowSet* rs : {&files, &exts}) {
        connect(rs, &TRowSet::AboutToReset, this, &TFileGridModel::BeginReset);
        connect(rs, &TRowSet::Reset, this, &TFileGridModel::EndReset);
        // A view going away must not leave a model that reads freed rows.
        connect(rs, &QObject::destroyed, this, [this] {
            // Both sets are dropped even when only one goes. Rebuild then finds no row set and
            // leaves zero rows.
            beginResetModel();
            FFiles.clear();
            FExts.clear();
            Rebuild();
            endResetModel();
        });
    }
    // Passed on as a whole-row change, but never during a reset, when the rows are about to be
    // rebuilt anyway.
    connect(&files, &TRowSet::RowChanged, this, [this](int row) {
        if (FResetDepth == 0 && row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
    });
    connect(&exts, &TRowSet::RowChanged, this, &TFileGridModel::ExtRowChanged);
    Rebuild();
}

void TFileGridModel::BeginReset() {
    // Both sets can reset together. Only the outermost begin and end reach the view: begins take
    // the depth 0→1→2, ends take it 2→1→0, and Rebuild runs once. An end with no matching begin is
    // ignored.
    if (FResetDepth++ == 0) beginResetModel();
}

void TFileGridModel::EndReset() {
    if (FResetDepth == 0) return;
    if (--FResetDepth == 0) {
        Rebuild();
        endResetModel();
    }
}

// Field positions are looked up by name every time, since a reset may change the columns. A
// missing field or row set gives -1, which FileValue and the checks below turn into empty values.
void TFileGridModel::Rebuild() {
    FRowById.clear();
    FChildren.clear();
    FExtPos.clear();
    auto field = [](TRowSet* rs, const char* name) { return rs ? rs->FieldIndex(QLatin1String(name)) : -1; };
    TRowSet* f = FFiles.data();
    TRowSet* e = FExts.data();
    FfId = field(f, "ID");
    FfIsSel = field(f, "IsSel");
    FfType = field(f, "type");
    FfPath1 = field(f, "path1");
    FfPath = field(f, "path");
    FfExt = field(f, "Ext");
    FfOriPixel = field(f, "OriPixel");
    FfOriSize = field(f, "OriSize");
    FfCurPixel = field(f, "CurPixel");
    FfCurSize = field(f, "CurSize");
    FeId = field(e, "ID");
    FeFid = field(e, "fid");
    FeIsSel = field(e, "IsSel");
    FeExt = field(e, "Ext");

    const int files = f ? f->RecordCount() : 0;
    // One child list per file row, so FChildren's size is the top-level row count.
    FChildren.resize(files);
    if (FfId >= 0)
        for (int r = 0; r < files; ++r)
            FRowById.insert(f->ValueAt(r, FfId).toInt(), r);
    const int exts = e ? e->RecordCount() : 0;
    // Every extension row starts unplaced as {-1,-1}. Without an fid field, no folder gets
    // children.
    FExtPos.assign(exts, {-1, -1});
    if (FeFid < 0) return;
    for (int x = 0; x < exts; ++x) {
        const int fileRow = FRowById.value(e->ValueAt(x, FeFid).toInt(), -1);
        // Only folder rows expand; a stray extension row under a file row stays hidden.
        if (fileRow < 0 || !IsFolderRow(fileRow)) continue;
        // Records the parent row and the position under it for ExtRowChanged. For example, the
        // third extension placed under file row 4 gets {4, 2}.
        FExtPos[x] = {fileRow, static_cast<int>(FChildren[fileRow].size())};
        FChildren[fileRow].push_back(x);
    }
}

void TFileGridModel::ExtRowChanged(int extRow) {
    // Unplaced rows, and rows out of range after a change in size, send no signal.
    if (FResetDepth != 0 || extRow < 0 || extRow >= static_cast<int>(FExtPos.size())) return;
    const auto [fileRow, pos] = FExtPos[extRow];
    if (fileRow < 0) return;
    const QModelIndex parent = index(fileRow, 0);
    emit dataChanged(index(pos, 0, parent), index(pos, kColumnCount - 1, parent));
}

QVariant TFileGridModel::FileValue(int row, int field) const {
    if (!FFiles || field < 0) return {};
    return FFiles->ValueAt(row, field);
}

bool TFileGridModel::IsFolderRow(int fileRow) const {
    return IsTrue(FileValue(fileRow, FfType));
}

qint32 TFileGridModel::FileId(int fileRow) const {
    return FileValue(fileRow, FfId).toInt();
}

int TFileGridModel::FileRowOf(qint32 id) const {
    return FRowById.value(id, -1);
}

// Maps a child index back to an extension-set row: internal id minus one is the folder row, and
// the index's row picks from that folder's list. Returns -1 when anything is out of range or the
// index comes from another model.
int TFileGridModel::ExtViewRow(const QModelIndex& index) const {
    if (!IsExtRow(index) || index.model() != this) return -1;
    const int fileRow = static_cast<int>(index.internalId()) - 1;
    if (fileRow < 0 || fileRow >= static_cast<int>(FChildren.size())) return -1;
    const auto& kids = FChildren[fileRow];
    return index.row() >= 0 && index.row() < static_cast<int>(kids.size()) ? kids[index.row()] : -1;
}

bool TFileGridModel::IsMarked(const QModelIndex& index) const {
    if (!index.isValid()) return false;
    if (IsExtRow(index)) {
        const int x = ExtViewRow(index);
        return x >= 0 && FExts && IsTrue(FExts->ValueAt(x, FeIsSel));
    }
    return IsTrue(FileValue(index.row(), FfIsSel));
}

QModelIndex TFileGridModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= kColumnCount) return {};
    // Top-level indexes carry 0, and children carry their parent's row plus one. parent() can
    // therefore rebuild the parent without a lookup.
    if (!parent.isValid()) return row < rowCount() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // Only column 0 of a top-level row has children; extension rows never do.
    if (IsExtRow(parent) || parent.column() != 0 || parent.model() != this) return {};
    if (row >= rowCount(parent)) return {};
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex TFileGridModel::parent(const QModelIndex& child) const {
    if (!IsExtRow(child)) return {};
    return createIndex(static_cast<int>(child.internalId()) - 1, 0, quintptr(0));
}

int TFileGridModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(FChildren.size());
    if (IsExtRow(parent) || parent.column() != 0) return 0;
    const int r = parent.row();
    return r >= 0 && r < static_cast<int>(FChildren.size()) ? static_cast<int>(FChildren[r].size()) : 0;
}

int TFileGridModel::columnCount(const QModelIndex&) const {
    return kColumnCount;
}

bool TFileGridModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant TFileGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this) return {};
    const int c = index.column();
    if (IsExtRow(index)) {
        // Extension rows show only a check in colIsSel and their Ext text in colName. Their
        // tooltips are the detail captions of those two headers.
        const int x = ExtViewRow(index);
        if (x < 0 || !FExts) return {};
        switch (role) {
        case Qt::CheckStateRole:
            return c == colIsSel ? QVariant(IsTrue(FExts->ValueAt(x, FeIsSel)) ? Qt::Checked : Qt::Unchecked)
                                 : QVariant();
        case Qt::DisplayRole:
            return c == colName ? FExts->ValueAt(x, FeExt).toString() : QVariant();
        case Qt::ToolTipRole:
            return c == colIsSel ? headerData(colIsSel, Qt::Horizontal, kDetailCaptionRole)
                                 : headerData(colName, Qt::Horizontal, kDetailCaptionRole);
        case kIdRole:
            return FExts->ValueAt(x, FeId).toInt();
        default:
            return {};
        }
    }
    const int r = index.row();
    if (!FFiles || r >= FFiles->RecordCount()) return {};
    // Columns with no mapping, colIsSel among them, keep -1 and show no text.
    int field = -1;
    switch (c) {
    case colName:
        field = FfPath1;
        break;
    case colExt:
        field = FfExt;
        break;
    case colOriPixel:
        field = FfOriPixel;
        break;
    case colOriSize:
        field = FfOriSize;
        break;
    case colCurPixel:
        field = FfCurPixel;
        break;
    case colCurSize:
        field = FfCurSize;
        break;
    case colId:
        field = FfId;
        break;
    default:
        break;
    }
    switch (role) {
    case Qt::CheckStateRole:
        return c == colIsSel ? QVariant(IsTrue(FileValue(r, FfIsSel)) ? Qt::Checked : Qt::Unchecked)
                             : QVariant();
    case Qt::DisplayRole: {
        if (field < 0) return {};
        const QVariant v = FileValue(r, field);
        // A null field is shown as an empty text, not as "0" or nothing.
        return v.isNull() ? QString() : v.toString();
    }
    case Qt::ForegroundRole:
        // The folder marker stands out from the extensions around it.
        if (c == colExt && IsFolderRow(r) && FileValue(r, FfExt).toString() == kFolderText)
            return QBrush(QColor(Qt::blue));
        return {};
    case Qt::ToolTipRole:
        return c == colName ? FileValue(r, FfPath1) : QVariant();
    case kIdRole:
        return FileValue(r, FfId).toInt();
    default:
        return {};
    }
}

QVariant TFileGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    if (role == Qt::DisplayRole) {
        // One caption per column, in column order. This is the one place the grid's heading texts
        // are set.
        static const char* const captions[kColumnCount] = {
            "加水印", "文件(文件夹)名", "扩展名", "原始尺寸", "原始大小", "现在尺寸", "现在大小", "ID"};
        return QString::fromUtf8(captions[section]);
    }
    // Only colIsSel and colName have a detail caption; extension rows use them as tooltips.
    if (role == kDetailCaptionRole) {
        if (section == colIsSel) return QStringLiteral("请选择需要加水印的文件扩展名");
        if (section == colName) return QStringLiteral("可选的文件扩展名");
        return {};
    }
    return {};
}

Qt::ItemFlags TFileGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Extension rows, file rows and folders without extensions get no expander.
    if (IsExtRow(index) || !IsFolderRow(index.row()) || rowCount(index.sibling(index.row(), 0)) == 0)
        f |= Qt::ItemNeverHasChildren;
    if (index.column() == colIsSel) f |= Qt::ItemIsUserCheckable;
    return f;
}

bool TFileGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only a check change in colIsSel is taken. A value other than Qt::Checked unmarks.
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != colIsSel || index.model() != this)
        return false;
    QString err;
    // A failure reports the store's message through PostFailed; a success emits MarkEdited.
    if (!SetMark(index, value.toInt() == Qt::Checked, err)) {
        emit PostFailed(err);
        return false;
    }
    emit MarkEdited();
    return true;
}

// Moves the row set to the row, then edits, sets IsSel and posts, leaving the row set on that row.
// A TStoreError from any step is caught and its text put in err. A failed move returns false with
// err left empty.
bool TFileGridModel::SetMark(const QModelIndex& index, bool marked, QString& err) {
    err.clear();
    TRowSet* rs = IsExtRow(index) ? FExts.data() : FFiles.data();
    const int row = IsExtRow(index) ? ExtViewRow(index) : index.row();
    if (!rs || row < 0) return false;
    try {
        if (!rs->MoveTo(row)) return false;
        rs->Edit();
        rs->SetField(QStringLiteral("IsSel"), marked);
        rs->Post();
    } catch (const TStoreError& e) {
        err = e.Message();
        return false;
    }
    return true;
}
