// What a run's folder locks shut out: its own folders wholly, the folders above them for
// runs that would write there directly, a sibling's run not at all.
#include "output/OutputFolderLocks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Whether another process could lock `folder` now, exclusively or shared.
bool OtherProcessCanLock(const QString& folder, bool shared) {
    const QByteArray path = QFile::encodeName(folder);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) ::_exit(2);
        ::_exit(::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_NE(WEXITSTATUS(status), 2);
    return WEXITSTATUS(status) == 0;
}

TEST(OutputFolderLocks, OwnFoldersWhollyFoldersAboveForDirectWritersOnly) {
    QTemporaryDir dir;
    const QString root = dir.path(), photos = root + "/photos", sibling = root + "/other";
    ASSERT_TRUE(QDir().mkpath(photos) && QDir().mkpath(sibling));
    TOutputFolderLocks locks;
    QString busy, err;
    std::atomic_bool cancel{false};
    ASSERT_TRUE(locks.Take({photos, root + "/no/such/backup"}, false, false, cancel, {}, busy, err))
        << err.toStdString();
    EXPECT_FALSE(OtherProcessCanLock(photos, true));
    EXPECT_FALSE(OtherProcessCanLock(root, false)) << "a run on the parent would write here too";
    EXPECT_TRUE(OtherProcessCanLock(root, true)) << "a run on another folder below it goes";
    EXPECT_TRUE(OtherProcessCanLock(sibling, false));
    locks.Release();
    EXPECT_TRUE(OtherProcessCanLock(photos, false));
    EXPECT_TRUE(OtherProcessCanLock(root, false));
}

TEST(OutputFolderLocks, ABusyFolderIsNamedAndNothingIsKept) {
    QTemporaryDir dir;
    const QString a = dir.path() + "/a", b = dir.path() + "/b";
    ASSERT_TRUE(QDir().mkpath(a) && QDir().mkpath(b));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const QByteArray held = QFile::encodeName(b);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(held.constData(), O_RDONLY | O_DIRECTORY);
        const char c = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
        (void)!::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, '1');
    TOutputFolderLocks locks;
    QString busy, err;
    std::atomic_bool cancel{false};
    EXPECT_FALSE(locks.Take({a, b}, false, false, cancel, {}, busy, err));
    EXPECT_EQ(busy, QDir::cleanPath(b));
    EXPECT_TRUE(OtherProcessCanLock(a, false)) << "what was taken before the busy one is let go";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

} // namespace
