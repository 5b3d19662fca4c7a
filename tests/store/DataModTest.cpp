// Creating, opening and upgrading DB4.MDB, and the reload/refresh of the long-lived views.
#include "StoreFixture.h"
#include "store/RecordFields.h"
#include "store/StoreSchema.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

// Readable failures: gtest would print a QString as its code units.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// In creation order, which the first test reads by rowid from sqlite_master.
const QStringList kTables{"file", "fileext", "allext", "templet", "font", "img"};
const QStringList kOldExts{"*.jpg;*.jpeg", "*.gif", "*.bmp", "*.png", "*.tbi", "*.ali"};
const QStringList kLaterExts{"*.heic;*.heif", "*.webp", "*.avif", "*.tif;*.tiff"};
// The ten patterns allext is seeded with, the six older kinds first.
const QStringList kExts = kOldExts + kLaterExts;

} // namespace

TEST_F(StoreTest, FreshStartCreatesTheSixTablesWithTheirColumnsAndSeedsAllext) {
    // No database exists before the first start; Start creates it.
    ASSERT_FALSE(QFileInfo::exists(DbPath()));
    Start();
    ASSERT_TRUE(QFileInfo(DbPath()).isFile());
    TRawDb raw(DbPath());
    // SQLite makes sqlite_sequence itself for AUTOINCREMENT tables, so it is left out.
    EXPECT_EQ(raw.Column("SELECT name FROM sqlite_master WHERE type='table' AND name<>'sqlite_sequence' "
                         "ORDER BY rowid"),
              kTables);
    const QMap<QString, QString> columns{
        {"file", "ID path ppath type Ext OriPixel OriSize CurPixel CurSize IsSel"},
        {"fileext", "ID fid Ext IsSel"},
        {"allext", "ID Ext"},
        {"templet", "ID name UpdateTime Def Border BAlpha BColor BStyle BPos TopW RightW BottomW LeftW "
                    "PD1X PD1Y PD2X PD2Y PD3X PD3Y"},
        {"font", "ID name IsDis IsLoc TemID Def FAlpha FBlur FNoise FAngle FSplash FName FSize FColor "
                 "FCharSet SColor SBlur SAlpha SOffsetX SOffsetY FPosition FOffsetX FOffsetY FOrient FHPx "
                 "FVPx FRowN FColumnN FText FVMirror FHMirror OutLine FShadow Overstriking Slant Underline "
                 "StrikeThrough"},
        {"img", "ID name IsDis IsLoc TemID Def IScaling IAlpha IAngle IPosition IOffsetX IOffsetY IOrient "
                "IHPx IVPx IRowN IColumnN IPath IVMirror IHMirror IRemove"}};
    // Columns are compared in the order the file has them.
    for (auto it = columns.begin(); it != columns.end(); ++it)
        EXPECT_EQ(raw.Columns(it.key()).join(' '), it.value()) << it.key().toStdString();
    EXPECT_EQ(raw.Column("SELECT Ext FROM allext ORDER BY ID"), kExts);
    // IDs grow and are never reused (AUTOINCREMENT), as the old engine's counters did.
    EXPECT_EQ(raw.Column("SELECT ID FROM allext ORDER BY ID").join(','), "1,2,3,4,5,6,7,8,9,10");
    // user_version 1 marks a store that already has the later kinds, as
    // OldStoreGainsTheLaterKindsOnceAndKeepsWhatItHad shows.
    EXPECT_EQ(raw.Scalar("PRAGMA user_version").toInt(), 1);
}

TEST_F(StoreTest, GetStoreTableNamesListsTheSixInOrderSpelledAsTheFileHasThem) {
    QString err;
    // CreateDatabase makes the file without the six tables, so the raw connection can create
    // templet under another spelling.
    ASSERT_TRUE(Dm().CreateDatabase(DbPath(), err));
    {
        TRawDb raw(DbPath());
        // SQLite table names ignore case, so this is the only templet table.
        raw.Exec("CREATE TABLE Templet (ID INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR(255))");
    }
    ASSERT_TRUE(Dm().OpenDatabase(DbPath(), err)) << err.toStdString();
    QStringList names;
    ASSERT_TRUE(Dm().GetStoreTableNames(names, err));
    // A fixed order, with the file's own spelling for templet.
    EXPECT_EQ(names, (QStringList{"file", "fileext", "allext", "Templet", "font", "img"}));
}

TEST_F(StoreTest, OldSchemaGainsExactlyTheMissingColumnsAndKeepsItsRows) {
    QString err;
    ASSERT_TRUE(Dm().CreateDatabase(DbPath(), err));
    {
        TRawDb raw(DbPath());
        // A file from before image scaling and the border points: img without IScaling,
        // templet with only PD1X and PD1Y; names spelled as an older version did.
        raw.Exec(
            "CREATE TABLE Templet (ID INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR(255), "
            "UpdateTime DATETIME, Def BIT, Border BIT, BAlpha SMALLINT, BColor INTEGER, BStyle SMALLINT, "
            "BPos SMALLINT, TopW SMALLINT, RightW SMALLINT, BottomW SMALLINT, LeftW SMALLINT, PD1X REAL, "
            "PD1Y REAL)");
        // Def and Border are -1, the value that marks a set flag here;
        // ReloadAllPositionsOnTheDefaultTemplateAndLoadsItsWatermarks picks its default template
        // by Def -1.
        raw.Exec("INSERT INTO Templet(name, Def, Border, BAlpha, TopW, PD1X, PD1Y) "
                 "VALUES('老模板', -1, -1, 120, 7, 1.5, 2.5)");
        raw.Exec("CREATE TABLE img (ID INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR(255), IsDis BIT, "
                 "IsLoc BIT, TemID INTEGER, Def BIT, IAlpha SMALLINT, IAngle SMALLINT, IPosition SMALLINT, "
                 "IOffsetX SMALLINT, IOffsetY SMALLINT, IOrient SMALLINT, IHPx SMALLINT, IVPx SMALLINT, "
                 "IRowN SMALLINT, IColumnN SMALLINT, IPath TEXT, IVMirror BIT, IHMirror BIT, IRemove BIT)");
        raw.Exec("INSERT INTO img(name, TemID, IAlpha, IPath) VALUES('图片1', 1, 99, '/a/b.png')");
        raw.Exec("CREATE TABLE allext (ID INTEGER PRIMARY KEY AUTOINCREMENT, Ext VARCHAR(40))");
        raw.Exec("INSERT INTO allext(Ext) VALUES('*.only')");
    }
    // Start opens the file and upgrades it.
    Start();
    TRawDb raw(DbPath());
    // Missing columns are appended after the existing ones.
    EXPECT_EQ(raw.Columns("img").join(' '),
              "ID name IsDis IsLoc TemID Def IAlpha IAngle IPosition IOffsetX "
              "IOffsetY IOrient IHPx IVPx IRowN IColumnN IPath IVMirror IHMirror "
              "IRemove IScaling");
    EXPECT_EQ(raw.Columns("Templet").join(' '),
              "ID name UpdateTime Def Border BAlpha BColor BStyle BPos TopW "
              "RightW BottomW LeftW PD1X PD1Y PD2X PD2Y PD3X PD3Y");
    // No second templet table under another spelling; allext not seeded because it had rows,
    // only given the later kinds after them.
    EXPECT_EQ(raw.Scalar("SELECT COUNT(*) FROM sqlite_master WHERE lower(name)='templet'").toInt(), 1);
    // A table that has rows is not seeded; it only gains the later kinds after its own row.
    EXPECT_EQ(raw.Column("SELECT Ext FROM allext ORDER BY ID"), QStringList{"*.only"} + kLaterExts);

    Dm().ReloadView(vkTemplet, 0);
    TRowSet& tem = Dm().AdqTem();
    ASSERT_EQ(tem.RecordCount(), 1);
    EXPECT_EQ(tem.AsText("name"), "老模板");
    EXPECT_EQ(tem.AsInt("BAlpha"), 120);
    // Field names are looked up regardless of case.
    EXPECT_EQ(tem.AsInt("topw"), 7);
    EXPECT_DOUBLE_EQ(tem.AsDouble("PD1X"), 1.5);
    EXPECT_DOUBLE_EQ(tem.AsDouble("PD1Y"), 2.5);
    for (const char* pd : {"PD2X", "PD2Y", "PD3X", "PD3Y"})
        EXPECT_EQ(tem.AsDouble(pd), 0.0) << pd;

    // The image row was inserted with TemID 1, the same number passed here.
    Dm().ReloadView(vkImage, 1);
    ASSERT_EQ(Dm().AdqImages().RecordCount(), 1);
    EXPECT_EQ(Dm().AdqImages().AsInt("IAlpha"), 99);
    EXPECT_EQ(Dm().AdqImages().AsText("IPath"), "/a/b.png");
    // The NULL in the new column reads as 0.
    EXPECT_EQ(Dm().AdqImages().AsInt("IScaling"), 0);
}

namespace {

// Every row of a table as text, a row a line, its columns in the file's order.
QStringList Rows(const TRawDb& raw, const QString& table) {
    QSqlQuery q(raw.Db());
    QStringList out;
    // A failed query returns its error text as the only row, so the comparison fails and shows the
    // reason.
    if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table))) return {q.lastError().text()};
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
        out << cells.join(u'|');
    }
    return out;
}

QStringList Schema(const TRawDb& raw) {
    // One entry per table, index or other object, with its SQL, so two snapshots differ on any
    // schema change.
    return raw.Column("SELECT type || name || COALESCE(sql,'') FROM sqlite_master ORDER BY name");
}

// The column names of a field table, in the table's order.
template <class TRec> QStringList ColumnsOf(const std::vector<TRecordField<TRec>>& fields) {
    QStringList out;
    for (const TRecordField<TRec>& f : fields)
        out << QString::fromLatin1(f.Column);
    return out;
}

} // namespace

// The earliest layout: no border points on templates, no scaling on pictures. It gains
// every column of the field tables it lacks, its rows keep their values, and the next
// start finds nothing left to do.
TEST_F(StoreTest, EarliestLayoutGainsEveryMissingColumnOnceAndKeepsItsRows) {
    QString err;
    ASSERT_TRUE(Dm().CreateDatabase(DbPath(), err));
    QMap<QString, QStringList> before;
    {
        TRawDb raw(DbPath());
        raw.Exec(
            "CREATE TABLE templet (ID INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR(255), "
            "UpdateTime DATETIME, Def BIT, Border BIT, BAlpha SMALLINT, BColor INTEGER, BStyle SMALLINT, "
            "BPos SMALLINT, TopW SMALLINT, RightW SMALLINT, BottomW SMALLINT, LeftW SMALLINT)");
        raw.Exec("INSERT INTO templet(name, UpdateTime, Def, Border, BAlpha, BColor, TopW) "
                 "VALUES('老模板', '2009-05-01 10:00:00', -1, -1, 120, 255, 7)");
        raw.Exec("CREATE TABLE font (ID INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR(255), IsDis BIT, "
                 "IsLoc BIT, TemID INTEGER, Def BIT, FAlpha SMALLINT, FBlur SMALLINT, FNoise SMALLINT, "
                 "FAngle SMALLINT, FSplash SMALLINT, FName VARCHAR(255), FSize SMALLINT, FColor INTEGER, "
                 "FCharSet SMALLINT, SColor INTEGER, SBlur SMALLINT, SAlpha SMALLINT, SOffsetX SMALLINT, "
                 "SOffsetY SMALLINT, FPosition SMALLINT, FOffsetX SMALLINT, FOffsetY SMALLINT, "
                 "FOrient SMALLINT, FHPx SMALLINT, FVPx SMALLINT, FRowN SMALLINT, FColumnN SMALLINT, "
                 "FText TEXT, FVMirror BIT, FHMirror BIT, OutLine BIT, FShadow BIT, Overstriking BIT, "
                 "Slant BIT, Underline BIT, StrikeThrough BIT)");
        raw.Exec("INSERT INTO font(name, IsDis, TemID, FAlpha, FName, FText, Slant) "
                 "VALUES('文字1', -1, 1, 77, '黑体', '老水印', -1)");
        raw.Exec("CREATE TABLE img (ID INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR(255), IsDis BIT, "
                 "IsLoc BIT, TemID INTEGER, Def BIT, IAlpha SMALLINT, IAngle SMALLINT, IPosition SMALLINT, "
                 "IOffsetX SMALLINT, IOffsetY SMALLINT, IOrient SMALLINT, IHPx SMALLINT, IVPx SMALLINT, "
                 "IRowN SMALLINT, IColumnN SMALLINT, IPath TEXT, IVMirror BIT, IHMirror BIT, IRemove BIT)");
        raw.Exec("INSERT INTO img(name, TemID, IAlpha, IPath) VALUES('图片1', 1, 99, '/a/b.png')");
        // Snapshot of the rows before the upgrade.
        for (const QString t : {"templet", "font", "img"})
            before[t] = Rows(raw, t);
    }
    Start();
    QStringList schema;
    {
        TRawDb raw(DbPath());
        // The expected columns come from the field tables the program uses.
        const QMap<QString, QStringList> want{{"templet", ColumnsOf(TempletFields())},
                                              {"font", ColumnsOf(FontInfoFields())},
                                              {"img", ColumnsOf(ImagesInfoFields())}};
        for (auto it = want.begin(); it != want.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            QStringList have = raw.Columns(it.key()), wanted = it.value();
            // Sorted, because upgraded columns are appended and so stand in a different order from
            // the field table.
            have.sort();
            wanted.sort();
            EXPECT_EQ(have, wanted);
            // The old columns keep their values, in their places; the new ones are empty.
            const QStringList rows = Rows(raw, it.key());
            ASSERT_EQ(rows.size(), before[it.key()].size());
            for (int i = 0; i < rows.size(); ++i) {
                // Columns added per row. For example, templet had 13 columns and now has 19, so
                // six "|<null>" cells are expected after its old ones.
                const int added = int(have.size()) - int(before[it.key()][i].split(u'|').size());
                // Matching whole row texts shows that the old cells kept both their values and
                // their positions.
                EXPECT_EQ(rows[i], before[it.key()][i] + QStringLiteral("|<null>").repeated(added));
            }
        }
        // The first 13 columns are the old ones; the border points follow them.
        EXPECT_EQ(raw.Columns("templet").mid(13).join(' '), "PD1X PD1Y PD2X PD2Y PD3X PD3Y");
        EXPECT_EQ(raw.Columns("img").last(), "IScaling");
        schema = Schema(raw);
    }
    // A new data module before the second start, as a restart would give.
    FDm = std::make_unique<TDm>();
    Start();
    TRawDb raw(DbPath());
    EXPECT_EQ(Schema(raw), schema) << "a second start adds nothing";
}

// Whatever column of a record table a file lacks, the upgrade adds it with the field
// table's type and leaves the row there alone.
struct TMissingColumn {
    QString Table;
    QString Column;
    QString Type;
};

void PrintTo(const TMissingColumn& c, std::ostream* os) {
    *os << c.Table.toStdString() << '.' << c.Column.toStdString();
}

class MissingColumnTest : public StoreTest, public ::testing::WithParamInterface<TMissingColumn> {};

TEST_P(MissingColumnTest, IsAddedEmptyBesideTheRowsThere) {
    const TMissingColumn& c = GetParam();
    QString err;
    ASSERT_TRUE(Dm().CreateDatabase(DbPath(), err));
    {
        TRawDb raw(DbPath());
        QStringList cols;
        // Every column of the table's definition except the one under test, each with its type.
        for (const TColumnDef& d : StoreColumns(c.Table))
            if (d.Name != c.Column) cols << d.Name + ' ' + d.Type;
        raw.Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(c.Table, cols.join(", ")));
        // One row, so the upgrade must add the column next to existing data.
        raw.Exec(QStringLiteral("INSERT INTO %1(ID) VALUES(7)").arg(c.Table));
    }
    Start();
    TRawDb raw(DbPath());
    // The declared type must equal the field table's SqlType.
    EXPECT_EQ(raw.Column(QStringLiteral("SELECT type FROM pragma_table_info('%1') WHERE name='%2'")
                             .arg(c.Table, c.Column)),
              QStringList{c.Type});
    // The existing row gets NULL in the new column.
    EXPECT_EQ(raw.Column(QStringLiteral("SELECT ID || '/' || typeof(%1) FROM %2").arg(c.Column, c.Table)),
              QStringList{"7/null"});
}

// Key fields are left out; each remaining field of the three tables gives one case.
std::vector<TMissingColumn> EveryRecordColumnButTheKeys() {
    std::vector<TMissingColumn> out;
    auto add = [&out](const QString& table, const auto& fields) {
        for (const auto& f : fields)
            if (f.Kind != TFieldKind::Key)
                out.push_back({table, QString::fromLatin1(f.Column), QString::fromLatin1(f.SqlType)});
    };
    add("templet", TempletFields());
    add("font", FontInfoFields());
    add("img", ImagesInfoFields());
    return out;
}

INSTANTIATE_TEST_SUITE_P(Columns, MissingColumnTest, ::testing::ValuesIn(EveryRecordColumnButTheKeys()),
                         [](const auto& info) {
                             // Case names such as templet_PD2X.
                             return (info.param.Table + '_' + info.param.Column).toStdString();
                         });

TEST_F(StoreTest, SecondStartChangesNothing) {
    Start();
    QStringList before;
    {
        TRawDb raw(DbPath());
        before = raw.Column("SELECT type || name || COALESCE(sql,'') FROM sqlite_master ORDER BY name");
    }
    // A fresh TDm, so the second start runs as it would after a restart.
    FDm = std::make_unique<TDm>();
    Start();
    TRawDb raw(DbPath());
    EXPECT_EQ(raw.Column("SELECT type || name || COALESCE(sql,'') FROM sqlite_master ORDER BY name"), before);
    // A store that already has rows is not seeded a second time.
    EXPECT_EQ(raw.Column("SELECT Ext FROM allext ORDER BY ID"), kExts);
}

// A store from before the later kinds, as the older program left it: its own patterns
// (one of them a later kind the user had added by hand), a folder with its marks.
TEST_F(StoreTest, OldStoreGainsTheLaterKindsOnceAndKeepsWhatItHad) {
    Start();
    {
        TRawDb raw(DbPath());
        raw.Exec("DELETE FROM allext");
        // Resetting the AUTOINCREMENT counter gives the eight rows below IDs 1 to 8.
        raw.Exec("DELETE FROM sqlite_sequence WHERE name='allext'");
        // The six older patterns, one pattern the user added, and a later kind in another letter
        // case.
        for (const QString& ext : kOldExts + QStringList{"*.psd", "*.WebP"})
            raw.Exec(QStringLiteral("INSERT INTO allext(Ext) VALUES('%1')").arg(ext));
        raw.Exec(
            "INSERT INTO file(path, ppath, type, Ext, IsSel) VALUES('/相册', '/相册', -1, '文件夹', -1)");
        // Folder 1 gets every pattern, marked -1 at odd IDs and 0 at even ones.
        raw.Exec("INSERT INTO fileext(fid, Ext, IsSel) SELECT 1, Ext, CASE WHEN ID % 2 = 0 THEN 0 ELSE -1 "
                 "END FROM allext ORDER BY ID");
        // Version 0 marks a store from before the later kinds.
        raw.Exec("PRAGMA user_version = 0");
    }
    const auto contents = [this] {
        TRawDb raw(DbPath());
        return QStringList{
            raw.Column("SELECT ID || ' ' || Ext FROM allext ORDER BY ID").join('|'),
            raw.Column("SELECT fid || ' ' || Ext || ' ' || IsSel FROM fileext ORDER BY ID").join('|'),
            raw.Column("SELECT path FROM file ORDER BY ID").join('|'),
            raw.Scalar("PRAGMA user_version").toString()};
    };
    QStringList before = contents();

    FDm = std::make_unique<TDm>();
    Start();
    const QStringList upgraded = contents();
    // The four later kinds less the one already listed, after the store's own rows; the
    // folder's patterns and marks as they were.
    EXPECT_EQ(upgraded[0], before[0] + "|9 *.heic;*.heif|10 *.avif|11 *.tif;*.tiff");
    // The folder is not given the new kinds; its patterns and marks stay as they were.
    EXPECT_EQ(upgraded[1], before[1]);
    EXPECT_EQ(upgraded[2], before[2]);
    // The store is now marked upgraded, which keeps later starts from adding the kinds again.
    EXPECT_EQ(upgraded[3], "1");

    // Once only: a later kind the user then removes stays removed.
    {
        TRawDb raw(DbPath());
        raw.Exec("DELETE FROM allext WHERE Ext='*.avif'");
    }
    before = contents();
    FDm = std::make_unique<TDm>();
    Start();
    // The removed kind is not added back.
    EXPECT_EQ(contents(), before);
}

TEST_F(StoreTest, EmptiedAllextIsSeededAgainAtTheNextStart) {
    Start();
    {
        TRawDb raw(DbPath());
        // DELETE leaves sqlite_sequence as it is, so the reseeded IDs continue past 10; only the
        // patterns are compared.
        raw.Exec("DELETE FROM allext");
    }
    FDm = std::make_unique<TDm>();
    Start();
    TRawDb raw(DbPath());
    // An empty allext is seeded again even though user_version is already 1.
    EXPECT_EQ(raw.Column("SELECT Ext FROM allext ORDER BY ID"), kExts);
}

TEST_F(StoreTest, CheckTablesRefusesAListThatIsNotTheStoresTables) {
    Start();
    QString err;
    // Every wrong list gives the same text.
    const QString expected =
        StoreFatalText("创建数据表格失败，错误信息：", "获取表格的数量跟实际的数量不一致");
    // Too few names, two names differing only in case, and an unknown table in place of templet.
    for (const QStringList& names :
         {QStringList{"file", "fileext"}, QStringList{"file", "FILE", "allext", "templet", "font", "img"},
          QStringList{"file", "fileext", "allext", "templet", "font", "users"}}) {
        EXPECT_FALSE(Dm().CheckTables(names, err)) << names.join(',').toStdString();
        EXPECT_EQ(err, expected);
    }
}

TEST_F(StoreTest, SeedFailureHasItsOwnText) {
    Start();
    {
        TRawDb raw(DbPath());
        // With allext dropped, the seeding inserts fail.
        raw.Exec("DROP TABLE allext");
    }
    QString err;
    EXPECT_FALSE(Dm().SeedAllExt(err));
    // The head text, then SQLite's own message, then the closing block.
    EXPECT_TRUE(err.startsWith(
        "添加文件扩展名参数失败，请重新打开软件试下，如果仍然出现该问题，请联系我们协助解决！\r\n"
        "no such table: allext"))
        << err.toStdString();
    EXPECT_TRUE(err.endsWith("\r\n\r\n请重新打开软件试下，如果仍然出现该问题，请联系我们协助解决！"));
}

// ---- start-up failures: each one fails with its head text and the closing block, never a crash

TEST_F(StoreTest, FileThatIsNotADatabaseFailsToOpen) {
    {
        QFile f(DbPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 4096 bytes that are not an SQLite file.
        f.write(QByteArray(4096, 'x'));
    }
    QString err;
    EXPECT_FALSE(Dm().PrepareDatabase(DbPath(), err));
    // SQLite's own error text follows the head.
    EXPECT_EQ(err, StoreFatalText("打开数据库失败，错误信息：", "file is not a database"));
    // A failed start leaves the connection closed.
    EXPECT_FALSE(Dm().Connection().isOpen());
    // The user's file is left exactly as it was.
    QFile f(DbPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(4096, 'x'));
}

TEST_F(StoreTest, MissingFileOrFolderFailsToOpenWithoutCreatingIt) {
    QString err;
    // Opening does not create a missing file.
    EXPECT_FALSE(Dm().OpenDatabase(DbPath(), err));
    EXPECT_TRUE(err.startsWith("打开数据库失败，错误信息：\r\n")) << err.toStdString();
    EXPECT_TRUE(err.endsWith(ClosingBlock()));
    EXPECT_FALSE(QFileInfo::exists(DbPath()));
    ASSERT_TRUE(QDir(FHome.dir()).mkdir("folder"));
    // A folder in the file's place fails as well.
    EXPECT_FALSE(Dm().OpenDatabase(FHome.file("folder"), err));
    EXPECT_TRUE(err.startsWith("打开数据库失败，错误信息：\r\n"));
}

TEST_F(StoreTest, DatabaseLockedByAnotherConnectionFailsToOpenInsteadOfHanging) {
    Start();
    QString err;
    // Closed so that the other connection can take the lock.
    ASSERT_TRUE(Dm().CloseDatabase(err));
    TRawDb other(DbPath());
    // An exclusive transaction blocks every other connection while it is open.
    other.Exec("BEGIN EXCLUSIVE");
    other.Exec("INSERT INTO allext(Ext) VALUES('*.x')");
    // Fails with SQLite's "database is locked" instead of waiting.
    EXPECT_FALSE(Dm().OpenDatabase(DbPath(), err));
    EXPECT_EQ(err, StoreFatalText("打开数据库失败，错误信息：", "database is locked"));
    other.Exec("ROLLBACK");
    // Succeeds once the lock is released.
    EXPECT_TRUE(Dm().OpenDatabase(DbPath(), err)) << err.toStdString();
}

TEST_F(StoreTest, CreateDatabaseFailsWhereNoFileCanBeMade) {
    QString err;
    // A "folder" that is a plain file: fails even for root.
    {
        QFile f(FHome.file("plain"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // plain is a file, so nothing can be created under it.
    EXPECT_FALSE(Dm().CreateDatabase(FHome.file("plain/DB4.MDB"), err));
    EXPECT_TRUE(err.startsWith("创建数据库失败，错误信息：\r\n")) << err.toStdString();
    EXPECT_TRUE(err.endsWith(ClosingBlock()));
    // An existing database is never replaced by an empty one.
    Start();
    // CreateDatabase refuses an existing file, and the ten seeded rows are still there.
    EXPECT_FALSE(Dm().CreateDatabase(DbPath(), err));
    TRawDb raw(DbPath());
    EXPECT_EQ(raw.Scalar("SELECT COUNT(*) FROM allext").toInt(), 10);
}

TEST_F(StoreTest, CreateDatabaseFailsInAReadOnlyFolder) {
    QString dir = FHome.file("ro");
    ASSERT_TRUE(QDir().mkdir(dir));
    // Read and execute only, so no new file can be made inside.
    ASSERT_TRUE(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    struct Restore {
        QString d;
        // Gives write permission back however the test ends, ASSERT returns included.
        ~Restore() {
            QFile::setPermissions(d,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    } restore{dir};
    // A folder that is still writable means the test runs as root, so a path under a plain file is
    // used instead to make creation fail.
    if (access(dir.toLocal8Bit().constData(), W_OK) == 0) {
        // Root writes anywhere; a parent that is a plain file stops root as well.
        dir = FHome.file("plainparent");
        QFile f(dir);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString err;
    // PrepareDatabase tries to create a missing file, so its failure carries the create head text.
    EXPECT_FALSE(Dm().PrepareDatabase(dir + "/DB4.MDB", err));
    EXPECT_TRUE(err.startsWith("创建数据库失败，错误信息：\r\n")) << err.toStdString();
    EXPECT_TRUE(err.endsWith(ClosingBlock()));
}

TEST(StoreConnections, SeveralDataModulesLiveSideBySide) {
    TempHome home;
    QString err;
    auto a = std::make_unique<TDm>();
    TDm b;
    // Each data module has its own named connection, so the two do not share one.
    ASSERT_NE(a->ConnectionName(), b.ConnectionName());
    ASSERT_TRUE(a->PrepareDatabase(home.file("a.db"), err)) << err.toStdString();
    ASSERT_TRUE(b.PrepareDatabase(home.file("b.db"), err)) << err.toStdString();
    a.reset(); // closing one leaves the other working
    b.ReloadView(vkFileExt, 0);
    EXPECT_TRUE(b.AdqFileExt1().IsOpen());
    EXPECT_TRUE(b.CloseDatabase(err));
    EXPECT_FALSE(b.Connection().isOpen());
}

// ---- views

namespace {

struct TScrollLog {
    QList<int> Kinds;
    explicit TScrollLog(TDm& dm) {
        // Records the view kind of each AfterScroll signal, in order.
        QObject::connect(&dm, &TDm::AfterScroll, [this](TViewKind k) { Kinds << k; });
    }
};

} // namespace

TEST_F(StoreTest, ReloadingEmptyTemplatesLeavesEmptyViewsAndStillRunsTheHandlers) {
    Start();
    TScrollLog log(Dm());
    Dm().ReloadView(vkAll, 0);
    // Even with no rows, the templet, font and image handlers each run once, in that order.
    EXPECT_EQ(log.Kinds, (QList<int>{vkTemplet, vkFont, vkImage}));
    for (TRowSet* v :
         {&Dm().AdqTem(), &Dm().AdqFont(), &Dm().AdqImages(), &Dm().AdqFile(), &Dm().AdqFileExt1()}) {
        EXPECT_TRUE(v->IsOpen());
        EXPECT_TRUE(v->IsEmpty());
        // An empty view has no current record.
        EXPECT_EQ(v->RecNo(), -1);
    }
    EXPECT_FALSE(Dm().IsPost_Tem || Dm().IsPost_Font || Dm().IsPost_Image);
    // With no template there is no default ID, and 0 is returned.
    EXPECT_EQ(Dm().GetDefaultId(vkTemplet), 0);
    EXPECT_EQ(Dm().GetCurrentFileId(), 0);
}

TEST_F(StoreTest, ReloadAllPositionsOnTheDefaultTemplateAndLoadsItsWatermarks) {
    Start();
    {
        TRawDb raw(DbPath());
        // Def 0 marks a plain template and Def -1 the default one.
        raw.Exec("INSERT INTO templet(ID, name, Def) VALUES(40000, 'a', 0)");
        raw.Exec("INSERT INTO templet(ID, name, Def) VALUES(40001, 'b', -1)");
        raw.Exec("INSERT INTO font(name, TemID, Def) VALUES('x', 40000, -1)");
        raw.Exec("INSERT INTO font(name, TemID, Def) VALUES('文字1', 40001, -1)");
        raw.Exec("INSERT INTO font(name, TemID, Def) VALUES('文字2', 40001, -1)");
        raw.Exec("INSERT INTO img(name, TemID, Def) VALUES('图片1', 40001, -1)");
    }
    TScrollLog log(Dm());
    Dm().ReloadView(vkAll, 0);
    // The reload positions on the template with Def -1.
    EXPECT_EQ(Dm().AdqTem().AsInt("ID"), 40001);
    // Only the two fonts of template 40001 are loaded; the font of 40000 is left out.
    ASSERT_EQ(Dm().AdqFont().RecordCount(), 2);
    EXPECT_EQ(Dm().AdqFont().AsText("name"), "文字1");
    EXPECT_EQ(Dm().AdqImages().AsText("name"), "图片1");
    EXPECT_EQ(log.Kinds, (QList<int>{vkTemplet, vkFont, vkImage}));
}

TEST_F(StoreTest, AfterScrollIsSilencedWhileTheViewsFlagIsRaised) {
    Start();
    {
        TRawDb raw(DbPath());
        for (int i = 0; i < 3; ++i)
            raw.Exec("INSERT INTO font(name, TemID, Def) VALUES('f', 1, -1)");
    }
    Dm().ReloadView(vkFont, 1);
    TScrollLog log(Dm());
    // A move with the flag down sends AfterScroll.
    Dm().AdqFont().MoveTo(1);
    Dm().IsPost_Font = true;
    // A move while IsPost_Font is raised sends nothing.
    Dm().AdqFont().MoveTo(2);
    Dm().IsPost_Font = false;
    Dm().AdqFont().First();
    // Two signals, from MoveTo(1) and First.
    EXPECT_EQ(log.Kinds, (QList<int>{vkFont, vkFont}));
}

TEST_F(StoreTest, PostRaisesThePostFlagForItsDurationEvenWhenItFails) {
    Start();
    {
        TRawDb raw(DbPath());
        raw.Exec("INSERT INTO templet(name, Def) VALUES('t', -1)");
    }
    Dm().ReloadView(vkTemplet, 0);
    bool raisedDuringPost = false;
    // Records the flag as it stands while Post runs.
    QObject::connect(&Dm().AdqTem(), &TRowSet::BeforePost, [&] { raisedDuringPost = Dm().IsPost_Tem; });
    TRowSet& tem = Dm().AdqTem();
    tem.Edit();
    tem.SetField("name", "新名");
    tem.Post();
    EXPECT_TRUE(raisedDuringPost);
    EXPECT_FALSE(Dm().IsPost_Tem);
    EXPECT_EQ(tem.AsText("name"), "新名");
    {
        TRawDb raw(DbPath());
        // With the row gone, the next Post has nothing to update.
        raw.Exec("DELETE FROM templet");
    }
    tem.Edit();
    tem.SetField("name", "gone");
    EXPECT_THROW(tem.Post(), TStoreError);
    EXPECT_FALSE(Dm().IsPost_Tem);
    // The flag is down again and the edit is dropped, so the row shows the last name that was
    // stored.
    EXPECT_EQ(tem.AsText("name"), "新名");
}

TEST_F(StoreTest, RefreshViewRequeriesAndLocates) {
    Start();
    TRawDb raw(DbPath());
    raw.Exec("INSERT INTO file(path, type) VALUES('/a.jpg', 0)");
    Dm().ReloadView(vkFile, 0);
    EXPECT_EQ(Dm().AdqFile().RecordCount(), 1);
    // A row with a NULL path, which gets ID 2.
    raw.Exec("INSERT INTO file(path, type) VALUES(NULL, 0)");
    raw.Exec("INSERT INTO file(path, type) VALUES('/c.jpg', 0)");
    // Requeries and moves to ID 2.
    Dm().RefreshView(vkFile, 2);
    EXPECT_EQ(Dm().AdqFile().RecordCount(), 3);
    EXPECT_EQ(Dm().GetCurrentFileId(), 2);
    EXPECT_EQ(Dm().AdqFile().AsText("path1"), ""); // a Null path reads as the empty text

    // A watermark view is refreshed with its flag raised, then its handler runs once.
    raw.Exec("INSERT INTO templet(name, Def) VALUES('t1', -1)");
    raw.Exec("INSERT INTO templet(name, Def) VALUES('t2', -1)");
    TScrollLog log(Dm());
    // Requeries and moves to template ID 2.
    Dm().RefreshView(vkTemplet, 2);
    EXPECT_EQ(Dm().AdqTem().AsText("name"), "t2");
    // The handlers each run once after the refresh, not once per move.
    EXPECT_EQ(log.Kinds, (QList<int>{vkTemplet, vkFont, vkImage}));
    EXPECT_FALSE(Dm().IsPost_Tem || Dm().IsPost_Font || Dm().IsPost_Image);
}

TEST_F(StoreTest, AFailingReloadReportsAndLowersItsFlag) {
    Start();
    QString err;
    ASSERT_TRUE(Dm().CloseDatabase(err));
    // With the connection closed, the reload throws and its flag is lowered.
    EXPECT_THROW(Dm().ReloadView(vkTemplet, 0), TStoreError);
    EXPECT_FALSE(Dm().IsPost_Tem);
    // Reading the default ID throws too.
    EXPECT_THROW(Dm().GetDefaultId(vkFont), TStoreError);
}
