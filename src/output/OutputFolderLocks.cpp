#include "output/OutputFolderLocks.h"
#include "output/OutputNames.h"
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <chrono>
#include <random>
#include <sys/resource.h>
#include <thread>

namespace {

QString Clean(const QString& folder) {
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// The folder itself when it exists, else its nearest existing parent.
QString Existing(QString folder) {
    while (!QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).path();
        if (up == folder) break;
        folder = up;
    }
    return folder;
}

// The folders above `folder`, nearest first, up to the root.
QStringList Above(const QString& folder) {
    QStringList out;
    QString f = folder;
    for (;;) {
        const QString up = QFileInfo(f).path();
        if (up == f || up.isEmpty()) break;
        out << up;
        f = up;
    }
    return out;
}

// Each lock holds a descriptor: a run over many folders must not run out of them.
void RaiseDescriptorLimitOnce() {
    static const bool done = [] {
        rlimit lim{};
        if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
            lim.rlim_cur = lim.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &lim);
        }
        return true;
    }();
    (void)done;
}

} // namespace

QStringList OutputFolders(const TRunPlan& plan) {
    QStringList folders;
    QSet<QString> seen;
    const auto add = [&](const QString& f) {
        if (f.isEmpty()) return;
        const QString c = Clean(f);
        if (!seen.contains(c)) {
            seen.insert(c);
            folders << c;
        }
    };
    if (plan.Files.empty()) return folders;
    if (plan.Kind == TRunKind::Viewer) {
        add(plan.WorkDir);
        return folders;
    }
    const TOutputOptions& o = plan.Options;
    if (o.UDExportDir) {
        // In place: outputs land in each base folder and the folders below it.
        for (const TImgFileInfo& f : plan.Files)
            add(f.IParentPath.isEmpty() ? QFileInfo(f.IFileName).path() : f.IParentPath);
    } else {
        add(o.ExportOtherDir);
    }
    if (o.BakSource) add(o.BakDir);
    folders.sort();
    return folders;
}

void MakeOutputRoot(const TRunPlan& plan) {
    if (plan.Kind != TRunKind::Viewer && !plan.Files.empty() && !plan.Options.UDExportDir &&
        !plan.Options.ExportOtherDir.isEmpty())
        QDir().mkpath(plan.Options.ExportOtherDir);
}

bool TOutputFolderLocks::TryAll(const QStringList& own, const QStringList& above, bool shared,
                                QString& busyFolder, QString& err) {
    // Own folders first: a folder that is also above another one is then held as its own.
    const auto take = [&](const QString& folder, bool sharedLock) {
        TFolderLock lock;
        lock.SetShared(sharedLock);
        bool busy = false;
        if (!lock.TryLock(folder, busy, err)) {
            if (busy) busyFolder = folder;
            return false;
        }
        FLocks.push_back(std::move(lock));
        return true;
    };
    for (const QString& f : own)
        if (!take(f, shared)) return false;
    for (const QString& f : above)
        if (!take(f, true)) return false;
    return true;
}

bool TOutputFolderLocks::Take(const QStringList& folders, bool shared, bool wait,
                              const std::atomic_bool& cancel,
                              const std::function<void(const QString& folder)>& waiting, QString& busyFolder,
                              QString& err) {
    busyFolder.clear();
    err.clear();
    Release();
    RaiseDescriptorLimitOnce();
    QStringList own, above;
    QSet<QString> seen;
    // A folder that is not there yet (a backup folder that could not be made) is covered
    // by a shared lock on the nearest one that is: an exclusive one there could shut out
    // every run on the machine ("/"), for a folder that the run will make or fail on.
    QStringList missing;
    for (const QString& f : folders) {
        const QString c = Clean(f);
        const QString e = Existing(c);
        if (seen.contains(e)) continue;
        seen.insert(e);
        (e == c ? own : missing) << e;
    }
    for (const QString& f : own + missing)
        for (const QString& up : Above(f))
            if (!seen.contains(up)) {
                seen.insert(up);
                above << up;
            }
    own.sort();
    above << missing;
    above.sort();
    std::minstd_rand jitter(std::random_device{}());
    bool told = false;
    for (;;) {
        if (TryAll(own, above, shared, busyFolder, err)) return true;
        Release();
        if (busyFolder.isEmpty() || !wait) return false;
        if (!told && waiting) waiting(busyFolder);
        told = true;
        if (cancel.load()) {
            busyFolder.clear();
            return false;
        }
        // All let go before the wait, so two runs each holding what the other wants never
        // wait for ever; a little jitter keeps them from meeting again in step.
        std::this_thread::sleep_for(std::chrono::milliseconds(80 + jitter() % 80));
        if (cancel.load()) {
            busyFolder.clear();
            return false;
        }
        busyFolder.clear();
    }
}

QString TOutputFolderLocks::BusyMessage(const QString& folder) {
    return QStringLiteral("另一个添加水印的任务正在向文件夹“%1”写入，请等它结束后再试。")
        .arg(QDir::toNativeSeparators(folder));
}
