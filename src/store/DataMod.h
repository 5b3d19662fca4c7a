#pragma once
// The data module: the one connection to DB4.MDB, the start-up operations that create and
// upgrade its tables, and the five long-lived views of the main window.
#include "store/AllType.h"
#include "store/RowSet.h"
#include "store/StoreError.h"
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The database's file name in the program folder.
inline const QString kDbFileName = QStringLiteral("DB4.MDB");

class TDm : public QObject {
    Q_OBJECT
  public:
    explicit TDm(QObject* parent = nullptr);
    ~TDm() override;
    TDm(const TDm&) = delete;
    TDm& operator=(const TDm&) = delete;

    // Start-up operations. On failure `err` holds the operation's head text, the engine's message
    // and the closing block (CRLF line breaks), ready for the fatal start-up box.
    bool CreateDatabase(const QString& path, QString& err); // a new, empty database file
    bool OpenDatabase(const QString& path, QString& err);
    bool CloseDatabase(QString& err); // err: the engine's message alone
    // The six store tables in start-up order, spelled as the file spells them where they exist.
    bool GetStoreTableNames(QStringList& names, QString& err);
    // Creates missing tables and adds every column of the record tables (templet, font,
    // img) that the file lacks (img.IScaling, templet.PD1X..PD3Y in files of the earliest
    // layout), keeping every row. All of it or nothing.
    bool CheckTables(const QStringList& names, QString& err);
    // Fills allext when it is empty; a store from before the later picture kinds
    // (LaterImagePatternGroups) gets those added once, its own rows and every folder's
    // marks left as they are. All of it or nothing.
    bool SeedAllExt(QString& err);
    // The whole start-up sequence: create when missing, open, check tables, seed allext.
    bool PrepareDatabase(const QString& path, QString& err);

    // The ID of the first default row of a view's table (kinds 0..2), 0 when none.
    qint32 GetDefaultId(TViewKind kind);           // throws TStoreError
    void ReloadView(TViewKind kind, qint32 temId); // throws TStoreError
    void RefreshView(TViewKind kind, qint32 id);   // throws TStoreError
    qint32 GetCurrentFileId() const;               // 0 when the file view is closed or empty

    // How long a statement waits for another program's lock before it fails; applies from the
    // next OpenDatabase. Long enough to ride out a short write, short enough that start-up
    // against a file held by a hung process ends with a message instead of hanging.
    static constexpr int kDefaultBusyTimeoutMs = 2000;
    void SetBusyTimeout(int ms) { FBusyTimeoutMs = ms; }

    QSqlDatabase Connection() const;
    const QString& ConnectionName() const { return FConnectionName; }
    const QString& DatabasePath() const { return FPath; }

    TRowSet& AdqFile() { return FAdqFile; }
    TRowSet& AdqFileExt1() { return FAdqFileExt1; }
    TRowSet& AdqTem() { return FAdqTem; }
    TRowSet& AdqFont() { return FAdqFont; }
    TRowSet& AdqImages() { return FAdqImages; }
    // The watermark view of kind 0..2 (else the file view for 3, the extensions for 4).
    TRowSet& View(TViewKind kind);

    // While raised, the view's cursor moves are not reported through AfterScroll.
    bool IsPost_Tem = false;
    bool IsPost_Font = false;
    bool IsPost_Image = false;

    // The statements of the long-lived views.
    static QString FileSql();
    static QString FileExtSql();
    static QString TemSql();
    static QString FontSql();  // one '?' for the template ID
    static QString ImageSql(); // one '?' for the template ID

  signals:
    // A watermark view (kinds 0, 1, 2) moved its cursor, was reloaded or refreshed.
    void AfterScroll(TViewKind kind);

  private:
    bool& PostFlag(TViewKind kind);
    void WireWatermarkView(TRowSet& view, TViewKind kind);
    void RefreshOne(TRowSet& view, qint32 id);
    void RefreshWatermarkView(TViewKind kind, qint32 id, bool locate);

    QString FConnectionName;
    QString FPath;
    int FBusyTimeoutMs = kDefaultBusyTimeoutMs;
    TRowSet FAdqFile;
    TRowSet FAdqFileExt1;
    TRowSet FAdqTem;
    TRowSet FAdqFont;
    TRowSet FAdqImages;
};

// The text of a fatal start-up failure: head, CRLF, the engine's message and the closing block.
QString StoreFatalText(const QString& head, const QString& message);
