/*
 * Owns one named SQLite connection and five row sets over it (files, file extensions, templates,
 * and each template's text and image watermarks), and prepares the store file before they are
 * used. PrepareDatabase runs the needed order: it creates an empty file if none exists, opens it
 * and forces a read, lists the store's tables, creates missing tables or adds missing columns in
 * one transaction, then seeds or upgrades allext and marks the version. ReloadView rebuilds a
 * view's query and moves to the default row; RefreshView requeries in place. The IsPost_ flags
 * hold back a watermark view's own AfterScroll while it is posting or being rebuilt.
 */
#include "store/DataMod.h"
#include "store/SqlExec.h"
#include "store/StoreSchema.h"
#include "support/ImagePatterns.h"
#include "support/SysErrorText.h"
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <atomic>
#include <cerrno>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kHeadCreate = QStringLiteral("创建数据库失败，错误信息：");
const QString kHeadOpen = QStringLiteral("打开数据库失败，错误信息：");
const QString kHeadTables = QStringLiteral("创建数据表格失败，错误信息：");
const QString kSeedHead =
    QStringLiteral("添加文件扩展名参数失败，请重新打开软件试下，如果仍然出现该问题，请联系我们协助解决！");
const QString kSeedTail = QStringLiteral("请重新打开软件试下，如果仍然出现该问题，请联系我们协助解决！");
const QString kCountsDiffer = QStringLiteral("获取表格的数量跟实际的数量不一致");

// The store's own version, kept in the file's header (SQLite's user_version; files from
// before it read 0). 1: allext lists the later picture kinds.
constexpr int kStoreVersion = 1;

// Each TDm gets a connection name of its own, so instances never share or remove each other's
// QSqlDatabase entry; the counter is atomic so two constructions never get the same number.
QString NextConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("qm_store_%1").arg(++counter);
}

// Raises a flag for a scope; it is lowered on every way out, an engine error included,
// so a failed reload never leaves a view's after-scroll silenced for good.
class TFlagRaise {
  public:
    explicit TFlagRaise(bool& flag) : FFlag(flag) { FFlag = true; }
    ~TFlagRaise() { FFlag = false; }
    TFlagRaise(const TFlagRaise&) = delete;
    TFlagRaise& operator=(const TFlagRaise&) = delete;

  private:
    bool& FFlag;
};

// Real tables of the file, keyed by lower-case name, valued by the file's own spelling.
QHash<QString, QString> ListTables(const QSqlDatabase& db) {
    // Only real tables are listed; views and indexes that also appear in sqlite_master are left
    // out.
    QSqlQuery q = ExecSql(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"));
    QHash<QString, QString> out;
    while (q.next()) {
        const QString name = q.value(0).toString();
        // Keyed in lower case because SQLite table names ignore case: a file table spelled
        // 'Templet' is found under 'templet' and reported back as 'Templet'.
        out.insert(name.toLower(), name);
    }
    // The loop ends on an error as well as at the last row; lastError tells the two apart.
    if (q.lastError().isValid()) throw TStoreError(EngineMessage(q.lastError()));
    return out;
}

// Lower-case column names of one of our tables (the name comes from our own list).
QSet<QString> ListColumns(const QSqlDatabase& db, const QString& table) {
    QSqlQuery q = ExecSql(db, QStringLiteral("PRAGMA table_info(%1)").arg(table));
    QSet<QString> out;
    while (q.next())
        out.insert(q.value(1).toString().toLower());
    if (q.lastError().isValid()) throw TStoreError(EngineMessage(q.lastError()));
    return out;
}

} // namespace

// Builds the text of a fatal message box: the heading, the engine's message, then lines that
// explain the two answers.
QString StoreFatalText(const QString& head, const QString& message) {
    return head + kCrLf + message + kCrLf + kCrLf +
           QStringLiteral("选择“是”：将退出程序，同时可查看该错误的相关解决方法；") + kCrLf +
           QStringLiteral("选择“否”：将退出程序。") + kCrLf + kCrLf +
           QStringLiteral(
               "请尝试我们提供的解决方法处理一下，再重新打开软件，如果仍然无法运行，请联系我们协助解决！");
}

QString TDm::FileSql() {
    // path1 repeats path with Null turned into '', so readers of that column always get text.
    return QStringLiteral("SELECT *, COALESCE(path,'') AS path1 FROM file ORDER BY ID");
}
QString TDm::FileExtSql() {
    return QStringLiteral("SELECT * FROM fileext ORDER BY ID");
}
QString TDm::TemSql() {
    return QStringLiteral("SELECT * FROM templet ORDER BY ID");
}
QString TDm::FontSql() {
    // The ? is the template ID; the constructor binds 0 until a reload passes a real template.
    return QStringLiteral("SELECT * FROM font WHERE TemID=? ORDER BY ID");
}
QString TDm::ImageSql() {
    return QStringLiteral("SELECT * FROM img WHERE TemID=? ORDER BY ID");
}

TDm::TDm(QObject* parent)
    : QObject(parent), FConnectionName(NextConnectionName()),
      FAdqFile(FConnectionName, QStringLiteral("file")),
      FAdqFileExt1(FConnectionName, QStringLiteral("fileext")),
      FAdqTem(FConnectionName, QStringLiteral("templet")), FAdqFont(FConnectionName, QStringLiteral("font")),
      FAdqImages(FConnectionName, QStringLiteral("img")) {
    // Registers the connection without opening it; OpenDatabase gives it a file later.
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnectionName);
    FAdqFile.SetSql(FileSql());
    FAdqFileExt1.SetSql(FileExtSql());
    FAdqTem.SetSql(TemSql());
    // Binding 0 gives the watermark views a complete query before any template is chosen.
    FAdqFont.SetSql(FontSql(), {0});
    FAdqImages.SetSql(ImageSql(), {0});
    WireWatermarkView(FAdqTem, vkTemplet);
    WireWatermarkView(FAdqFont, vkFont);
    WireWatermarkView(FAdqImages, vkImage);
}

TDm::~TDm() {
    QString err;
    // Qt's removeDatabase expects the connection to be closed and unused, so the views and the
    // connection are closed first.
    CloseDatabase(err);
    QSqlDatabase::removeDatabase(FConnectionName);
}

QSqlDatabase TDm::Connection() const {
    // false returns the registered connection without opening it, so a closed store stays closed.
    return QSqlDatabase::database(FConnectionName, false);
}

// Any kind other than font and image, file views included, maps to the template flag.
bool& TDm::PostFlag(TViewKind kind) {
    switch (kind) {
    case vkFont:
        return IsPost_Font;
    case vkImage:
        return IsPost_Image;
    default:
        return IsPost_Tem;
    }
}

void TDm::WireWatermarkView(TRowSet& view, TViewKind kind) {
    // BeforePost raises the flag and AfterPost or AfterCancel lower it, so scrolls caused by
    // posting a row are not passed on; only other scrolls emit AfterScroll(kind).
    connect(&view, &TRowSet::BeforePost, this, [this, kind] { PostFlag(kind) = true; });
    connect(&view, &TRowSet::AfterPost, this, [this, kind] { PostFlag(kind) = false; });
    connect(&view, &TRowSet::AfterCancel, this, [this, kind] { PostFlag(kind) = false; });
    connect(&view, &TRowSet::AfterScroll, this, [this, kind] {
        if (!PostFlag(kind)) emit AfterScroll(kind);
    });
}

TRowSet& TDm::View(TViewKind kind) {
    switch (kind) {
    case vkTemplet:
        return FAdqTem;
    case vkFont:
        return FAdqFont;
    case vkImage:
        return FAdqImages;
    case vkFileExt:
        return FAdqFileExt1;
    default:
        return FAdqFile;
    }
}

bool TDm::CreateDatabase(const QString& path, QString& err) {
    err.clear();
    // An empty file is an empty SQLite database; NewOnly never replaces a file that exists.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // errno is read at once after the failed open, before any other call can change it.
        const int code = errno;
        err = StoreFatalText(kHeadCreate, FileErrorText(f, code));
        return false;
    }
    f.close();
    // close() can still report an error, which means the new file cannot be relied on.
    if (f.error() != QFileDevice::NoError) {
        err = StoreFatalText(kHeadCreate, FileErrorText(f, 0));
        return false;
    }
    return true;
}

bool TDm::OpenDatabase(const QString& path, QString& err) {
    err.clear();
    QString ignored;
    // Any earlier file is closed first, so a failed open leaves no store open, not the previous
    // one.
    CloseDatabase(ignored);
    const QFileInfo fi(path);
    if (!fi.exists()) {
        err = StoreFatalText(kHeadOpen, QStringLiteral("Could not find file '%1'.").arg(path));
        return false;
    }
    if (!fi.isFile()) {
        err = StoreFatalText(kHeadOpen, QStringLiteral("'%1' is not a file.").arg(path));
        return false;
    }
    QSqlDatabase db = Connection();
    if (!db.isValid()) {
        err = StoreFatalText(kHeadOpen, QStringLiteral("The SQLite driver is not available"));
        return false;
    }
    db.setDatabaseName(path);
    // SQLite waits this many milliseconds for another connection's lock before it fails a
    // statement.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(FBusyTimeoutMs));
    if (!db.open()) {
        err = StoreFatalText(kHeadOpen, EngineMessage(db.lastError()));
        return false;
    }
    // SQLite reads the file only when asked: make it read now, so a file that is not a
    // database (or one held locked by another program) fails here and not at a later click.
    try {
        ExecScalar(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
    } catch (const TStoreError& e) {
        db.close();
        err = StoreFatalText(kHeadOpen, e.Message());
        return false;
    }
    // FPath is set only once the file has been read as a database.
    FPath = path;
    return true;
}

bool TDm::CloseDatabase(QString& err) {
    err.clear();
    // The row sets are closed before the connection, so no open query outlives it.
    FAdqFile.Close();
    FAdqFileExt1.Close();
    FAdqTem.Close();
    FAdqFont.Close();
    FAdqImages.Close();
    QSqlDatabase db = Connection();
    if (!db.isOpen()) return true;
    db.close();
    // If the connection is still open after close(), the engine's error is returned and FPath is
    // kept.
    if (db.isOpen()) {
        err = EngineMessage(db.lastError());
        return false;
    }
    FPath.clear();
    return true;
}

bool TDm::GetStoreTableNames(QStringList& names, QString& err) {
    err.clear();
    names.clear();
    try {
        const QHash<QString, QString> real = ListTables(Connection());
        for (const QString& t : StoreTables())
            names << real.value(t, t);
    } catch (const TStoreError& e) {
        names.clear();
        err = StoreFatalText(kHeadTables, e.Message());
        return false;
    }
    return true;
}

bool TDm::CheckTables(const QStringList& names, QString& err) {
    err.clear();
    const QSqlDatabase db = Connection();
    try {
        const QHash<QString, QString> real = ListTables(db);
        // One note per distinct store table named; a list with repeats or foreign names
        // does not describe this store and is refused rather than half applied.
        QHash<QString, bool> notes;
        // notes has one entry per distinct known table, holding whether the file has it. Repeats
        // such as 'font' and 'Font' share one key, and a foreign name adds none; either way the
        // count falls short of names.size() and the list is refused.
        for (const QString& n : names) {
            if (!StoreColumns(n).isEmpty()) notes.insert(n.toLower(), real.contains(n.toLower()));
        }
        if (notes.size() != names.size() || notes.size() != StoreTables().size()) {
            err = StoreFatalText(kHeadTables, kCountsDiffer);
            return false;
        }
        // Every create and added column runs inside one transaction, committed only after all the
        // tables are done.
        TTransaction tx(db);
        for (const QString& n : names) {
            const QString key = n.toLower();
            if (!notes.value(key)) {
                // A table the file lacks is created whole, so it needs no column upgrade.
                ExecSql(db, CreateTableSql(n));
                continue;
            }
            // A column a later version brought arrives empty (Null) in the rows already there.
            const QList<TColumnDef> wanted = UpgradeColumns(n);
            if (wanted.isEmpty()) continue;
            const QSet<QString> have = ListColumns(db, n);
            for (const TColumnDef& c : wanted)
                if (!have.contains(c.Name.toLower()))
                    ExecSql(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(n, c.Name, c.Type));
        }
        tx.Commit();
    } catch (const TStoreError& e) {
        err = StoreFatalText(kHeadTables, e.Message());
        return false;
    }
    return true;
}

bool TDm::SeedAllExt(QString& err) {
    err.clear();
    const QSqlDatabase db = Connection();
    try {
        // user_version reads 0 in files from before the mark.
        const int version = ExecScalar(db, QStringLiteral("PRAGMA user_version")).toInt();
        const bool empty = ExecScalar(db, QStringLiteral("SELECT COUNT(0) FROM allext")).toLongLong() == 0;
        // There is nothing to do only when allext has rows and the file is already at this
        // version; an empty table is seeded at any version.
        if (!empty && version >= kStoreVersion) return true;
        TTransaction tx(db);
        if (empty) {
            for (const QString& ext : ImagePatternGroups())
                ExecSql(db, QStringLiteral("INSERT INTO allext(Ext) VALUES(?)"), {ext});
        } else {
            // A store from before the later kinds gets them once, after its own rows; a kind
            // it already lists (the user may have added it) is not listed twice.
            QSet<QString> listed;
            QSqlQuery q = ExecSql(db, QStringLiteral("SELECT Ext FROM allext"));
            while (q.next())
                for (const QString& p : q.value(0).toString().split(u';', Qt::SkipEmptyParts))
                    listed.insert(p.trimmed().toLower());
            if (q.lastError().isValid()) throw TStoreError(EngineMessage(q.lastError()));
            for (const QString& group : LaterImagePatternGroups()) {
                bool all = true;
                // A later group is added unless every one of its patterns is already listed.
                for (const QString& p : group.split(u';'))
                    all = all && listed.contains(p);
                if (!all) ExecSql(db, QStringLiteral("INSERT INTO allext(Ext) VALUES(?)"), {group});
            }
        }
        // The mark goes with the rows: a failed upgrade is tried again at the next start.
        if (version < kStoreVersion)
            ExecSql(db, QStringLiteral("PRAGMA user_version = %1").arg(kStoreVersion));
        tx.Commit();
    } catch (const TStoreError& e) {
        err = kSeedHead + kCrLf + e.Message() + kCrLf + kCrLf + kSeedTail;
        return false;
    }
    return true;
}

bool TDm::PrepareDatabase(const QString& path, QString& err) {
    err.clear();
    // An existing file is never recreated; only a missing path gets a new empty file.
    if (!QFileInfo::exists(path) && !CreateDatabase(path, err)) return false;
    if (!OpenDatabase(path, err)) return false;
    QStringList names;
    // The table names must come from the file before CheckTables can create or upgrade tables.
    if (!GetStoreTableNames(names, err) || !CheckTables(names, err)) return false;
    return SeedAllExt(err);
}

qint32 TDm::GetDefaultId(TViewKind kind) {
    QString table;
    switch (kind) {
    case vkTemplet:
        table = QStringLiteral("templet");
        break;
    case vkFont:
        table = QStringLiteral("font");
        break;
    case vkImage:
        table = QStringLiteral("img");
        break;
    case vkFile:
        table = QStringLiteral("file");
        break;
    default:
        // Only these four tables have a default row; asking for any other view throws.
        throw TStoreError(QStringLiteral("This view has no default row"));
    }
    // Def=-1 marks the default. With several, the lowest ID wins; with none, the result is 0.
    const QVariant id = ExecScalar(
        Connection(), QStringLiteral("SELECT ID FROM %1 WHERE Def=-1 ORDER BY ID LIMIT 1").arg(table));
    return id.isNull() ? 0 : id.toInt();
}

void TDm::ReloadView(TViewKind kind, qint32 temId) {
    const bool all = kind == vkAll;
    if (kind == vkFile || all) {
        FAdqFile.Close();
        FAdqFile.SetSql(FileSql());
        FAdqFile.Open();
    }
    if (kind == vkFileExt || all) {
        FAdqFileExt1.Close();
        FAdqFileExt1.SetSql(FileExtSql());
        FAdqFileExt1.Open();
    }
    if (kind == vkTemplet || all) {
        {
            // The flag is up while the view is rebuilt, so the row set's own scrolls are not
            // passed on; the scope ends before the single AfterScroll, so the flag is down again
            // even if opening throws.
            TFlagRaise raised(IsPost_Tem);
            FAdqTem.Close();
            FAdqTem.SetSql(TemSql());
            FAdqTem.Open();
            const qint32 def = GetDefaultId(vkTemplet);
            FAdqTem.Locate(QStringLiteral("ID"), def);
            // On a full reload the watermark views follow the default template, not the ID that
            // was passed in.
            if (all) temId = def;
        }
        emit AfterScroll(vkTemplet);
    }
    if (kind == vkFont || all) {
        {
            TFlagRaise raised(IsPost_Font);
            FAdqFont.Close();
            FAdqFont.SetSql(FontSql(), {temId});
            FAdqFont.Open();
            FAdqFont.Locate(QStringLiteral("ID"), GetDefaultId(vkFont));
        }
        emit AfterScroll(vkFont);
    }
    if (kind == vkImage || all) {
        {
            TFlagRaise raised(IsPost_Image);
            FAdqImages.Close();
            FAdqImages.SetSql(ImageSql(), {temId});
            FAdqImages.Open();
            FAdqImages.Locate(QStringLiteral("ID"), GetDefaultId(vkImage));
        }
        emit AfterScroll(vkImage);
    }
}

void TDm::RefreshOne(TRowSet& view, qint32 id) {
    // An open view is requeried; a closed one is opened.
    if (view.IsOpen())
        view.Requery();
    else
        view.Open();
    // An id of 0 or less leaves the view on the row that the requery or open left current.
    if (id > 0) view.Locate(QStringLiteral("ID"), id);
}

void TDm::RefreshWatermarkView(TViewKind kind, qint32 id, bool locate) {
    {
        // The scope closes before the emit, so listeners see the flag lowered.
        TFlagRaise raised(PostFlag(kind));
        RefreshOne(View(kind), locate ? id : 0);
    }
    emit AfterScroll(kind);
}

void TDm::RefreshView(TViewKind kind, qint32 id) {
    const bool all = kind == vkAll;
    if (kind == vkFile || all) RefreshOne(FAdqFile, id);
    if (kind == vkFileExt || all) RefreshOne(FAdqFileExt1, id);
    // Refreshing the templates refreshes their watermark views too; those are not positioned
    // on the ID, which names a template there.
    const bool tem = kind == vkTemplet || all;
    // RefreshView(vkTemplet, 5) moves the template view to ID 5 and requeries the font and image
    // views without moving them; RefreshView(vkFont, 5) moves only the font view to row 5.
    if (tem) RefreshWatermarkView(vkTemplet, id, true);
    if (tem || kind == vkFont) RefreshWatermarkView(vkFont, id, kind == vkFont);
    if (tem || kind == vkImage) RefreshWatermarkView(vkImage, id, kind == vkImage);
}

qint32 TDm::GetCurrentFileId() const {
    // With no open view or no current row (RecNo below 0) the result is 0, and no field is read.
    if (!FAdqFile.IsOpen() || FAdqFile.RecNo() < 0) return 0;
    return FAdqFile.AsInt(QStringLiteral("ID"));
}
