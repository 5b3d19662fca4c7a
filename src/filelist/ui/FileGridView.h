#pragma once
// The grid of the file page: the listed files and folders as a two-level tree over the
// store's file views, with a footer that counts the rows. It knows the chosen rows, keeps
// them across a reload, and keeps the views' cursor and its own current row in step.
#include "store/AllType.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QTreeView;
class TFileGridModel;
struct TWindowContext;

class TFileGridView : public QWidget {
    Q_OBJECT
  public:
    explicit TFileGridView(TWindowContext& ctx, QWidget* parent = nullptr);
    ~TFileGridView() override;

    // Binds the grid to the file views (after they are first loaded).
    void Bind();
    TFileGridModel* Model() const { return FModel; }

    // Reloads a view standing on row `id`; a failure is shown and gives false.
    bool RefreshViews(TViewKind kind, qint32 id);
    // Reloads a view after its marks changed; the chosen rows and the focused one stay.
    bool ReloadKeepingSelection(TViewKind kind);

    // The chosen rows of the file level, each once, in view order.
    QList<int> SelectedFileRows() const;
    // The IDs of the chosen rows on the focused row's level: with `extLevel` set, the
    // pattern rows under the focused one's folder; else the file rows.
    QList<qint32> ChosenIdsOfLevel(bool& extLevel) const;
    // Chooses every row of the focused row's level.
    void SelectAllOfLevel();
    // The chosen file rows' cells from the name on, a tab between cells, a line a row.
    QString SelectionText() const;

    // Makes file row `id` the focused and only chosen row, scrolled to, with the keyboard
    // focus; `expandIt` shuts every folder first and opens this one.
    void FocusFileRow(qint32 id, bool expandIt);
    // Opens folder row `id` and makes it the focused and only chosen row.
    void OpenFolderRow(qint32 id);
    // Moves the views' cursor to the grid's focused row (the pattern row too, on that level).
    void SyncCursorFromView();

    QTreeView* grdtvFile;
    QLabel *lblFooterCaption, *lblFooterCount;

  signals:
    // A mark ticked in the grid was stored.
    void MarkEdited();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void SyncViewFromCursor();
    void UpdateFooter();
    void PlaceFooter();
    void ShowError(const QString& text);

    TWindowContext& FCtx;
    TFileGridModel* FModel = nullptr;
    QWidget* FFooter = nullptr;
    bool FSyncing = false;
    QList<qint32> FExpandedIds; // folder rows open before the views were reloaded
};
