#pragma once
// The two-level file grid's model: the file view's rows at the top, and under each folder
// row the folder's extension rows (the extension view's rows whose fid is the folder's ID).
// Marks edited here are posted through the row sets at once.
#include "store/RowSet.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>
#include <vector>

class TFileGridModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    // Columns of the file level; the extension level uses the first two (mark, pattern).
    enum TColumn : int {
        colIsSel = 0,
        colName,
        colExt,
        colOriPixel,
        colOriSize,
        colCurPixel,
        colCurSize,
        colId,
        kColumnCount
    };
    // headerData role giving the extension level's captions.
    static constexpr int kDetailCaptionRole = Qt::UserRole + 1;
    // data role giving a row's ID (file or extension row).
    static constexpr int kIdRole = Qt::UserRole + 2;

    TFileGridModel(TRowSet& files, TRowSet& exts, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Levels and rows.
    static bool IsExtRow(const QModelIndex& index) { return index.isValid() && index.internalId() != 0; }
    bool IsFolderRow(int fileRow) const;
    qint32 FileId(int fileRow) const;
    // The file row holding `id`, -1 when none.
    int FileRowOf(qint32 id) const;
    // The extension view's row behind an extension-level index, -1 for other indexes.
    int ExtViewRow(const QModelIndex& index) const;
    bool IsMarked(const QModelIndex& index) const;

    // Sets the mark of one row of either level and posts it. On failure `err` holds the
    // engine's message. Does not announce MarkEdited: commands that mark many rows run
    // the reload once at their end.
    bool SetMark(const QModelIndex& index, bool marked, QString& err);

  signals:
    // The user changed a mark through the grid (check box).
    void MarkEdited();
    void PostFailed(const QString& message);

  private:
    void BeginReset();
    void EndReset();
    void Rebuild();
    void ExtRowChanged(int extRow);
    QVariant FileValue(int row, int field) const;

    QPointer<TRowSet> FFiles, FExts;
    int FResetDepth = 0;
    // Field positions in the two views, found again on every reset.
    int FfId = -1, FfIsSel = -1, FfType = -1, FfPath1 = -1, FfExt = -1, FfOriPixel = -1, FfOriSize = -1,
        FfCurPixel = -1, FfCurSize = -1, FfPath = -1;
    int FeId = -1, FeFid = -1, FeIsSel = -1, FeExt = -1;
    QHash<qint32, int> FRowById;
    std::vector<std::vector<int>> FChildren;  // per file row: extension view rows in order
    std::vector<std::pair<int, int>> FExtPos; // per extension view row: file row, child position
};
