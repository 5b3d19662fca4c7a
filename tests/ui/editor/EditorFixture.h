#pragma once
// The real main window started in a fresh program folder, with the editor pages at hand and
// the preview refresh counted.
#include "../app/WindowFixture.h"

#include "editor/ui/EditorWidgets.h"
#include "editor/ui/FontPage.h"
#include "editor/ui/ImagePage.h"
#include "editor/ui/MarkGrid.h"
#include "editor/ui/TemplatePage.h"
#include "store/DataMod.h"
#include "store/SqlExec.h"
#include "support/ui/SpinEdit.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>

class EditorFixture : public WindowFixture {
  protected:
    TMainFrm* W = nullptr;
    int Redraws = 0;

    void SetUp() override {
        WindowFixture::SetUp();
        W = Start();
        ASSERT_NE(W, nullptr);
        W->Context().ReFreshGpImage = [this] { ++Redraws; };
    }

    // Closes the window and starts the program again on the same program folder.
    void Restart() {
        CloseWindow();
        W = Start();
        ASSERT_NE(W, nullptr);
        W->Context().ReFreshGpImage = [this] { ++Redraws; };
    }

    TWindowContext& Ctx() { return W->Context(); }
    TTemplateState& St() { return W->State(); }

    void Click(const char* name) {
        auto* b = Find<QPushButton>(name);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
    }
    bool Enabled(const char* name) {
        auto* w = Find<QWidget>(name);
        return w && w->isEnabled();
    }

    // A column of the current row of a watermark view, read from the table itself.
    QVariant Stored(const char* table, qint32 id, const char* column) {
        return ExecScalar(Ctx().Dm.Connection(),
                          QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(column, table), {id});
    }
    qint32 CurrentId(TViewKind kind) { return Ctx().Dm.View(kind).AsInt(QStringLiteral("ID")); }

    QAbstractItemModel* GridModel(const char* name) { return Find<QTableView>(name)->model(); }
    // Clicks a check cell of a grid as the grid's delegate does.
    void SetCheckCell(const char* grid, int row, int column, bool on) {
        QAbstractItemModel* m = GridModel(grid);
        ASSERT_TRUE(m->setData(m->index(row, column), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
    }
    void SelectRow(const char* grid, int row) {
        auto* v = Find<QTableView>(grid);
        v->setCurrentIndex(v->model()->index(row, 0));
    }

    // One template with `fonts` text and `images` image watermarks, the last of each current.
    void MakeTemplate(int fonts = 0, int images = 0) {
        Click("btnTAdd");
        for (int i = 0; i < fonts; ++i)
            Click("btnFAdd");
        for (int i = 0; i < images; ++i)
            Click("btnIAdd");
    }
};
