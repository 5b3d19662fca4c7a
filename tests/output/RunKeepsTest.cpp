// What a run keeps: every source when "保存到指定的文件夹" names the sources' own folder
// (that choice never replaces a photo, whatever the folder), and the settings file's
// serial, which only the rename rule moves on.
#include "output/OutputOptions.h"
#include "output/OutputRun.h"
#include "output/RunSerial.h"
#include "settings/OptionsFile.h"
#include "support/AppPaths.h"
#include "testsupport/TempHome.h"
#include "testsupport/TestPhotos.h"

#include "testsupport/TestMarks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A run as the program makes it: options from the settings file, one text mark, the
// serial kept in the settings file as outputs are placed.
class RunKeepsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Data.isValid());
        Src = Data.path() + "/photos/";
        Plan.WorkDir = Home.dir() + "Images/";
        Plan.ErrorListFile = Home.dir() + "error/errorimg.txt";
        Plan.SaveSerial = SaveNextSerial;
        AddTextMark(Plan.State, "AB", 12);
        Pool.setMaxThreadCount(1);
    }
    QString SettingsFile() const { return Home.file("settings/settings_wm.ini"); }
    // Loads the settings file the way a run does and runs over `names` in Src.
    TRunResult Run(const QStringList& names) {
        TOptions o = DefaultOptions();
        QString err;
        EXPECT_TRUE(LoadOptionGroup(o, TOptionGroup::Main, err)) << err.toStdString();
        Plan.Options = TOutputOptions(o);
        Plan.Files.clear();
        for (const QString& n : names)
            Plan.Files.push_back({Src + n, Src});
        TCancelToken cancel;
        return RunOutput(Plan, Pool, cancel);
    }

    TempHome Home;
    QTemporaryDir Data;
    QString Src;
    TRunPlan Plan;
    QThreadPool Pool;
};

// "保存到指定的文件夹" naming the sources' own folder, however spelled, with an output name
// other than the source's: the outputs land beside the sources and every source stays.
struct TOwnFolderCase {
    const char* Name;
    const char* Folder; // "{src}" is the sources' folder (with its trailing '/')
    const char* Rule;   // rename rule, empty for the source's name
    bool ToJpeg;        // the PNG sources written as JPEG
    QStringList Outputs;
};

class OwnFolderTest : public RunKeepsTest, public ::testing::WithParamInterface<TOwnFolderCase> {};

TEST_P(OwnFolderTest, EverySourceStays) {
    const TOwnFolderCase& c = GetParam();
    MakePhoto(Src + "a.png", 1, {48, 32}, "PNG");
    MakePhoto(Src + "b.png", 2, {48, 32}, "PNG");
    const QByteArray a = ReadBytes(Src + "a.png"), b = ReadBytes(Src + "b.png");
    QString folder = QString::fromUtf8(c.Folder);
    folder.replace("{src}", Src);
    if (folder.startsWith("{link}")) {
        const QString link = Data.path() + "/link";
        ASSERT_EQ(::symlink(QFile::encodeName(Src).constData(), QFile::encodeName(link).constData()), 0);
        folder = link + folder.mid(6);
    }
    QByteArray ini = "[UPDATAINFO]\r\nUDExportDir=0\r\nExportOtherDir=" + folder.toUtf8() +
                     "\r\nBakSource=0\r\nSaveExif=0\r\n";
    if (*c.Rule) ini += "UDRename=0\r\nRRule=" + QByteArray(c.Rule) + "\r\nRStart=1\r\n";
    if (c.ToJpeg) ini += "UDSelFormat=0\r\nUDFormat=0\r\n";
    WriteBytes(SettingsFile(), ini);

    const TRunResult r = Run({"a.png", "b.png"});
    EXPECT_EQ(r.Written, 2) << r.FirstError.toStdString();
    EXPECT_EQ(r.Failed, 0);
    QStringList expected = c.Outputs;
    expected << "a.png"
             << "b.png";
    expected.sort();
    EXPECT_EQ(FilesUnder(Src), expected);
    EXPECT_EQ(ReadBytes(Src + "a.png"), a) << "the source is untouched";
    EXPECT_EQ(ReadBytes(Src + "b.png"), b);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, OwnFolderTest,
    ::testing::Values(TOwnFolderCase{"AnotherFormat", "{src}", "", true, {"a.jpg", "b.jpg"}},
                      TOwnFolderCase{"ARenameRule", "{src}", "W_##", false, {"W_01.png", "W_02.png"}},
                      TOwnFolderCase{"WithoutTheTrailingSlash", "{src}.", "", true, {"a.jpg", "b.jpg"}},
                      TOwnFolderCase{
                          "ThroughALinkedFolder", "{link}", "W_##", true, {"W_01.jpg", "W_02.jpg"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Without the rename rule the serial is no business of the run: the settings file keeps
// its bytes, however RStart is written there or whether it is there at all.
struct TSerialFileCase {
    const char* Name;
    const char* Ini;
};

class SerialUntouchedTest : public RunKeepsTest, public ::testing::WithParamInterface<TSerialFileCase> {};

TEST_P(SerialUntouchedTest, RunWithoutTheRuleLeavesTheFileAsItWas) {
    MakePhoto(Src + "a.jpg", 1);
    MakePhoto(Src + "b.jpg", 2);
    const QByteArray ini = QByteArray("[UPDATAINFO]\r\nUDExportDir=0\r\nExportOtherDir=") +
                           (Data.path() + "/out/").toUtf8() + "\r\nBakSource=0\r\nRRule=W_##\r\n" +
                           GetParam().Ini;
    WriteBytes(SettingsFile(), ini);
    const TRunResult r = Run({"a.jpg", "b.jpg"});
    EXPECT_EQ(r.Written, 2) << r.FirstError.toStdString();
    EXPECT_EQ(FilesUnder(Data.path() + "/out/"), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(ReadBytes(SettingsFile()), ini);
}

INSTANTIATE_TEST_SUITE_P(Runs, SerialUntouchedTest,
                         ::testing::Values(TSerialFileCase{"Plain", "RStart=42\r\n"},
                                           TSerialFileCase{"LeadingZeros", "RStart=0042\r\n"},
                                           TSerialFileCase{"AboveTheRange", "RStart=123456\r\n"},
                                           TSerialFileCase{"Missing", ""}),
                         [](const auto& info) { return std::string(info.param.Name); });

// With the rule the settings file's serial moves on by the outputs written, not by the
// images tried, and the next run goes on from there.
TEST_F(RunKeepsTest, RunWithTheRuleAdvancesTheSerialByItsOutputs) {
    MakePhoto(Src + "a.jpg", 1);
    WriteBytes(Src + "b.jpg", "not a picture");
    MakePhoto(Src + "c.jpg", 3);
    const QString out = Data.path() + "/out/";
    WriteBytes(SettingsFile(), "[UPDATAINFO]\r\nUDExportDir=0\r\nExportOtherDir=" + out.toUtf8() +
                                   "\r\nBakSource=0\r\nUDRename=0\r\nRRule=W_##\r\nRStart=42\r\n");
    TRunResult r = Run({"a.jpg", "b.jpg", "c.jpg"});
    EXPECT_EQ(r.Written, 2);
    EXPECT_EQ(r.Failed, 1);
    EXPECT_EQ(FilesUnder(out), (QStringList{"W_42.jpg", "W_43.jpg"}));
    TOptions o = DefaultOptions();
    QString err;
    ASSERT_TRUE(LoadOptionGroup(o, TOptionGroup::Main, err));
    EXPECT_EQ(o.RStart, 44);
    EXPECT_TRUE(ReadBytes(SettingsFile()).contains("\r\nRStart=44\r\n"));

    r = Run({"a.jpg"});
    EXPECT_EQ(r.Written, 1);
    EXPECT_EQ(FilesUnder(out), (QStringList{"W_42.jpg", "W_43.jpg", "W_44.jpg"}));
    ASSERT_TRUE(LoadOptionGroup(o, TOptionGroup::Main, err));
    EXPECT_EQ(o.RStart, 45);
}

} // namespace
