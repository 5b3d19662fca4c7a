// What a run's folder locks shut out: its own folders wholly, the folders above them for
// runs that would write there directly, a sibling's run not at all.
#include "output/OutputFolderLocks.h"
#include "FolderLockProbe.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Take is given the photos folder and a backup path that does not exist, and still succeeds, so a
// missing folder does not stop the locking.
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
    // Release drops every lock: the probes refused above succeed afterwards.
    locks.Release();
    EXPECT_TRUE(OtherProcessCanLock(photos, false));
    EXPECT_TRUE(OtherProcessCanLock(root, false));
}

TEST(OutputFolderLocks, ABusyFolderIsNamedAndNothingIsKept) {
    QTemporaryDir dir;
    const QString a = dir.path() + "/a", b = dir.path() + "/b";
    ASSERT_TRUE(QDir().mkpath(a) && QDir().mkpath(b));
    // TLockHeldElsewhere keeps b locked for the whole test, so Take meets it only after a has been
    // locked.
    const TLockHeldElsewhere other(b);
    ASSERT_TRUE(other.Held());
    TOutputFolderLocks locks;
    QString busy, err;
    std::atomic_bool cancel{false};
    EXPECT_FALSE(locks.Take({a, b}, false, false, cancel, {}, busy, err));
    // busy comes back as the cleaned path, so it is compared with QDir::cleanPath(b) and not with
    // the raw string.
    EXPECT_EQ(busy, QDir::cleanPath(b));
    EXPECT_TRUE(OtherProcessCanLock(a, false)) << "what was taken before the busy one is let go";
}

} // namespace
