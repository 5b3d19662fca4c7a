// Emptying the working folder: everything inside goes, links go as links, nothing outside is touched.
#include "support/ClearFolder.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes one byte so the file exists with content. A failed open ends only this helper and reports
// the path.
void Touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

// Builds a tree under Images with nested, hidden and read-only subfolders. A separate keep folder
// sits beside it, and links inside Images point into keep; nothing under keep may vanish.
class ClearFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FRoot = FTmp.path() + "/Images";
        FOutside = FTmp.path() + "/keep";
        QDir d;
        ASSERT_TRUE(d.mkpath(FRoot + "/sub/deeper"));
        ASSERT_TRUE(d.mkpath(FRoot + "/.hidden"));
        ASSERT_TRUE(d.mkpath(FRoot + "/ro"));
        ASSERT_TRUE(d.mkpath(FOutside + "/inner"));
        Touch(FRoot + "/a.jpg");
        Touch(FRoot + "/.dotfile");
        Touch(FRoot + "/sub/b.jpg");
        Touch(FRoot + "/sub/deeper/c.jpg");
        Touch(FRoot + "/.hidden/d");
        Touch(FRoot + "/ro/e.jpg");
        // The ro folder loses its write bit, so its e.jpg cannot be unlinked as it stands, yet the
        // folder must still end up empty.
        ASSERT_TRUE(QFile::setPermissions(FRoot + "/ro", QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        Touch(FOutside + "/precious.jpg");
        Touch(FOutside + "/inner/also.jpg");
        // Three links: one to the outside folder, one to an outside file, and one to a path that
        // does not exist. Each must go as a link without its target being touched.
        ASSERT_TRUE(QFile::link(FOutside, FRoot + "/linkdir"));
        ASSERT_TRUE(QFile::link(FOutside + "/precious.jpg", FRoot + "/sub/linkfile"));
        ASSERT_TRUE(QFile::link(FTmp.path() + "/nowhere", FRoot + "/broken"));
    }
    // Gives ro its write bit back so QTemporaryDir can remove it when a test left it behind.
    void TearDown() override {
        QFile::setPermissions(FRoot + "/ro",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    void ExpectOutsideIntact() const {
        EXPECT_TRUE(QFile::exists(FOutside + "/precious.jpg"));
        EXPECT_TRUE(QFile::exists(FOutside + "/inner/also.jpg"));
    }

    QTemporaryDir FTmp;
    QString FRoot, FOutside;
};

} // namespace

TEST_F(ClearFolderTest, KeepEmptiesTheFolderAndLeavesLinkTargetsAlone) {
    QString err;
    // A trailing slash on the path is accepted. Passing true keeps Images itself, and the listing
    // below counts hidden and system entries too.
    ASSERT_TRUE(ClearFolder(FRoot + "/", true, err)) << err.toStdString();
    EXPECT_TRUE(err.isEmpty());
    EXPECT_TRUE(QDir(FRoot).exists());
    EXPECT_TRUE(QDir(FRoot)
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                    .isEmpty());
    ExpectOutsideIntact();
}

TEST_F(ClearFolderTest, WithoutKeepTheFolderGoesToo) {
    // With keep set to false and no error string passed, Images itself is removed along with its
    // contents.
    ASSERT_TRUE(ClearFolder(FRoot, false));
    EXPECT_FALSE(QFileInfo::exists(FRoot));
    ExpectOutsideIntact();
}

// The working folder made a link to a folder of photos: emptying it must not reach them.
TEST_F(ClearFolderTest, AFolderThatIsALinkIsNeverFollowed) {
    const QString link = FTmp.path() + "/work";
    ASSERT_TRUE(QFile::link(FRoot, link));
    const QStringList before =
        QDir(FRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    QString err;
    // The path is a link to a folder, so emptying it is refused with a message. Nothing behind the
    // link changes.
    EXPECT_FALSE(ClearFolder(link, true, err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(QDir(FRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              before);
    ASSERT_TRUE(ClearFolder(link, false)); // to go: the link alone goes
    // QFileInfo::exists would follow the link to Images, so isSymLink checks that the link itself
    // is gone.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QDir(FRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              before);
    ExpectOutsideIntact();
}

TEST_F(ClearFolderTest, NoFolderToClearFails) {
    QString err;
    // A missing path, a plain file, an empty string and a relative name are each refused with a
    // message.
    for (const QString& bad : {FTmp.path() + "/missing", FRoot + "/a.jpg", QString(), QString("Images")}) {
        EXPECT_FALSE(ClearFolder(bad, true, err)) << bad.toStdString();
        EXPECT_FALSE(err.isEmpty());
    }
    // The refused call on a.jpg must leave that file in place.
    EXPECT_TRUE(QFile::exists(FRoot + "/a.jpg"));
}
