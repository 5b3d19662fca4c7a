#include "filelist/FolderWalk.h"

#include "filelist/ExtMatch.h"
#include "filelist/Imgfile.h"
#include "filelist/TrailingChar.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <exception>

QString JoinPath(const QString& folder, const QString& name) {
    if (folder.endsWith(u'/')) return folder + name;
    return folder + u'/' + name;
}

bool CheckFolderReadable(const QString& folder, QString& err) {
    if (folder.isEmpty()) {
        err = QStringLiteral("文件夹路径为空");
        return false;
    }
    const QString shown = QDir::toNativeSeparators(folder);
    const QFileInfo info(folder);
    if (!info.exists()) {
        err = QStringLiteral("文件夹“%1”不存在或已被移走").arg(shown);
        return false;
    }
    if (!info.isDir()) {
        err = QStringLiteral("“%1”不是文件夹").arg(shown);
        return false;
    }
    if (!info.isReadable() || !info.isExecutable()) {
        err = QStringLiteral("无法读取文件夹“%1”，请检查访问权限").arg(shown);
        return false;
    }
    return true;
}

bool TFolderGuard::FirstVisit(const QString& folder) {
    QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty()) real = folder;
    if (FSeen.contains(real)) return false;
    FSeen.insert(real);
    return true;
}

namespace {

// One enumeration walk: the rules, the running totals and the folders seen so far.
class TWalk {
  public:
    TWalk(std::vector<TImgFileInfo>& target, QString& err, int& count, int& remaining,
          const TWalkRules& rules)
        : FTarget(target), FErr(err), FCount(count), FRemaining(remaining), FRules(rules),
          FMatcher(rules.Patterns) {
        FExcludes.reserve(rules.Excludes.size());
        for (const QString& e : rules.Excludes)
            FExcludes.append(AsciiLower(StripTrailingChar(e, u'/')));
    }

    bool Walk(const QString& folder, const QString& base, int depth) {
        if (!CheckFolderReadable(folder, FErr)) return false;
        if (!FGuard.FirstVisit(folder)) return true;
        const QString subBase = depth == 0 ? folder : base;
        const QString fileBase = base.isEmpty() ? folder : base;
        // System entries are listed too (hidden and system files count); what is neither
        // a folder nor a plain file (broken links, pipes, sockets) is passed over below.
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            if (Limited() && FRemaining <= 0) return true;
            const QFileInfo entry = it.nextFileInfo();
            const QString name = entry.fileName();
            if (entry.isDir()) {
                if (!FRules.InclSubDir) continue;
                const QString sub = JoinPath(folder, name);
                if (IsExcluded(sub)) continue;
                if (!Walk(sub, subBase, depth + 1)) return false;
                continue;
            }
            if (!entry.isFile() || !FMatcher.Matches(name)) continue;
            if (FRules.CountOnly) {
                ++FCount;
                continue;
            }
            FTarget.push_back(TImgFileInfo{JoinPath(folder, name), fileBase});
            if (!FRules.All) --FRemaining;
        }
        return true;
    }

  private:
    bool Limited() const { return !FRules.CountOnly && !FRules.All; }
    bool IsExcluded(const QString& sub) const {
        if (FExcludes.isEmpty()) return false;
        return FExcludes.contains(AsciiLower(sub));
    }

    std::vector<TImgFileInfo>& FTarget;
    QString& FErr;
    int& FCount;
    int& FRemaining;
    const TWalkRules& FRules;
    TExtMatcher FMatcher;
    QStringList FExcludes;
    TFolderGuard FGuard;
};

} // namespace

bool WalkFolder(const QString& folder, const QString& baseFolder, std::vector<TImgFileInfo>& target,
                int depth, QString& err, int& count, int& remaining, const TWalkRules& rules) {
    try {
        TWalk walk(target, err, count, remaining, rules);
        return walk.Walk(folder, baseFolder, depth);
    } catch (const std::exception& e) {
        err = QString::fromLocal8Bit(e.what());
        return false;
    }
}
