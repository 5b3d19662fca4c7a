// The batch's list as the window and the command line build it: the folders left out, the
// query the options make, the order of the checks and what is made only once they pass.
#include "output/BatchPlan.h"
#include "filelist/FileRows.h"
#include "filelist/PipeUnblocker.h"
#include "settings/OptionsFile.h"
#include "store/DataMod.h"
#include "support/Error.h"
#include "testsupport/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class BatchPlanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QString err;
        ASSERT_TRUE(FDm.PrepareDatabase(FHome.file(kDbFileName), err)) << err.toStdString();
        ASSERT_TRUE(FData.isValid());
        FRoot = FData.path() + '/';
    }
    void TearDown() override {
        QString ignored;
        FDm.CloseDatabase(ignored);
    }

    QString Touch(const QString& rel) {
        const QString full = FRoot + rel;
        QDir().mkpath(full.left(full.lastIndexOf('/')));
        QFile f(full);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << full.toStdString();
        f.write("x");
        return full;
    }
    void ListFolder(const QString& folder) {
        QString err;
        EXPECT_GT(AddFileRow(FDm.Connection(), folder, folder, err, true, false), 0) << err.toStdString();
    }
    // Options every check accepts, the outputs sent to their own folder.
    TOutputOptions Accepted() const {
        TOutputOptions o;
        o.UDExportDir = true;
        o.UDRename = true;
        o.BakSource = false;
        return o;
    }
    TBatchPlanStatus Plan(const TBatchSetup& setup, const TListQuery& query = {.All = true}) {
        FPlan = TRunPlan{};
        return MakeBatchPlan(setup, StoredListLister(FDm.Connection(), query), FPlan);
    }
    QStringList Listed() const {
        QStringList names;
        for (const TImgFileInfo& f : FPlan.Files)
            names << f.IFileName.mid(FRoot.size());
        return names;
    }

    TempHome FHome;
    TDm FDm;
    QTemporaryDir FData;
    QString FRoot;
    TRunPlan FPlan;
};

// The working folder and the backup folder lie inside a listed folder: however their
// names are spelled, their images are never stamped again.
struct TExcludeCase {
    const char* Name;
    const char* WorkDir; // below the data folder
    const char* BakDir;  // below the data folder
    bool BakSource;
    QStringList Listed;
};

void PrintTo(const TExcludeCase& c, std::ostream* os) {
    *os << c.Name;
}

class BatchExclusionTest : public BatchPlanTest, public ::testing::WithParamInterface<TExcludeCase> {};

TEST_P(BatchExclusionTest, FoldersLeftOut) {
    const TExcludeCase& c = GetParam();
    Touch("a.jpg");
    Touch("Images/w.jpg");
    Touch("bak/b.jpg");
    Touch("sub/c.jpg");
    ListFolder(FRoot);
    TBatchSetup setup;
    setup.Options = Accepted();
    setup.Options.BakSource = c.BakSource;
    setup.Options.BakDir = FRoot + c.BakDir;
    setup.WorkDir = FRoot + c.WorkDir;
    const TBatchPlanStatus status = Plan(setup);
    ASSERT_EQ(status.Result, TBatchPlanStatus::Ready) << status.Message.toStdString();
    EXPECT_EQ(Listed(), c.Listed);
    EXPECT_EQ(FPlan.Kind, TRunKind::Batch);
    EXPECT_EQ(FPlan.WorkDir, setup.WorkDir);
    EXPECT_EQ(FPlan.ErrorListFile, FHome.file("error/errorimg.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, BatchExclusionTest,
    ::testing::Values(TExcludeCase{"BothWithSlash", "Images/", "bak/", true, {"a.jpg", "sub/c.jpg"}},
                      TExcludeCase{"BothWithoutSlash", "Images", "bak", true, {"a.jpg", "sub/c.jpg"}},
                      TExcludeCase{"DoubledSlash", "Images/", "bak//", true, {"a.jpg", "sub/c.jpg"}},
                      // Backups switched off: the folder is an ordinary one again.
                      TExcludeCase{
                          "NoBackup", "Images/", "bak/", false, {"a.jpg", "bak/b.jpg", "sub/c.jpg"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The list query the options make reaches the stored list: the display budget unless
// "all", and sub-folders only when asked.
TEST_F(BatchPlanTest, OptionsMakeTheQuery) {
    Touch("a.jpg");
    Touch("b.jpg");
    Touch("c.jpg");
    Touch("sub/d.jpg");
    ListFolder(FRoot);
    TBatchSetup setup;
    setup.Options = Accepted();
    setup.WorkDir = FHome.file("Images/");
    TOptions o = DefaultOptions();
    o.UDDspNum = 2;
    o.InclSubDir = true;

    o.UDAddRange = false;
    ASSERT_EQ(Plan(setup, BatchListQuery(o)).Result, TBatchPlanStatus::Ready);
    EXPECT_EQ(Listed(), (QStringList{"a.jpg", "b.jpg"}));
    o.UDAddRange = true;
    ASSERT_EQ(Plan(setup, BatchListQuery(o)).Result, TBatchPlanStatus::Ready);
    EXPECT_EQ(Listed(), (QStringList{"a.jpg", "b.jpg", "c.jpg", "sub/d.jpg"}));
    ASSERT_EQ(Plan(setup, PreviewListQuery(o)).Result, TBatchPlanStatus::Ready);
    EXPECT_EQ(Listed(), (QStringList{"a.jpg", "b.jpg"})) << "the strip keeps its budget";
    o.InclSubDir = false;
    ASSERT_EQ(Plan(setup, BatchListQuery(o)).Result, TBatchPlanStatus::Ready);
    EXPECT_EQ(Listed(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
}

// A backup folder the check refuses (blank, or relative and so below wherever the program
// was started) is never made; an accepted one is made before the run, unless dry.
TEST_F(BatchPlanTest, BackupFolderMadeOnlyOnceAccepted) {
    Touch("a.jpg");
    ListFolder(FRoot);
    QTemporaryDir cwd;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    TBatchSetup setup;
    setup.Options = Accepted();
    setup.Options.BakSource = true;
    setup.WorkDir = FHome.file("Images/");
    for (const QString& bad : {QStringLiteral("   "), QStringLiteral("bak"), QStringLiteral(" /x")}) {
        setup.Options.BakDir = bad;
        const TBatchPlanStatus status = Plan(setup);
        EXPECT_EQ(status.Result, TBatchPlanStatus::Refused) << bad.toStdString();
        EXPECT_EQ(status.Field, TRunOptionsField::BakDir) << bad.toStdString();
        EXPECT_TRUE(FPlan.Files.empty());
    }
    EXPECT_TRUE(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    ASSERT_TRUE(QDir::setCurrent(before));

    setup.Options.BakDir = FRoot + "dry/";
    setup.MakeBackupFolder = false;
    ASSERT_EQ(Plan(setup).Result, TBatchPlanStatus::Ready);
    EXPECT_FALSE(QFileInfo::exists(FRoot + "dry"));
    setup.Options.BakDir = FRoot + "kept/deep";
    setup.MakeBackupFolder = true;
    ASSERT_EQ(Plan(setup).Result, TBatchPlanStatus::Ready);
    EXPECT_TRUE(QFileInfo(FRoot + "kept/deep").isDir());
}

// The list comes before the options: an empty list is said first whatever else is wrong,
// and a list that met only folders it could not read still runs, to report them.
TEST_F(BatchPlanTest, EmptyListIsRefusedFirstAndUnreadableFoldersCount) {
    TBatchSetup setup;
    setup.Options = Accepted();
    setup.Options.UDRename = false;
    setup.Options.RRule.clear();
    setup.WorkDir = FHome.file("Images/");
    TBatchPlanStatus status = Plan(setup);
    EXPECT_EQ(status.Result, TBatchPlanStatus::Refused);
    EXPECT_EQ(status.Field, TRunOptionsField::ImageList);
    EXPECT_EQ(status.Message, QStringLiteral("请先添加(勾选)图片文件再添加水印！"));

    setup.Options.RRule = "x_##";
    const TBatchLister onlySkipped = [&](const QStringList&, TBatchListing& out, QString&) {
        out.SkippedFolders << FRoot + "locked";
        return true;
    };
    FPlan = TRunPlan{};
    status = MakeBatchPlan(setup, onlySkipped, FPlan);
    ASSERT_EQ(status.Result, TBatchPlanStatus::Ready) << status.Message.toStdString();
    ASSERT_EQ(FPlan.Unlisted.size(), 1u);
    EXPECT_EQ(FPlan.Unlisted[0].Name, FRoot + "locked");
}

// A listing that fails (a listed folder gone, an exception from the store) is a failed
// batch with the one head text, and nothing is made.
TEST_F(BatchPlanTest, ListingFailureCarriesTheHeadText) {
    TBatchSetup setup;
    setup.Options = Accepted();
    setup.Options.BakSource = true;
    setup.Options.BakDir = FRoot + "bak/";
    const TBatchLister failing = [](const QStringList&, TBatchListing&, QString& err) {
        err = QStringLiteral("磁盘已满");
        return false;
    };
    const TBatchLister throwing = [](const QStringList&, TBatchListing&, QString&) -> bool {
        throw TError(QStringLiteral("数据库已锁定"));
    };
    TBatchPlanStatus status = MakeBatchPlan(setup, failing, FPlan);
    EXPECT_EQ(status.Result, TBatchPlanStatus::Failed);
    EXPECT_EQ(status.Message, QStringLiteral("批量添加水印失败，原因: 磁盘已满"));
    status = MakeBatchPlan(setup, throwing, FPlan);
    EXPECT_EQ(status.Result, TBatchPlanStatus::Failed);
    EXPECT_EQ(status.Message, QStringLiteral("批量添加水印失败，原因: 数据库已锁定"));
    EXPECT_FALSE(QFileInfo::exists(FRoot + "bak"));
}

// A link to a folder inside a listed folder is not entered and a pipe named like an image is
// never opened: both become failures of the run, named under their cause in the summary.
// A listed folder that is itself a link is walked as given.
TEST_F(BatchPlanTest, LinksAndPipesBecomeFailuresWithTheirCause) {
    Touch("a.jpg");
    Touch("sub/b.jpg");
    QTemporaryDir other;
    QDir().mkpath(other.path() + "/pics");
    QFile c(other.path() + "/pics/c.jpg");
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    c.close();
    ASSERT_TRUE(QFile::link(other.path() + "/pics", FRoot + "linkdir"));
    ASSERT_TRUE(MakePipe(FRoot + "x.jpg"));
    const QString listedLink = other.path() + "/viaLink";
    ASSERT_TRUE(QFile::link(other.path() + "/pics", listedLink));
    ListFolder(FRoot);
    ListFolder(listedLink);
    const TPipeUnblocker unblock(FRoot + "x.jpg");

    TBatchSetup setup;
    setup.Options = Accepted();
    setup.WorkDir = FHome.file("Images/");
    const TBatchPlanStatus status = Plan(setup);
    ASSERT_EQ(status.Result, TBatchPlanStatus::Ready) << status.Message.toStdString();
    ASSERT_EQ(FPlan.Files.size(), 3u);
    EXPECT_EQ(FPlan.Files[0].IFileName, FRoot + "a.jpg");
    EXPECT_EQ(FPlan.Files[1].IFileName, FRoot + "sub/b.jpg");
    EXPECT_EQ(FPlan.Files[2].IFileName, listedLink + "/c.jpg");
    ASSERT_EQ(FPlan.Unlisted.size(), 2u);
    EXPECT_EQ(FPlan.Unlisted[0].Name, FRoot + "linkdir");
    EXPECT_TRUE(FPlan.Unlisted[0].Message.contains(QStringLiteral("链接")))
        << FPlan.Unlisted[0].Message.toStdString();
    EXPECT_EQ(FPlan.Unlisted[1].Name, FRoot + "x.jpg");
    EXPECT_TRUE(FPlan.Unlisted[1].Message.contains(QStringLiteral("不是普通文件")));
    EXPECT_EQ(
        UnlistedSummary(FPlan.Unlisted),
        (QStringList{QStringLiteral("跳过了 1 个指向文件夹的链接（链接不会进入，其中的图片没有处理）："),
                     "  " + QDir::toNativeSeparators(FRoot + "linkdir"),
                     QStringLiteral("跳过了 1 个不是普通文件的图片名（管道、套接字或设备）："),
                     "  " + QDir::toNativeSeparators(FRoot + "x.jpg")}));
    EXPECT_FALSE(unblock.Rescued());

    // Causes of their own are grouped under their message, in the order first met.
    const std::vector<TUnlisted> mixed{{"/p/a", "甲"}, {"/p/b", "乙"}, {"/p/c", "甲"}};
    EXPECT_EQ(UnlistedSummary(mixed), (QStringList{QStringLiteral("跳过了 2 项（甲）："), "  /p/a", "  /p/c",
                                                   QStringLiteral("跳过了 1 项（乙）："), "  /p/b"}));
    EXPECT_TRUE(UnlistedSummary({}).isEmpty());
}

} // namespace
