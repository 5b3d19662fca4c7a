/*
 * Checks how the options table is read from and written to the INI settings file, one option group
 * at a time. Each row of OptionTable() names a section, a key, a kind and a pointer to a TOptions
 * member. ValueText and ExpectSameOptions use those rows to compare any two TOptions row by row.
 * ChangedOptions gives values that differ from the defaults in every row, so a row that a load
 * fails to reset, or a save skips, shows up as a difference. Each test first creates a TempHome;
 * load and save calls without a path then use home.dir() + "settings/settings_wm.ini", as the
 * tests read back.
 */
#include "settings/OptionsFile.h"
#include "settings/IniFile.h"
#include "support/AppPaths.h"
#include "testsupport/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

// Readable failures: gtest would print a QString as its code units.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Reads the member that row s points to, picking BoolField, IntField or TextField by Kind, and
// returns it as text. Rows of every kind then compare with one EXPECT_EQ and print readably; a
// bool gives "true" or "false".
QString ValueText(const TOptions& o, const TOptionDef& s) {
    switch (s.Kind) {
    case TOptionKind::Bool:
        return o.*s.BoolField ? "true" : "false";
    case TOptionKind::Int:
        return QString::number(o.*s.IntField);
    case TOptionKind::Text:
        return o.*s.TextField;
    }
    // Reached only for a Kind outside the three cases, which then compares as empty text.
    return {};
}

// Compares every option of the table, naming the key that differs.
void ExpectSameOptions(const TOptions& a, const TOptions& b) {
    // EXPECT rather than ASSERT, so one run reports every differing row, each with its section and
    // key.
    for (const TOptionDef& s : OptionTable())
        EXPECT_EQ(ValueText(a, s), ValueText(b, s)) << s.Section << "/" << s.Key;
}

// Every option set to a value other than its default, inside its range.
TOptions ChangedOptions() {
    TOptions o = DefaultOptions();
    for (const TOptionDef& s : OptionTable()) {
        switch (s.Kind) {
        case TOptionKind::Bool:
            o.*s.BoolField = !(o.*s.BoolField);
            break;
        case TOptionKind::Int:
            // Int rows move to Max, or to Max - 1 when the default already is Max: CQuality
            // (default 100, Max 100) becomes 99, and RatioWidth (default 800) becomes 999999.
            o.*s.IntField = o.*s.IntField == s.Max ? s.Max - 1 : s.Max;
            break;
        case TOptionKind::Text:
            // Leading and trailing spaces, non-ASCII text and the key itself, so each text row
            // differs from every other and a round trip must keep both the spaces and the
            // encoding.
            o.*s.TextField = QStringLiteral(" 改过的 %1 ").arg(s.Key);
            break;
        }
    }
    return o;
}

void WriteFile(const QString& name, const QByteArray& data) {
    // The settings folder does not exist in a fresh home, so the parent folders are made first.
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    // ASSERT in a void helper returns from the helper only; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Bytes are written exactly as given, keeping byte-order marks and CR LF line ends.
    f.write(data);
}

QByteArray ReadFile(const QString& name) {
    QFile f(name);
    // A file that is missing or cannot be opened reads as empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(OptionTable, RowsAreConsistent) {
    for (const TOptionDef& s : OptionTable()) {
        // Compares pointers: a second row with the same section and key placed earlier in the
        // table would be found instead and fail here.
        EXPECT_EQ(FindOptionDef(QString::fromLatin1(s.Section), QString::fromLatin1(s.Key)), &s) << s.Key;
        if (s.Kind == TOptionKind::Int) {
            // An Int fallback must lie within its own row's Min..Max.
            EXPECT_LE(s.Min, s.Fallback) << s.Key;
            EXPECT_LE(s.Fallback, s.Max) << s.Key;
        }
    }
    // The key of the user's shortcut choice is the one shown on page "其它选项".
    ASSERT_NE(FindOptionDef(u"isdsktshrtcut"), nullptr);
    // The same key also exists under InitialOption, the start-up copy; the key-only lookup returns
    // the UPDATAINFO row.
    EXPECT_STREQ(FindOptionDef(u"isdsktshrtcut")->Section, "UPDATAINFO");
    EXPECT_EQ(FindOptionDef(u"NoSuchKey"), nullptr);
}

struct TSpinCase {
    const char* Key;
    int Min, Max, Fallback;
};

class SpinRangeTest : public ::testing::TestWithParam<TSpinCase> {};

TEST_P(SpinRangeTest, RangeAndFallback) {
    // Key-only lookup, as ListIndexTest also uses.
    const TOptionDef* s = FindOptionDef(QString::fromLatin1(GetParam().Key));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Min, GetParam().Min);
    EXPECT_EQ(s->Max, GetParam().Max);
    EXPECT_EQ(s->Fallback, GetParam().Fallback);
}

// The key becomes the test-name suffix, for example
// SpinEdits/SpinRangeTest.RangeAndFallback/CQuality.
INSTANTIATE_TEST_SUITE_P(SpinEdits, SpinRangeTest,
                         ::testing::Values(TSpinCase{"UDDspNum", 1, 1000000000, 5},
                                           TSpinCase{"CQuality", 0, 100, 100},
                                           TSpinCase{"RatioWidth", 0, 999999, 800},
                                           TSpinCase{"RatioHeight", 0, 999999, 600},
                                           TSpinCase{"RStart", 0, 99999, 1}),
                         [](const auto& info) { return std::string(info.param.Key); });

TEST(OptionsFile, NoFileGivesDefaultsAndCreatesNothing) {
    TempHome home;
    const TOptions d = DefaultOptions();
    // The folder defaults follow the temporary home; BakDir is home.dir() with a sub-folder name
    // appended directly.
    EXPECT_EQ(d.OrginDir, home.dir());
    EXPECT_EQ(d.ModifyDir, home.dir());
    EXPECT_EQ(d.BakDir, home.dir() + "图片备份");

    // Starting from changed values proves that the loads really reset each row to its default.
    TOptions o = ChangedOptions();
    // Preset, so the check below proves that a successful load clears the message.
    QString err = "stale";
    // Together the four groups cover every row, because every row is afterwards compared with the
    // defaults.
    for (TOptionGroup g :
         {TOptionGroup::Startup, TOptionGroup::Main, TOptionGroup::AddFolder, TOptionGroup::Proxy})
        ASSERT_TRUE(LoadOptionGroup(o, g, err)) << err.toStdString();
    EXPECT_TRUE(err.isEmpty());
    ExpectSameOptions(o, d);
    // Loading when there is no file must not create the settings folder.
    EXPECT_FALSE(QFileInfo::exists(home.dir() + "settings"));
}

TEST(OptionsFile, FirstSaveWritesEveryKeyOfMainGroup) {
    TempHome home;
    QString err;
    ASSERT_TRUE(SaveOptionGroup(DefaultOptions(), TOptionGroup::Main, err)) << err.toStdString();
    TIniFile ini;
    ASSERT_TRUE(ini.Load(home.dir() + "settings/settings_wm.ini", err));
    for (const TOptionDef& s : OptionTable()) {
        // A main save leaves out only the InitialOption rows; every other section's keys are
        // written, the proxy keys included.
        const bool startupOnly = QLatin1String(s.Section) == QLatin1String("InitialOption");
        EXPECT_EQ(ini.ValueExists(QString::fromLatin1(s.Section), QString::fromLatin1(s.Key)), !startupOnly)
            << s.Section << "/" << s.Key;
    }
    // Bools are written as 1 or 0 and ints in decimal; SelectSkin's default is 2.
    EXPECT_EQ(ini.ReadString(u"UPDATAINFO", u"IsDsktShrtCut"), "1");
    EXPECT_EQ(ini.ReadString(u"UPDATAINFO", u"UDRatio"), "0");
    EXPECT_EQ(ini.ReadString(u"UPDATAINFO", u"SelectSkin"), "2");
}

TEST(OptionsFile, RoundTripOfEveryOption) {
    TempHome home;
    const TOptions changed = ChangedOptions();
    QString err;
    ASSERT_TRUE(SaveOptionGroup(changed, TOptionGroup::Main, err)) << err.toStdString();
    TOptions back = DefaultOptions();
    // The main load leaves the proxy rows alone, so their own group loads them to complete the
    // comparison.
    ASSERT_TRUE(LoadOptionGroup(back, TOptionGroup::Main, err));
    ASSERT_TRUE(LoadOptionGroup(back, TOptionGroup::Proxy, err)); // main writes it, start-up reads it
    // Everything but the start-up copy, which main neither reads nor writes.
    TOptions expected = changed;
    // The start-up copy is set equal on both sides. ChangedOptions flipped it, while back keeps
    // the default because main neither saves nor loads it.
    expected.InitIsDsktShrtCut = true;
    back.InitIsDsktShrtCut = true;
    ExpectSameOptions(back, expected);
}

TEST(OptionsFile, HandWrittenFileWithOddValues) {
    TempHome home;
    const QString file = home.dir() + "settings/settings_wm.ini";
    // Includes a BOM, a comment, lower-case section and key spellings, CR LF ends, values out of
    // range or of the wrong kind, an unknown key and an unknown section.
    WriteFile(file, "\xEF\xBB\xBF; kept comment\r\n"
                    "[updatainfo]\r\n"
                    "selectskin=4\r\n"
                    "CQuality=abc\r\n"
                    "UDSuffix=7\r\n"
                    "RatioWidth=70000\r\n"
                    "RatioHeight=1234567\r\n"
                    "RStart=-3\r\n"
                    "UDDspNum=0\r\n"
                    "UDRatio=5\r\n"
                    "SaveExif=yes\r\n"
                    "OverrightExist= 0 \r\n"
                    "BakDir_Ext=  \"  spaced \"  \r\n"
                    "UserSuffix=\r\n"
                    "FutureKey=from a later version\r\n"
                    "[CLInfo]\r\n"
                    "CLSel=-7\r\n"
                    "[MinInfo]\r\n"
                    "MinSel=99999999999\r\n"
                    "[ProxyOption]\r\n"
                    "UseProxy=1\r\n"
                    "PServer=proxy.example\r\n"
                    "[InitialOption]\r\n"
                    "IsDsktShrtCut=0\r\n"
                    "[Unknown]\r\n"
                    "x=y\r\n");
    // Default-constructed rather than DefaultOptions(); rows missing from the file still come out
    // as defaults, as the checks further down show.
    TOptions o;
    QString err;
    // The start-up group reads the InitialOption copy and the proxy rows; the main group reads the
    // rest.
    ASSERT_TRUE(LoadOptionGroup(o, TOptionGroup::Startup, err));
    ASSERT_TRUE(LoadOptionGroup(o, TOptionGroup::Main, err));
    EXPECT_EQ(o.SelectSkin, 4);
    EXPECT_EQ(o.CQuality, 100);     // text where a number belongs: the default
    EXPECT_EQ(o.UDSuffix, 0);       // not 1 or 2: the first choice
    // Spin rows are clamped to their row's limits, unlike list indexes. 1234567 becomes
    // RatioHeight's Max 999999, RStart -3 becomes 0 and UDDspNum 0 becomes its Min 1, while 70000
    // lies within RatioWidth's 0..999999.
    EXPECT_EQ(o.RatioWidth, 70000); // above 16 bits, kept
    EXPECT_EQ(o.RatioHeight, 999999);
    EXPECT_EQ(o.RStart, 0);
    EXPECT_EQ(o.UDDspNum, 1);
    EXPECT_TRUE(o.UDRatio);  // any non-zero number
    EXPECT_TRUE(o.SaveExif); // not a number: the default
    // " 0 " reads as 0: spaces around a value are dropped before it is parsed.
    EXPECT_FALSE(o.OverrightExist);
    // Outer spaces are dropped, then one pair of quotes, which leaves the spaces inside the
    // quotes.
    EXPECT_EQ(o.BakDir_Ext, "  spaced ");
    // An empty value stays empty text and is not replaced by the default.
    EXPECT_EQ(o.UserSuffix, "");
    EXPECT_EQ(o.CLSel, -7);
    // A number too large for int saturates at INT_MAX.
    EXPECT_EQ(o.MinSel, INT_MAX);
    // InitialOption gives the start-up copy 0; UPDATAINFO has no IsDsktShrtCut, so the main copy
    // keeps its default true.
    EXPECT_FALSE(o.InitIsDsktShrtCut);
    EXPECT_TRUE(o.IsDsktShrtCut);
    EXPECT_EQ(o.OrginDir, home.dir()); // missing keys: defaults
    EXPECT_EQ(o.AddfileRec_Ext,
              "*.jpg;*.jpeg;*.gif;*.bmp;*.png;*.tbi;*.ali;*.heic;*.heif;*.webp;*.avif;*.tif;*.tiff");

    ASSERT_TRUE(SaveOptionGroup(o, TOptionGroup::Main, err)) << err.toStdString();
    const QByteArray saved = ReadFile(file);
    // The save edits the file in place: the BOM, the comment and the spelling and order of
    // existing sections and keys stay, and only values change.
    EXPECT_TRUE(saved.startsWith("\xEF\xBB\xBF; kept comment\r\n[updatainfo]\r\nselectskin=4\r\n"));
    // Values are written as the load normalised them, so the file now holds 0 and 100 where it had
    // 7 and abc.
    EXPECT_TRUE(saved.contains("\r\nUDSuffix=0\r\n"));
    EXPECT_TRUE(saved.contains("\r\nCQuality=100\r\n"));
    EXPECT_TRUE(saved.contains("\r\nFutureKey=from a later version\r\n"));
    EXPECT_TRUE(saved.contains("[ProxyOption]\r\nUseProxy=1\r\nPServer=proxy.example\r\n"));
    EXPECT_TRUE(saved.contains("[InitialOption]\r\nIsDsktShrtCut=0\r\n"));
    EXPECT_TRUE(saved.contains("[Unknown]\r\nx=y\r\n"));
    // Two LF bytes in a row would show up, for example, where an LF-only line end follows a CR LF
    // one.
    EXPECT_FALSE(saved.contains('\n' + QByteArray("\n"))); // no LF-only line ends crept in
    // Keys the file lacked were added to the existing lower-case section rather than to a second
    // UPDATAINFO section.
    EXPECT_EQ(saved.count("[UPDATAINFO]") + saved.count("[updatainfo]"), 1);

    TOptions again;
    ASSERT_TRUE(LoadOptionGroup(again, TOptionGroup::Startup, err));
    ASSERT_TRUE(LoadOptionGroup(again, TOptionGroup::Main, err));
    // Loading the saved file gives the same values again, so the normalising is stable.
    ExpectSameOptions(again, o);
}

TEST(OptionsFile, GroupsTouchOnlyTheirKeys) {
    TempHome home;
    const QString file = home.dir() + "settings/settings_wm.ini";
    // LF line ends this time, and of the AddFolder rows only PathRec and AddRecOption are present.
    WriteFile(file, "[UPDATAINFO]\nSelectSkin=3\n[IMPORTPATH]\nPathRec=/pics\nAddRecOption=0\n"
                    "[InitialOption]\nIsDsktShrtCut=0\n");
    QString err;

    // Loading one group resets only that group.
    TOptions o = ChangedOptions();
    ASSERT_TRUE(LoadOptionGroup(o, TOptionGroup::AddFolder, err));
    EXPECT_EQ(o.PathRec, "/pics");
    EXPECT_FALSE(o.AddRecOption);
    // ChangedOptions made this false; the AddFolder load resets it to its default.
    EXPECT_TRUE(o.AddfileRec_SubDir); // missing: default again
    // Rows of other groups keep the values they had before this load.
    EXPECT_EQ(o.SelectSkin, ChangedOptions().SelectSkin);
    EXPECT_EQ(o.InitIsDsktShrtCut, ChangedOptions().InitIsDsktShrtCut);

    TOptions s = ChangedOptions();
    ASSERT_TRUE(LoadOptionGroup(s, TOptionGroup::Startup, err));
    EXPECT_FALSE(s.InitIsDsktShrtCut);
    EXPECT_EQ(s.SelectSkin, ChangedOptions().SelectSkin);

    // Writing: the add-folder group leaves UPDATAINFO alone; start-up writes nothing.
    TOptions w = DefaultOptions();
    w.PathRec = "/other";
    w.SelectSkin = 0;
    w.InitIsDsktShrtCut = true;
    // Overload that takes an explicit file path.
    ASSERT_TRUE(SaveOptionGroup(w, TOptionGroup::AddFolder, file, err));
    const QByteArray before = ReadFile(file);
    // The AddFolder save changed only its own keys; SelectSkin=3 stays although w holds 0.
    EXPECT_TRUE(before.contains("SelectSkin=3"));
    EXPECT_TRUE(before.contains("PathRec=/other"));
    ASSERT_TRUE(SaveOptionGroup(w, TOptionGroup::Startup, file, err));
    ASSERT_TRUE(SaveOptionGroup(w, TOptionGroup::Proxy, file, err));
    ASSERT_TRUE(SaveOptionGroup(w, TOptionGroup::Main, file, err));
    // Untouched lines keep their LF ends, and InitialOption stays 0 although w holds true.
    EXPECT_TRUE(ReadFile(file).contains("[InitialOption]\nIsDsktShrtCut=0\n")); // never written

    // Start-up and proxy writes create nothing either.
    TempHome fresh;
    ASSERT_TRUE(SaveOptionGroup(w, TOptionGroup::Startup, err));
    EXPECT_FALSE(QFileInfo::exists(fresh.dir() + "settings/settings_wm.ini"));
}

TEST(OptionsFile, UnreadableFileFailsAndIsNotReplaced) {
    TempHome home;
    const QString file = home.dir() + "settings/settings_wm.ini";
    QString err;
    TOptions o = ChangedOptions();

    // A folder at the file's path means it cannot be opened as a file.
    QDir().mkpath(file); // a folder in the way
    EXPECT_FALSE(LoadOptionGroup(o, TOptionGroup::Main, err));
    EXPECT_FALSE(err.isEmpty());
    // On this failure no row is changed.
    ExpectSameOptions(o, ChangedOptions()); // untouched on failure
    // Saving fails as well, and the folder is not removed to make room.
    EXPECT_FALSE(SaveOptionGroup(o, TOptionGroup::Main, err));
    EXPECT_TRUE(QFileInfo(file).isDir());
    QDir().rmdir(file);

    if (geteuid() != 0) { // permissions mean nothing to root
        WriteFile(file, "[UPDATAINFO]\nSelectSkin=1\n");
        // Write-only for the owner, so the file cannot be read.
        QFile::setPermissions(file, QFileDevice::WriteOwner);
        EXPECT_FALSE(LoadOptionGroup(o, TOptionGroup::Main, err));
        EXPECT_FALSE(err.isEmpty());
        // A save over a file it cannot read fails; the check below shows the content unchanged.
        EXPECT_FALSE(SaveOptionGroup(o, TOptionGroup::Main, err));
        // Read permission is given back so that ReadFile can compare the content.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(ReadFile(file), "[UPDATAINFO]\nSelectSkin=1\n");
    }
}

TEST(OptionsFile, ProxyGoesBackAsReadAfterTheFileWasRenamedAway) {
    TempHome home;
    const QString file = home.dir() + "settings/settings_wm.ini";
    WriteFile(file, "[UPDATAINFO]\r\nSelectSkin=4\r\n"
                    "[ProxyOption]\r\nUseProxy=1\r\nPServer=proxy.example\r\nPPort=8080\r\n"
                    "PUser=\xE7\x94\xA8\xE6\x88\xB7\r\nPPassW=s3cret\r\n");
    TOptions o = DefaultOptions();
    QString err, backup;
    int code = -1;
    // The start-up load brings in the proxy rows, as the checks below show.
    ASSERT_TRUE(LoadOptionGroup(o, TOptionGroup::Startup, err));
    ASSERT_TRUE(LoadOptionGroup(o, TOptionGroup::Main, err));
    EXPECT_TRUE(o.UseProxy);
    EXPECT_EQ(o.PPort, 8080);
    EXPECT_EQ(o.PUser, "用户");

    // "恢复默认选项": the file goes to the backup, the main group reads defaults...
    ASSERT_TRUE(MoveSettingsToBackup(backup, code, err)) << err.toStdString();
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(LoadOptionGroup(o, TOptionGroup::Main, err));
    // With the file gone, the main group reads defaults, SelectSkin 2 among them.
    EXPECT_EQ(o.SelectSkin, 2);
    // ...and the close writes the proxy back as it was read at start.
    ASSERT_TRUE(SaveOptionGroup(o, TOptionGroup::Main, err));
    TOptions back = DefaultOptions();
    ASSERT_TRUE(LoadOptionGroup(back, TOptionGroup::Proxy, err));
    EXPECT_TRUE(back.UseProxy);
    EXPECT_EQ(back.PServer, "proxy.example");
    EXPECT_EQ(back.PPort, 8080);
    EXPECT_EQ(back.PUser, "用户");
    EXPECT_EQ(back.PPassW, "s3cret");
}

TEST(OptionsFile, MoveSettingsToBackup) {
    TempHome home;
    const QString file = home.dir() + "settings/settings_wm.ini";
    const QString bak = home.dir() + "settings/settings_bak_wm.ini";
    QString backup, err = "stale";
    int code = -1;

    // No settings file: nothing to do, and the name is still given.
    EXPECT_TRUE(MoveSettingsToBackup(backup, code, err));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(err.isEmpty());
    EXPECT_EQ(backup, bak);
    EXPECT_FALSE(QFileInfo::exists(bak));

    // An old backup gives way to the current file.
    WriteFile(file, "[UPDATAINFO]\nSelectSkin=4\n");
    WriteFile(bak, "old backup");
    // An existing backup is replaced, and the settings file is moved rather than copied.
    EXPECT_TRUE(MoveSettingsToBackup(backup, code, err)) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(ReadFile(bak), "[UPDATAINFO]\nSelectSkin=4\n");

    // Then the main group reads the defaults.
    TOptions o = ChangedOptions();
    ASSERT_TRUE(LoadOptionGroup(o, TOptionGroup::Main, err));
    EXPECT_EQ(o.SelectSkin, 2);

    // A backup that cannot be removed: failure with a reason, settings file kept.
    QFile::remove(bak);
    // A non-empty folder at the backup path cannot be removed to make way.
    QDir().mkpath(bak + "/inside");
    WriteFile(file, "current");
    EXPECT_FALSE(MoveSettingsToBackup(backup, code, err));
    EXPECT_FALSE(err.isEmpty());
    // EISDIR, because the backup path is a folder.
    EXPECT_EQ(code, EISDIR) << "the system's own error number";
    EXPECT_EQ(ReadFile(file), "current");
}

} // namespace

// A list index in the file that names no item takes what the list does with no item
// chosen (or its designed item), never the nearest item; the file then holds that item.
struct TItemCase {
    // Test-name suffix.
    const char* Name;
    // UPDATAINFO key whose value is written to the file.
    const char* Key;
    // Raw text of the value as it stands in the file.
    const char* Written;
    // Value expected after the load, and in the file after the save.
    int Read;
};

class ListIndexTest : public ::testing::TestWithParam<TItemCase> {};

TEST_P(ListIndexTest, IndexThatNamesNoItem) {
    const TItemCase& c = GetParam();
    TempHome home;
    const QString file = home.dir() + "settings/settings_wm.ini";
    // The file holds only this key, so every other row reads its default.
    WriteFile(file, QByteArray("[UPDATAINFO]\r\n") + c.Key + "=" + c.Written + "\r\n");
    TOptions o;
    QString err;
    ASSERT_TRUE(LoadOptionGroup(o, TOptionGroup::Main, err)) << err.toStdString();
    const TOptionDef* row = FindOptionDef(QString::fromLatin1(c.Key));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(o.*row->IntField, c.Read);
    ASSERT_TRUE(SaveOptionGroup(o, TOptionGroup::Main, err)) << err.toStdString();
    // The saved file holds the value that was read, so an index that names no item does not
    // survive a save.
    EXPECT_TRUE(
        ReadFile(file).contains("\r\n" + QByteArray(c.Key) + "=" + QByteArray::number(c.Read) + "\r\n"));
}

// Out-of-range indexes give 0 for most keys but 2 for UDmodifiy, while in-range values such as 3,
// 4 and 10 are kept. Spin rows instead clamp to the nearest limit, as HandWrittenFileWithOddValues
// shows.
INSTANTIATE_TEST_SUITE_P(
    Settings, ListIndexTest,
    ::testing::Values(TItemCase{"RatioModeAboveIsBothLimits", "RatioMode", "9", 0},
                      TItemCase{"RatioModeBelowIsBothLimits", "RatioMode", "-1", 0},
                      TItemCase{"RatioModeInRange", "RatioMode", "3", 3},
                      TItemCase{"FormatAboveIsJpeg", "UDFormat", "7", 0},
                      TItemCase{"FormatBelowIsJpeg", "UDFormat", "-4", 0},
                      TItemCase{"FormatInRange", "UDFormat", "4", 4},
                      TItemCase{"SkinAboveIsNoSkin", "SelectSkin", "9", 0},
                      TItemCase{"SkinBelowIsNoSkin", "SelectSkin", "-1", 0},
                      TItemCase{"ExtensionCaseAboveIsLikeTheSource", "RExtend", "5", 0},
                      TItemCase{"TiffLevelAboveIsTheDesignedOne", "CLevel", "2", 0},
                      TItemCase{"SuffixItemAboveIsTheDesignedOne", "OtherSuffixIndex", "10", 0},
                      TItemCase{"FromExtensionAboveIsTheDesignedOne", "UDorigin", "11", 0},
                      TItemCase{"ToExtensionAboveIsTheDesignedOne", "UDmodifiy", "40", 2},
                      TItemCase{"ToExtensionInRange", "UDmodifiy", "10", 10}),
    [](const auto& info) { return std::string(info.param.Name); });
