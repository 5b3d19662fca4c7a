#include "output/OutputRun.h"
#include "output/ErrorList.h"
#include "output/OutputNames.h"
#include "output/RenderOutput.h"
#include "support/FileIdentity.h"
#include "support/ImageDecode.h"
#include "support/SaveFile.h"
#include "support/ThreadCheck.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace {

// What a worker hands back for one image.
struct TWork {
    TImageFileStamp Stamp; // the source as it was read
    TEncodedImage Image;
    QString Error;
};

// True when the file is no longer the version that was read (or is gone).
bool Changed(const QString& path, const TImageFileStamp& read) {
    try {
        return StatImageFile(path) != read;
    } catch (const TImageDecodeError&) {
        return true;
    }
}

TWork ProcessOne(const TRunPlan& plan, int index, QThreadPool& pool) {
    TWork w;
    const QString& source = plan.Files[std::size_t(index)].IFileName;
    try {
        w.Image = RenderOutputImage(source, plan, plan.Seed + std::uint32_t(index), &w.Stamp, &pool);
    } catch (const std::exception& e) {
        w.Error = QString::fromUtf8(e.what());
    }
    return w;
}

// Images handed to the workers and their results, waiting to be committed in order.
class TInFlight {
  public:
    // Notified under the lock: once the count reaches zero, WaitIdle may return and the run
    // (this object with it) may end, so a notify after unlocking could reach a destroyed object.
    void Put(int index, TWork&& w) {
        std::lock_guard lock(FMutex);
        FDone.emplace(index, std::move(w));
        --FRunning;
        FReady.notify_all();
    }
    void Started() {
        std::lock_guard lock(FMutex);
        ++FRunning;
    }
    // Waits for the result of `index`; false when cancelled first.
    bool Take(int index, TWork& w, const std::atomic_bool& cancel) {
        std::unique_lock lock(FMutex);
        for (;;) {
            auto it = FDone.find(index);
            if (it != FDone.end()) {
                w = std::move(it->second);
                FDone.erase(it);
                return true;
            }
            if (cancel.load()) return false;
            FReady.wait_for(lock, std::chrono::milliseconds(50));
        }
    }
    // Every worker that was started has finished (they read the plan and this object).
    void WaitIdle() {
        std::unique_lock lock(FMutex);
        FReady.wait(lock, [this] { return FRunning == 0; });
        FDone.clear();
    }

  private:
    std::mutex FMutex;
    std::condition_variable FReady;
    std::map<int, TWork> FDone;
    int FRunning = 0;
};

class TRunner {
  public:
    TRunner(const TRunPlan& plan, QThreadPool& pool, const std::atomic_bool& cancel,
            const TRunProgressFn& progress)
        : FPlan(plan), FPool(pool), FCancel(cancel), FProgress(progress), FErrors(plan.ErrorListFile) {
        FResult.NextSerial = plan.Options.RStart;
        FProgressState.Total = int(plan.Files.size());
    }

    TRunResult Run() {
        const int n = int(FPlan.Files.size());
        // A few images beyond the busy workers: enough to keep them fed, few enough that
        // memory stays bounded whatever the list's length.
        const int window = std::max(1, FPool.maxThreadCount()) + 1;
        int next = 0;
        bool stopped = false;
        for (int i = 0; i < n && !stopped; ++i) {
            for (; next < n && next < i + window; ++next)
                Dispatch(next);
            TWork w;
            if (!FFlight.Take(i, w, FCancel)) {
                FResult.Cancelled = true;
                break;
            }
            if (FCancel.load()) {
                FResult.Cancelled = true;
                break;
            }
            stopped = !Commit(i, std::move(w));
        }
        FFlight.WaitIdle();
        FResult.Completed = !FResult.Cancelled && !stopped;
        if (FErrors.Count() > 0) FResult.ErrorListFile = FErrors.FileName();
        return FResult;
    }

  private:
    void Dispatch(int index) {
        FFlight.Started();
        ThreadCheck::HandOver();
        FPool.start([this, index] {
            ThreadCheck::TakeOver();
            TWork w;
            if (!FCancel.load()) w = ProcessOne(FPlan, index, FPool);
            FFlight.Put(index, std::move(w));
        });
    }

    void Fail(const QString& source, const QString& message) {
        ++FResult.Failed;
        if (FResult.FirstError.isEmpty()) FResult.FirstError = message;
        if (FPlan.Kind == TRunKind::Batch) {
            QString ignored; // the run goes on whether or not the list could be written
            FErrors.Add(source, message, ignored);
        }
        Report();
    }

    void Report() {
        FProgressState.Committed = FResult.Written + FResult.Failed;
        FProgressState.Written = FResult.Written;
        FProgressState.Failed = FResult.Failed;
        if (FProgress) FProgress(FProgressState);
    }

    // Places one image. False when the run must end here (a failed backup).
    bool Commit(int index, TWork&& w) {
        const TImgFileInfo& item = FPlan.Files[std::size_t(index)];
        const QString& source = item.IFileName;
        // An earlier output of this run may have replaced this source after the worker
        // read it: draw it again from what is there now, as a one-worker run would.
        if (w.Error.isEmpty() && Changed(source, w.Stamp)) w = ProcessOne(FPlan, index, FPool);
        if (!w.Error.isEmpty()) {
            Fail(source, w.Error);
            return true;
        }
        TOutputOptions o = FPlan.Options;
        o.RStart = FResult.NextSerial;
        if (FPlan.Kind == TRunKind::Viewer) {
            const QString target = FPlan.WorkDir + BuildOutputName(source, w.Image.Format, o, o.RStart);
            QString err;
            if (!QDir().mkpath(FPlan.WorkDir) || !WriteFileAtomic(target, w.Image.Bytes, err)) {
                Fail(source, QStringLiteral("无法写入“%1”：%2").arg(QDir::toNativeSeparators(target), err));
                return true;
            }
            FResult.LastOutput = target;
            ++FResult.Written;
            Report();
            return true;
        }

        if (o.BakSource) {
            QString message;
            if (!BackupSource(source, item.IParentPath, FPlan.Kind == TRunKind::Batch, o, message)) {
                FResult.StopMessage = message;
                return false;
            }
        }
        const QString name = BuildOutputName(source, w.Image.Format, o, o.RStart);
        QString target = PlanTargetPath(source, item.IParentPath, name, o, PathExistsOnDisk);
        // An output of this run that stands in for a photo (its source replaced or
        // deleted) is never overwritten by a later output of the same name: that would
        // leave nothing of the earlier photo. It gets a numbered name instead.
        TOutputOptions numbered = o;
        numbered.OverrightExist = false;
        if (o.OverrightExist && FStandIns.contains(QFileInfo(target).absoluteFilePath()))
            target = PlanTargetPath(source, item.IParentPath, name, numbered, PathExistsOnDisk);
        const QString folder = QFileInfo(target).absolutePath();
        if (!QDir().mkpath(folder)) {
            Fail(source, QStringLiteral("无法创建文件夹“%1”").arg(QDir::toNativeSeparators(folder)));
            return true;
        }
        // Only a regular file is ever replaced: a link would send the bytes wherever it
        // points, and a FIFO, a device or a folder is not a picture to overwrite.
        if (const QFileInfo t(target); t.isSymLink() || (t.exists() && !t.isFile())) {
            Fail(source,
                 QStringLiteral("“%1”已存在且不是普通文件，没有写入").arg(QDir::toNativeSeparators(target)));
            return true;
        }
        // Decided before the write: afterwards the target is a new file either way.
        bool replacesSource = IsSameFile(target, source);
        QString err;
        bool written = false;
        if (o.OverrightExist && !FStandIns.contains(QFileInfo(target).absoluteFilePath())) {
            written = WriteFileAtomic(target, w.Image.Bytes, err);
        } else {
            // Without overwriting, a name another program takes meanwhile is left alone
            // and the next free number is tried.
            for (int attempt = 0; attempt < 100 && !written; ++attempt) {
                bool taken = false;
                written = WriteFileNoReplace(target, w.Image.Bytes, taken, err);
                if (!taken) break;
                target = PlanTargetPath(source, item.IParentPath, name, numbered, PathExistsOnDisk);
                replacesSource = false;
            }
        }
        if (!written) {
            Fail(source, QStringLiteral("无法写入“%1”：%2").arg(QDir::toNativeSeparators(target), err));
            return true;
        }
        if (!o.UDRename) ++FResult.NextSerial;
        FResult.LastOutput = target;
        // The output takes the source's place only when it went into the source's own
        // folder under another name; an output sent elsewhere leaves the source alone.
        // A source that is itself an earlier output's stand-in is the only copy of that
        // photo: it stays.
        const bool takesPlace = o.UDExportDir && !replacesSource &&
                                !FStandIns.contains(QFileInfo(source).absoluteFilePath()) &&
                                IsSameFile(folder, QFileInfo(source).absolutePath());
        if (takesPlace && QFileInfo::exists(source)) {
            QFile src(source);
            if (!src.remove()) {
                Fail(source, QStringLiteral("已写入“%1”，但无法删除原图：%2")
                                 .arg(QDir::toNativeSeparators(target), src.errorString()));
                return true;
            }
        }
        if (takesPlace || replacesSource) FStandIns.insert(QFileInfo(target).absoluteFilePath());
        ++FResult.Written;
        Report();
        return true;
    }

    const TRunPlan& FPlan;
    QThreadPool& FPool;
    const std::atomic_bool& FCancel;
    const TRunProgressFn& FProgress;
    TErrorList FErrors;
    TInFlight FFlight;
    QSet<QString> FStandIns; // outputs of this run that took a photo's place
    TRunResult FResult;
    TRunProgress FProgressState;
};

} // namespace

TRunResult RunOutput(const TRunPlan& plan, QThreadPool& pool, const std::atomic_bool& cancel,
                     const TRunProgressFn& progress) {
    TRunner runner(plan, pool, cancel, progress);
    return runner.Run();
}
