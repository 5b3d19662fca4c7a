// Locks on folders themselves: held against other processes, counted within this one,
// and nothing ever created in the folder.
#include "support/FolderLock.h"
#include "FolderLockProbe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(FolderLock, HeldAgainstOtherProcessesCountedWithinThisOne) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    bool busy = false;
    QString err;
    {
        TFolderLock first, second;
        ASSERT_TRUE(first.TryLock(folder, busy, err)) << err.toStdString();
        // The same folder by another spelling is the same folder, and this process's own.
        ASSERT_TRUE(second.TryLock(folder + "/./", busy, err)) << err.toStdString();
        EXPECT_FALSE(OtherProcessCanLock(folder, false));
        EXPECT_FALSE(OtherProcessCanLock(folder, true));
        first.Unlock();
        EXPECT_FALSE(OtherProcessCanLock(folder, false)) << "the second holder still has it";
    }
    EXPECT_TRUE(OtherProcessCanLock(folder, false));

    TFolderLock shared;
    shared.SetShared(true);
    ASSERT_TRUE(shared.TryLock(folder, busy, err));
    EXPECT_TRUE(OtherProcessCanLock(folder, true));
    EXPECT_FALSE(OtherProcessCanLock(folder, false));
}

TEST(FolderLock, AReadOnlyFolderIsLockedWithoutAFileInIt) {
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.path() + "/ro";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    // As root the mode would not matter: an ordinary user's child tries it.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::getuid() == 0 && ::setuid(65534) != 0) ::_exit(3);
        TFolderLock lock;
        bool busy = false;
        QString err;
        ::_exit(lock.TryLock(folder, busy, err) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

TEST(FolderLock, AMissingFolderIsAnErrorNotBusy) {
    TFolderLock lock;
    bool busy = true;
    QString err;
    EXPECT_FALSE(lock.TryLock("/nonexistent/quillmark-folder", busy, err));
    EXPECT_FALSE(busy);
    EXPECT_TRUE(err.contains(QStringLiteral("文件夹不存在"))) << err.toStdString();
}

} // namespace
