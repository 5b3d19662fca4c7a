// What one run leaves for the next: numbered outputs that are the only copies of photos are
// never written over, outputs of the same template are passed over rather than stamped
// again, an interrupted commit is finished, and the error list says what the last run did.
#include "FolderLockProbe.h"
#include "output/ErrorList.h"
#include "output/OutputRun.h"
#include "output/StampRecord.h"
#include "testsupport/TestMarks.h"
#include "testsupport/TestPhotos.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class BetweenRunsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = dir.path() + "/";
        src = root + "photos/";
        plan.WorkDir = root + "Images/";
        plan.ErrorListFile = root + "error/errorimg.txt";
        plan.Options.BakSource = false;
        plan.Options.SaveExif = false;
        plan.Options.CQuality = 90;
        AddTextMark(plan.State, "AB", 12, 0x0000FF);
        pool.setMaxThreadCount(2);
    }
    void InPlaceRule(const char* rule, int start) {
        plan.Options.UDExportDir = true;
        plan.Options.UDRename = false;
        plan.Options.RRule = QString::fromUtf8(rule);
        plan.Options.RStart = start;
    }
    // Every file now in the photo folder, as a run would list it.
    void ListFolder() {
        plan.Files.clear();
        for (const QString& n : FilesUnder(src))
            plan.Files.push_back({src + n, src});
    }
    TRunResult Run() { return RunOutput(plan, pool, cancel); }
    static QByteArray Digest(const QByteArray& b) { return StampDigest(b); }

    QTemporaryDir dir;
    QString root, src;
    TRunPlan plan;
    QThreadPool pool;
    TCancelToken cancel;
};

// Two in-place runs whose serial starts at the same number (a settings file of their own,
// a slice then a whole run, a stale window): the second run's numbered names move on past
// the first run's outputs, which are now the only copies of those photos.
TEST_F(BetweenRunsTest, ANumberedNameNeverReplacesAnEarlierOutput) {
    MakePhoto(src + "IMG_0000.jpg", 1);
    InPlaceRule("P_###", 1);
    ListFolder();
    ASSERT_EQ(Run().Written, 1);
    const QByteArray first = ReadBytes(src + "P_001.jpg");
    ASSERT_FALSE(first.isEmpty());

    MakePhoto(src + "IMG_0001.jpg", 2);
    MakePhoto(src + "IMG_0002.jpg", 3);
    plan.Options.RStart = 1; // the serial was not kept
    ListFolder();
    const TRunResult r = Run();
    EXPECT_EQ(r.Written, 2);
    EXPECT_EQ(r.Skipped, 1) << "the first run's output is not stamped again";
    EXPECT_EQ(FilesUnder(src), (QStringList{"P_001.jpg", "P_002.jpg", "P_003.jpg"}));
    EXPECT_EQ(ReadBytes(src + "P_001.jpg"), first);
    EXPECT_EQ(r.NextSerial, 4) << "the kept serial follows the names used";
}

TEST_F(BetweenRunsTest, OutputsOfThisTemplateArePassedOverUnlessRestamped) {
    MakePhoto(src + "a.jpg", 1);
    MakePhoto(src + "b.png", 2, {40, 30}, "PNG");
    plan.Options.UDExportDir = true;
    plan.Options.UDRename = true;
    ListFolder();
    ASSERT_EQ(Run().Written, 2);
    const QByteArray a = ReadBytes(src + "a.jpg"), b = ReadBytes(src + "b.png");

    ListFolder();
    TRunResult r = Run();
    EXPECT_EQ(r.Written, 0);
    EXPECT_EQ(r.Skipped, 2);
    EXPECT_TRUE(SkippedSummary(r, {}).contains(QStringLiteral("跳过了 2 张已加过此水印的图片")));
    EXPECT_EQ(ReadBytes(src + "a.jpg"), a);
    EXPECT_EQ(ReadBytes(src + "b.png"), b);

    // Another template is a new stamp, as a new logo next year would be.
    AddTextMark(plan.State, "CD", 14, 0x00FF00);
    r = Run();
    EXPECT_EQ(r.Written, 2);
    EXPECT_EQ(r.Skipped, 0);

    plan.Options.Restamp = true;
    r = Run();
    EXPECT_EQ(r.Written, 2);
}

// A kill after an output was written and before its source was removed leaves the photo
// twice. The rerun removes the source (its output holds exactly its bytes) and stamps
// neither again: every photo once, stamped once, as a run that was never stopped leaves it.
TEST_F(BetweenRunsTest, ARerunFinishesACommitAKillCutShort) {
    MakePhoto(src + "IMG_1.jpg", 1);
    MakePhoto(src + "IMG_2.jpg", 2);
    const QByteArray one = ReadBytes(src + "IMG_1.jpg");
    InPlaceRule("P_###", 1);
    ListFolder();
    ASSERT_EQ(Run().Written, 2);
    const QStringList clean = FilesUnder(src);
    ASSERT_EQ(clean, (QStringList{"P_001.jpg", "P_002.jpg"}));
    WriteBytes(src + "IMG_1.jpg", one); // as the kill left it

    plan.Options.RStart = 3;
    ListFolder();
    const TRunResult r = Run();
    EXPECT_EQ(r.Written, 0);
    EXPECT_EQ(r.Failed, 0);
    EXPECT_EQ(r.Finished, 1);
    EXPECT_EQ(FilesUnder(src), clean);
    const std::optional<TStampRecord> rec = ReadStampRecord(src + "P_001.jpg");
    ASSERT_TRUE(rec.has_value());
    EXPECT_EQ(rec->SourceName, "IMG_1.jpg");
    EXPECT_EQ(rec->SourceDigest, Digest(one));

    // A photo that only shares the name is not the one that was stamped: it stays and is
    // stamped as any other.
    MakePhoto(src + "IMG_2.jpg", 9);
    ListFolder();
    const TRunResult again = Run();
    EXPECT_EQ(again.Written, 1);
    EXPECT_EQ(again.Finished, 0);
    EXPECT_EQ(FilesUnder(src).size(), 3);
}

TEST_F(BetweenRunsTest, TheErrorListTellsWhatTheLastRunDid) {
    plan.Options.UDExportDir = false;
    plan.Options.ExportOtherDir = root + "out/";
    WriteBytes(src + "broken.jpg", "not a picture");
    MakePhoto(src + "good.jpg", 1);
    ListFolder();
    TRunResult r = Run();
    EXPECT_EQ(r.Failed, 1);
    EXPECT_EQ(r.ErrorListFile, plan.ErrorListFile);
    EXPECT_GT(ReadBytes(plan.ErrorListFile).size(), 2);

    // A run without failures empties the list of the one before.
    QFile::remove(src + "broken.jpg");
    plan.Options.Restamp = true;
    ListFolder();
    r = Run();
    EXPECT_EQ(r.Failed, 0);
    EXPECT_TRUE(r.ErrorListFile.isEmpty());
    EXPECT_EQ(ReadBytes(plan.ErrorListFile), QByteArray("\xFF\xFE", 2));

    // A failed backup is a failed image, in the count and in the list.
    WriteBytes(root + "plain", "a file where the backup folder should be");
    plan.Options.BakSource = true;
    plan.Options.BakDir = root + "plain/bak";
    r = Run();
    EXPECT_EQ(r.Failed, 1);
    EXPECT_FALSE(r.StopMessage.isEmpty());
    EXPECT_EQ(r.ErrorListFile, plan.ErrorListFile);
    EXPECT_GT(ReadBytes(plan.ErrorListFile).size(), 2);

    // A list that cannot be written is never pointed at: the run says why instead.
    plan.Options.BakSource = false;
    WriteBytes(src + "broken.jpg", "not a picture");
    WriteBytes(root + "blocked", "a file where the list's folder should be");
    plan.ErrorListFile = root + "blocked/errorimg.txt";
    ListFolder();
    r = Run();
    EXPECT_EQ(r.Failed, 1);
    EXPECT_TRUE(r.ErrorListFile.isEmpty());
    EXPECT_FALSE(r.ErrorListError.isEmpty());
}

TEST_F(BetweenRunsTest, ARunRefusesAFolderAnotherRunWritesInto) {
    MakePhoto(src + "a.jpg", 1);
    plan.Options.UDExportDir = true;
    plan.Options.UDRename = true;
    ListFolder();
    plan.WaitForFolders = false;
    // Another process holds the photo folder, as a second program folder's run would.
    TLockHeldElsewhere other(src);
    ASSERT_TRUE(other.Held());
    const QByteArray before = ReadBytes(src + "a.jpg");
    const TRunResult r = Run();
    other.Drop();
    EXPECT_TRUE(r.Refused);
    EXPECT_EQ(QDir::cleanPath(r.RefusedFolder), QDir::cleanPath(src));
    EXPECT_TRUE(r.StopMessage.contains(QDir::toNativeSeparators(QDir::cleanPath(src))))
        << r.StopMessage.toStdString();
    EXPECT_EQ(r.Written, 0);
    EXPECT_EQ(ReadBytes(src + "a.jpg"), before);

    // Once it is gone, the run goes.
    EXPECT_EQ(Run().Written, 1);
}

} // namespace
