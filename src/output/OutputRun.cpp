#include "output/OutputRun.h"
#include "output/Backup.h"
#include "output/ErrorList.h"
#include "output/OutputNames.h"
#include "output/RenderOutput.h"
#include "support/FileIdentity.h"
#include "support/ImageDecode.h"
#include "support/OrderedWork.h"
#include "support/SaveFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThreadPool>
#include <optional>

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

// What happens when the chosen name is taken.
enum class TCollision {
    Replace,        // the file there is written over
    NextFreeNumber, // the name gets the next free number
};

// Where one output goes.
struct TPlacement {
    QString Name;   // the output's file name, before any number is added
    QString Target; // the full path it is written to
    TCollision Policy = TCollision::NextFreeNumber;
    // The output lacks frames or pages of its source: the source is never replaced or
    // deleted by it, as that would lose the other frames.
    bool FewerFrames = false;
    bool ReplacesSource = false; // the target is the source file itself
};

class TRunner {
  public:
    TRunner(const TRunPlan& plan, QThreadPool& pool, const TCancelToken& token,
            const TRunProgressFn& progress)
        : FPlan(plan), FPool(pool), FCancel(token.Flag()), FToken(token), FProgress(progress),
          FErrors(plan.ErrorListFile) {
        FResult.NextSerial = plan.Options.RStart;
        FProgressState.Total = int(plan.Files.size() + plan.Unlisted.size());
        for (const TImgFileInfo& f : plan.Files)
            FPhotos.insert(Key(f.IFileName));
        for (const QString& f : plan.OtherPhotos)
            FPhotos.insert(Key(f));
    }

    TRunResult Run() {
        const int n = int(FPlan.Files.size());
        for (const TUnlisted& u : FPlan.Unlisted)
            Fail(u.Name, u.Message);
        const int workers = std::max(1, FPool.maxThreadCount());
        // A few images beyond the busy workers: enough to keep them fed, few enough that
        // memory stays bounded whatever the list's length.
        TOrderedWork<TWork> work(n, workers + 1, [this](int index) {
            return FCancel.load() ? TWork{} : ProcessOne(FPlan, index, FPool, FCancel);
        });
        // A stop wakes the wait for the next picture at once.
        const TCancelToken::TWatch watch(FToken, [&work] { work.Cancel(); });
        work.Start(FPool, workers);
        bool stopped = false;
        for (int i = 0; i < n && !stopped; ++i) {
            std::optional<TWork> w = work.Take();
            if (!w || FCancel.load()) {
                FResult.Cancelled = true;
                break;
            }
            stopped = !Commit(i, std::move(*w));
        }
        // Workers read the plan and this runner: none may outlive the run.
        work.Cancel();
        work.WaitIdle();
        FResult.Completed = !FResult.Cancelled && !stopped;
        if (FErrors.Count() > 0) FResult.ErrorListFile = FErrors.FileName();
        return FResult;
    }

  private:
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

    void Succeed(const QString& source, const QString& target) {
        ++FResult.Written;
        if (FPlan.Committed) FPlan.Committed(source, target, QString());
        Report();
    }

    void Report() {
        FProgressState.Committed = FResult.Written + FResult.Failed;
        FProgressState.Written = FResult.Written;
        FProgressState.Failed = FResult.Failed;
        if (FProgress) FProgress(FProgressState);
    }

    // Places one image. False when the run must end here (a failed backup or serial, a stop).
    bool Commit(int index, TWork&& w) {
        const TImgFileInfo& item = FPlan.Files[std::size_t(index)];
        const QString& source = item.IFileName;
        if (!RedrawIfChanged(index, w)) return false;
        if (!w.Error.isEmpty()) {
            Fail(source, w.Error);
            return true;
        }
        TOutputOptions o = FPlan.Options;
        o.RStart = FResult.NextSerial;
        if (FPlan.Kind == TRunKind::Viewer) {
            CommitViewer(source, w.Image, o);
            return true;
        }
        if (o.BakSource) {
            QString message;
            if (!BackupSource(source, item.IParentPath, FPlan.Kind == TRunKind::Batch, o, message)) {
                FResult.StopMessage = message;
                return false;
            }
        }
        TPlacement p = ChooseTarget(item, w.Image, o);
        const QString folder = QFileInfo(p.Target).absolutePath();
        if (!PrepareTarget(source, p.Target, folder)) return true;
        // The serial this output uses is on disk before the output can be seen, so a run
        // killed after it never hands the same number to the next run.
        if (!o.UDRename && !SaveNextSerial()) return false;
        if (!PlaceFile(item, o, w.Image, p)) return true;
        if (!o.UDRename) ++FResult.NextSerial;
        FResult.LastOutput = p.Target;
        if (!RetireSource(source, folder, o, w.Image, p)) return true;
        Succeed(source, p.Target);
        return true;
    }

    // An earlier output of this run may have replaced this source after the worker read
    // it: draw it again from what is there now, as a one-worker run would. False when
    // stopped meanwhile: the image is not a failure, the run just ends.
    bool RedrawIfChanged(int index, TWork& w) {
        if (!w.Error.isEmpty() || !Changed(FPlan.Files[std::size_t(index)].IFileName, w.Stamp)) return true;
        w = ProcessOne(FPlan, index, FPool, FCancel);
        if (FCancel.load()) {
            FResult.Cancelled = true;
            return false;
        }
        return true;
    }

    // A viewer preview goes to the working folder under its output name, whatever is there.
    void CommitViewer(const QString& source, const TEncodedImage& image, const TOutputOptions& o) {
        const QString target = FPlan.WorkDir + BuildOutputName(source, image.Format, o, o.RStart);
        QString err;
        if (QDir().mkpath(FPlan.WorkDir)) RemoveStaleTempFilesOnce(FPlan.WorkDir);
        if (!QFileInfo(FPlan.WorkDir).isDir() || !WriteFileAtomic(target, image.Bytes, err)) {
            Fail(source, QStringLiteral("无法写入“%1”：%2").arg(QDir::toNativeSeparators(target), err));
            return;
        }
        FResult.LastOutput = target;
        Succeed(source, target);
    }

    // The path for `name` under the policy: the name itself, or its next free number.
    static QString TargetPath(const TImgFileInfo& item, const QString& name, TOutputOptions o,
                              TCollision policy) {
        o.OverrightExist = policy == TCollision::Replace;
        return PlanTargetPath(item.IFileName, item.IParentPath, name, o, PathExistsOnDisk);
    }

    TPlacement ChooseTarget(const TImgFileInfo& item, const TEncodedImage& image,
                            const TOutputOptions& o) const {
        TPlacement p;
        p.Name = BuildOutputName(item.IFileName, image.Format, o, o.RStart);
        p.FewerFrames = image.Frames < image.SourceFrames;
        p.Policy = o.OverrightExist ? TCollision::Replace : TCollision::NextFreeNumber;
        p.Target = TargetPath(item, p.Name, o, p.Policy);
        // Overwriting never reaches a photo of this run other than the one being placed
        // (a later one not read yet, an earlier one that failed or stayed) nor an output
        // that stands in for a photo: either would leave nothing of that photo. Such a
        // name gets the next free number instead.
        if (p.Policy == TCollision::Replace && IsProtected(p.Target, item.IFileName, p.FewerFrames)) {
            p.Policy = TCollision::NextFreeNumber;
            p.Target = TargetPath(item, p.Name, o, p.Policy);
        }
        return p;
    }

    // The target's folder exists and nothing there stands in the way. False (the image
    // failed) otherwise.
    bool PrepareTarget(const QString& source, const QString& target, const QString& folder) {
        if (!QDir().mkpath(folder)) {
            Fail(source, QStringLiteral("无法创建文件夹“%1”").arg(QDir::toNativeSeparators(folder)));
            return false;
        }
        // What a killed run left of its temporaries in this folder goes before we add ours.
        RemoveStaleTempFilesOnce(folder);
        // Only a regular file is ever replaced: a link would send the bytes wherever it
        // points, and a FIFO, a device or a folder is not a picture to overwrite.
        if (const QFileInfo t(target); t.isSymLink() || (t.exists() && !t.isFile())) {
            Fail(source,
                 QStringLiteral("“%1”已存在且不是普通文件，没有写入").arg(QDir::toNativeSeparators(target)));
            return false;
        }
        return true;
    }

    // Keeps the serial after the one about to be used. False (the run stops) when it cannot.
    bool SaveNextSerial() {
        if (!FPlan.SaveSerial) return true;
        QString err;
        if (FPlan.SaveSerial(FResult.NextSerial + 1, err)) return true;
        FResult.StopMessage = QStringLiteral("无法保存序列号，已停止：") + err;
        return false;
    }

    // Writes the output whole at p.Target (which may move on to a free number). False (the
    // image failed) when it could not be written.
    bool PlaceFile(const TImgFileInfo& item, const TOutputOptions& o, const TEncodedImage& image,
                   TPlacement& p) {
        const QString& source = item.IFileName;
        // Decided before the write: afterwards the target is a new file either way.
        p.ReplacesSource = IsSameFile(p.Target, source);
        QString err;
        bool written = false;
        if (p.Policy == TCollision::Replace) {
            written = WriteFileAtomic(p.Target, image.Bytes, err);
        } else {
            // Without overwriting, a name another program takes meanwhile is left alone
            // and the next free number is tried.
            for (int attempt = 0; attempt < 100 && !written; ++attempt) {
                bool taken = false;
                written = WriteFileNoReplace(p.Target, image.Bytes, taken, err);
                if (!taken) break;
                p.Target = TargetPath(item, p.Name, o, TCollision::NextFreeNumber);
                p.ReplacesSource = false;
            }
        }
        if (!written) {
            Fail(source, QStringLiteral("无法写入“%1”：%2").arg(QDir::toNativeSeparators(p.Target), err));
            return false;
        }
        return true;
    }

    // After a confirmed write: the output takes the source's place only when it went into
    // the source's own folder under another name; an output sent elsewhere leaves the
    // source alone. A source that is itself an earlier output's stand-in is the only copy
    // of that photo: it stays. False (the image failed) when the source could not go.
    bool RetireSource(const QString& source, const QString& folder, const TOutputOptions& o,
                      const TEncodedImage& image, const TPlacement& p) {
        const bool inOwnFolder = o.UDExportDir && !p.ReplacesSource && !FStandIns.contains(Key(source)) &&
                                 IsSameFile(folder, QFileInfo(source).absolutePath());
        const bool takesPlace = inOwnFolder && !p.FewerFrames;
        if (inOwnFolder && p.FewerFrames)
            FResult.Notes << QStringLiteral("“%1”有 %2 帧（页），输出“%3”只有 %4 帧，原图保留。")
                                 .arg(QDir::toNativeSeparators(source))
                                 .arg(image.SourceFrames)
                                 .arg(QFileInfo(p.Target).fileName())
                                 .arg(image.Frames);
        if (takesPlace && QFileInfo::exists(source)) {
            QFile src(source);
            if (!src.remove()) {
                Fail(source, QStringLiteral("已写入“%1”，但无法删除原图：%2")
                                 .arg(QDir::toNativeSeparators(p.Target), src.errorString()));
                return false;
            }
        }
        if (takesPlace || p.ReplacesSource) {
            FPhotos.remove(Key(source));
            FStandIns.insert(Key(p.Target));
        }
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
    const TCancelToken& FToken; // wakes the run on a stop
    const TRunProgressFn& FProgress;
    TErrorList FErrors;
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

TRunResult RunOutput(const TRunPlan& plan, QThreadPool& pool, const TCancelToken& cancel,
                     const TRunProgressFn& progress) {
    TRunner runner(plan, pool, cancel, progress);
    return runner.Run();
}
