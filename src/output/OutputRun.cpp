#include "output/OutputRun.h"
#include "output/Backup.h"
#include "output/ErrorList.h"
#include "output/OutputFolderLocks.h"
#include "output/OutputNames.h"
#include "output/RenderOutput.h"
#include "output/StampRecord.h"
#include "output/TargetChoice.h"
#include "output/TemplateDigest.h"
#include "output/TiffWriter.h"
#include "support/FileIdentity.h"
#include "support/ImageDecode.h"
#include "support/OrderedWork.h"
#include "support/SaveFile.h"
#include "support/SysErrorText.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThreadPool>
#include <cerrno>
#include <climits>
#include <optional>
#include <unistd.h>

namespace {

// What a worker hands back for one image.
struct TWork {
    TImageFileStamp Stamp; // the source as it was read
    TEncodedImage Image;
    QString Error;
    bool Passed = false; // not drawn: the run passes it over
};

// True when the file is no longer the version that was read (or is gone).
bool Changed(const QString& path, const TImageFileStamp& read) {
    try {
        return StatImageFile(path) != read;
    } catch (const TImageDecodeError&) {
        return true;
    }
}

TWork ProcessOne(const TRunPlan& plan, const QByteArray& templateDigest, int index, QThreadPool& pool,
                 const std::atomic_bool& cancel) {
    // A stop reaches into the decode of a large picture, not only between two images.
    const TDecodeCancelScope stoppable(&cancel);
    TWork w;
    const QString& source = plan.Files[std::size_t(index)].IFileName;
    try {
        w.Image = RenderOutputImage(source, plan, plan.Seed + std::uint32_t(index), &w.Stamp, &pool);
    } catch (const std::exception& e) {
        w.Error = QString::fromUtf8(e.what());
        return w;
    }
    if (plan.Kind == TRunKind::Viewer) return w;
    // The record of what made this output: a later run tells it from a photo by it. The
    // digest is of the bytes as they are now; had they changed since the decode, the
    // commit sees it by the file's stamp and draws the image again.
    const std::optional<QByteArray> digest = StampDigestOfFile(source);
    if (!digest) {
        // Without its record a rerun would take the output for a photo and stamp it again.
        w.Error = QStringLiteral("无法再次读取原图以记录它的校验值，没有写入");
        return w;
    }
    TStampRecord record;
    record.SourceName = QFileInfo(source).fileName();
    record.SourceDigest = *digest;
    record.TemplateDigest = templateDigest;
    AddStampRecord(w.Image.Bytes, w.Image.Format, record); // a BMP holds none
    return w;
}

// Where one output goes.
struct TPlacement {
    TTargetChoice Choice; // name, target, whether it replaces, the serial it uses
    // The output lacks frames or pages of its source: the source is never replaced or
    // deleted by it, as that would lose the other frames.
    bool FewerFrames = false;
    bool ReplacesSource = false; // the target is the source file itself
};

// What the run found of an earlier run's work before it started.
struct TEarlier {
    QSet<int> Outputs; // files that are outputs of this template: passed over
    // Sources whose output was written but which were not removed (a kill between the
    // two): the output's path and the source's digest as the output records it.
    struct TTaken {
        QString Output;
        QByteArray SourceDigest;
    };
    QHash<int, TTaken> Taken;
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
        if (!LockFolders()) return FResult;
        const int n = int(FPlan.Files.size());
        if (FPlan.Kind != TRunKind::Viewer) {
            QString err;
            if (!TemplateDigest(FPlan.State, FTemplateDigest, err)) {
                // Nothing is done: outputs without the right record would be stamped again.
                FResult.StopMessage = err;
                return FResult;
            }
            if (!FPlan.Options.Restamp) FindEarlierWork();
        }
        for (const TUnlisted& u : FPlan.Unlisted)
            Fail(u.Name, u.Message);
        const int workers = std::max(1, FPool.maxThreadCount());
        // A few images beyond the busy workers: enough to keep them fed, few enough that
        // memory stays bounded whatever the list's length.
        TOrderedWork<TWork> work(n, workers + 1, [this](int index) {
            if (FCancel.load()) return TWork{};
            if (FEarlier.Outputs.contains(index)) {
                TWork passed;
                passed.Passed = true;
                return passed;
            }
            return ProcessOne(FPlan, FTemplateDigest, index, FPool, FCancel);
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
        FinishErrorList();
        return FResult;
    }

  private:
    // The folders this run writes into are its own until it ends. False (nothing done)
    // when another run holds one and the plan does not wait, or a stop came meanwhile.
    bool LockFolders() {
        MakeOutputRoot(FPlan);
        QString busy, err;
        if (FFolderLocks.Take(OutputFolders(FPlan), FPlan.SharedFolderLocks, FPlan.WaitForFolders, FCancel,
                              FPlan.FolderWait, busy, err))
            return true;
        if (!busy.isEmpty()) {
            FResult.Refused = true;
            FResult.RefusedFolder = busy;
            FResult.StopMessage = TOutputFolderLocks::BusyMessage(busy);
        } else if (!err.isEmpty()) {
            FResult.Refused = true;
            FResult.StopMessage = err;
        } else {
            FResult.Cancelled = true;
        }
        return false;
    }

    // Reads the record each listed file carries. A file this template stamped is passed
    // over, and a source whose output such a file is (same folder, same bytes) was left by
    // a run stopped between writing the output and removing the source: an in-place run
    // finishes that step instead of stamping the photo a second time.
    void FindEarlierWork() {
        QHash<QString, int> index;
        for (int i = 0; i < int(FPlan.Files.size()); ++i)
            index.insert(Key(FPlan.Files[std::size_t(i)].IFileName), i);
        for (int i = 0; i < int(FPlan.Files.size()); ++i) {
            if (FCancel.load()) return;
            const QString& file = FPlan.Files[std::size_t(i)].IFileName;
            const std::optional<TStampRecord> r = ReadStampRecord(file);
            if (!r || r->TemplateDigest != FTemplateDigest) continue;
            FEarlier.Outputs.insert(i);
            if (!FPlan.Options.UDExportDir || r->SourceName.isEmpty() || r->SourceName.contains(u'/'))
                continue;
            const QString source = QFileInfo(file).absolutePath() + u'/' + r->SourceName;
            const auto s = index.constFind(Key(source));
            if (s == index.constEnd() || *s == i || FEarlier.Outputs.contains(*s)) continue;
            if (StampDigestOfFile(source) == r->SourceDigest)
                FEarlier.Taken.insert(*s, {file, r->SourceDigest});
        }
        // A source found to be taken may itself have been read as an output above only if
        // it carries a record of this template too; then it is an output, never removed.
        for (int o : std::as_const(FEarlier.Outputs))
            FEarlier.Taken.remove(o);
    }

    void FinishErrorList() {
        if (FPlan.Kind != TRunKind::Batch) return;
        if (FErrors.Count() == 0) {
            // A run without failures leaves no list of an earlier run's failures behind.
            QString err;
            if (!FPlan.ErrorListFile.isEmpty() && !FErrors.ClearOld(err)) FResult.ErrorListError = err;
            return;
        }
        if (FErrors.AllWritten())
            FResult.ErrorListFile = FErrors.FileName();
        else
            FResult.ErrorListError = FErrors.WriteError();
    }

    void Fail(const QString& source, const QString& message) {
        ++FResult.Failed;
        if (FResult.FirstError.isEmpty()) FResult.FirstError = message;
        if (FPlan.Kind == TRunKind::Batch) {
            QString ignored; // the run goes on; the summary says when the list could not be written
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

    void Pass(const QString& source, const QString& why) {
        ++FResult.Skipped;
        if (FPlan.Skipped) FPlan.Skipped(source, why);
        Report();
    }

    void Report() {
        FProgressState.Committed = FResult.Written + FResult.Failed + FResult.Skipped;
        FProgressState.Written = FResult.Written;
        FProgressState.Failed = FResult.Failed;
        FProgressState.Skipped = FResult.Skipped;
        if (FProgress) FProgress(FProgressState);
    }

    // Places one image. False when the run must end here (a failed backup or serial, a stop).
    bool Commit(int index, TWork&& w) {
        const TImgFileInfo& item = FPlan.Files[std::size_t(index)];
        const QString& source = item.IFileName;
        if (w.Passed) {
            Pass(source, QStringLiteral("已加过此水印"));
            return true;
        }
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
        if (const auto taken = FEarlier.Taken.constFind(index);
            taken != FEarlier.Taken.constEnd() && FinishTaken(item, *taken, w.Image, o))
            return true;
        if (o.BakSource) {
            QString message;
            if (!BackupSource(source, item.IParentPath, FPlan.Kind == TRunKind::Batch, o, message)) {
                // The image counts as failed and is listed; the run ends, as going on
                // without backups would break what the user asked for.
                Fail(source, message);
                FResult.StopMessage = message;
                return false;
            }
        }
        TPlacement p = ChooseTarget(item, w.Image, o);
        const QString folder = QFileInfo(p.Choice.Target).absolutePath();
        if (!PrepareTarget(source, p.Choice.Target, folder)) return true;
        bool placed = false;
        const TPlace result = PlaceFile(item, o, w.Image, p, placed);
        if (result == TPlace::Stop) return false;
        if (!o.UDRename && placed) FResult.NextSerial = p.Choice.Serial + 1;
        if (result == TPlace::Failed) return true;
        FResult.LastOutput = p.Choice.Target;
        if (!RetireSource(source, folder, o, w.Image, p)) return true;
        Succeed(source, p.Choice.Target);
        return true;
    }

    // A source whose output an interrupted run wrote: the output stands, so the source goes
    // as it would have then (the same rules: its own folder, every frame kept).
    bool FinishTaken(const TImgFileInfo& item, const TEarlier::TTaken& taken, const TEncodedImage& image,
                     const TOutputOptions& o) {
        const QString& source = item.IFileName;
        const QString& output = taken.Output;
        // Both as they were found: the output still there with its record, the source still
        // the bytes it recorded. Otherwise the photo is stamped as any other.
        const std::optional<TStampRecord> r = ReadStampRecord(output);
        if (!r || r->TemplateDigest != FTemplateDigest || StampDigestOfFile(source) != taken.SourceDigest)
            return false;
        TPlacement p;
        p.Choice.Target = output;
        p.Choice.Name = QFileInfo(output).fileName();
        p.FewerFrames = image.Frames < image.SourceFrames;
        if (!RetireSource(source, QFileInfo(output).absolutePath(), o, image, p))
            return true; // failed, listed
        ++FResult.Finished;
        FResult.Notes << QStringLiteral("“%1”的输出“%2”已由上次中断的任务写好，这次只完成了余下的步骤。")
                             .arg(QDir::toNativeSeparators(source), p.Choice.Name);
        Pass(source, QStringLiteral("输出已由上次中断的任务写好"));
        return true;
    }

    // An earlier output of this run may have replaced this source after the worker read
    // it: draw it again from what is there now, as a one-worker run would. False when
    // stopped meanwhile: the image is not a failure, the run just ends.
    bool RedrawIfChanged(int index, TWork& w) {
        if (!w.Error.isEmpty() || !Changed(FPlan.Files[std::size_t(index)].IFileName, w.Stamp)) return true;
        w = ProcessOne(FPlan, FTemplateDigest, index, FPool, FCancel);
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

    TTargetChoice Choose(const TImgFileInfo& item, int format, const TOutputOptions& o,
                         bool fewerFrames) const {
        // Overwriting never reaches a photo of this run other than the one being placed
        // (a later one not read yet, an earlier one that failed or stayed) nor an output
        // that stands in for a photo: either would leave nothing of that photo.
        return ChooseOutputTarget(
            item, format, o, !FPlan.FixedSerials, PathExistsOnDisk,
            [&](const QString& target) { return IsProtected(target, item.IFileName, fewerFrames); });
    }

    TPlacement ChooseTarget(const TImgFileInfo& item, const TEncodedImage& image,
                            const TOutputOptions& o) const {
        TPlacement p;
        p.FewerFrames = image.Frames < image.SourceFrames;
        p.Choice = Choose(item, image.Format, o, p.FewerFrames);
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

    // Keeps the serial after `serial`, the one about to be used, unless it is kept already.
    // False (the run stops) when it cannot.
    bool KeepSerialAfter(int serial) {
        if (!FPlan.SaveSerial || serial < FSavedUpTo) return true;
        QString err;
        if (FPlan.SaveSerial(serial + 1, err)) {
            FSavedUpTo = serial + 1;
            return true;
        }
        FResult.StopMessage = QStringLiteral("无法保存序列号，已停止：") + err;
        return false;
    }

    enum class TPlace { Written, Failed, Stop };

    // Writes the output whole at its target (a numbered name taken meanwhile by another
    // program moves on to the next free one). `placed` tells whether a file stands under
    // the target afterwards, also when the image failed.
    TPlace PlaceFile(const TImgFileInfo& item, const TOutputOptions& o, const TEncodedImage& image,
                     TPlacement& p, bool& placed) {
        const QString& source = item.IFileName;
        QString err;
        bool written = false;
        placed = false;
        for (int attempt = 0; attempt < 100 && !written; ++attempt) {
            // The serial this output uses is on disk before the output can be seen, so a
            // run killed after it never hands the same number to the next run.
            if (!o.UDRename && !KeepSerialAfter(p.Choice.Serial)) return TPlace::Stop;
            // Decided before the write: afterwards the target is a new file either way.
            p.ReplacesSource = IsSameFile(p.Choice.Target, source);
            if (p.Choice.Replace) {
                written = WriteFileAtomic(p.Choice.Target, image.Bytes, err, &placed);
                break;
            }
            bool taken = false;
            written = WriteFileNoReplace(p.Choice.Target, image.Bytes, taken, err, &placed);
            if (!taken) break;
            // Without overwriting, a name another program takes meanwhile is left alone.
            TOutputOptions next = o;
            next.RStart = p.Choice.Serial;
            p.Choice = Choose(item, image.Format, next, p.FewerFrames);
        }
        if (written) return TPlace::Written;
        if (placed) {
            // The file stands, but its folder could not be synced: it may not survive a
            // power cut, so the source stays, and its name is not handed out again.
            FStandIns.insert(Key(p.Choice.Target));
            Fail(source, QStringLiteral("已写入“%1”，但无法确认已保存到磁盘（断电后可能丢失），原图保留：%2")
                             .arg(QDir::toNativeSeparators(p.Choice.Target), err));
        } else {
            Fail(source,
                 QStringLiteral("无法写入“%1”：%2").arg(QDir::toNativeSeparators(p.Choice.Target), err));
        }
        return TPlace::Failed;
    }

    // After a confirmed write: the output takes the source's place only when it went into
    // the source's own folder under another name; an output sent elsewhere leaves the
    // source alone. A source that is itself an earlier output's stand-in is the only copy
    // of that photo: it stays. False (the image failed) when the source could not go.
    bool RetireSource(const QString& source, const QString& folder, const TOutputOptions& o,
                      const TEncodedImage& image, const TPlacement& p) {
        const QString& target = p.Choice.Target;
        const bool inOwnFolder = o.UDExportDir && !p.ReplacesSource && !FStandIns.contains(Key(source)) &&
                                 IsSameFile(folder, QFileInfo(source).absolutePath());
        const bool takesPlace = inOwnFolder && !p.FewerFrames;
        if (inOwnFolder && p.FewerFrames)
            FResult.Notes << QStringLiteral("“%1”有 %2 帧（页），输出“%3”只有 %4 帧，原图保留。")
                                 .arg(QDir::toNativeSeparators(source))
                                 .arg(image.SourceFrames)
                                 .arg(QFileInfo(target).fileName())
                                 .arg(image.Frames);
        if (takesPlace && QFileInfo::exists(source)) {
            if (::unlink(QFile::encodeName(source).constData()) != 0 && errno != ENOENT) {
                Fail(source, QStringLiteral("已写入“%1”，但无法删除原图：%2")
                                 .arg(QDir::toNativeSeparators(target), SysErrorText(errno)));
                return false;
            }
        }
        if (takesPlace || p.ReplacesSource) {
            FPhotos.remove(Key(source));
            FStandIns.insert(Key(target));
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
    TOutputFolderLocks FFolderLocks;
    QByteArray FTemplateDigest;
    TEarlier FEarlier;
    int FSavedUpTo = INT_MIN; // the serial kept in the settings so far
    QSet<QString> FStandIns;  // outputs of this run that took a photo's place
    QSet<QString> FPhotos;    // sources of this run still where the list found them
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

QString SkippedSummary(const TRunResult& r, const QString& howAgain) {
    if (r.Skipped == 0) return {};
    return QStringLiteral("跳过了 %1 张已加过此水印的图片。").arg(r.Skipped) + howAgain;
}

TRunResult RunOutput(const TRunPlan& plan, QThreadPool& pool, const TCancelToken& cancel,
                     const TRunProgressFn& progress) {
    QuietTiffWarnings();
    TRunner runner(plan, pool, cancel, progress);
    return runner.Run();
}
