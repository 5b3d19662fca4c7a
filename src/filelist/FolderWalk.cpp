#include "filelist/FolderWalk.h"

#include "filelist/ExtMatch.h"
#include "filelist/Imgfile.h"
#include "filelist/TrailingChar.h"
#include "support/NameCollator.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <numeric>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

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

bool ListFolderOnDisk(const QString& folder, std::vector<TFolderEntry>& entries, QString& err) {
    entries.clear();
    if (!CheckFolderReadable(folder, err)) return false;
    // Read with the system's own calls: a name that is not valid UTF-8 comes back from Qt
    // changed and then names nothing, so it would vanish from the walk without a word.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(folder).constData()), ::closedir);
    if (!dir) {
        err = QStringLiteral("无法读取文件夹“%1”，请检查访问权限").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    // System entries are listed too (hidden and system files count); what is neither a
    // folder nor a plain file (broken links, pipes, sockets) is left for the caller to pass.
    while (const dirent* d = ::readdir(dir.get())) {
        const QByteArray raw(d->d_name);
        if (raw == "." || raw == "..") continue;
        TFolderEntry e;
        e.Name = QFile::decodeName(raw);
        e.BadName = QFile::encodeName(e.Name) != raw;
        // The entry itself first, then where a link leads: a link to a folder is a folder to
        // a file manager, but the walk must know it is a link. Neither call opens anything.
        struct stat st {};
        if (::fstatat(::dirfd(dir.get()), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            e.IsLink = S_ISLNK(st.st_mode);
            if (e.IsLink && ::fstatat(::dirfd(dir.get()), d->d_name, &st, 0) != 0) st.st_mode = 0; // broken
            e.IsDir = S_ISDIR(st.st_mode);
            e.IsFile = S_ISREG(st.st_mode);
            e.IsSpecial =
                S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
        }
        entries.push_back(std::move(e));
    }
    return true;
}

// ---------------------------------------------------------------- name order

TNameOrder::TNameOrder() : FCollator(std::make_unique<QCollator>(MakeNameCollator())) {}

TNameOrder::~TNameOrder() = default;

namespace {

// Sorts `n` items whose names `nameOf` gives. Each name's key is made once: comparing keys
// costs far less than comparing names through the collator again and again.
template <typename NameOf> std::vector<size_t> NameOrder(const QCollator& collator, size_t n, NameOf nameOf) {
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    if (n < 2) return order;
    std::vector<QCollatorSortKey> keys;
    keys.reserve(n);
    for (size_t i = 0; i < n; ++i)
        keys.push_back(collator.sortKey(nameOf(i)));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int c = keys[a].compare(keys[b]);
        // Names the collator holds equal ("img01", "img1") still get one fixed order.
        return c != 0 ? c < 0 : nameOf(a) < nameOf(b);
    });
    return order;
}

} // namespace

void TNameOrder::Sort(std::vector<TFolderEntry>& entries) const {
    const std::vector<size_t> order =
        NameOrder(*FCollator, entries.size(), [&](size_t i) -> const QString& { return entries[i].Name; });
    std::vector<TFolderEntry> sorted;
    sorted.reserve(entries.size());
    for (size_t i : order)
        sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
}

void TNameOrder::Sort(QStringList& names) const {
    const std::vector<size_t> order =
        NameOrder(*FCollator, static_cast<size_t>(names.size()),
                  [&](size_t i) -> const QString& { return names[qsizetype(i)]; });
    QStringList sorted;
    sorted.reserve(names.size());
    for (size_t i : order)
        sorted.append(names[qsizetype(i)]);
    names = std::move(sorted);
}

// ---------------------------------------------------------------- folder walk

bool TFolderGuard::FirstVisit(const QString& folder) {
    QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty()) real = folder;
    if (FSeen.contains(real)) return false;
    FSeen.insert(real);
    return true;
}

TFolderWalker::TFolderWalker(bool inclSubDir, const QStringList& excludes, TFolderLister lister)
    : FInclSubDir(inclSubDir), FLister(std::move(lister)) {
    if (!FLister) FLister = ListFolderOnDisk;
    FExcludes.reserve(excludes.size());
    for (const QString& e : excludes)
        FExcludes.append(AsciiLower(StripTrailingChar(e, u'/')));
}

bool TFolderWalker::IsExcluded(const QString& sub) const {
    if (FExcludes.isEmpty()) return false;
    return FExcludes.contains(AsciiLower(sub));
}

bool TFolderWalker::Walk(const QString& folder, const QString& base, int depth, const TOnFile& onFile,
                         QString& err) {
    return WalkOne(folder, base, depth, true, onFile, err) != TVisit::Fail;
}

TVisit TFolderWalker::WalkOne(const QString& folder, const QString& base, int depth, bool top,
                              const TOnFile& onFile, QString& err) {
    // A folder seen before (through a link) is not even listed again.
    if (!FGuard.FirstVisit(folder) && !top) return TVisit::Go;
    std::vector<TFolderEntry> entries;
    QString listErr;
    if (!FLister(folder, entries, listErr)) {
        if (top) {
            err = listErr;
            return TVisit::Fail;
        }
        // Below the chosen folder one unreadable folder must not cost all the others.
        if (!FSkipped.contains(folder)) FSkipped.append(folder);
        return TVisit::Go;
    }
    FOrder.Sort(entries);
    const QString subBase = depth == 0 ? folder : base;
    const QString fileBase = base.isEmpty() ? folder : base;
    for (const TFolderEntry& entry : entries) {
        const QString full = JoinPath(folder, entry.Name);
        if (entry.BadName) {
            // Nothing can be opened by this name: said, not passed over in silence.
            if (entry.IsDir && FInclSubDir && !FSkipped.contains(full)) FSkipped.append(full);
            if (entry.IsFile) FBadNames.append(full);
            continue;
        }
        if (entry.IsDir) {
            if (!FInclSubDir || IsExcluded(full)) continue;
            if (entry.IsLink) {
                if (!FLinks.contains(full)) FLinks.append(full);
                continue;
            }
            const TVisit v = WalkOne(full, subBase, depth + 1, false, onFile, err);
            if (v != TVisit::Go) return v;
            continue;
        }
        if (entry.IsSpecial) {
            FNotFiles.append(full);
            continue;
        }
        if (!entry.IsFile) continue;
        const TVisit v = onFile(entry.Name, full, fileBase);
        if (v != TVisit::Go) return v;
    }
    return TVisit::Go;
}

bool WalkFolder(const QString& folder, const QString& baseFolder, std::vector<TImgFileInfo>& target,
                int depth, QString& err, int& count, int& remaining, const TWalkRules& rules,
                TWalkMisses* misses) {
    const bool limited = !rules.CountOnly && !rules.All;
    bool ok = false;
    try {
        const TExtMatcher matcher(rules.Patterns);
        TFolderWalker walker(rules.InclSubDir, rules.Excludes, rules.Lister);
        ok = walker.Walk(
            folder, baseFolder, depth,
            [&](const QString& name, const QString& full, const QString& base) {
                if (!matcher.Matches(name)) return TVisit::Go;
                if (rules.CountOnly) {
                    ++count;
                    return TVisit::Go;
                }
                if (limited && remaining <= 0) return TVisit::Stop;
                target.push_back(TImgFileInfo{full, base});
                if (!rules.All) --remaining;
                return limited && remaining <= 0 ? TVisit::Stop : TVisit::Go;
            },
            err);
        if (misses) {
            const auto add = [](QStringList& to, const QString& name) {
                if (!to.contains(name)) to.append(name);
            };
            const auto matches = [&](const QString& full) {
                return matcher.Matches(full.mid(full.lastIndexOf(u'/') + 1));
            };
            for (const QString& s : walker.Skipped())
                add(misses->Skipped, s);
            for (const QString& l : walker.Links())
                add(misses->Links, l);
            if (!rules.CountOnly) {
                for (const QString& b : walker.BadNames())
                    if (matches(b)) add(misses->BadNames, b);
                for (const QString& f : walker.NotFiles())
                    if (matches(f)) add(misses->NotFiles, f);
            }
        }
    } catch (const std::exception& e) {
        err = QString::fromLocal8Bit(e.what());
        return false;
    }
    return ok;
}
