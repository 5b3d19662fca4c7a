#include "extchange/ExtChangeRun.h"
#include "OrdinaryUser.h"
#include "extchange/ExtTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct TRunCase {
    const char* Name;
    QStringList Before; // files to make ("S/..." source, "T/..." target)
    QStringList After;  // every file after the run, "name:first name" or "name" when unmoved
    int Renamed = 0;
    int MoveFailures = 0;
    int BackupFailures = 0;
    const char* Origin = "*.TBI";
    const char* Modify = "*.JPG";
    const char* Source = "S";
    const char* Target = "T";
    bool InclSubDir = true;
    bool Bak = true;
    const char* BakDir = "bak";
};

class ExtChangeRunTest : public ::testing::TestWithParam<TRunCase> {};

TEST_P(ExtChangeRunTest, MovesAndBacksUp) {
    const TRunCase& c = GetParam();
    TExtTree tree;
    for (const QString& f : c.Before) {
        if (f.endsWith(u'/'))
            tree.Folder(f);
        else
            tree.File(f);
    }
    TExtChangeOptions o;
    o.OriginExt = c.Origin;
    o.ModifyExt = c.Modify;
    o.OrginDir = tree.Path(c.Source);
    o.ModifyDir = tree.Path(c.Target);
    o.InclSubDir = c.InclSubDir;
    o.BakSource = c.Bak;
    o.BakDir = c.BakDir;
    QString text;
    ASSERT_EQ(CheckExtChangeOptions(o, text), TExtChangeField::None) << text.toStdString();

    const TExtChangeResult r = RunExtChange(o);
    ASSERT_TRUE(r.Listed) << r.ListError.toStdString();
    EXPECT_EQ(tree.Snapshot(), tree.Expected(c.After));
    EXPECT_EQ(r.Renamed, c.Renamed);
    EXPECT_EQ(r.MoveFailures, c.MoveFailures);
    EXPECT_EQ(r.BackupFailures, c.BackupFailures);
    EXPECT_EQ(r.Clean(), c.MoveFailures == 0 && c.BackupFailures == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, ExtChangeRunTest,
    ::testing::Values(
        // Sub-folders below the source folder reappear below the target and the backup
        // folder; an older backup copy is kept and the new one takes the next free name;
        // other extensions stay.
        TRunCase{"SubFoldersWithBackup",
                 {"S/a.TBI", "S/x/a.TBI", "S/x/y/c.tbi", "S/x/b.png", "T/bak/x/a.TBI"},
                 {"T/a.jpg:S/a.TBI", "T/x/a.jpg:S/x/a.TBI", "T/x/y/c.jpg:S/x/y/c.tbi", "T/bak/a.TBI:S/a.TBI",
                  "T/bak/x/a.TBI", "T/bak/x/a(1).TBI:S/x/a.TBI", "T/bak/x/y/c.tbi:S/x/y/c.tbi", "S/x/b.png"},
                 3},
        // A backup never replaces a file: every taken name is passed over, and only the
        // last extension gets the number.
        TRunCase{"BackupTakesTheNextFreeName",
                 {"S/a.TBI", "S/v.1.TBI", "T/bak/a.TBI", "T/bak/a(1).TBI", "T/bak/v.1.TBI"},
                 {"T/a.jpg:S/a.TBI", "T/v.1.jpg:S/v.1.TBI", "T/bak/a.TBI", "T/bak/a(1).TBI",
                  "T/bak/a(2).TBI:S/a.TBI", "T/bak/v.1.TBI", "T/bak/v.1(1).TBI:S/v.1.TBI"},
                 2},
        TRunCase{"WithoutSubFolders",
                 {"S/a.tbi", "S/x/c.tbi"},
                 {"T/a.jpg:S/a.tbi", "S/x/c.tbi"},
                 1,
                 0,
                 0,
                 "*.TBI",
                 "*.JPG",
                 "S",
                 "T",
                 false,
                 false},
        // In place: the backup sub-folder of the folder itself is never listed, so an
        // earlier backup is not renamed (nor backed up into bak/bak).
        TRunCase{"SameFolder",
                 {"S/a.TBI", "S/x/b.tbi", "S/bak/old.TBI"},
                 {"S/a.jpg:S/a.TBI", "S/x/b.jpg:S/x/b.tbi", "S/bak/a.TBI:S/a.TBI", "S/bak/x/b.tbi:S/x/b.tbi",
                  "S/bak/old.TBI"},
                 2,
                 0,
                 0,
                 "*.TBI",
                 "*.JPG",
                 "S",
                 "S"},
        // Every spelling of .jpg ends as .jpg; a file already so named counts as done.
        TRunCase{"CaseChangeInPlace",
                 {"S/a.JPG", "S/b.Jpg", "S/c.jpg", "S/d.png", "S/e.JPEG"},
                 {"S/a.jpg:S/a.JPG", "S/b.jpg:S/b.Jpg", "S/c.jpg", "S/d.png", "S/e.JPEG"},
                 3,
                 0,
                 0,
                 "*.JPG",
                 "*.jpg",
                 "S",
                 "S",
                 true,
                 false},
        // An existing destination is never replaced; the source stays where it was.
        TRunCase{"ExistingDestination",
                 {"S/a.TBI", "S/b.TBI", "T/a.jpg"},
                 {"S/a.TBI", "T/a.jpg", "T/b.jpg:S/b.TBI"},
                 1,
                 1,
                 0,
                 "*.TBI",
                 "*.JPG",
                 "S",
                 "T",
                 true,
                 false},
        // A folder named like a file keeps its name; only the file is renamed.
        TRunCase{"FolderNamedLikeFile",
                 {"S/data.tbi/a.tbi"},
                 {"T/data.tbi/a.jpg:S/data.tbi/a.tbi", "T/bak/data.tbi/a.tbi:S/data.tbi/a.tbi"},
                 1},
        // "TBI" has no '.', so it is no file's extension.
        TRunCase{"ExtensionWithoutDot", {"S/a.TBI", "S/TBI"}, {"S/a.TBI", "S/TBI"}, 0, 0, 0, "TBI"},
        // The walk matches by containment (".t" lies in ".tb"); only the very extension moves.
        TRunCase{"OnlyTheVeryExtension",
                 {"S/a.t", "S/b.tb"},
                 {"S/a.t", "T/b.jpg:S/b.tb", "T/bak/b.tb:S/b.tb"},
                 1,
                 0,
                 0,
                 "*.TB"},
        // The source folder's text recurs further down the path: only the front is taken off.
        TRunCase{"SourceTextRecursBelow",
                 {"S/q/@/S/a.tbi"},
                 {"T/q/@/S/a.jpg:S/q/@/S/a.tbi"},
                 1,
                 0,
                 0,
                 "*.TBI",
                 "*.JPG",
                 "S",
                 "T",
                 true,
                 false},
        // Temporaries a killed run left in the folders this run writes into go; a user's
        // file of a like name stays, and so does one in a folder nothing moves into.
        TRunCase{"LeftoversOfAKilledRunGo",
                 {"S/a.TBI", "T/.qm-abcd1234.tmp", "T/bak/.qm-copy-Ab12Cd", "T/.qm-notes.tmp",
                  "T/x/.qm-0000aaaa.tmp"},
                 {"T/a.jpg:S/a.TBI", "T/bak/a.TBI:S/a.TBI", "T/.qm-notes.tmp", "T/x/.qm-0000aaaa.tmp"},
                 1},
        // A file standing where the backup folder should be: the backup fails, the file
        // is renamed all the same.
        TRunCase{"BackupBlocked", {"S/a.TBI", "T/bak"}, {"T/bak", "T/a.jpg:S/a.TBI"}, 1, 0, 1},
        // The target below the source, typed with a trailing '/'; another backup name.
        TRunCase{"TargetInsideSource",
                 {"S/a.TBI", "S/out/keep.png"},
                 {"S/out/a.jpg:S/a.TBI", "S/out/old/a.TBI:S/a.TBI", "S/out/keep.png"},
                 1,
                 0,
                 0,
                 "*.TBI",
                 "*.JPG",
                 "S",
                 "S/out/",
                 true,
                 true,
                 "old"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ExtChangeRun, StatusTextsAndProgress) {
    TExtTree tree;
    tree.File("S/1.tbi");
    tree.File("S/2.tbi");
    tree.File("S/3.png");
    tree.File("T/2.jpg");
    TExtChangeOptions o{"*.TBI", "*.JPG", tree.Path("S"), tree.Path("T"), false, false, "bak"};
    QStringList statuses;
    std::vector<std::pair<int, int>> progress;
    int listed = -1;
    TExtChangeCallbacks cb;
    cb.Listed = [&](int total) { listed = total; };
    cb.Progress = [&](int done, int total) { progress.emplace_back(done, total); };
    cb.Status = [&](const QString& s) { statuses << s; };
    const TExtChangeResult r = RunExtChange(o, cb);

    EXPECT_EQ(listed, 2); // 3.png is not listed
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress.back(), std::make_pair(2, 2));
    // Name order is not promised by the walk: look the failure up by file.
    const bool oneFirst = r.Items.front().Source.endsWith("1.tbi");
    const QString renamed = QStringLiteral("命名成功，已经重命名 1 个文件，持续执行... ");
    const QString failed = QStringLiteral("修改扩展名失败，请重试！ ") + QString::number(EEXIST);
    EXPECT_EQ(statuses.mid(0, 2), oneFirst ? QStringList({renamed, failed}) : QStringList({failed, renamed}));
    EXPECT_EQ(statuses.back(),
              QStringLiteral("处理完毕，已经重命名 1 个文件！ 其中 1 个文件修改扩展名失败。"));
    EXPECT_EQ(r.LastStatus, statuses.back());
    for (const TExtChangeItem& item : r.Items) {
        if (item.Source.endsWith("2.tbi")) {
            EXPECT_EQ(item.Outcome, TExtChangeItem::Failed);
            EXPECT_EQ(item.MoveCode, EEXIST);
        } else {
            EXPECT_EQ(item.Outcome, TExtChangeItem::Renamed);
            EXPECT_EQ(item.Destination, tree.Path("T/1.jpg"));
        }
    }

    // A clean run ends on the plain text.
    tree.File("S/4.tbi");
    QFile::remove(tree.Path("S/2.tbi"));
    statuses.clear();
    RunExtChange(o, cb);
    EXPECT_EQ(statuses.back(), QStringLiteral("处理完毕，已经重命名 1 个文件！"));
}

TEST(ExtChangeRun, BackupFailureCode) {
    // Root writes into read-only folders: the check runs as an ordinary user.
    ExpectAsOrdinaryUser([] {
        TExtTree tree;
        tree.File("S/a.tbi");
        tree.Folder("T/bak");
        QFile::setPermissions(tree.Path("T/bak"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        TExtChangeOptions o{"*.TBI", "*.JPG", tree.Path("S"), tree.Path("T"), true, true, "bak"};
        QStringList statuses;
        TExtChangeCallbacks cb;
        cb.Status = [&](const QString& s) { statuses << s; };
        const TExtChangeResult r = RunExtChange(o, cb);
        QFile::setPermissions(tree.Path("T/bak"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_EQ(statuses.size(), 3);
        EXPECT_EQ(statuses[0], QStringLiteral("备份文件失败，请重试！ ") + QString::number(EACCES));
        EXPECT_EQ(statuses[1], QStringLiteral("命名成功，已经重命名 1 个文件，持续执行... "));
        EXPECT_EQ(r.BackupFailures, 1);
        EXPECT_EQ(r.Items.front().BackupCode, EACCES);
        EXPECT_TRUE(QFile::exists(tree.Path("T/a.jpg")));
    });
}

TEST(ExtChangeRun, UnreadableSubFolderIsCounted) {
    // Root reads every folder: the check runs as an ordinary user.
    ExpectAsOrdinaryUser([] {
        TExtTree tree;
        tree.File("S/a.tbi");
        tree.File("S/locked/b.tbi");
        QFile::setPermissions(tree.Path("S/locked"), QFileDevice::WriteOwner);
        TExtChangeOptions o{"*.TBI", "*.JPG", tree.Path("S"), tree.Path("T"), true, false, "bak"};
        const TExtChangeResult r = RunExtChange(o);
        QFile::setPermissions(tree.Path("S/locked"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_TRUE(r.Listed) << r.ListError.toStdString();
        EXPECT_EQ(r.SkippedFolders, QStringList{tree.Path("S/locked")});
        EXPECT_FALSE(r.Clean());
        EXPECT_EQ(
            r.LastStatus,
            QStringLiteral("处理完毕，已经重命名 1 个文件！ 其中 1 个子文件夹无法读取，其中的文件未处理。"));
        EXPECT_EQ(tree.Snapshot(), tree.Expected({"T/a.jpg:S/a.tbi", "S/locked/b.tbi"}));
    });
}

struct TListFailCase {
    const char* Name;
    const char* Source; // relative to the tree, or as typed when starting without '/'
    bool Relative;
};

class ExtChangeListFailTest : public ::testing::TestWithParam<TListFailCase> {};

TEST_P(ExtChangeListFailTest, NothingMoves) {
    const TListFailCase& c = GetParam();
    TExtTree tree;
    tree.File("S/a.tbi");
    // The current folder holds a matching file too: a relative source must not walk it.
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(tree.Root());
    TExtChangeOptions o{"*.TBI",        "*.JPG", c.Relative ? QString(c.Source) : tree.Path(c.Source),
                        tree.Path("T"), true,    true,
                        "bak"};
    const TExtChangeResult r = RunExtChange(o);
    QDir::setCurrent(oldCwd);
    EXPECT_FALSE(r.Listed);
    EXPECT_TRUE(r.ListError.startsWith(QStringLiteral("获取源文件目录失败，原因：")))
        << r.ListError.toStdString();
    EXPECT_GT(r.ListError.size(), QStringLiteral("获取源文件目录失败，原因：").size());
    EXPECT_EQ(tree.Snapshot(), tree.Expected({"S/a.tbi"}));
}

INSTANTIATE_TEST_SUITE_P(Sources, ExtChangeListFailTest,
                         ::testing::Values(TListFailCase{"Relative", "S", true},
                                           TListFailCase{"RelativeDot", ".", true},
                                           TListFailCase{"Missing", "nothing", false},
                                           TListFailCase{"AFile", "S/a.tbi", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TCheckCase {
    const char* Name;
    TExtChangeOptions Options;
    TExtChangeField Field;
    const char* Text;
};

class ExtChangeCheckTest : public ::testing::TestWithParam<TCheckCase> {};

TEST_P(ExtChangeCheckTest, FirstFailingCheck) {
    QString text = "stale";
    EXPECT_EQ(CheckExtChangeOptions(GetParam().Options, text), GetParam().Field);
    EXPECT_EQ(text, QString::fromUtf8(GetParam().Text));
}

INSTANTIATE_TEST_SUITE_P(Checks, ExtChangeCheckTest,
                         ::testing::Values(
                             // Equal texts are refused before anything else, even with every field empty.
                             TCheckCase{"SameExtension",
                                        {"*.TBI", "*.TBI", "", "", true, true, ""},
                                        TExtChangeField::ModifyExt,
                                        "“原文件扩展”与“修改成扩展”相同，不用修改！"},
                             // The texts are compared as typed: a change of case passes.
                             TCheckCase{"CaseDiffers",
                                        {"*.JPG", "*.jpg", "/s", "/t", true, true, "bak"},
                                        TExtChangeField::None,
                                        ""},
                             TCheckCase{"NoSource",
                                        {"*.TBI", "*.JPG", "  ", "", true, true, ""},
                                        TExtChangeField::OrginDir,
                                        "请输入“源文件目录”！"},
                             TCheckCase{"NoTarget",
                                        {"*.TBI", "*.JPG", "/s", " ", true, true, ""},
                                        TExtChangeField::ModifyDir,
                                        "请输入“修改后文件目录”！"},
                             TCheckCase{"NoBackupFolder",
                                        {"*.TBI", "*.JPG", "/s", "/t", true, true, ""},
                                        TExtChangeField::BakDir,
                                        "请输入备份子文件夹！"},
                             TCheckCase{"NoBackupFolderNeeded",
                                        {"*.TBI", "*.JPG", "/s", "/t", true, false, ""},
                                        TExtChangeField::None,
                                        ""},
                             TCheckCase{"RelativeTarget",
                                        {"*.TBI", "*.JPG", "/s", "out", true, false, ""},
                                        TExtChangeField::ModifyDir,
                                        "“修改后文件目录”必须是完整的路径（以 / 开头）！"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The backup sub-folder as typed. An accepted one puts the backup below the target folder;
// a refused one is caught by the checks, and a run that skips them still writes nothing
// anywhere (the target "W/T" sits two deep, so "../../x" would land inside the tree).
struct TBakDirCase {
    const char* Name;
    const char* BakDir;
    const char* Backup; // where the backup lands below the tree; nullptr: refused
};

class ExtChangeBakDirTest : public ::testing::TestWithParam<TBakDirCase> {};

TEST_P(ExtChangeBakDirTest, AcceptedBelowTheTargetOrRefused) {
    const TBakDirCase& c = GetParam();
    TExtTree tree;
    tree.File("S/a.TBI");
    TExtChangeOptions o{"*.TBI", "*.JPG", tree.Path("S"), tree.Path("W/T"), true, true, c.BakDir};
    QString text;
    const TExtChangeField field = CheckExtChangeOptions(o, text);
    const TExtChangeResult r = RunExtChange(o);
    if (!c.Backup) {
        EXPECT_EQ(field, TExtChangeField::BakDir);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(r.Listed);
        EXPECT_EQ(r.ListError, text);
        EXPECT_EQ(tree.Snapshot(), tree.Expected({"S/a.TBI"}));
        return;
    }
    EXPECT_EQ(field, TExtChangeField::None) << text.toStdString();
    EXPECT_TRUE(r.Clean()) << r.LastStatus.toStdString();
    EXPECT_EQ(tree.Snapshot(), tree.Expected({"W/T/a.jpg:S/a.TBI", QString(c.Backup) + ":S/a.TBI"}));
}

INSTANTIATE_TEST_SUITE_P(
    Values, ExtChangeBakDirTest,
    ::testing::Values(
        TBakDirCase{"Plain", "bak", "W/T/bak/a.TBI"}, TBakDirCase{"Nested", "a/b", "W/T/a/b/a.TBI"},
        TBakDirCase{"DotInFrontAndSlashBehind", "./bak/", "W/T/bak/a.TBI"},
        TBakDirCase{"DotInside", "bak/./x", "W/T/bak/x/a.TBI"},
        TBakDirCase{"NameStartingWithDots", "..bak", "W/T/..bak/a.TBI"},
        TBakDirCase{"ThreeDots", "...", "W/T/.../a.TBI"}, TBakDirCase{"Chinese", "备份", "W/T/备份/a.TBI"},
        TBakDirCase{"Empty", "", nullptr}, TBakDirCase{"Blank", "  ", nullptr},
        TBakDirCase{"Dot", ".", nullptr}, TBakDirCase{"DotSlash", "./", nullptr},
        TBakDirCase{"DotDot", "..", nullptr}, TBakDirCase{"Up", "../x", nullptr},
        TBakDirCase{"TwoUp", "../../x", nullptr}, TBakDirCase{"DownAndBack", "a/..", nullptr},
        TBakDirCase{"DownAndOut", "a/../../x", nullptr}, TBakDirCase{"PaddedDotDot", "bak/ .. /x", nullptr},
        TBakDirCase{"Absolute", "/tmp/x", nullptr}, TBakDirCase{"AbsoluteAfterBlanks", "  /tmp/x", nullptr}),
    [](const auto& info) { return std::string(info.param.Name); });

// With backups off the sub-folder text is not looked at: the field cannot even be edited.
TEST(ExtChangeRun, RefusedBackupFolderDoesNotMatterWithoutBackups) {
    TExtTree tree;
    tree.File("S/a.TBI");
    TExtChangeOptions o{"*.TBI", "*.JPG", tree.Path("S"), tree.Path("S"), true, false, "."};
    QString text;
    EXPECT_EQ(CheckExtChangeOptions(o, text), TExtChangeField::None);
    const TExtChangeResult r = RunExtChange(o);
    EXPECT_TRUE(r.Clean());
    EXPECT_EQ(tree.Snapshot(), tree.Expected({"S/a.jpg:S/a.TBI"}));
}

// A link below the target folder never takes a backup out of it: a linked folder on the way
// fails the backup (the file is renamed all the same), and a dangling link under the
// backup's name keeps that name, the copy taking the next one.
struct TLinkCase {
    const char* Name;
    const char* Link;   // made below the tree, pointing at Points
    const char* Points; // relative to the tree
    const char* Backup; // where the backup lands; nullptr when it fails
};

class ExtChangeLinkTest : public ::testing::TestWithParam<TLinkCase> {};

TEST_P(ExtChangeLinkTest, BackupStaysInsideTheTarget) {
    const TLinkCase& c = GetParam();
    TExtTree tree;
    tree.File("S/x/a.TBI");
    tree.Folder("outside");
    const QString link = tree.Path(c.Link);
    QDir().mkpath(link.left(link.lastIndexOf(u'/')));
    ASSERT_TRUE(QFile::link(tree.Path(c.Points), link));
    TExtChangeOptions o{"*.TBI", "*.JPG", tree.Path("S"), tree.Path("T"), true, true, "bak"};
    const TExtChangeResult r = RunExtChange(o);
    ASSERT_TRUE(r.Listed) << r.ListError.toStdString();
    EXPECT_TRUE(QDir(tree.Path("outside"))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                    .isEmpty());
    EXPECT_EQ(r.Renamed, 1);
    EXPECT_TRUE(QFile::exists(tree.Path("T/x/a.jpg")));
    ASSERT_EQ(r.Items.size(), 1u);
    if (c.Backup) {
        EXPECT_EQ(r.BackupFailures, 0);
        EXPECT_EQ(r.Items[0].Backup, tree.Path(c.Backup));
        EXPECT_TRUE(QFileInfo(tree.Path(c.Backup)).isFile());
    } else {
        EXPECT_EQ(r.BackupFailures, 1);
        EXPECT_EQ(r.Items[0].BackupCode, ELOOP);
    }
}

INSTANTIATE_TEST_SUITE_P(Links, ExtChangeLinkTest,
                         ::testing::Values(TLinkCase{"BackupFolderIsALink", "T/bak", "outside", nullptr},
                                           TLinkCase{"SubFolderIsALink", "T/bak/x", "outside", nullptr},
                                           TLinkCase{"DanglingLinkUnderTheName", "T/bak/x/a.TBI",
                                                     "outside/a.TBI", "T/bak/x/a(1).TBI"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ExtChangeRun, ExtensionTexts) {
    EXPECT_EQ(ExtOfText("*.TBI"), ".tbi");
    EXPECT_EQ(ExtOfText(" *.JPG "), ".jpg");
    EXPECT_EQ(ExtOfText("TBI"), "tbi");
    EXPECT_EQ(ExtOfText("x.tar.GZ"), ".tar.gz");
    EXPECT_EQ(ExtOfText("*.ÄB"), ".Äb"); // only A-Z fold
    EXPECT_EQ(ExtChangeItem(3), "*.JPG");
    EXPECT_EQ(ExtChangeItem(99), "*.TBI");
    EXPECT_EQ(ExtChangeItems().size(), 11);
}

} // namespace
