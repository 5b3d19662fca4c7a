#include "filelist/Imgfile.h"

#include "filelist/FileRows.h"
#include "filelist/FolderWalk.h"
#include "filelist/TrailingChar.h"
#include "settings/Options.h"
#include "store/SqlExec.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

TListQuery BatchListQuery(const TOptions& o) {
    TListQuery q = PreviewListQuery(o);
    q.All = o.UDAddRange;
    return q;
}

TListQuery PreviewListQuery(const TOptions& o) {
    TListQuery q;
    q.InclSubDir = o.InclSubDir;
    q.DspNum = o.UDDspNum;
    return q;
}

QStringList ListExclusions(const QString& workDir, const QString& backupFolder) {
    QStringList out{workDir};
    // Without its '/': the walk compares folder names as it meets them.
    if (!backupFolder.trimmed().isEmpty())
        out << StripTrailingChar(QDir::fromNativeSeparators(backupFolder), u'/');
    return out;
}

void TImgFileList::AddFile(const QString& fullName, const QString& parentPath) {
    FFileList.push_back(TImgFileInfo{fullName, parentPath});
}

void TImgFileList::AddFile(const TImgFileInfo& info) {
    FFileList.push_back(info);
}

void TImgFileList::AddExclude(const QString& folder) {
    FExcludePathList.append(folder);
}

void TImgFileList::AddExt(const QString& pattern) {
    FExtList.append(pattern);
}

void TImgFileList::ClearFileList() {
    FFileList.clear();
    FIndex = -1;
}

void TImgFileList::Clear(bool all) {
    ClearFileList();
    if (!all) return;
    FExcludePathList.clear();
    FExtList.clear();
}

void TImgFileList::Delete(int index) {
    if (index < 0 || index >= GetFileCount()) return;
    FFileList.erase(FFileList.begin() + index);
    FIndex = index - 1;
}

const TImgFileInfo* TImgFileList::Current() const {
    if (FIndex < 0 || FIndex >= GetFileCount()) return nullptr;
    return &FFileList[static_cast<size_t>(FIndex)];
}

QString TImgFileList::GetCurFullFN() const {
    const TImgFileInfo* cur = Current();
    return cur ? cur->IFileName : QString();
}

QString TImgFileList::GetCurFilePath() const {
    const QString name = GetCurFullFN();
    return name.left(name.lastIndexOf(u'/') + 1);
}

QString TImgFileList::GetCurFileName() const {
    const QString name = GetCurFullFN();
    return name.mid(name.lastIndexOf(u'/') + 1);
}

QString TImgFileList::GetCurParentPath() const {
    const TImgFileInfo* cur = Current();
    return cur ? cur->IParentPath : QString();
}

void TImgFileList::CopyFileList(const std::vector<TImgFileInfo>& entries) {
    // Copied first: `entries` may be this list's own.
    std::vector<TImgFileInfo> copy = entries;
    ClearFileList();
    FFileList = std::move(copy);
}

bool TImgFileList::GetFileListFromDir(const QString& folder, bool inclSubDir, bool all, int dspNum,
                                      QString& err) {
    err.clear();
    Clear(false);
    FMisses.Clear();
    int count = 0;
    int remaining = dspNum;
    const TWalkRules rules{false, all, inclSubDir, FExtList, FExcludePathList, FLister};
    return WalkFolder(folder, QString(), FFileList, 0, err, count, remaining, rules, &FMisses);
}

namespace {

struct TListRow {
    qint32 Id = 0;
    QString Path;
    QString PPath;
    bool IsFolder = false;
};

// A folder row's path without its trailing '/', except the root folder itself.
QString FolderText(const QString& path) {
    return path.size() > 1 ? StripTrailingChar(path, u'/') : path;
}

} // namespace

bool TImgFileList::GetFileListFromDB(const QSqlDatabase& db, const TListQuery& query, int& total,
                                     QString& err) {
    return Enumerate(db, query, total, err) == TEnumResult::Done;
}

TImgFileList::TEnumResult TImgFileList::Enumerate(const QSqlDatabase& db, const TListQuery& query, int& total,
                                                  QString& err) {
    const bool inclSubDir = query.InclSubDir, all = query.All, countOnly = query.CountOnly;
    const int dspNum = query.DspNum;
    err.clear();
    total = 0;
    FMisses.Clear();
    if (!countOnly) Clear(false);
    const QString head = countOnly ? QStringLiteral("计算当前选择的图片数量时失败，原因：")
                                   : QStringLiteral("加载图片列表时失败，原因：");

    const bool limited = !countOnly && !all;
    // The marked rows are read before any folder is walked, so the pattern queries never
    // run while this one is still open. Long lists are read again after every change of a
    // mark: a count needs the folder rows only and the number of the others, and a list
    // with a budget no row after those whose files alone spend it.
    std::vector<TListRow> rows;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        auto fail = [&] {
            err = head + EngineMessage(q.lastError());
            total = 0;
            return TEnumResult::StoreFailed;
        };
        if (countOnly) {
            if (!q.exec(
                    QStringLiteral("SELECT COUNT(*) FROM file WHERE IsSel <> 0 AND COALESCE(type, 0) = 0")) ||
                !q.next())
                return fail();
            total = q.value(0).toInt();
        }
        const QString sql = countOnly
                                ? QStringLiteral("SELECT ID, path, ppath, type FROM file "
                                                 "WHERE IsSel <> 0 AND COALESCE(type, 0) <> 0 ORDER BY ID")
                                : QStringLiteral("SELECT ID, path, ppath, type FROM file "
                                                 "WHERE IsSel <> 0 ORDER BY ID");
        if (!q.exec(sql)) return fail();
        int fileRows = 0;
        while ((!limited || fileRows < dspNum) && q.next()) {
            const bool isFolder = q.value(3).toInt() != 0;
            if (!isFolder) ++fileRows;
            rows.push_back(
                TListRow{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), isFolder});
        }
    }

    int remaining = dspNum;
    TEnumResult result = TEnumResult::Done;
    for (const TListRow& row : rows) {
        // Once the budget is spent no later row contributes, and none is even looked at:
        // a vanished folder further down must not fail a list that is already complete.
        if (limited && remaining <= 0) return TEnumResult::Done;
        if (!row.IsFolder) { // never met when counting: those were counted above
            if (!all) --remaining;
            AddFile(row.Path, row.PPath);
            continue;
        }
        QString rowErr;
        if (!GetFolderExts(db, row.Id, FExtList, rowErr)) {
            err = head + rowErr;
            return TEnumResult::StoreFailed;
        }
        // Nothing can match without a marked pattern; a vanished folder then costs nothing.
        if (FExtList.isEmpty()) continue;
        const TWalkRules rules{countOnly, all, inclSubDir, FExtList, FExcludePathList, FLister};
        if (WalkFolder(FolderText(row.Path), FolderText(row.PPath), FFileList, 0, rowErr, total, remaining,
                       rules, &FMisses))
            continue;
        // A count tells how many images remain: a folder that went away counts nothing,
        // the others still count. The first failure is the one reported.
        if (result == TEnumResult::Done) err = head + rowErr;
        result = TEnumResult::FolderFailed;
        if (!countOnly) return result;
    }
    return result;
}

int TImgFileList::GetFileCountFromDB(const QSqlDatabase& db, bool inclSubDir, QString& err) {
    int total = 0;
    TListQuery query;
    query.InclSubDir = inclSubDir;
    query.CountOnly = true;
    if (Enumerate(db, query, total, err) == TEnumResult::StoreFailed) return -1;
    return total;
}
