#pragma once
// Makes the thumbnails of the preview strip on worker threads and hands them out in list
// order. The plan (the file names) is fixed when the job is made; the owner takes what is
// ready whenever ResultsReady arrives, so the window keeps handling its events while the
// pictures decode. Workers never run more than a small window ahead of what has been
// taken, so a user who keeps a message box open does not make the job hoard pictures.
#include "support/OrderedWork.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QThreadPool;

// One entry of the plan: its position, the thumbnail, or the reason it failed.
struct TThumbResult {
    int Index = -1;
    QImage Image;
    QString Error; // empty when Image holds the thumbnail

    bool Ok() const { return Error.isEmpty() && !Image.isNull(); }
};

class TThumbnailJob : public QObject {
    Q_OBJECT
  public:
    explicit TThumbnailJob(QStringList files, QObject* parent = nullptr);
    // Cancels; a worker still decoding finishes that one picture and drops it.
    ~TThumbnailJob() override;
    TThumbnailJob(const TThumbnailJob&) = delete;
    TThumbnailJob& operator=(const TThumbnailJob&) = delete;

    // Starts `workers` tasks on `pool` (as many as the pool has threads when 0). The pool
    // must outlive the job's work: the window's strip pool, or one a test owns.
    void Start(QThreadPool& pool, int workers = 0);
    // No further pictures are started or handed out.
    void Cancel();
    bool IsCancelled() const;

    // The results ready since the last call, in list order without gaps.
    std::vector<TThumbResult> TakeReady();
    // Every entry has been handed out (or the job was cancelled).
    bool IsDone() const;
    int Count() const;

    // How far workers may run ahead of the last result taken.
    static constexpr int kLookahead = 32;

  signals:
    // Results are waiting; several completions are folded into one signal, so a slow
    // receiver is never flooded. Emitted on the owner's thread.
    void ResultsReady();

  private:
    struct TNotice;

    std::shared_ptr<TNotice> FNotice; // shared with the workers, which post ResultsReady
    TOrderedWork<TThumbResult> FWork;
};
