// The window's writes of the settings file: only what its user changed, merged into the
// file as another writer (a command-line run keeping its serial) has left it meanwhile.
#include "settings/IniFile.h"
#include "settings/OptionsFile.h"
#include "settings/SettingsLock.h"
#include "testsupport/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace {

QByteArray ReadFile(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& name, const QByteArray& data) {
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Another writer's read-modify-write of some keys, as a run or a second window does it.
void OtherWriter(const QString& file, std::initializer_list<std::pair<const char*, const char*>> keys) {
    TIniFile ini;
    QString err;
    ASSERT_TRUE(ini.Load(file, err)) << err.toStdString();
    for (const auto& [key, value] : keys)
        ini.WriteString(u"UPDATAINFO", QString::fromLatin1(key), QString::fromLatin1(value));
    ASSERT_TRUE(ini.Save(file, err)) << err.toStdString();
}

std::string Value(const QString& file, const char* key) {
    TIniFile ini;
    ini.SetContent(ReadFile(file));
    return ini.ReadString(u"UPDATAINFO", QString::fromLatin1(key), QStringLiteral("<none>")).toStdString();
}

class OptionsBaselineTest : public ::testing::Test {
  protected:
    TempHome Home;
    const QString File = Home.file("settings/settings_wm.ini");
    TOptionsBaseline Window;
    TOptions Options = DefaultOptions();
    QString Err;

    // A file that holds every key of the window's group, as after an earlier close.
    void FullFile(int quality, int skin, int serial) {
        TOptions o = DefaultOptions();
        o.CQuality = quality;
        o.SelectSkin = skin;
        o.RStart = serial;
        ASSERT_TRUE(SaveOptionGroup(o, TOptionGroup::Main, File, Err)) << Err.toStdString();
        QByteArray text = ReadFile(File);
        WriteFile(File, "; kept comment\n" + text + "[Unknown]\nx=y\n");
    }
    void Load() { ASSERT_TRUE(Window.Load(Options, TOptionGroup::Main, File, Err)) << Err.toStdString(); }
    void Save() {
        ASSERT_TRUE(Window.SaveChanges(Options, TOptionGroup::Main, File, Err)) << Err.toStdString();
    }
};

TEST_F(OptionsBaselineTest, ChangedKeyIsMergedIntoTheFileAsOnDiskAndStaleOnesStayOut) {
    FullFile(40, 3, 1);
    Load();
    // A run from the command line moves the serial on; someone else changes the skin.
    OtherWriter(File, {{"RStart", "6"}, {"SelectSkin", "1"}, {"FutureKey", "later"}});
    const QByteArray onDisk = ReadFile(File);

    Options.CQuality = 70; // the user's one change; skin 3 and serial 1 are stale copies
    Save();
    TIniFile expected;
    expected.SetContent(onDisk);
    expected.WriteString(u"UPDATAINFO", u"CQuality", QStringLiteral("70"));
    EXPECT_EQ(ReadFile(File), expected.Content()) << "every other byte as the other writer left it";

    // What the window wrote is now its baseline: written again only when changed again.
    OtherWriter(File, {{"CQuality", "80"}});
    Save();
    EXPECT_EQ(Value(File, "CQuality"), "80");
    Options.CQuality = 90;
    Save();
    EXPECT_EQ(Value(File, "CQuality"), "90");
    EXPECT_EQ(Value(File, "RStart"), "6");
    EXPECT_EQ(Value(File, "SelectSkin"), "1");
}

TEST_F(OptionsBaselineTest, SerialGoesOutOnlyWhenTheUserChangedIt) {
    Load(); // no file yet: every key is missing
    Options.CQuality = 70;
    Save();
    EXPECT_EQ(Value(File, "CQuality"), "70");
    EXPECT_EQ(Value(File, "UDFormat"), "0") << "missing keys are filled in";
    EXPECT_EQ(Value(File, "RStart"), "<none>") << "the serial is the runs' to write";

    OtherWriter(File, {{"RStart", "6"}});
    Save();
    EXPECT_EQ(Value(File, "RStart"), "6");

    Options.RStart = 9; // the user typed a start number
    Save();
    EXPECT_EQ(Value(File, "RStart"), "9");

    // A run of the window leaves 12, which the window shows: no change of the user's.
    OtherWriter(File, {{"RStart", "12"}});
    Options.RStart = 12;
    Window.Adopt(Options, u"RStart");
    OtherWriter(File, {{"RStart", "15"}}); // and a command-line run goes on from there
    Save();
    EXPECT_EQ(Value(File, "RStart"), "15");

    // Read back at a run's start, the file's serial is the window's, again no change.
    ASSERT_TRUE(Window.Reload(Options, u"RStart", File, Err)) << Err.toStdString();
    EXPECT_EQ(Options.RStart, 15);
    OtherWriter(File, {{"RStart", "20"}});
    Save();
    EXPECT_EQ(Value(File, "RStart"), "20");
}

TEST_F(OptionsBaselineTest, OddValuesAreWrittenBackOnlyWhereNobodyElseWroteSince) {
    WriteFile(File, "[UPDATAINFO]\nUDSuffix=7\nUDRatio=5\nCQuality=abc\n");
    Load();
    EXPECT_EQ(Options.UDSuffix, 0);
    OtherWriter(File, {{"UDRatio", "0"}});
    Save();
    EXPECT_EQ(Value(File, "UDSuffix"), "0") << "the value the window understood";
    EXPECT_EQ(Value(File, "CQuality"), "100");
    EXPECT_EQ(Value(File, "UDRatio"), "0") << "the other writer's value stands";
}

TEST_F(OptionsBaselineTest, NothingChangedWritesNothing) {
    FullFile(40, 3, 1);
    Load();
    const QByteArray before = ReadFile(File);
    Save();
    EXPECT_EQ(ReadFile(File), before);
}

// The add-folder dialog knows only the values it read: it writes what the user changed
// and the keys the file lacks, never its copy over another writer's value.
TEST_F(OptionsBaselineTest, ValuesOnlyBaselineWritesChangesAndMissingKeys) {
    const TOptions read = Options;
    ASSERT_TRUE(SaveChangedOptions(Options, read, TOptionGroup::AddFolder, Err)) << Err.toStdString();
    TIniFile ini;
    ini.SetContent(ReadFile(File));
    EXPECT_EQ(ini.ReadSections(), QStringList{"IMPORTPATH"});
    EXPECT_EQ(ini.ReadSection(u"IMPORTPATH").size(), 4);

    ini.WriteString(u"IMPORTPATH", u"PathRec", QStringLiteral("/theirs"));
    QString err;
    ASSERT_TRUE(ini.Save(File, err));
    const QByteArray theirs = ReadFile(File);
    ASSERT_TRUE(SaveChangedOptions(Options, read, TOptionGroup::AddFolder, Err)) << Err.toStdString();
    EXPECT_EQ(ReadFile(File), theirs);

    Options.AddRecOption = !Options.AddRecOption;
    ASSERT_TRUE(SaveChangedOptions(Options, read, TOptionGroup::AddFolder, Err)) << Err.toStdString();
    ini.SetContent(ReadFile(File));
    EXPECT_EQ(ini.ReadString(u"IMPORTPATH", u"PathRec").toStdString(), "/theirs");
    EXPECT_EQ(ini.ReadString(u"IMPORTPATH", u"AddRecOption").toStdString(), Options.AddRecOption ? "1" : "0");
}

// The window thread and a run thread of the window take turns: a save waits while the
// lock is held elsewhere, and then goes on.
TEST_F(OptionsBaselineTest, SaveWaitsForTheSettingsLock) {
    FullFile(40, 3, 1);
    Load();
    const QByteArray before = ReadFile(File);
    TSettingsLock held;
    ASSERT_TRUE(held.Lock(File, Err)) << Err.toStdString();
    Options.CQuality = 55;
    bool saved = false;
    std::thread writer([&] {
        QString err;
        saved = Window.SaveChanges(Options, TOptionGroup::Main, File, err);
    });
    QThread::msleep(300);
    EXPECT_EQ(ReadFile(File), before) << "written while another writer held the file";
    held.Unlock();
    writer.join();
    EXPECT_TRUE(saved);
    EXPECT_EQ(Value(File, "CQuality"), "55");
}

} // namespace
