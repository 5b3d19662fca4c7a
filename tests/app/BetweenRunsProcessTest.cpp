// The real program, run after and beside itself: kills followed by reruns, and two program
// folders stamping one photo folder in place at once. Every photo must come out exactly
// once and stamped once.
#include "TempHome.h"
#include "TestPhotos.h"
#include "TestStore.h"
#include "output/StampRecord.h"
#include "settings/OptionsFile.h"
#include "store/DataMod.h"
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

class BetweenRunsProcessTest : public ::testing::Test {
  protected:
    TempHome FHome;
    QTemporaryDir FData;
    QString photos = FData.path() + "/photos/";
    QSet<QByteArray> FOriginals; // digests of the photos as made

    void SetUp() override {
        MakeStoreWithTemplate(FHome.file(kDbFileName));
        SaveOptions(FHome.dir());
    }
    // In place, renamed P_#### from 1: after a run its outputs are the only copies.
    static void SaveOptions(const QString& home) {
        TOptions o = DefaultOptions();
        o.BakSource = false;
        o.UDRename = false;
        o.RRule = "P_####";
        o.RStart = 1;
        o.OverrightExist = true;
        o.UDExportDir = true;
        QString err;
        ASSERT_TRUE(SaveOptionGroup(o, TOptionGroup::Main, home + "settings/settings_wm.ini", err))
            << err.toStdString();
    }
    void Photos(int n) {
        QDir().mkpath(photos);
        QImage img(600, 400, QImage::Format_RGB32);
        auto* g = QRandomGenerator::global();
        for (int i = 1; i <= n; ++i) {
            for (int y = 0; y < img.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x)
                    line[x] = qRgb(g->bounded(256), (y + i * 20) & 255, (x + i) & 255);
            }
            const QString path = photos + QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
            ASSERT_TRUE(img.save(path, "JPG", 92));
            FOriginals.insert(StampDigest(ReadBytes(path)));
        }
    }
    // A second program folder with the same template and options, as another user has.
    static QString SecondHome(const QTemporaryDir& dir) {
        const QString home = dir.path() + "/";
        MakeStoreWithTemplate(home + kDbFileName);
        SaveOptions(home);
        return home;
    }
    static void Start(QProcess& p, const QStringList& args, const QString& home = {}) {
        if (!home.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QUILLMARK_HOME", home);
            p.setProcessEnvironment(env);
        }
        p.setProgram(QStringLiteral(QM_PROGRAM));
        p.setArguments(args);
        p.start();
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    // Each file of the folder is an output of exactly one original photo, and each photo
    // has exactly one: nothing lost, nothing twice, nothing stamped twice (a second stamp
    // would record the digest of an output, not of a photo).
    void ExpectEachPhotoOnceStampedOnce() {
        const QStringList files = FilesUnder(photos);
        QSet<QByteArray> seen;
        for (const QString& f : files) {
            const std::optional<TStampRecord> r = ReadStampRecord(photos + f);
            ASSERT_TRUE(r.has_value()) << f.toStdString() << " was not stamped";
            EXPECT_TRUE(FOriginals.contains(r->SourceDigest)) << f.toStdString() << " was stamped twice";
            EXPECT_FALSE(seen.contains(r->SourceDigest)) << f.toStdString() << " shows a photo twice";
            seen.insert(r->SourceDigest);
        }
        EXPECT_EQ(seen, FOriginals) << files.join(' ').toStdString();
    }
    static int CountStamped(const QString& folder) {
        int n = 0;
        for (const QString& f : FilesUnder(folder))
            n += f.startsWith("P_") ? 1 : 0;
        return n;
    }
};

} // namespace

// Killed at a different point each time, then run again as it was: the rerun passes over
// what the killed runs stamped and finishes a photo caught between its output and the
// removal of its source.
TEST_F(BetweenRunsProcessTest, RerunsAfterKillsLeaveEachPhotoOnceStampedOnce) {
    const int n = 20;
    Photos(n);
    for (int kill = 0; kill < 4; ++kill) {
        QProcess p;
        Start(p, {"stamp", "--jobs", "2", photos});
        const int before = CountStamped(photos);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000 && p.state() == QProcess::Running &&
               CountStamped(photos) < before + 1 + kill)
            QThread::usleep(200 + 300 * kill);
        if (p.state() != QProcess::Running) break;
        ::kill(pid_t(p.processId()), SIGKILL);
        ASSERT_TRUE(p.waitForFinished(10000));
    }
    QProcess last;
    Start(last, {"stamp", "--jobs", "2", photos});
    ASSERT_TRUE(last.waitForFinished(120000));
    EXPECT_EQ(last.exitCode(), 0) << last.readAllStandardError().toStdString();
    ExpectEachPhotoOnceStampedOnce();

    // One more rerun changes nothing and says why.
    const QStringList files = FilesUnder(photos);
    QProcess again;
    Start(again, {"stamp", photos});
    ASSERT_TRUE(again.waitForFinished(120000));
    EXPECT_EQ(again.exitCode(), 0);
    EXPECT_TRUE(
        QString::fromUtf8(again.readAllStandardOutput()).contains(QStringLiteral("跳过了 %1 张").arg(n)));
    EXPECT_EQ(FilesUnder(photos), files);
}

// Two program folders (two users, or a window and a command line with its own program
// folder) stamping one photo folder in place at once: the second waits for the first,
// then passes over its outputs.
TEST_F(BetweenRunsProcessTest, TwoProgramFoldersOnOnePhotoFolderTakeTurns) {
    Photos(40);
    QTemporaryDir other;
    const QString otherHome = SecondHome(other);
    QProcess a, b;
    Start(a, {"stamp", "--jobs", "1", photos});
    Start(b, {"stamp", "--jobs", "1", photos}, otherHome);
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
    ExpectEachPhotoOnceStampedOnce();
}

TEST_F(BetweenRunsProcessTest, NoWaitRefusesAPhotoFolderAnotherRunWritesInto) {
    Photos(30);
    QTemporaryDir other;
    const QString otherHome = SecondHome(other);
    QProcess a, b;
    Start(a, {"stamp", "--jobs", "1", photos});
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000 && a.state() == QProcess::Running && CountStamped(photos) < 1)
        QThread::msleep(2);
    ASSERT_EQ(a.state(), QProcess::Running);
    Start(b, {"stamp", "--no-wait", photos}, otherHome);
    ASSERT_TRUE(b.waitForFinished(60000));
    EXPECT_EQ(b.exitCode(), 2);
    const QString err = QString::fromUtf8(b.readAllStandardError());
    EXPECT_TRUE(err.contains(QDir::toNativeSeparators(QDir::cleanPath(photos)))) << err.toStdString();
    ASSERT_TRUE(a.waitForFinished(120000));
    ExpectEachPhotoOnceStampedOnce();
}
