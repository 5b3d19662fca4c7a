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

TWork ProcessOne(const TRunPlan& plan, int index, QThreadPool& pool, const std::atomic_bool& cancel) {
    // A stop reaches into the decode of a large picture, not only between two images.
    const TDecodeCancelScope stoppable(&cancel);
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
        FProgressState.Total = int(plan.Files.size() + plan.Unlisted.size());
        for (const TImgFileInfo& f : plan.Files)
            FPhotos.insert(Key(f.IFileName));
        for (const QString& f : plan.OtherPhotos)
            FPhotos.insert(Key(f));
    }

    TRunResult Run() {
        const int n = int(FPlan.Files.size());
        // A few images beyond the busy workers: enough to keep them fed, few enough that
        // memory stays bounded whatever the list's length.
        const int window = std::max(1, FPool.maxThreadCount()) + 1;
        for (const TUnlisted& u : FPlan.Unlisted)
            Fail(u.Name, u.Message);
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
            if (!FCancel.load()) w = ProcessOne(FPlan, index, FPool, FCancel);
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
        if (FPlan.Committed) FPlan.Committed(source, QString(), message);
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
        if (w.Error.isEmpty() && Changed(source, w.Stamp)) {
            w = ProcessOne(FPlan, index, FPool, FCancel);
            // Stopped while drawing it again: the image is not a failure, the run just ends.
            if (FCancel.load()) {
                FResult.Cancelled = true;
                return false;
            }
        }
        if (!w.Error.isEmpty()) {
            Fail(source, w.Error);
            return true;
        }
        TOutputOptions o = FPlan.Options;
        o.RStart = FResult.NextSerial;
        if (FPlan.Kind == TRunKind::Viewer) {
            const QString target = FPlan.WorkDir + BuildOutputName(source, w.Image.Format, o, o.RStart);
            QString err;
            if (QDir().mkpath(FPlan.WorkDir)) RemoveStaleTempFilesOnce(FPlan.WorkDir);
            if (!QFileInfo(FPlan.WorkDir).isDir() || !WriteFileAtomic(target, w.Image.Bytes, err)) {
                Fail(source, QStringLiteral("无法写入“%1”：%2").arg(QDir::toNativeSeparators(target), err));
                return true;
            }
            FResult.LastOutput = target;
            ++FResult.Written;
            if (FPlan.Committed) FPlan.Committed(source, target, QString());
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
        // A source with frames or pages the output does not carry is never replaced or
        // deleted by it: that would lose the other frames.
        const bool fewerFrames = w.Image.Frames < w.Image.SourceFrames;
        // Overwriting never reaches a photo of this run other than the one being placed
        // (a later one not read yet, an earlier one that failed or stayed) nor an output
        // that stands in for a photo: either would leave nothing of that photo. Such a
        // name gets the next free number instead.
        TOutputOptions numbered = o;
        numbered.OverrightExist = false;
        const bool replace = o.OverrightExist && !IsProtected(target, source, fewerFrames);
        if (o.OverrightExist && !replace)
            target = PlanTargetPath(source, item.IParentPath, name, numbered, PathExistsOnDisk);
        const QString folder = QFileInfo(target).absolutePath();
        if (!QDir().mkpath(folder)) {
            Fail(source, QStringLiteral("无法创建文件夹“%1”").arg(QDir::toNativeSeparators(folder)));
            return true;
        }
        // What a killed run left of its temporaries in this folder goes before we add ours.
        RemoveStaleTempFilesOnce(folder);
        // Only a regular file is ever replaced: a link would send the bytes wherever it
        // points, and a FIFO, a device or a folder is not a picture to overwrite.
        if (const QFileInfo t(target); t.isSymLink() || (t.exists() && !t.isFile())) {
            Fail(source,
                 QStringLiteral("“%1”已存在且不是普通文件，没有写入").arg(QDir::toNativeSeparators(target)));
            return true;
        }
        // The serial this output uses is on disk before the output can be seen, so a run
        // killed after it never hands the same number to the next run.
        if (!o.UDRename && FPlan.SaveSerial) {
            QString err;
            if (!FPlan.SaveSerial(FResult.NextSerial + 1, err)) {
                FResult.StopMessage = QStringLiteral("无法保存序列号，已停止：") + err;
                return false;
            }
        }
        // Decided before the write: afterwards the target is a new file either way.
        bool replacesSource = IsSameFile(target, source);
        QString err;
        bool written = false;
        if (replace) {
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
        const bool inOwnFolder = o.UDExportDir && !replacesSource && !FStandIns.contains(Key(source)) &&
                                 IsSameFile(folder, QFileInfo(source).absolutePath());
        const bool takesPlace = inOwnFolder && !fewerFrames;
        if (inOwnFolder && fewerFrames)
            FResult.Notes << QStringLiteral("“%1”有 %2 帧（页），输出“%3”只有 %4 帧，原图保留。")
                                 .arg(QDir::toNativeSeparators(source))
                                 .arg(w.Image.SourceFrames)
                                 .arg(QFileInfo(target).fileName())
                                 .arg(w.Image.Frames);
        if (takesPlace && QFileInfo::exists(source)) {
            QFile src(source);
            if (!src.remove()) {
                Fail(source, QStringLiteral("已写入“%1”，但无法删除原图：%2")
                                 .arg(QDir::toNativeSeparators(target), src.errorString()));
                return true;
            }
        }
        if (takesPlace || replacesSource) {
            FPhotos.remove(Key(source));
            FStandIns.insert(Key(target));
        }
        ++FResult.Written;
        if (FPlan.Committed) FPlan.Committed(source, target, QString());
        Report();
        return true;
    }

    static QString Key(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

    // Whether writing over `target` could lose a photo: a source of this run other than
    // `source` itself (and `source` too when the output lacks some of its frames), or an
    // output that stands in for one.
    bool IsProtected(const QString& target, const QString& source, bool fewerFrames) const {
        const QString t = Key(target);
        if (FStandIns.contains(t)) return true;
        if (!FPhotos.contains(t)) return false;
        return fewerFrames || t != Key(source);
    }

    const TRunPlan& FPlan;
    QThreadPool& FPool;
    const std::atomic_bool& FCancel;
    const TRunProgressFn& FProgress;
    TErrorList FErrors;
    TInFlight FFlight;
    QSet<QString> FStandIns; // outputs of this run that took a photo's place
    QSet<QString> FPhotos;   // sources of this run still where the list found them
    TRunResult FResult;
    TRunProgress FProgressState;
};

} // namespace

void AddUnlisted(TRunPlan& plan, const QStringList& skippedFolders, const QStringList& badNames) {
    for (const QString& f : skippedFolders)
        plan.Unlisted.push_back({f, QStringLiteral("无法读取这个文件夹，其中的图片没有处理")});
    for (const QString& f : badNames)
        plan.Unlisted.push_back({f, QStringLiteral("文件名不是有效的 UTF-8 编码，无法打开")});
}

TRunResult RunOutput(const TRunPlan& plan, QThreadPool& pool, const std::atomic_bool& cancel,
                     const TRunProgressFn& progress) {
    TRunner runner(plan, pool, cancel, progress);
    return runner.Run();
}
