#pragma once
// The worker pools of the window: the preview, the thumbnail strip and the runs each get
// their own, so a batch or a long strip never starves the picture the user is looking at.
// Engine code takes the pool it may use as a parameter and never reaches for a shared one.
#include <QThreadPool>

class TWorkPools {
  public:
    // Sized for `cores` processors: the strip and the runs leave one core to the window
    // and the preview (at least one thread each); the preview may use every core.
    explicit TWorkPools(int cores = IdealCores());
    TWorkPools(const TWorkPools&) = delete;
    TWorkPools& operator=(const TWorkPools&) = delete;

    static int IdealCores();

    QThreadPool Preview; // the blur of the three preview pictures
    QThreadPool Strip;   // thumbnails of the preview strip
    QThreadPool Batch;   // the pictures of a run, and the blur inside each of them
};
