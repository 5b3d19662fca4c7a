// Output runs on real folders: what is written where, what happens to the sources, the
// error list's bytes, serial numbers across runs, and that several workers write exactly
// what one writes.
#include "output/OutputRun.h"
#include "output/ErrorList.h"
#include "output/OutputFormat.h"
#include "output/TiffWriter.h"
#include "support/FileIdentity.h"
#include "testsupport/TestMarks.h"
#include "testsupport/TestPhotos.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class OutputRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = dir.path() + "/";
        src = root + "src/";
        out = root + "out/";
        plan.WorkDir = root + "Images/";
        plan.ErrorListFile = root + "error/errorimg.txt";
        plan.Options.BakSource = false;
        plan.Options.SaveExif = false;
        plan.Options.CQuality = 90;
        // One text mark so the outputs differ from their sources.
        AddTextMark(plan.State, "AB", 12, 0x0000FF);
        pool.setMaxThreadCount(1);
    }
    void List(std::initializer_list<const char*> names, const QString& base) {
        plan.Files.clear();
        for (const char* n : names)
            plan.Files.push_back({base + n, base});
    }
    void ToOtherFolder() {
        plan.Options.UDExportDir = false;
        plan.Options.ExportOtherDir = out;
    }
    TRunResult Run() { return RunOutput(plan, pool, cancel); }

    QTemporaryDir dir;
    QString root, src, out;
    TRunPlan plan;
    QThreadPool pool;
    TCancelToken cancel;
};

} // namespace

TEST_F(OutputRunTest, FailedImagesGoToTheErrorListOneLineEach) {
    MakePhoto(src + "b.jpg", 2);
    WriteBytes(src + "a.jpg", "not a picture");
    WriteBytes(src + "c.jpg", QByteArray("\xFF\xD8\xFF", 3));
    List({"a.jpg", "b.jpg", "c.jpg"}, src);
    ToOtherFolder();
    const TRunResult r = Run();
    EXPECT_EQ(r.Written, 1);
    EXPECT_EQ(r.Failed, 2);
    EXPECT_TRUE(r.Completed); // the list was gone through, whatever its last image did
    EXPECT_EQ(FilesUnder(out), QStringList{"b.jpg"});
    const QByteArray bytes = ReadBytes(plan.ErrorListFile);
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    EXPECT_EQ(bytes.count(QByteArray("\xFF\xFE", 2)), 1) << "one byte-order mark only";
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3) << text.toStdString(); // two lines and the empty tail
    EXPECT_TRUE(lines[0].startsWith(src + "a.jpg|")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(src + "c.jpg|")) << lines[1].toStdString();
    EXPECT_GT(lines[0].size(), (src + "a.jpg|").size()) << "the message follows the name";
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_TRUE(QFile::exists(src + "a.jpg") && QFile::exists(src + "c.jpg")) << "failed sources stay";
}

TEST_F(OutputRunTest, AFreshBatchStartsTheErrorListAnew) {
    WriteBytes(src + "x.jpg", "bad");
    QDir().mkpath(root + "error");
    WriteBytes(plan.ErrorListFile, "old contents");
    List({"x.jpg"}, src);
    Run();
    const QByteArray bytes = ReadBytes(plan.ErrorListFile);
    ASSERT_TRUE(bytes.startsWith(QByteArray("\xFF\xFE", 2)));
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_TRUE(text.startsWith(src + "x.jpg|")) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 1);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
}

TEST_F(OutputRunTest, SourceStaysWhenTheOutputGoesElsewhere) {
    MakePhoto(src + "a/b/x.png", 1, {40, 30}, "PNG");
    List({"a/b/x.png"}, src);
    ToOtherFolder();
    plan.Options.UDSelFormat = false;
    plan.Options.UDFormat = 0; // JPEG
    const TRunResult r = Run();
    EXPECT_EQ(r.Written, 1);
    EXPECT_EQ(FilesUnder(out), QStringList{"a/b/x.jpg"}) << "sub-folders below the base folder are kept";
    EXPECT_TRUE(QFile::exists(src + "a/b/x.png"));
    EXPECT_EQ(QImageReader(out + "a/b/x.jpg").format(), "jpeg");
}

TEST_F(OutputRunTest, InItsOwnFolderTheOutputTakesTheSourcesPlace) {
    // PNG written as JPEG beside it: the PNG goes once the JPEG is complete.
    MakePhoto(src + "a/x.png", 1, {40, 30}, "PNG");
    List({"a/x.png"}, src);
    plan.Options.UDSelFormat = false;
    plan.Options.UDFormat = 0;
    EXPECT_EQ(Run().Written, 1);
    EXPECT_EQ(FilesUnder(src), QStringList{"a/x.jpg"});
}

TEST_F(OutputRunTest, SameNameReplacesOrNumbers) {
    MakePhoto(src + "x.jpg", 1);
    const QByteArray original = ReadBytes(src + "x.jpg");
    List({"x.jpg"}, src);
    plan.Options.OverrightExist = true;
    EXPECT_EQ(Run().Written, 1);
    EXPECT_EQ(FilesUnder(src), QStringList{"x.jpg"});
    EXPECT_NE(ReadBytes(src + "x.jpg"), original) << "replaced by the stamped picture";

    plan.Options.OverrightExist = false;
    plan.Options.Restamp = true; // x.jpg carries this template's stamp now
    const QByteArray once = ReadBytes(src + "x.jpg");
    EXPECT_EQ(Run().Written, 1);
    // x(1).jpg is written, then x.jpg, now another file in the same folder, is removed.
    EXPECT_EQ(FilesUnder(src), QStringList{"x(1).jpg"});
    EXPECT_NE(ReadBytes(src + "x(1).jpg"), once);
}

TEST_F(OutputRunTest, LowerCasedExtensionIsAnotherNameAndReplacesTheSource) {
    MakePhoto(src + "IMG.JPG", 3);
    List({"IMG.JPG"}, src);
    plan.Options.RExtend = 2; // lower case: IMG.jpg is another name, another file here
    EXPECT_EQ(Run().Written, 1);
    EXPECT_EQ(FilesUnder(src), QStringList{"IMG.jpg"});
}

TEST_F(OutputRunTest, SerialGoesOnAcrossRunsAndOnlyForWrittenImages) {
    MakePhoto(src + "a.jpg", 1);
    WriteBytes(src + "b.jpg", "broken");
    MakePhoto(src + "c.jpg", 3);
    List({"a.jpg", "b.jpg", "c.jpg"}, src);
    ToOtherFolder();
    plan.Options.UDRename = false;
    plan.Options.RRule = "IMG_####";
    plan.Options.RStart = 9;
    TRunResult r = Run();
    EXPECT_EQ(FilesUnder(out), (QStringList{"IMG_0009.jpg", "IMG_0010.jpg"}));
    EXPECT_EQ(r.NextSerial, 11);
    plan.Options.RStart = r.NextSerial;
    List({"a.jpg"}, src);
    r = Run();
    EXPECT_EQ(FilesUnder(out), (QStringList{"IMG_0009.jpg", "IMG_0010.jpg", "IMG_0011.jpg"}));
    EXPECT_EQ(r.NextSerial, 12);
}

TEST_F(OutputRunTest, BackupsBeforeTheOutputReplacesTheSource) {
    MakePhoto(src + "s/x.jpg", 1);
    const QByteArray original = ReadBytes(src + "s/x.jpg");
    List({"s/x.jpg"}, src);
    plan.Options.BakSource = true;
    plan.Options.BakDir = root + "bak";
    EXPECT_EQ(Run().Written, 1);
    EXPECT_EQ(ReadBytes(root + "bak/s/x.jpg"), original);
    plan.Options.Restamp = true; // stamped again on purpose
    EXPECT_EQ(Run().Written, 1);
    EXPECT_TRUE(QFile::exists(root + "bak/s/x_bak1.jpg"));
}

TEST_F(OutputRunTest, AFailedBackupEndsTheRunWithItsMessage) {
    MakePhoto(src + "a.jpg", 1);
    MakePhoto(src + "b.jpg", 2);
    WriteBytes(root + "plain", "a file where the backup folder should be");
    List({"a.jpg", "b.jpg"}, src);
    ToOtherFolder();
    plan.Options.BakSource = true;
    plan.Options.BakDir = root + "plain/bak";
    const TRunResult r = Run();
    EXPECT_FALSE(r.Completed);
    EXPECT_TRUE(r.StopMessage.startsWith(QStringLiteral("备份原来文件到文件夹： ")))
        << r.StopMessage.toStdString();
    EXPECT_EQ(r.Written, 0);
    EXPECT_TRUE(FilesUnder(out).isEmpty());
}

TEST_F(OutputRunTest, ViewerWritesOnlyIntoTheWorkingFolder) {
    MakePhoto(src + "x.png", 1, {30, 20}, "PNG");
    List({"x.png"}, src);
    plan.Kind = TRunKind::Viewer;
    plan.Options.BakSource = true;
    plan.Options.BakDir = root + "bak";
    plan.Options.UDRename = false;
    plan.Options.RRule = "P_###";
    plan.Options.RStart = 5;
    const TRunResult r = Run();
    EXPECT_EQ(r.LastOutput, plan.WorkDir + "P_005.png");
    EXPECT_EQ(r.NextSerial, 5) << "the viewer preview does not use up a number";
    EXPECT_EQ(FilesUnder(src), QStringList{"x.png"});
    EXPECT_FALSE(QDir(root + "bak").exists());
}

TEST_F(OutputRunTest, DamagedSourceFailsAndStaysWhole) {
    MakePhoto(src + "x.jpg", 1, {200, 150});
    QByteArray cut = ReadBytes(src + "x.jpg");
    cut.truncate(cut.size() / 2);
    WriteBytes(src + "x.jpg", cut);
    List({"x.jpg"}, src);
    const TRunResult r = Run();
    EXPECT_EQ(r.Failed, 1);
    EXPECT_EQ(ReadBytes(src + "x.jpg"), cut);
    EXPECT_EQ(FilesUnder(src), QStringList{"x.jpg"});
}

TEST_F(OutputRunTest, ManyWorkersWriteWhatOneWrites) {
    for (int i = 0; i < 12; ++i) {
        if (i == 4)
            WriteBytes(src + QString("p%1.jpg").arg(i, 2, 10, QChar('0')), "broken");
        else
            MakePhoto(src + QString("p%1.jpg").arg(i, 2, 10, QChar('0')), i, {120 + i, 90});
    }
    plan.Files.clear();
    for (int i = 0; i < 12; ++i)
        plan.Files.push_back({src + QString("p%1.jpg").arg(i, 2, 10, QChar('0')), src});
    plan.Options.UDRename = false;
    plan.Options.RRule = QStringLiteral("【文件原名】_##");
    plan.Options.RStart = 1;
    plan.Seed = 7;

    auto runInto = [&](const QString& folder, int jobs) {
        plan.Options.UDExportDir = false;
        plan.Options.ExportOtherDir = folder;
        plan.ErrorListFile = folder + "errors.txt";
        pool.setMaxThreadCount(jobs);
        return Run();
    };
    const TRunResult one = runInto(root + "one/", 1);
    const TRunResult four = runInto(root + "four/", 4);
    EXPECT_EQ(one.Written, 11);
    EXPECT_EQ(four.Written, 11);
    EXPECT_EQ(one.NextSerial, four.NextSerial);
    const QStringList files = FilesUnder(root + "one/");
    ASSERT_EQ(files, FilesUnder(root + "four/"));
    for (const QString& f : files)
        if (!f.endsWith("errors.txt")) {
            EXPECT_EQ(ReadBytes(root + "one/" + f), ReadBytes(root + "four/" + f)) << f.toStdString();
        }
    // The error list names the same image; only the folder differs.
    EXPECT_EQ(ReadBytes(root + "one/errors.txt").size(), ReadBytes(root + "four/errors.txt").size());
}

TEST_F(OutputRunTest, AStoppedBatchLeavesOnlyWholeFiles) {
    for (int i = 0; i < 20; ++i)
        MakePhoto(src + QString("s%1.jpg").arg(i, 2, 10, QChar('0')), i, {400, 300});
    plan.Files.clear();
    for (int i = 0; i < 20; ++i)
        plan.Files.push_back({src + QString("s%1.jpg").arg(i, 2, 10, QChar('0')), src});
    ToOtherFolder();
    pool.setMaxThreadCount(2);
    const TRunResult r = RunOutput(plan, pool, cancel, [&](const TRunProgress& p) {
        if (p.Committed == 3) cancel.Set();
    });
    EXPECT_TRUE(r.Cancelled);
    EXPECT_FALSE(r.Completed);
    EXPECT_EQ(r.Written, 3);
    // Decodes cut short by the stop are no failures of their images.
    EXPECT_EQ(r.Failed, 0);
    EXPECT_FALSE(QFile::exists(plan.ErrorListFile));
    const QStringList files = FilesUnder(out);
    EXPECT_EQ(files.size(), 3);
    for (const QString& f : files) {
        QImage img;
        EXPECT_TRUE(img.load(out + f)) << f.toStdString();
        EXPECT_EQ(img.size(), QSize(400, 300));
    }
    EXPECT_EQ(FilesUnder(src).size(), 20) << "no source touched";
}

// The window goes on editing its template while a batch runs: every image of the run is
// drawn with the template as it stood at the start.
TEST_F(OutputRunTest, ARunUsesItsOwnCopyOfTheTemplate) {
    for (int i = 1; i <= 4; ++i)
        MakePhoto(src + QString("p%1.jpg").arg(i), i);
    List({"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg"}, src);
    TTemplateState window = std::move(plan.State); // the template the window edits
    plan.State = window;                           // the run's copy, taken as the window takes it
    auto runInto = [&](const QString& folder, const TRunProgressFn& progress = {}) {
        plan.Options.UDExportDir = false;
        plan.Options.ExportOtherDir = folder;
        const TRunResult r = RunOutput(plan, pool, cancel, progress);
        EXPECT_EQ(r.Written, 4) << r.FirstError.toStdString();
    };
    // Once the first image is placed, the later ones are still to be drawn.
    runInto(root + "edited/", [&](const TRunProgress& p) {
        if (p.Committed != 1) return;
        window.FontInfoList[0]->FText = "changed";
        window.FontInfoList[0]->FSize = 30;
        window.FontInfoList[0]->FColor = 0x00FF00;
    });
    runInto(root + "unedited/");
    for (int i = 1; i <= 4; ++i) {
        const QString name = QString("p%1.jpg").arg(i);
        EXPECT_EQ(ReadBytes(root + "edited/" + name), ReadBytes(root + "unedited/" + name))
            << name.toStdString();
    }
    // The edit shows in a run that starts after it.
    plan.State = window;
    runInto(root + "after/");
    EXPECT_NE(ReadBytes(root + "after/p4.jpg"), ReadBytes(root + "unedited/p4.jpg"));
}

TEST_F(OutputRunTest, OneFixedNameInTheSourcesFolderKeepsEveryPhoto) {
    // Every output gets the name "fixed.jpg" and replaces its source: overwriting the
    // previous output would leave only the last photo of the folder.
    MakePhoto(src + "a.jpg", 1);
    MakePhoto(src + "b.jpg", 2);
    MakePhoto(src + "c.jpg", 3);
    List({"a.jpg", "b.jpg", "c.jpg"}, src);
    plan.Options.UDRename = false;
    plan.Options.RRule = "fixed";
    plan.Options.OverrightExist = true;
    EXPECT_EQ(Run().Written, 3);
    EXPECT_EQ(FilesUnder(src), (QStringList{"fixed(1).jpg", "fixed(2).jpg", "fixed.jpg"}));
}

TEST_F(OutputRunTest, OneFixedNameElsewhereReplacesThePreviousOutput) {
    MakePhoto(src + "a.jpg", 1);
    MakePhoto(src + "b.jpg", 2);
    List({"a.jpg", "b.jpg"}, src);
    ToOtherFolder();
    plan.Options.UDRename = false;
    plan.Options.RRule = "fixed";
    plan.Options.OverrightExist = true;
    EXPECT_EQ(Run().Written, 2);
    EXPECT_EQ(FilesUnder(out), QStringList{"fixed.jpg"});
    plan.Options.OverrightExist = false;
    EXPECT_EQ(Run().Written, 2);
    EXPECT_EQ(FilesUnder(out), (QStringList{"fixed(1).jpg", "fixed(2).jpg", "fixed.jpg"}));
    EXPECT_EQ(FilesUnder(src).size(), 2);
}

TEST_F(OutputRunTest, OnlyARegularFileIsEverReplaced) {
    MakePhoto(src + "a.jpg", 1);
    MakePhoto(src + "b.jpg", 2);
    List({"a.jpg", "b.jpg"}, src);
    ToOtherFolder();
    QDir().mkpath(out);
    WriteBytes(root + "elsewhere.txt", "keep me");
    ASSERT_TRUE(QFile::link(root + "elsewhere.txt", out + "a.jpg"));
    QDir().mkpath(out + "b.jpg");
    const TRunResult r = Run();
    EXPECT_EQ(r.Failed, 2);
    EXPECT_EQ(ReadBytes(root + "elsewhere.txt"), QByteArray("keep me"));
    EXPECT_TRUE(QFileInfo(out + "a.jpg").isSymLink());
    EXPECT_TRUE(QFileInfo(out + "b.jpg").isDir());
}

// The blue of MakePhoto's picture for a seed, as a JPEG brings it back.
int BlueOf(const QString& file) {
    QImage img;
    if (!img.load(file)) return -1;
    return qBlue(img.pixel(img.width() - 10, img.height() - 10));
}

TEST_F(OutputRunTest, AnOutputNeverReplacesAPhotoOfTheRunNotReadYet) {
    // a.png written as JPEG is named a.jpg, the name of the photo that comes next in the
    // list. That photo has not been read yet: it keeps its name, the PNG's output takes
    // a(1).jpg, and both photos are there at the end, each once, with one worker or two.
    plan.Options.UDSelFormat = false;
    plan.Options.UDFormat = 0;
    plan.Options.OverrightExist = true;
    auto runIn = [&](const QString& folder, int jobs) {
        MakePhoto(folder + "a.png", 1, {200, 150}, "PNG");
        MakePhoto(folder + "a.jpg", 3, {200, 150});
        plan.Files = {{folder + "a.png", folder}, {folder + "a.jpg", folder}};
        pool.setMaxThreadCount(jobs);
        EXPECT_EQ(Run().Written, 2);
        EXPECT_EQ(FilesUnder(folder), (QStringList{"a(1).jpg", "a.jpg"}));
    };
    runIn(root + "one/", 1);
    runIn(root + "two/", 2);
    for (const char* f : {"a.jpg", "a(1).jpg"})
        EXPECT_EQ(ReadBytes(root + "one/" + f), ReadBytes(root + "two/" + f)) << f;
    EXPECT_NEAR(BlueOf(root + "two/a(1).jpg"), 70, 12); // the PNG's picture
    EXPECT_NEAR(BlueOf(root + "two/a.jpg"), 210, 12);   // the JPEG's own
}

TEST_F(OutputRunTest, ARenameRuleOntoLaterPhotosKeepsEveryPhoto) {
    // IMG_0001..IMG_0006 renamed IMG_#### from 3: the first outputs are named like photos
    // still waiting. Every photo must come out once, none twice.
    QStringList names;
    for (int i = 1; i <= 6; ++i) {
        const QString n = QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        MakePhoto(src + n, i, {200, 150});
        plan.Files.push_back({src + n, src});
    }
    plan.Options.UDRename = false;
    plan.Options.RRule = "IMG_####";
    plan.Options.RStart = 3;
    plan.Options.OverrightExist = true;
    const TRunResult r = Run();
    EXPECT_EQ(r.Written, 6);
    // Numbered names move on past every name that is taken: IMG_0003..0006 are photos.
    EXPECT_EQ(r.NextSerial, 13);
    const QStringList files = FilesUnder(src);
    ASSERT_EQ(files.size(), 6) << files.join(' ').toStdString();
    // Which photo each file shows: the seed whose blue is nearest.
    QList<int> seeds;
    for (const QString& f : files) {
        const int blue = BlueOf(src + f);
        int best = 0;
        for (int i = 1; i <= 6; ++i)
            if (best == 0 || std::abs(((i * 70) & 255) - blue) < std::abs(((best * 70) & 255) - blue))
                best = i;
        seeds << best;
    }
    std::sort(seeds.begin(), seeds.end());
    EXPECT_EQ(seeds, (QList<int>{1, 2, 3, 4, 5, 6})) << files.join(' ').toStdString();
}

TEST_F(OutputRunTest, TheSerialIsKeptBeforeItsOutputAppears) {
    MakePhoto(src + "a.jpg", 1);
    MakePhoto(src + "b.jpg", 2);
    List({"a.jpg", "b.jpg"}, src);
    ToOtherFolder();
    plan.Options.UDRename = false;
    plan.Options.RRule = "P_##";
    plan.Options.RStart = 7;
    QStringList calls;
    plan.SaveSerial = [&](int next, QString&) {
        // The output that uses next - 1 must not be visible yet.
        const QString used = out + QStringLiteral("P_%1.jpg").arg(next - 1, 2, 10, QLatin1Char('0'));
        calls << QStringLiteral("%1:%2").arg(next).arg(QFile::exists(used) ? "seen" : "unseen");
        return true;
    };
    EXPECT_EQ(Run().Written, 2);
    EXPECT_EQ(calls, (QStringList{"8:unseen", "9:unseen"}));

    // A serial that cannot be kept ends the run before anything is written.
    plan.Options.RStart = 20;
    plan.SaveSerial = [](int, QString& err) {
        err = "disk full";
        return false;
    };
    const TRunResult r = Run();
    EXPECT_EQ(r.Written, 0);
    EXPECT_FALSE(r.Completed);
    EXPECT_TRUE(r.StopMessage.contains("disk full"));
    EXPECT_FALSE(QFile::exists(out + "P_20.jpg"));
}

TEST_F(OutputRunTest, WhatTheListingPassedOverFailsInTheErrorList) {
    MakePhoto(src + "a.jpg", 1);
    List({"a.jpg"}, src);
    ToOtherFolder();
    AddUnlisted(plan, {src + "locked"}, {src + QString::fromUtf8("caf\xEF\xBF\xBD.jpg")});
    const TRunResult r = Run();
    EXPECT_EQ(r.Written, 1);
    EXPECT_EQ(r.Failed, 2);
    const QByteArray bytes = ReadBytes(plan.ErrorListFile);
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_TRUE(text.contains(src + "locked|")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("UTF-8"))) << text.toStdString();
}

TEST(ErrorListLine, NamesWithLineBreaksAndBarsStayOneEntry) {
    struct Case {
        QString Name, Message, Line;
    };
    const Case cases[] = {
        {"/p/a.jpg", "坏了", "/p/a.jpg|坏了"},
        {"/p/two\nlines.jpg", "x", "/p/two\\nlines.jpg|x"},
        {"/p/cr\r.jpg", "x", "/p/cr\\r.jpg|x"},
        {"/p/a|b.jpg", "无法写入“/q/c|d.jpg”", "/p/a|b.jpg|无法写入“/q/c｜d.jpg”"},
        {"/p/a.jpg", "line one\nline two", "/p/a.jpg|line one line two"},
    };
    for (const Case& c : cases) {
        const QString line = TErrorList::Line(c.Name, c.Message);
        EXPECT_EQ(line, c.Line);
        EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r'));
        EXPECT_EQ(line.left(line.lastIndexOf(u'|')).replace("\\n", "\n").replace("\\r", "\r"), c.Name);
    }
}

// A two-page TIFF stamped in place: in its own format both pages come back in its place;
// written as JPEG, the one-page output never takes the source's place, and the run says why.
TEST_F(OutputRunTest, AOnePageOutputNeverReplacesAMultiPageSource) {
    TTiffPages pages(true, 2);
    for (const QRgb c : {qRgb(200, 40, 40), qRgb(40, 180, 60)}) {
        QImage page(80, 60, QImage::Format_RGB32);
        page.fill(c);
        pages.AddPage(page);
    }
    const QByteArray tiff = pages.Finish();
    WriteBytes(src + "a.tif", tiff);
    List({"a.tif"}, src);
    TRunResult r = Run();
    EXPECT_EQ(r.Written, 1);
    EXPECT_TRUE(r.Notes.isEmpty());
    EXPECT_EQ(FilesUnder(src), QStringList{"a.tif"});
    EXPECT_EQ(QImageReader(src + "a.tif").imageCount(), 2);

    WriteBytes(src + "b.tif", tiff);
    List({"b.tif"}, src);
    plan.Options.UDSelFormat = false;
    plan.Options.UDFormat = 0; // JPEG
    r = Run();
    EXPECT_EQ(r.Written, 1);
    EXPECT_EQ(FilesUnder(src), (QStringList{"a.tif", "b.jpg", "b.tif"}));
    EXPECT_EQ(ReadBytes(src + "b.tif"), tiff);
    ASSERT_EQ(r.Notes.size(), 1);
    EXPECT_TRUE(r.Notes[0].contains("b.tif")) << r.Notes[0].toStdString();

    // The same name in place (a custom extension): the output takes a numbered name.
    plan.Options.UDSuffix = 2;
    plan.Options.UserSuffix = "tif";
    List({"b.tif"}, src);
    r = Run();
    EXPECT_EQ(r.Written, 1);
    EXPECT_EQ(ReadBytes(src + "b.tif"), tiff);
    EXPECT_TRUE(QFile::exists(src + "b(1).tif"));
}
