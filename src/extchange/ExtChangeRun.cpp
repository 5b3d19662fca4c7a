#include "extchange/ExtChangeRun.h"

#include "filelist/ExtMatch.h"
#include "filelist/Imgfile.h"
#include "support/FileNames.h"
#include "support/FileOps.h"
#include "support/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <sys/stat.h>

const QStringList& ExtChangeItems() {
    static const QStringList items = {"*.TBI",  "*.ALI", "*.BMP", "*.JPG",  "*.JPEG", "*.JPE",
                                      "*.JFIF", "*.GIF", "*.TIF", "*.TIFF", "*.PNG"};
    return items;
}

QString ExtChangeItem(int index) {
    const QStringList& items = ExtChangeItems();
    return index >= 0 && index < items.size() ? items[index] : items.front();
}

QString ExtOfText(const QString& text) {
    const QString t = text.trimmed();
    const qsizetype dot = t.indexOf(u'.');
    return AsciiLower(dot < 0 ? t : t.mid(dot));
}

bool IsBackupSubFolderAccepted(const QString& bakDir) {
    const QString t = bakDir.trimmed();
    if (t.isEmpty() || t.startsWith(u'/')) return false;
    // Parts compared trimmed too: " .." would read as ".." to whoever looks at the box.
    for (const QString& part : t.split(u'/', Qt::SkipEmptyParts))
        if (part.trimmed() == u"..") return false;
    // "." and "./." are the target folder itself: its backups would stand beside (and be
    // taken for) the renamed files.
    return QDir::cleanPath(t) != u".";
}

namespace {

// Why the backup sub-folder is refused, or empty.
QString BackupSubFolderRefusal(const QString& bakDir) {
    if (bakDir.trimmed().isEmpty()) return QStringLiteral("请输入备份子文件夹！");
    if (IsBackupSubFolderAccepted(bakDir)) return {};
    return QStringLiteral("备份子文件夹“%1”不可用：它必须是“修改后文件目录”下的子文件夹，"
                          "不能是“.”或“..”，不能以 / 开头，也不能含有“..”！")
        .arg(bakDir);
}

} // namespace

TExtChangeField CheckExtChangeOptions(const TExtChangeOptions& o, QString& text) {
    text.clear();
    if (o.OriginExt == o.ModifyExt) {
        text = QStringLiteral("“原文件扩展”与“修改成扩展”相同，不用修改！");
        return TExtChangeField::ModifyExt;
    }
    if (o.OrginDir.trimmed().isEmpty()) {
        text = QStringLiteral("请输入“源文件目录”！");
        return TExtChangeField::OrginDir;
    }
    if (o.ModifyDir.trimmed().isEmpty()) {
        text = QStringLiteral("请输入“修改后文件目录”！");
        return TExtChangeField::ModifyDir;
    }
    if (o.BakSource) {
        text = BackupSubFolderRefusal(o.BakDir);
        if (!text.isEmpty()) return TExtChangeField::BakDir;
    }
    // A relative target would send the files to wherever the program was started from.
    if (!o.ModifyDir.trimmed().startsWith(u'/')) {
        text = QStringLiteral("“修改后文件目录”必须是完整的路径（以 / 开头）！");
        return TExtChangeField::ModifyDir;
    }
    return TExtChangeField::None;
}

QString ExtChangeBackupFailedText(int code) {
    return QStringLiteral("备份文件失败，请重试！ ") + QString::number(code);
}

QString ExtChangeMoveFailedText(int code) {
    return QStringLiteral("修改扩展名失败，请重试！ ") + QString::number(code);
}

QString ExtChangeRenamedText(int count) {
    return QStringLiteral("命名成功，已经重命名 ") + QString::number(count) +
           QStringLiteral(" 个文件，持续执行... ");
}

QString ExtChangeDoneText(int count) {
    return QStringLiteral("处理完毕，已经重命名 ") + QString::number(count) + QStringLiteral(" 个文件！");
}

QString ExtChangeListFailedHead() {
    return QStringLiteral("获取源文件目录失败，原因：");
}

namespace {

// `folder` + '/' + `rest`, without doubling the '/' of the root folder.
QString Join(const QString& folder, const QString& rest) {
    return folder.endsWith(u'/') ? folder + rest : folder + u'/' + rest;
}

QString FolderOf(const QString& fileName) {
    const qsizetype slash = fileName.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : fileName.left(slash);
}

// The end text counts what failed: otherwise the last failure's status text is
// overwritten by the next success and a long run ends looking clean.
QString FailureSummary(const TExtChangeResult& r) {
    QStringList parts;
    if (r.MoveFailures > 0) parts << QStringLiteral("%1 个文件修改扩展名失败").arg(r.MoveFailures);
    if (r.BackupFailures > 0) parts << QStringLiteral("%1 个文件备份失败").arg(r.BackupFailures);
    if (!r.SkippedFolders.isEmpty())
        parts << QStringLiteral("%1 个子文件夹无法读取，其中的文件未处理").arg(r.SkippedFolders.size());
    if (!r.LinkedFolders.isEmpty())
        parts
            << QStringLiteral("%1 个指向文件夹的链接没有进入，其中的文件未处理").arg(r.LinkedFolders.size());
    if (parts.isEmpty()) return {};
    return QStringLiteral(" 其中 ") + parts.join(QStringLiteral("，")) + QStringLiteral("。");
}

// Makes `folder` (below `root`, or `root` itself) one folder at a time, never through a
// link: the target folder is taken as the user gave it, but a link further down could
// send a backup anywhere. ELOOP when a link stands in the way.
bool MakeFolderBelow(const QString& root, const QString& folder, int& code) {
    code = 0;
    if (!MakeFolderPath(root, code)) return false;
    const QString below = Join(root, QString());
    if (folder == root) return true;
    if (!folder.startsWith(below)) {
        code = EINVAL;
        return false;
    }
    QString path = root;
    for (const QString& part : folder.mid(below.size()).split(u'/', Qt::SkipEmptyParts)) {
        path = Join(path, part);
        const QByteArray name = QFile::encodeName(path);
        if (::mkdir(name.constData(), 0777) == 0) continue;
        if (errno != EEXIST) {
            code = errno;
            return false;
        }
        struct stat st;
        if (::lstat(name.constData(), &st) != 0) {
            code = errno;
            return false;
        }
        if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
            code = S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
            return false;
        }
    }
    return true;
}

// "x.tbi" with n gives "x(n).tbi"; a name without an extension gets the tag at its end.
QString TaggedPath(const QString& path, int n) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    const QString tag = QStringLiteral("(%1)").arg(n);
    return dot <= slash + 1 ? path + tag : path.left(dot) + tag + path.mid(dot);
}

// Copies `source` to `target`, or to the first of "x(1).tbi", "x(2).tbi" ... that is free
// when the name is taken: a backup never replaces a file, not an earlier backup, not the
// user's own. `target` becomes the name used. The name is claimed by the writer's
// no-replace commit, so a file that appears meanwhile is never replaced either.
bool CopyToFreeName(const QString& source, QString& target, int& code) {
    constexpr int kMaxTag = 100000; // past it, something keeps making names: give up
    for (int n = 0; n <= kMaxTag; ++n) {
        const QString candidate = n == 0 ? target : TaggedPath(target, n);
        if (CopyFileNoReplace(source, candidate, code)) {
            target = candidate;
            return true;
        }
        if (code != EEXIST) return false;
    }
    return false;
}

} // namespace

bool MakeExtChangePlan(const TExtChangeOptions& o, TExtChangePlan& plan, QString& err) {
    err.clear();
    plan = TExtChangePlan{};
    plan.FromExt = ExtOfText(o.OriginExt);
    plan.ToExt = ExtOfText(o.ModifyExt);
    plan.InclSubDir = o.InclSubDir;
    plan.BakSource = o.BakSource;
    const QString source = o.OrginDir.trimmed();
    const QString target = o.ModifyDir.trimmed();
    // Folder texts are taken as absolute paths: a relative one would walk (and move
    // files out of) whatever the current folder happens to be.
    if (!source.startsWith(u'/')) {
        err = ExtChangeListFailedHead() +
              QStringLiteral("“%1”不是完整的文件夹路径").arg(QDir::toNativeSeparators(source));
        return false;
    }
    if (!target.startsWith(u'/')) {
        err = QStringLiteral("“%1”不是完整的文件夹路径").arg(QDir::toNativeSeparators(target));
        return false;
    }
    // Cleaned so that the walk's names, the backup folder it must skip and the path
    // below the source folder all agree on one spelling ("//", "/./", a trailing '/').
    plan.ScanFolder = QDir::cleanPath(source);
    plan.TargetRoot = QDir::cleanPath(target);
    if (IsBackupSubFolderAccepted(o.BakDir)) {
        plan.BackupRoot = QDir::cleanPath(Join(plan.TargetRoot, o.BakDir));
    } else if (o.BakSource) {
        // Checked here too: whoever skips the checks must still not back up over the
        // renamed files or outside the target folder.
        err = BackupSubFolderRefusal(o.BakDir);
        return false;
    }
    return true;
}

TExtChangeResult RunExtChange(const TExtChangeOptions& o, const TExtChangeCallbacks& cb) {
    TExtChangeResult result;
    auto status = [&](const QString& text) {
        result.LastStatus = text;
        if (cb.Status) cb.Status(text);
    };

    TExtChangePlan plan;
    QString err;
    if (!MakeExtChangePlan(o, plan, err)) {
        result.ListError = err;
        return result;
    }

    TImgFileList list;
    list.Clear(true);
    // The backup folder is skipped whether or not backups are on: it holds earlier copies.
    if (!plan.BackupRoot.isEmpty()) {
        list.AddExclude(plan.BackupRoot);
        // The same folder reached through another spelling (a linked folder) is skipped too.
        const QString realScan = QFileInfo(plan.ScanFolder).canonicalFilePath();
        const QString realBackup = QFileInfo(plan.BackupRoot).canonicalFilePath();
        if (!realScan.isEmpty() && !realBackup.isEmpty() && realBackup.startsWith(Join(realScan, QString())))
            list.AddExclude(Join(plan.ScanFolder, realBackup.mid(Join(realScan, QString()).size())));
    }
    list.AddExt(plan.FromExt);
    if (!list.GetFileListFromDir(plan.ScanFolder, plan.InclSubDir, true, 0, err)) {
        result.ListError = ExtChangeListFailedHead() + err;
        return result;
    }
    result.Listed = true;
    result.SkippedFolders = list.SkippedFolders();
    result.LinkedFolders = list.LinkedFolders();
    result.Total = list.GetFileCount();
    if (cb.Listed) cb.Listed(result.Total);

    const QString sourceRoot = Join(plan.ScanFolder, QString());
    // Temporaries a killed run left in the folders this run writes into go, once per folder.
    QSet<QString> cleaned;
    auto readyFolder = [&cleaned](const QString& folder, int& code) {
        if (!MakeFolderPath(folder, code)) return false;
        if (!cleaned.contains(folder)) {
            cleaned.insert(folder);
            RemoveStaleTempFiles(folder);
        }
        return true;
    };
    result.Items.reserve(static_cast<size_t>(result.Total));
    for (int i = 0; i < result.Total; ++i) {
        if (cb.Cancelled && cb.Cancelled()) {
            result.Cancelled = true;
            break;
        }
        if (cb.Progress) cb.Progress(i + 1, result.Total);
        list.SetIndex(i);
        TExtChangeItem item;
        item.Source = list.GetCurFullFN();
        // The walk matches by containment; only the very extension is renamed.
        if (AsciiLower(FileExtOf(item.Source)) != plan.FromExt) {
            result.Items.push_back(item);
            continue;
        }
        // The path below the source folder: the folder's text taken off the front only,
        // never wherever else it recurs further down.
        if (!item.Source.startsWith(sourceRoot)) {
            item.Outcome = TExtChangeItem::Failed;
            item.MoveCode = EINVAL;
            ++result.MoveFailures;
            status(ExtChangeMoveFailedText(item.MoveCode));
            result.Items.push_back(item);
            continue;
        }
        const QString relative = item.Source.mid(sourceRoot.size());

        if (plan.BakSource) {
            item.Backup = Join(plan.BackupRoot, relative);
            int code = 0;
            if (!MakeFolderBelow(plan.TargetRoot, FolderOf(item.Backup), code) ||
                !readyFolder(FolderOf(item.Backup), code) ||
                !CopyToFreeName(item.Source, item.Backup, code)) {
                item.BackupCode = code;
                ++result.BackupFailures;
                status(ExtChangeBackupFailedText(code));
            }
        }

        const qsizetype slash = relative.lastIndexOf(u'/');
        const QString newName = RemoveFileExt(relative.mid(slash + 1)) + plan.ToExt;
        item.Destination = Join(plan.TargetRoot, relative.left(slash + 1) + newName);
        int code = 0;
        // Already under its new name (same folder, same spelling): nothing to move.
        const bool inPlace = item.Destination == item.Source;
        if (inPlace || (readyFolder(FolderOf(item.Destination), code) &&
                        MoveFileNoReplace(item.Source, item.Destination, code))) {
            item.Outcome = TExtChangeItem::Renamed;
            ++result.Renamed;
            status(ExtChangeRenamedText(result.Renamed));
        } else {
            item.Outcome = TExtChangeItem::Failed;
            item.MoveCode = code;
            ++result.MoveFailures;
            status(ExtChangeMoveFailedText(code));
        }
        result.Items.push_back(item);
    }

    status(ExtChangeDoneText(result.Renamed) + FailureSummary(result));
    return result;
}
