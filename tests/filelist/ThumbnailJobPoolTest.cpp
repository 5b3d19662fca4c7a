// The thumbnail job works on the pool it is handed: one thread is enough for the whole
// plan in order, a pool busy with other work holds the job back until it is free, and
// Qt's shared pool is never used.
#include "filelist/ThumbnailJob.h"

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

class ThumbnailJobPool : public ::testing::Test {
  protected:
    QTemporaryDir Dir;
    QStringList Files;
    int SharedBusy = 0; // the most threads of Qt's shared pool seen running

    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        for (int i = 0; i < 12; ++i) {
            QImage img(160 + 40 * (i % 3), 120, QImage::Format_RGB32);
            img.fill(QColor(20 * i, 100, 200));
            const QString path = Dir.filePath(QStringLiteral("%1.png").arg(i));
            ASSERT_TRUE(img.save(path, "PNG"));
            Files << path;
        }
    }

    // Runs the owner's events until the job is done or `ms` pass, collecting what it hands out.
    void Pump(TThumbnailJob& job, std::vector<TThumbResult>& got, int ms) {
        QElapsedTimer t;
        t.start();
        while (!job.IsDone() && t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            for (TThumbResult& r : job.TakeReady())
                got.push_back(std::move(r));
            SharedBusy = std::max(SharedBusy, QThreadPool::globalInstance()->activeThreadCount());
        }
    }

    void ExpectWholePlanInOrder(const std::vector<TThumbResult>& got) {
        ASSERT_EQ(static_cast<int>(got.size()), Files.size());
        for (int i = 0; i < Files.size(); ++i) {
            EXPECT_EQ(got[i].Index, i);
            ASSERT_TRUE(got[i].Ok()) << i << ": " << got[i].Error.toStdString();
            // The picture in the middle of the thumbnail is this file's colour.
            const QImage& img = got[i].Image;
            EXPECT_EQ(QColor(img.pixel(img.width() / 2, img.height() / 2)).red(), 20 * i) << i;
        }
    }
};

TEST_F(ThumbnailJobPool, OneThreadDoesTheWholePlanInOrder) {
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    TThumbnailJob job(Files);
    job.Start(pool);
    std::vector<TThumbResult> got;
    Pump(job, got, 30000);
    EXPECT_TRUE(job.IsDone());
    ExpectWholePlanInOrder(got);
    EXPECT_EQ(SharedBusy, 0);
}

TEST_F(ThumbnailJobPool, WaitsForABusyPoolInsteadOfTakingAnother) {
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QSemaphore release;
    pool.start([&release] { release.acquire(); });
    TThumbnailJob job(Files);
    job.Start(pool, 3);
    std::vector<TThumbResult> got;
    Pump(job, got, 300);
    EXPECT_TRUE(got.empty()) << "a thumbnail was made while the pool's only thread was taken";
    EXPECT_FALSE(job.IsDone());
    release.release();
    Pump(job, got, 30000);
    EXPECT_TRUE(job.IsDone());
    ExpectWholePlanInOrder(got);
    EXPECT_EQ(SharedBusy, 0);
}

} // namespace
