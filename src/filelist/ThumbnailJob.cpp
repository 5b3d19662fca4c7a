#include "filelist/ThumbnailJob.h"

#include "filelist/Thumbnail.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>

// What a worker needs to tell the owner that results wait.
struct TThumbnailJob::TNotice {
    QMutex Lock;
    bool Pending = false;
    // Cleared (under Lock) before the job goes away, so no worker posts to a dead object.
    TThumbnailJob* Owner = nullptr;
};

namespace {

QString DecodeInto(const QString& fileName, QImage& image) {
    try {
        image = LoadThumbnail(fileName);
        return {};
    } catch (const TImageDecodeError& e) {
        return e.reason(); // the box names the file itself
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
}

} // namespace

TThumbnailJob::TThumbnailJob(QStringList files, QObject* parent)
    : QObject(parent), FNotice(std::make_shared<TNotice>()),
      FWork(
          static_cast<int>(files.size()), kLookahead,
          // Read by several workers at once: a const copy is never detached.
          [files](int index) {
              TThumbResult r;
              r.Index = index;
              r.Error = DecodeInto(files[index], r.Image);
              if (r.Error.isEmpty() && r.Image.isNull()) r.Error = QStringLiteral("无法解码该图片");
              return r;
          },
          // Only one notice is in flight at a time: several completions fold into it.
          [notice = FNotice] {
              QMutexLocker lock(&notice->Lock);
              if (notice->Pending || !notice->Owner) return;
              notice->Pending = true;
              // By name: the call is queued wholly inside Qt, nothing of ours is handed over.
              QMetaObject::invokeMethod(notice->Owner, "ResultsReady", Qt::QueuedConnection);
          }) {
    FNotice->Owner = this;
}

TThumbnailJob::~TThumbnailJob() {
    QMutexLocker lock(&FNotice->Lock);
    FNotice->Owner = nullptr;
    // FWork cancels as it goes.
}

int TThumbnailJob::Count() const {
    return FWork.Count();
}

void TThumbnailJob::Start(QThreadPool& pool, int workers) {
    FWork.Start(pool, workers > 0 ? workers : qMax(1, pool.maxThreadCount()));
}

std::vector<TThumbResult> TThumbnailJob::TakeReady() {
    {
        QMutexLocker lock(&FNotice->Lock);
        FNotice->Pending = false;
    }
    return FWork.TakeReady();
}

void TThumbnailJob::Cancel() {
    FWork.Cancel();
}

bool TThumbnailJob::IsCancelled() const {
    return FWork.IsCancelled();
}

bool TThumbnailJob::IsDone() const {
    return FWork.IsDone();
}
