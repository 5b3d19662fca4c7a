// The real program run as a child process and stopped the hard ways: kill -9 in the middle
// of a batch, SIGTERM, and two runs on one program folder at once. Nothing a user had may
// be lost, and the next run must not reuse a number the stopped one gave out.
#include "TempHome.h"
#include "TestPhotos.h"
#include "TestStore.h"
#include "settings/IniFile.h"
#include "settings/OptionsFile.h"
#include "store/DataMod.h"
#include "support/RunLock.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <vector>

namespace {

class RunProcessTest : public ::testing::Test {
  protected:
    TempHome FHome;
    QTemporaryDir FData;
    QString photos = FData.path() + "/photos/";

    void SetUp() override {
        MakeStoreWithTemplate(FHome.file(kDbFileName));
        Options.BakSource = false;
        Options.UDRename = false;
        Options.RRule = "IMG_####";
        Options.RStart = 1;
        Options.OverrightExist = true;
    }
    void SaveOptions() {
        QString err;
        ASSERT_TRUE(SaveOptionGroup(Options, TOptionGroup::Main, err)) << err.toStdString();
    }
    // Photos big enough that a run takes a while, noise that JPEG cannot squeeze, and a band
    // that tells the photo (PhotoNumber): DSC_0001.jpg ...
    void Photos(const QString& folder, int n) {
        QDir().mkpath(folder);
        QImage img(900, 600, QImage::Format_RGB32);
        for (int i = 1; i <= n; ++i) {
            auto* g = QRandomGenerator::global();
            for (int y = 0; y < img.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x)
                    line[x] = x < 48 ? qRgb(128, 128, i * 10) // a flat band that tells the photo
                                     : qRgb(g->bounded(256), (y + i * 20) & 255, (x + i * 10) & 255);
            }
            ASSERT_TRUE(
                img.save(folder + QStringLiteral("DSC_%1.jpg").arg(i, 4, 10, QLatin1Char('0')), "JPG", 95));
        }
    }
    static int Count(const QString& root, const QString& prefix) {
        int n = 0;
        for (const QString& f : FilesUnder(root))
            n += f.startsWith(prefix) ? 1 : 0;
        return n;
    }
    // The highest serial among IMG_####.jpg names.
    static int HighestSerial(const QString& root) {
        int high = 0;
        static const QRegularExpression re(QStringLiteral("^IMG_(\\d{4})(\\(\\d+\\))?\\.jpg$"));
        for (const QString& f : FilesUnder(root))
            if (const auto m = re.match(f); m.hasMatch()) high = std::max(high, m.captured(1).toInt());
        return high;
    }
    int SavedSerial() {
        TOptions o = DefaultOptions();
        QString err;
        EXPECT_TRUE(LoadOptionGroup(o, TOptionGroup::Main, err)) << err.toStdString();
        return o.RStart;
    }
    void Start(QProcess& p, const QStringList& args) {
        p.setProgram(QStringLiteral(QM_PROGRAM));
        p.setArguments(args);
        p.start();
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    // Waits until `root` holds at least `n` files starting with `prefix`.
    static bool WaitForFiles(const QString& root, const QString& prefix, int n, QProcess& p) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000 && p.state() == QProcess::Running) {
            if (Count(root, prefix) >= n) return true;
            QThread::msleep(5);
        }
        return false;
    }

    TOptions Options = DefaultOptions();
};

} // namespace

// Which photo of Photos() a picture shows: the blue of its left band is 10 × its number
// (the median down the band, so that a watermark somewhere on it does not matter).
int PhotoNumber(const QImage& img) {
    std::vector<int> blues;
    for (int y = 10; y < img.height(); y += 29)
        blues.push_back(qBlue(img.pixel(16, y)));
    std::nth_element(blues.begin(), blues.begin() + blues.size() / 2, blues.end());
    return (blues[blues.size() / 2] + 5) / 10;
}

// The photos are stamped in their own folder under new names, and the run is killed at
// once, three times over at different points. After each kill every photo is still there
// (one caught between its output and the removal of its source may stand twice, never
// less), and the serial kept on disk is past every number already given out, so the next
// run never writes over an output of the killed one.
TEST_F(RunProcessTest, AKilledRunLosesNothingAndItsSerialsAreNeverReused) {
    const int n = 24;
    Photos(photos, n);
    SaveOptions();
    auto photosShown = [&] {
        QSet<int> shown;
        for (const QString& f : FilesUnder(photos))
            shown.insert(PhotoNumber(QImage(photos + f)));
        return shown;
    };
    QSet<int> all;
    for (int i = 1; i <= n; ++i)
        all.insert(i);
    ASSERT_EQ(photosShown(), all);
    for (int kill = 0; kill < 3; ++kill) {
        QProcess p;
        Start(p, {"stamp", "--jobs", "1", photos});
        const int seen = Count(photos, "IMG_");
        if (!WaitForFiles(photos, "IMG_", seen + 2 + kill, p)) {
            p.kill();
            p.waitForFinished();
            break; // the run ended before it could be killed: nothing to try
        }
        ::kill(pid_t(p.processId()), SIGKILL);
        ASSERT_TRUE(p.waitForFinished(10000));
        const QStringList files = FilesUnder(photos);
        EXPECT_EQ(photosShown(), all) << files.join(' ').toStdString();
        EXPECT_LE(files.size(), n + kill + 1) << files.join(' ').toStdString();
        EXPECT_GT(SavedSerial(), HighestSerial(photos)) << files.join(' ').toStdString();
    }
    QProcess last;
    Start(last, {"stamp", "--jobs", "2", photos});
    ASSERT_TRUE(last.waitForFinished(120000));
    EXPECT_EQ(last.exitCode(), 0) << last.readAllStandardError().toStdString();
    EXPECT_EQ(photosShown(), all);
}

TEST_F(RunProcessTest, SigtermStopsBetweenImagesWithASummary) {
    Photos(photos, 30);
    SaveOptions();
    QProcess p;
    Start(p, {"stamp", "--jobs", "1", photos});
    ASSERT_TRUE(WaitForFiles(photos, "IMG_", 2, p));
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("已停止"))) << err.toStdString();
    const int written = Count(photos, "IMG_");
    EXPECT_LT(written, 30);
    EXPECT_TRUE(out.contains(QStringLiteral("已写入 %1 张图片").arg(written))) << out.toStdString();
    EXPECT_EQ(SavedSerial(), written + 1);
    EXPECT_EQ(FilesUnder(photos).size(), 30) << "no half file, no stray temporary";
}

// Two runs into one folder with IMG_####: the second waits for the first and goes on
// from its serial, so every output of both is kept.
TEST_F(RunProcessTest, TwoRunsAtOnceTakeTurns) {
    Photos(photos, 8);
    Options.UDExportDir = false;
    const QString out = FData.path() + "/out/";
    Options.ExportOtherDir = out;
    SaveOptions();
    QProcess a, b;
    Start(a, {"stamp", "--jobs", "1", photos});
    Start(b, {"stamp", "--jobs", "1", photos});
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    EXPECT_EQ(a.exitCode(), 0);
    EXPECT_EQ(b.exitCode(), 0);
    EXPECT_EQ(Count(out, "IMG_"), 16);
    EXPECT_EQ(SavedSerial(), 17);
}

TEST_F(RunProcessTest, NoWaitRefusesWhileAnotherRunHoldsTheFolder) {
    Photos(photos, 1);
    Options.UDExportDir = false;
    Options.ExportOtherDir = FData.path() + "/out/";
    SaveOptions();
    TRunLock held;
    bool busy = false;
    QString err;
    ASSERT_TRUE(held.TryLock(FHome.dir(), busy, err)) << err.toStdString();
    QProcess refused;
    Start(refused, {"stamp", "--no-wait", photos});
    ASSERT_TRUE(refused.waitForFinished(30000));
    EXPECT_EQ(refused.exitCode(), 2);
    EXPECT_TRUE(
        QString::fromUtf8(refused.readAllStandardError()).contains(QStringLiteral("另一个添加水印的任务")));

    QProcess waits;
    Start(waits, {"stamp", photos});
    EXPECT_FALSE(waits.waitForFinished(1500)) << "it waits for the lock";
    held.Unlock();
    ASSERT_TRUE(waits.waitForFinished(60000));
    EXPECT_EQ(waits.exitCode(), 0) << waits.readAllStandardError().toStdString();
    EXPECT_EQ(Count(FData.path() + "/out/", "IMG_"), 1);
}
