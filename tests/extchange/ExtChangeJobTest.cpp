// The extension job on a worker thread: its progress is throttled, yet the window always
// hears the final state before Finished, and the files are moved as a direct run moves them.
#include "extchange/ExtChangeJob.h"
#include "extchange/ExtTree.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThreadPool>
#include <gtest/gtest.h>

TEST(ExtChangeJob, TheLastProgressArrivesBeforeFinished) {
    // Enough files that the run outlasts a few intervals and ends with its last change held back.
    constexpr int kFiles = 2000;
    TExtTree tree;
    for (int i = 0; i < kFiles; ++i)
        tree.File(QStringLiteral("S/f%1.TBI").arg(i));
    TExtChangeOptions o;
    o.OriginExt = "*.TBI";
    o.ModifyExt = "*.JPG";
    o.OrginDir = tree.Path("S");
    o.ModifyDir = tree.Path("S");
    o.InclSubDir = true;
    o.BakSource = false;

    QThreadPool pool;
    TExtChangeJob job(o);
    int progressCalls = 0;
    int lastDone = -1, lastTotal = -1;
    int doneWhenFinished = -1;
    bool finished = false;
    QObject::connect(&job, &TExtChangeJob::Progress, [&](int done, int total, const QString&) {
        ++progressCalls;
        lastDone = done;
        lastTotal = total;
    });
    QObject::connect(&job, &TExtChangeJob::Finished, [&] {
        finished = true;
        doneWhenFinished = lastDone;
    });
    job.Start(pool);
    QDeadlineTimer deadline(60'000);
    while (!finished && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(finished);
    EXPECT_FALSE(job.IsRunning());
    EXPECT_EQ(job.Result().Renamed, kFiles);
    EXPECT_EQ(doneWhenFinished, kFiles) << "the final figure was held back and lost";
    EXPECT_EQ(lastTotal, kFiles);
    EXPECT_GE(progressCalls, 1);
}
