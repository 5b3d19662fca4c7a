// A colour list opens wide enough to read every colour's name, in the plain look too.
#include "editor/ui/EditorWidgets.h"
#include "testsupport/FakeUiServices.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <gtest/gtest.h>

TEST(ColorPopupTest, PopupShowsEveryNameWhole) {
    TFakeUiServices ui;
    QWidget top;
    auto* box = new TColorBox(ui, &top);
    box->SetColorValue(0x123456); // a custom colour adds its own entry
    box->setFixedWidth(84);       // as narrow as the plain look makes it
    top.show();
    box->showPopup();
    QAbstractItemView* v = box->view();
    ASSERT_TRUE(v->isVisible());
    const QFontMetrics fm(v->font());
    for (int i = 0; i < box->count(); ++i) {
        // Swatch and name side by side must fit in what the list shows beside its scroll bar.
        const int need = box->iconSize().width() + fm.horizontalAdvance(box->itemText(i));
        EXPECT_GE(v->viewport()->width(), need) << box->itemText(i).toStdString();
        EXPECT_GE(v->viewport()->width(), v->sizeHintForIndex(v->model()->index(i, 0)).width())
            << box->itemText(i).toStdString();
    }
    EXPECT_GT(v->width(), 84);
    box->hidePopup();
}
