// The command line as a tool for scripts: a fresh program folder, --dry-run naming exactly
// what the run writes, --json lines, shards writing what one run writes, --settings and
// --template-file leaving the program folder alone, the list after a batch, Chinese messages.
#include "CommandFixture.h"
#include "filelist/FileRows.h"
#include <QJsonArray>
#include <QRegularExpression>

namespace {

// Each test starts from serial names N_### counting from 7, with no backup of sources. SetUp only
// edits Options, so a command sees them only after SaveOptions.
class CommandLineTest : public CommandFixture {
  protected:
    QString out = FData.path() + "/out/";

    void SetUp() override {
        Options.BakSource = false;
        Options.UDRename = false;
        Options.RRule = "N_###";
        Options.RStart = 7;
    }
    // Even indices go to a/ and odd ones to b/, so n = 3 gives a/p0.jpg, b/p1.jpg and a/p2.jpg.
    void Photos(int n) {
        for (int i = 0; i < n; ++i)
            Photo(QStringLiteral("%1/p%2.jpg").arg(i % 2 ? "b" : "a").arg(i), i);
    }
    // Reads the saved serial back, to tell whether a run stored its next one.
    int SavedSerial() {
        TOptions saved = DefaultOptions();
        QString err;
        EXPECT_TRUE(LoadOptionGroup(saved, TOptionGroup::Main, err));
        return saved.RStart;
    }
};

struct TFreshCase {
    const char* Name;
    const char* Command;
    // Builds the arguments from the data folder path, which exists only once the fixture does.
    QStringList (*Args)(const QString& data);
};

class FreshFolder : public CommandLineTest, public ::testing::WithParamInterface<TFreshCase> {};

TEST_P(FreshFolder, MakesTheStoreAndAsksForATemplate) {
    // There is no MakeTemplate and no SaveOptions, so the program folder starts empty. Each
    // command must make the store, yet refuse with code 2 for want of a template.
    Photo("a.jpg", 1);
    const QStringList args = GetParam().Args(FData.path());
    EXPECT_EQ(Run(GetParam().Command, args), 2);
    EXPECT_TRUE(FErr.contains(QStringLiteral("已新建"))) << FErr.toStdString();
    EXPECT_TRUE(
        FErr.contains(QStringLiteral("没有可用的水印模板：请先在窗口中创建模板，或用 quillmark template "
                                     "import 文件 导入。")))
        << FErr.toStdString();
    EXPECT_TRUE(QFileInfo(FHome.file("Images")).isDir());
    // The store is the window's: its tables and seed rows are there.
    {
        TDm dm;
        QString err;
        ASSERT_TRUE(dm.OpenDatabase(FHome.file(kDbFileName), err));
        // The new store has allext's seed rows but no template.
        EXPECT_GT(ExecScalar(dm.Connection(), "SELECT COUNT(0) FROM allext").toInt(), 0);
        EXPECT_EQ(ExecScalar(dm.Connection(), "SELECT COUNT(0) FROM templet").toInt(), 0);
    }
    // Said once: the second time the store is there.
    EXPECT_EQ(Run(GetParam().Command, args), 2);
    EXPECT_FALSE(FErr.contains(QStringLiteral("已新建"))) << FErr.toStdString();
    EXPECT_FALSE(QFile::exists(FData.path() + "/o"));
}

// Stamp names an output folder, and batch takes its list from the store. Preview names one photo
// and one output picture.
const TFreshCase kFresh[] = {
    {"Stamp", "stamp",
     [](const QString& d) {
         return QStringList{"-o", d + "/o", d + "/photos"};
     }},
    {"Batch", "batch", [](const QString&) { return QStringList{}; }},
    {"Preview", "preview",
     [](const QString& d) {
         return QStringList{d + "/photos/a.jpg", "-o", d + "/o.png"};
     }},
};
// Names each instance after its Name field rather than its index.
INSTANTIATE_TEST_SUITE_P(Commands, FreshFolder, ::testing::ValuesIn(kFresh),
                         [](const auto& info) { return std::string(info.param.Name); });

// Listing on a fresh folder makes the store; an empty list is not an error.
TEST_F(CommandLineTest, TemplateListOnAFreshFolder) {
    EXPECT_EQ(Run("template", {"list"}), 0);
    EXPECT_TRUE(FErr.contains(QStringLiteral("已新建")));
    EXPECT_TRUE(QFile::exists(FHome.file(kDbFileName)));
}

// The names a dry run prints are the names the run writes, in the same order, collisions
// and serials included; and the dry run itself changes nothing.
struct TDryCase {
    const char* Name;
    void (*Setup)(TOptions& o, const QString& out);
};
class DryRun : public CommandLineTest, public ::testing::WithParamInterface<TDryCase> {};

TEST_P(DryRun, NamesWhatTheRunWrites) {
    MakeTemplate();
    // a.png and a.jpg share a stem, and so do sub/b.png and sub/b(1).jpg. Runs converting to JPEG
    // must therefore settle colliding names.
    Photo("a.png", 1, "PNG");
    Photo("a.jpg", 2);
    Photo("sub/b.png", 3, "PNG");
    Photo("sub/b(1).jpg", 4);
    Photo("c.bmp", 5, "BMP");
    GetParam().Setup(Options, out);
    SaveOptions();
    // Snapshots that prove below that the dry run writes neither the settings, serial included,
    // nor any file.
    const QByteArray settings = Bytes(FHome.file("settings/settings_wm.ini"));
    const QStringList before = Files(FData.path());

    ASSERT_EQ(Run("stamp", {"--dry-run", photos}), 0) << FErr.toStdString();
    QStringList planned;
    for (const QString& line : FOut.split('\n', Qt::SkipEmptyParts))
        planned << line.section(QStringLiteral(" → "), 1);
    EXPECT_EQ(planned.size(), 5) << FOut.toStdString();
    EXPECT_EQ(Files(FData.path()), before);
    EXPECT_EQ(Bytes(FHome.file("settings/settings_wm.ini")), settings);

    // The real run then writes; its targets, from every line but the summary and in output order,
    // must equal the planned list.
    ASSERT_EQ(Run("stamp", {"--json", photos}), 0) << FErr.toStdString();
    QStringList written;
    for (const QJsonObject& o : JsonLines())
        if (!o.contains("summary")) written << o.value("target").toString();
    EXPECT_EQ(written, planned);
}

const TDryCase kDry[] = {
    {"SerialsIntoAFolder",
     [](TOptions& o, const QString& out) {
         o.UDExportDir = false;
         o.ExportOtherDir = out;
     }},
    {"InPlaceToJpegKeepingNames",
     [](TOptions& o, const QString&) {
         // Keeps source names in place and converts to format 0 without overwriting. The next case
         // allows overwriting, so both collision paths are planned.
         o.UDRename = true;
         o.UDSelFormat = false;
         o.UDFormat = 0;
         o.OverrightExist = false;
     }},
    {"InPlaceToJpegOverwriting",
     [](TOptions& o, const QString&) {
         o.UDRename = true;
         o.UDSelFormat = false;
         o.UDFormat = 0;
         o.OverrightExist = true;
     }},
};
INSTANTIATE_TEST_SUITE_P(Options, DryRun, ::testing::ValuesIn(kDry),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CommandLineTest, JsonLinesAndAQuietStandardError) {
    MakeTemplate();
    Photo("a.jpg", 1);
    Photo("b.jpg", 2);
    // c.jpg holds bytes that are no image, so it is the one failure and the exit code is 1.
    QFile bad(photos + "c.jpg");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("garbage");
    bad.close();
    SaveOptions();
    EXPECT_EQ(Run("stamp", {"--json", "-o", out, photos}), 1);
    // With --json the failure is reported only in its JSON line.
    EXPECT_TRUE(FErr.isEmpty()) << FErr.toStdString();
    const QList<QJsonObject> lines = JsonLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].value("target").toString(), out + "N_007.jpg");
    EXPECT_EQ(lines[0].value("status").toString(), "written");
    EXPECT_EQ(lines[2].value("source").toString(), photos + "c.jpg");
    EXPECT_EQ(lines[2].value("status").toString(), "failed");
    EXPECT_FALSE(lines[2].value("message").toString().isEmpty());
    EXPECT_TRUE(lines[3].value("summary").toBool());
    EXPECT_EQ(lines[3].value("written").toInt(), 2);
    EXPECT_EQ(lines[3].value("failed").toInt(), 1);
    // a becomes N_007 and b N_008, and c fails without taking a serial, so the next serial is 7 +
    // 2 = 9.
    EXPECT_EQ(lines[3].value("nextSerial").toInt(), 9);
}

// Three shards write the names and bytes one run writes, random placement included; none
// of them moves the saved serial.
TEST_F(CommandLineTest, ShardsTogetherWriteWhatOneRunWrites) {
    // pmRandom places the marks by drawing, so the equal bytes below show that the shards draw as
    // one run does.
    MakeTemplate(pmRandom);
    Photos(8);
    SaveOptions();
    const QString one = FData.path() + "/one/";
    ASSERT_EQ(Run("stamp", {"--seed", "0", "-o", one, photos}), 0) << FErr.toStdString();
    // Eight photos from serial 7 end at N_014, so the run saves 15; the serial is then reset to 7
    // for the shards.
    EXPECT_EQ(SavedSerial(), 15);
    Options.RStart = 7;
    SaveOptions();
    const QString shards = FData.path() + "/shards/";
    // The shards run out of order into one folder, and together they must give the single run's
    // names.
    for (const char* s : {"2/3", "0/3", "1/3"})
        ASSERT_EQ(Run("stamp", {"--shard", s, "-o", shards, photos}), 0) << FErr.toStdString();
    EXPECT_EQ(SavedSerial(), 7);
    const QStringList names = Files(one);
    ASSERT_EQ(names.size(), 8);
    EXPECT_EQ(names.first(), "a/N_007.jpg");
    EXPECT_EQ(names.last(), "b/N_014.jpg");
    // Without --seed, the shards give the same names and bytes as the run with --seed 0.
    EXPECT_EQ(Files(shards), names);
    for (const QString& n : names)
        EXPECT_EQ(Bytes(shards + n), Bytes(one + n)) << n.toStdString();
    // Another seed draws elsewhere: the comparison above did test the placement.
    const QString other = FData.path() + "/other/";
    ASSERT_EQ(Run("stamp", {"--seed", "99", "--settings", FHome.file("settings/settings_wm.ini"), "-o", other,
                            photos}),
              0);
    EXPECT_NE(Bytes(other + "a/N_007.jpg"), Bytes(one + "a/N_007.jpg"));
}

// --settings reads another settings file and writes nothing back, neither there nor into
// the program folder; --template-file runs without the store, which is not even made.
TEST_F(CommandLineTest, SettingsAndTemplateFilesAreOnlyRead) {
    MakeTemplate();
    Photos(3);
    SaveOptions();
    const QString file = FData.path() + "/t.json";
    // Exports 模板1 to JSON, then stamps with the stored template and settings as the reference.
    ASSERT_EQ(Run("template", {"export", QStringLiteral("模板1"), "-o", file}), 0) << FErr.toStdString();
    const QString stored = FData.path() + "/stored/";
    ASSERT_EQ(Run("stamp", {"--settings", FHome.file("settings/settings_wm.ini"), "-o", stored, photos}), 0);

    // The checks at the end expect the runs below to leave this second TempHome with no store and
    // no settings file.
    TempHome bare;
    const QString ini = FData.path() + "/mine.ini";
    TOptions mine = Options;
    QString err;
    ASSERT_TRUE(SaveOptionGroup(mine, TOptionGroup::Main, ini, err)) << err.toStdString();
    const QByteArray iniBytes = Bytes(ini);
    const QString fromFile = FData.path() + "/fromfile/";
    ASSERT_EQ(Run("stamp", {"--template-file", file, "--settings", ini, "-o", fromFile, photos}), 0)
        << FErr.toStdString();
    // Serials follow listing order: a/p0 gets 7, a/p2 gets 8 and b/p1 gets 9.
    EXPECT_EQ(Files(fromFile), (QStringList{"a/N_007.jpg", "a/N_008.jpg", "b/N_009.jpg"}));
    for (const QString& n : Files(fromFile))
        EXPECT_EQ(Bytes(fromFile + n), Bytes(stored + n)) << n.toStdString();
    EXPECT_EQ(Bytes(ini), iniBytes);
    EXPECT_FALSE(QFile::exists(bare.file(kDbFileName)));
    EXPECT_FALSE(QFile::exists(bare.file("settings/settings_wm.ini")));
    // A settings file that does not exist refuses the run.
    EXPECT_EQ(Run("stamp", {"--settings", FData.path() + "/none.ini", photos}), 2);
}

// After a batch that went through its list, the list is refreshed as "刷新" does: a PNG
// converted to JPEG in its own folder leaves no row behind for the next batch to fail on.
TEST_F(CommandLineTest, BatchRefreshesTheListAfterwards) {
    MakeTemplate();
    Photo("a.png", 1, "PNG");
    Photo("b.jpg", 2);
    {
        TDm dm;
        QString err;
        ASSERT_TRUE(dm.OpenDatabase(FHome.file(kDbFileName), err));
        for (const char* f : {"a.png", "b.jpg"})
            ASSERT_NE(AddFileRow(dm.Connection(), photos + f, photos, err, true, true), 0)
                << err.toStdString();
    }
    // Keeps the names, converts to format 0 in the same folder, and leaves the list uncleared, so
    // a.png's source disappears.
    Options.UDRename = true;
    Options.UDSelFormat = false;
    Options.UDFormat = 0;
    Options.RemoveList = false;
    SaveOptions();
    ASSERT_EQ(Run("batch", {}), 0) << FErr.toStdString();
    EXPECT_FALSE(QFile::exists(photos + "a.png"));
    TDm dm;
    QString err;
    ASSERT_TRUE(dm.OpenDatabase(FHome.file(kDbFileName), err));
    // Only b.jpg's row remains: the vanished a.png left no row, and its converted output got none.
    QSqlQuery q = ExecSql(dm.Connection(), "SELECT path FROM file ORDER BY ID");
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString();
    EXPECT_EQ(rows, QStringList{photos + "b.jpg"});
}

struct TUsageCase {
    const char* Name;
    const char* Command;
    QStringList Args;
    const char* Expected;
};
class UsageMessage : public CommandLineTest, public ::testing::WithParamInterface<TUsageCase> {};

// Each usage error exits with 2 and begins with the case's Chinese text. None of the words
// Missing, Unknown or Unexpected may appear.
TEST_P(UsageMessage, IsChinese) {
    EXPECT_EQ(Run(GetParam().Command, GetParam().Args), 2);
    EXPECT_TRUE(FErr.startsWith(QString::fromUtf8(GetParam().Expected))) << FErr.toStdString();
    EXPECT_FALSE(FErr.contains(QRegularExpression("Missing|Unknown|Unexpected"))) << FErr.toStdString();
}

// One case for each mistake: a value missing at the end, an unknown option, and a value on a flag.
// The others are a shard index not below its count, as in 3/3, a missing preview value and an
// unknown template action.
const TUsageCase kUsage[] = {
    {"MissingValue", "stamp", {"x.jpg", "-o"}, "选项“-o”后面缺少值"},
    {"UnknownOption", "batch", {"--bogus"}, "未知的选项“bogus”"},
    {"UnexpectedValue", "template", {"list", "--help=yes"}, "选项“--help”不带值"},
    {"BadShard", "stamp", {"--shard", "3/3", "x.jpg"}, "--shard 需要"},
    {"PreviewMissingValue", "preview", {"x.jpg", "--template"}, "选项“--template”后面缺少值"},
    {"TemplateUnknownAction", "template", {"rename"}, "未知的操作"},
};
INSTANTIATE_TEST_SUITE_P(Cases, UsageMessage, ::testing::ValuesIn(kUsage),
                         [](const auto& info) { return std::string(info.param.Name); });

// Stamp lists the common options plus --output and --shard, and batch lists the common ones.
// Template lists its actions and options, and preview lists at least --template-file.
TEST_F(CommandLineTest, HelpListsEveryOption) {
    const QStringList common{"--template", "--template-file", "--settings", "--jobs", "--seed",
                             "--dry-run",  "--json",          "--no-wait",  "--help"};
    ASSERT_EQ(Run("stamp", {"--help"}), 0);
    for (const QString& o : common + QStringList{"--output", "--shard"})
        EXPECT_TRUE(FOut.contains(o)) << o.toStdString();
    ASSERT_EQ(Run("batch", {"--help"}), 0);
    for (const QString& o : common)
        EXPECT_TRUE(FOut.contains(o)) << o.toStdString();
    ASSERT_EQ(Run("template", {"--help"}), 0);
    for (const char* o : {"list", "export", "import", "--output", "--name"})
        EXPECT_TRUE(FOut.contains(o)) << o;
    ASSERT_EQ(Run("preview", {"--help"}), 0);
    EXPECT_TRUE(FOut.contains("--template-file"));
}

} // namespace
