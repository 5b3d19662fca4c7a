// quillmark extchange run as a child process: SIGTERM in the middle of a rename stops it
// between two files with its count, and the program folder's run lock keeps it waiting (or,
// with --no-wait, out) while another run holds the folder.
#include "TempHome.h"
#include "settings/OptionsFile.h"
#include "support/RunLock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

class ExtChangeProcessTest : public ::testing::Test {
  protected:
    TempHome FHome;
    QTemporaryDir FData;
    QString Source = FData.path() + "/S";
    QString Target = FData.path() + "/T";

    // Files a.TBI ... of `size` bytes each, their own number inside, so that a file
    // renamed twice or lost shows.
    void Files(int n, int size) {
        ASSERT_TRUE(QDir().mkpath(Source));
        for (int i = 0; i < n; ++i) {
            QFile f(Source + QStringLiteral("/f%1.TBI").arg(i, 5, 10, QLatin1Char('0')));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            QByteArray bytes = QByteArray::number(i).leftJustified(size, 'x');
            ASSERT_EQ(f.write(bytes), bytes.size());
        }
    }
    void SaveOptions() {
        TOptions o = DefaultOptions();
        o.UDorigin = 0;  // *.TBI
        o.UDmodifiy = 3; // *.JPG
        o.OrginDir = Source;
        o.ModifyDir = Target;
        o.InclSubDir_Ext = true;
        o.BakSource_Ext = true;
        o.BakDir_Ext = QStringLiteral("bak");
        QString err;
        ASSERT_TRUE(SaveOptionGroup(o, TOptionGroup::Main, err)) << err.toStdString();
    }
    static QStringList Names(const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                      QDir::Name);
    }
    static int CountEnding(const QString& folder, const QString& ext) {
        int n = 0;
        for (const QString& name : Names(folder))
            n += name.endsWith(ext) ? 1 : 0;
        return n;
    }
    static void Start(QProcess& p, const QStringList& args) {
        p.setProgram(QStringLiteral(QM_PROGRAM));
        p.setArguments(args);
        p.start();
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    // Polls until `ready` holds or the child ends.
    template <class F> static bool WaitFor(QProcess& p, F ready) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000 && p.state() == QProcess::Running) {
            if (ready()) return true;
            p.waitForReadyRead(5);
        }
        return false;
    }
};

} // namespace

TEST_F(ExtChangeProcessTest, SigtermStopsBetweenFilesWithItsCount) {
    // Many files, each backed up (copied and synced) before it moves: a run long enough to
    // be caught in the middle.
    const int n = 2000;
    Files(n, 16 * 1024);
    SaveOptions();
    QProcess p;
    Start(p, {"extchange"});
    ASSERT_TRUE(WaitFor(p, [&] { return CountEnding(Target, ".jpg") >= 3; }));
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("已停止"))) << err.right(400).toStdString();

    const int renamed = CountEnding(Target, ".jpg");
    EXPECT_LT(renamed, n) << "it stopped before the end";
    EXPECT_EQ(out, QString::number(renamed) + '\n');
    // Every file once: moved, or still waiting in the source folder; a backup for each one
    // moved, and no half file or temporary anywhere.
    EXPECT_EQ(CountEnding(Source, ".TBI") + renamed, n);
    EXPECT_EQ(Names(Source).size(), n - renamed);
    EXPECT_EQ(Names(Target).size(), renamed + 1) << "the files and the backup folder";
    EXPECT_EQ(Names(Target + "/bak").size(), renamed);
    EXPECT_EQ(CountEnding(Target + "/bak", ".TBI"), renamed);
}

TEST_F(ExtChangeProcessTest, TakesTheProgramFolderLock) {
    Files(2, 16);
    SaveOptions();
    TRunLock held;
    bool busy = false;
    QString message;
    ASSERT_TRUE(held.TryLock(FHome.dir(), busy, message)) << message.toStdString();

    QProcess refused;
    Start(refused, {"extchange", "--no-wait"});
    ASSERT_TRUE(refused.waitForFinished(30000));
    EXPECT_EQ(refused.exitCode(), 2);
    EXPECT_FALSE(QString::fromUtf8(refused.readAllStandardError()).isEmpty());

    // A run that waits for the lock can be stopped while it waits; it has touched nothing.
    QProcess stopped;
    Start(stopped, {"extchange"});
    QByteArray err;
    ASSERT_TRUE(WaitFor(stopped, [&] {
        err += stopped.readAllStandardError();
        return QString::fromUtf8(err).contains(QStringLiteral("等待"));
    }));
    ::kill(pid_t(stopped.processId()), SIGINT);
    ASSERT_TRUE(stopped.waitForFinished(30000));
    EXPECT_EQ(stopped.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(stopped.exitCode(), 1);
    EXPECT_EQ(Names(Source).size(), 2);
    EXPECT_FALSE(QFileInfo::exists(Target));

    QProcess waits;
    Start(waits, {"extchange"});
    err.clear();
    ASSERT_TRUE(WaitFor(waits, [&] {
        err += waits.readAllStandardError();
        return QString::fromUtf8(err).contains(QStringLiteral("等待"));
    }));
    held.Unlock();
    ASSERT_TRUE(waits.waitForFinished(60000));
    EXPECT_EQ(waits.exitCode(), 0) << waits.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(waits.readAllStandardOutput()), "2\n");
    EXPECT_EQ(CountEnding(Target, ".jpg"), 2);
}
