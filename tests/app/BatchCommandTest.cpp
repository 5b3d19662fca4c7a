// quillmark batch and quillmark stamp: the stored list or the given paths stamped with the
// saved options, the option check's exit code, the error list, the serial saved back.
#include "app/BatchCommand.h"
#include "TempHome.h"
#include "TestPhotos.h"
#include "TestStore.h"
#include "filelist/FileRows.h"
#include "filelist/PipeUnblocker.h"
#include "settings/OptionsFile.h"
#include "store/DataMod.h"
#include "support/RunTempDir.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class BatchCommandTest : public ::testing::Test {
  protected:
    TempHome FHome;
    QTemporaryDir FData;
    QString FOut, FErr;
    QString photos = FData.path() + "/photos/";
    QString target = FData.path() + "/out/";

    void SetUp() override {
        MakeStoreWithTemplate(FHome.file(kDbFileName));
        Options.BakSource = false;
        Options.UDExportDir = false;
        Options.ExportOtherDir = target;
    }

    void Photo(const QString& relative, int seed) { MakePhoto(photos + relative, seed, {60, 40}); }
    void ListFolder(const QString& folder) {
        TDm dm;
        QString err;
        ASSERT_TRUE(dm.OpenDatabase(FHome.file(kDbFileName), err)) << err.toStdString();
        ASSERT_NE(AddFileRow(dm.Connection(), folder, folder, err, true, false), 0) << err.toStdString();
        ASSERT_TRUE(dm.CloseDatabase(err));
    }
    void SaveOptions() {
        QString err;
        ASSERT_TRUE(SaveOptionGroup(Options, TOptionGroup::Main, err)) << err.toStdString();
    }
    int Run(bool stamp, const QStringList& args) {
        FOut.clear();
        FErr.clear();
        QTextStream out(&FOut), err(&FErr);
        const int code = stamp ? RunStampCommand(args, out, err) : RunBatchCommand(args, out, err);
        out.flush();
        err.flush();
        return code;
    }

    TOptions Options = DefaultOptions();
};

} // namespace

TEST_F(BatchCommandTest, EmptyListIsRefusedWithExitTwo) {
    SaveOptions();
    EXPECT_EQ(Run(false, {}), 2);
    EXPECT_TRUE(FErr.contains(QStringLiteral("请先添加(勾选)图片文件再添加水印！"))) << FErr.toStdString();
}

TEST_F(BatchCommandTest, RefusedOptionsExitTwo) {
    Photo("a.jpg", 1);
    ListFolder(photos);
    Options.UDRename = false;
    Options.RRule = "   ";
    SaveOptions();
    EXPECT_EQ(Run(false, {}), 2);
    EXPECT_TRUE(FErr.contains(QStringLiteral("“重命名规则”不能为空！"))) << FErr.toStdString();
    EXPECT_TRUE(FilesUnder(target).isEmpty());
}

TEST_F(BatchCommandTest, BatchTakesTheFirstImagesAndSavesTheSerial) {
    Photo("a.jpg", 1);
    Photo("b.jpg", 2);
    Photo("c.jpg", 3);
    ListFolder(photos);
    Options.UDAddRange = false; // "仅添加显示的数量"
    Options.UDDspNum = 2;
    Options.UDRename = false;
    Options.RRule = "N_##";
    Options.RStart = 4;
    SaveOptions();
    EXPECT_EQ(Run(false, {"--jobs", "2"}), 0) << FErr.toStdString();
    EXPECT_EQ(FilesUnder(target), (QStringList{"N_04.jpg", "N_05.jpg"}));
    TOptions saved = DefaultOptions();
    QString err;
    ASSERT_TRUE(LoadOptionGroup(saved, TOptionGroup::Main, err));
    EXPECT_EQ(saved.RStart, 6);
    EXPECT_TRUE(FOut.contains(QStringLiteral("已写入 2 张图片，失败 0 张。"))) << FOut.toStdString();
}

TEST_F(BatchCommandTest, EarlierBackupsInsideAListedFolderAreNotStamped) {
    Photo("a.jpg", 1);
    Photo("bak/old.jpg", 2);
    ListFolder(photos);
    Options.BakSource = true;
    Options.BakDir = photos + "bak";
    SaveOptions();
    EXPECT_EQ(Run(false, {}), 0) << FErr.toStdString();
    EXPECT_EQ(FilesUnder(target), QStringList{"a.jpg"});
    EXPECT_TRUE(QFile::exists(photos + "bak/a.jpg")) << "backed up";
}

TEST_F(BatchCommandTest, StampGivenPathsIntoAFolderLeavingTheListAlone) {
    Photo("x/a.jpg", 1);
    Photo("x/sub/b.jpg", 2);
    Photo("single.jpg", 3);
    QFile bad(photos + "x/bad.jpg");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("garbage");
    bad.close();
    Options.UDExportDir = true; // -o wins over the saved folder choice
    SaveOptions();
    const QString out2 = FData.path() + "/o2";
    EXPECT_EQ(Run(true, {"-o", out2, photos + "x", photos + "single.jpg"}), 1);
    EXPECT_EQ(FilesUnder(out2), (QStringList{"a.jpg", "single.jpg", "sub/b.jpg"}));
    EXPECT_TRUE(FOut.contains(QStringLiteral("失败 1 张"))) << FOut.toStdString();
    EXPECT_TRUE(FOut.contains("errorimg.txt")) << FOut.toStdString();
    EXPECT_EQ(FilesUnder(photos).size(), 4) << "sources stay";
}

// The working folder belongs to the window's viewer previews: a headless run writes
// nothing there and empties nothing, not even when it is a link to a folder of photos.
TEST_F(BatchCommandTest, HeadlessRunsLeaveTheWorkingFolderAlone) {
    Photo("a.jpg", 1);
    SaveOptions();
    const QString mine = FData.path() + "/mine/";
    QDir().mkpath(mine + "sub");
    for (const QString& f : {mine + "p1.jpg", mine + "sub/p2.jpg"}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("photo");
    }
    ASSERT_TRUE(QFile::link(QDir::cleanPath(mine), FHome.file("Images")));
    EXPECT_EQ(Run(true, {photos + "a.jpg"}), 0) << FErr.toStdString();
    EXPECT_EQ(FilesUnder(mine), (QStringList{"p1.jpg", "sub/p2.jpg"}));

    QFile::remove(FHome.file("Images"));
    QDir().mkpath(FHome.file("Images/old"));
    QFile kept(FHome.file("Images/old/preview.jpg"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    EXPECT_EQ(Run(true, {photos + "a.jpg"}), 0) << FErr.toStdString();
    EXPECT_TRUE(QFile::exists(FHome.file("Images/old/preview.jpg")));
}

// Folders that cannot be read and names that are not UTF-8 are failures with their names
// in the summary and the error list, never a smaller count without a word.
TEST_F(BatchCommandTest, WhatCannotBeListedIsAFailureNotASilence) {
    Photo("x/a.jpg", 1);
    const QByteArray bad = QFile::encodeName(photos) + "x/caf\xE9.jpg";
    FILE* f = std::fopen(bad.constData(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    SaveOptions();
    EXPECT_EQ(Run(true, {"-o", FData.path() + "/o3", photos + "x"}), 1);
    EXPECT_EQ(FilesUnder(FData.path() + "/o3"), QStringList{"a.jpg"});
    EXPECT_TRUE(FOut.contains(QStringLiteral("已写入 1 张图片，失败 1 张"))) << FOut.toStdString();
    QFile list(FHome.file("error/errorimg.txt"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QByteArray bytes = list.readAll();
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_TRUE(text.contains(QStringLiteral("UTF-8"))) << text.toStdString();
}

// Options configured for another folder must never turn into "in place" because the
// settings file could not be understood: nothing is stamped and the file is named.
TEST_F(BatchCommandTest, AnUnreadableSettingsFileRefusesTheRun) {
    Photo("a.jpg", 1);
    QDir().mkpath(FHome.file("settings"));
    QFile ini(FHome.file("settings/settings_wm.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QByteArray("\x00\x13garbage\xFF\xFE\x01 no keys here\n", 31));
    ini.close();
    QFile photo(photos + "a.jpg");
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    const QByteArray before = photo.readAll();
    photo.close();
    EXPECT_EQ(Run(true, {photos}), 2);
    EXPECT_TRUE(FErr.contains("settings_wm.ini")) << FErr.toStdString();
    EXPECT_EQ(FilesUnder(photos), QStringList{"a.jpg"});
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    EXPECT_EQ(photo.readAll(), before);
}

TEST_F(BatchCommandTest, UsageErrors) {
    SaveOptions();
    EXPECT_EQ(Run(true, {}), 2);
    EXPECT_EQ(Run(false, {"--jobs", "0"}), 2);
    EXPECT_EQ(Run(false, {"some/file.jpg"}), 2);
    EXPECT_EQ(Run(true, {photos + "missing.jpg"}), 1);
    EXPECT_EQ(Run(false, {"--help"}), 0);
    EXPECT_TRUE(FOut.contains("quillmark batch"));
}

// Pipes named like images, in a walked folder or given by name, are failures of the run with
// a plain reason, in the summary and the error list; nothing ever waits on them.
TEST_F(BatchCommandTest, PipesNamedLikeImagesAreFailedImagesNeverOpened) {
    Photo("x/a.jpg", 1);
    ASSERT_TRUE(MakePipe(photos + "x/p.jpg"));
    ASSERT_TRUE(MakePipe(photos + "given.jpg"));
    const TPipeUnblocker walked(photos + "x/p.jpg"), given(photos + "given.jpg");
    SaveOptions();
    EXPECT_EQ(Run(true, {"-o", FData.path() + "/o4", photos + "x", photos + "given.jpg"}), 1);
    EXPECT_EQ(FilesUnder(FData.path() + "/o4"), QStringList{"a.jpg"});
    EXPECT_TRUE(FOut.contains(QStringLiteral("已写入 1 张图片，失败 2 张"))) << FOut.toStdString();
    EXPECT_TRUE(FOut.contains(QStringLiteral("跳过了 2 个不是普通文件的图片名"))) << FOut.toStdString();
    QFile list(FHome.file("error/errorimg.txt"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QByteArray bytes = list.readAll();
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_TRUE(text.contains(photos + "x/p.jpg|")) << text.toStdString();
    EXPECT_TRUE(text.contains(photos + "given.jpg|")) << text.toStdString();
    EXPECT_FALSE(walked.Rescued());
    EXPECT_FALSE(given.Rescued());
}

namespace {

// The id of a process that has just ended.
pid_t DeadPid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}

} // namespace

// Folders of killed runs are removed by the next run that needs one; those of live runs,
// links, and names not of our making stay.
TEST_F(BatchCommandTest, StaleRunFoldersGoLiveOnesStay) {
    QTemporaryDir root;
    const auto make = [&](const QString& name) {
        EXPECT_TRUE(QDir().mkpath(root.path() + '/' + name + "/inner"));
        QFile f(root.path() + '/' + name + "/inner/logo.png");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return name;
    };
    const QString dead = make(QStringLiteral("Quillmark-%1-aB3dE9").arg(DeadPid()));
    const QString parent = make(QStringLiteral("Quillmark-%1-aB3dE9").arg(getppid()));
    const QString own = make(QStringLiteral("Quillmark-%1-aB3dE9").arg(getpid()));
    const QString older = make("Quillmark-aB3dE9"); // no process id: cannot be told, stays
    QTemporaryDir elsewhere;
    const QString linked = QStringLiteral("Quillmark-%1-zz9zz9").arg(DeadPid());
    ASSERT_TRUE(QFile::link(elsewhere.path(), root.path() + '/' + linked));
    QFile keep(elsewhere.path() + "/keep.png");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();

    QString made;
    {
        TRunTempDir run(root.path());
        EXPECT_TRUE(run.Path().isEmpty());
        QString err;
        ASSERT_TRUE(run.Make(err)) << err.toStdString();
        made = run.Path();
        EXPECT_TRUE(QFileInfo(made).fileName().startsWith(QStringLiteral("Quillmark-%1-").arg(getpid())));
        QStringList expected{parent, own, older, linked, QFileInfo(made).fileName()};
        expected.sort();
        EXPECT_EQ(
            QDir(root.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
            expected);
    }
    EXPECT_FALSE(QFileInfo::exists(made)) << "removed when the run ends";
    EXPECT_TRUE(QFile::exists(elsewhere.path() + "/keep.png")) << "a link is never followed";
    EXPECT_EQ(RemoveStaleRunTempDirs(root.path()), 0);
}

// A run whose template needs no pictures makes no folder in the system's temporary folder.
TEST_F(BatchCommandTest, ARunWithoutTemplatePicturesMakesNoTemporaryFolder) {
    Photo("a.jpg", 1);
    SaveOptions();
    QTemporaryDir tmp;
    const bool had = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const int code = Run(true, {photos + "a.jpg"});
    if (had)
        qputenv("TMPDIR", saved);
    else
        qunsetenv("TMPDIR");
    EXPECT_EQ(code, 0) << FErr.toStdString();
    EXPECT_TRUE(QDir(tmp.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}
