// The window as a new user meets it on a laptop, in every skin: every page fits the
// designed client size, group titles are whole, disabled sliders look disabled.
#include "WindowFixture.h"
#include "support/ui/RadioGroup.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTableView>

namespace {

// The window is designed at this client size; with a title bar and a panel it still
// leaves room on a 1366x768 screen.
constexpr int kClientWidth = 934;
constexpr int kClientHeight = 662;

void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

// The title's rect and the rect the box's contents are laid out in.
std::pair<QRect, QRect> GroupTitleAndContents(QGroupBox* gb) {
    QStyleOptionGroupBox opt;
    opt.initFrom(gb);
    opt.text = gb->title();
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = gb->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (gb->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (gb->isFlat()) opt.features |= QStyleOptionFrame::Flat;
    QStyle* st = gb->style();
    return {st->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, gb),
            st->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxContents, gb)};
}

// The strongest colour in a picture: 0 for pure greys.
int MaxSaturation(const QImage& img) {
    int best = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            best = qMax(best, QColor(img.pixel(x, y)).hsvSaturation());
    return best;
}

class SkinLayoutTest : public WindowFixture, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        FOldFont = QApplication::font();
        ApplyProgramFont(*qApp); // the sizes below are the program's, in its own font
    }
    TMainFrm* StartWithSkin() {
        WriteSettings(QStringLiteral("[UPDATAINFO]\nSelectSkin=%1\n").arg(GetParam()).toUtf8());
        TMainFrm* w = Start();
        if (!w) return nullptr;
        EXPECT_TRUE(Ui.Messages.empty()) << Ui.LastText().toStdString();
        EXPECT_EQ(Find<TRadioGroup>("RgSkin")->ItemIndex(), GetParam());
        w->show();
        Settle();
        return w;
    }
    void TearDown() override {
        CloseWindow();
        qApp->setStyleSheet(QString()); // the next test starts plain
        QApplication::setFont(FOldFont);
    }
    QFont FOldFont;
};

// Each page's minimum height against the room the window leaves for a page.
void ExpectPagesFit(TMainFrm* w, const std::vector<int>& pages) {
    // The tab widget needs what its largest page needs; the rest is the window around it.
    int tallest = 0;
    for (int i = 0; i < w->PageControl->count(); ++i)
        tallest = qMax(tallest, w->PageControl->widget(i)->minimumSizeHint().height());
    const int chrome = w->minimumSizeHint().height() - tallest;
    for (int i : pages) {
        const QSize need = w->PageControl->widget(i)->minimumSizeHint();
        EXPECT_LE(need.height(), kClientHeight - chrome) << "page " << i << " needs " << need.height();
        EXPECT_LE(need.width(), kClientWidth) << "page " << i;
    }
}

TEST_P(SkinLayoutTest, PagesFitTheDesignedClientSize) {
    TMainFrm* w = StartWithSkin();
    ASSERT_NE(w, nullptr);
    ExpectPagesFit(w, {piExtChange, piFiles, piTemplates, piImageMarks, piOptions, piOther});
}

TEST_P(SkinLayoutTest, TextWatermarkPageAndTheWholeWindowFit) {
    TMainFrm* w = StartWithSkin();
    ASSERT_NE(w, nullptr);
    ExpectPagesFit(w, {piFontMarks});
    {
        // Tiling shows its own, larger box in place of the offsets: that must fit too.
        QWidget* fixed = Find<QWidget>("GbFFixed");
        QWidget* tile = Find<QWidget>("GbFTile");
        fixed->hide();
        tile->show();
        Settle();
        ExpectPagesFit(w, {piFontMarks});
        tile->hide();
        fixed->show();
        Settle();
    }
    const QSize need = w->minimumSizeHint();
    EXPECT_LE(need.height(), kClientHeight);
    EXPECT_LE(need.width(), kClientWidth);
    EXPECT_EQ(w->size(), QSize(kClientWidth, kClientHeight)) << "the window opens at its designed size";

    // At that size the run buttons and the status bar are inside the window.
    for (const char* name : {"btnBatchAdd", "cxProgressBar1", "dxStatusBar1"}) {
        QWidget* c = Find<QWidget>(name);
        const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
        EXPECT_TRUE(w->rect().contains(r)) << name;
        EXPECT_GE(c->height(), c->minimumSizeHint().height()) << name;
    }
}

TEST_P(SkinLayoutTest, TextWatermarkListShowsFourRows) {
    TMainFrm* w = StartWithSkin();
    ASSERT_NE(w, nullptr);
    w->PageControl->setCurrentIndex(piFontMarks);
    Settle();
    QTableView* grid = nullptr;
    for (QTableView* v : w->findChildren<QTableView*>())
        if (v->objectName() == u"grdtvFont" ||
            (v->parentWidget() && v->parentWidget()->objectName() == u"grdtvFont"))
            grid = v;
    ASSERT_NE(grid, nullptr);
    EXPECT_GE(grid->viewport()->height(), 4 * grid->verticalHeader()->defaultSectionSize());
}

TEST_P(SkinLayoutTest, GroupTitlesAreWhole) {
    TMainFrm* w = StartWithSkin();
    ASSERT_NE(w, nullptr);
    for (int page = 0; page < w->PageControl->count(); ++page) {
        w->PageControl->setCurrentIndex(page);
        Settle();
        for (QGroupBox* gb : w->PageControl->widget(page)->findChildren<QGroupBox*>()) {
            if (!gb->isVisible() || gb->title().isEmpty()) continue;
            const QString where = QStringLiteral("page %1 \"%2\"").arg(page).arg(gb->title());
            const auto [title, contents] = GroupTitleAndContents(gb);
            EXPECT_GE(title.top(), 0) << where.toStdString();
            EXPECT_GE(title.height(), gb->fontMetrics().height()) << where.toStdString();
            EXPECT_GE(title.width(), gb->fontMetrics().horizontalAdvance(gb->title())) << where.toStdString();
            // The contents (and the frame's fill) start below the whole title.
            EXPECT_LE(title.bottom(), contents.top()) << where.toStdString();
        }
    }
}

// Nothing inside a box paints over its title or its top line: the title's area of the
// box as drawn with its children shows the title's letters, not one flat colour.
TEST_P(SkinLayoutTest, GroupTitlesAreDrawn) {
    TMainFrm* w = StartWithSkin();
    ASSERT_NE(w, nullptr);
    for (int page = 0; page < w->PageControl->count(); ++page) {
        w->PageControl->setCurrentIndex(page);
        Settle();
        for (QGroupBox* gb : w->PageControl->widget(page)->findChildren<QGroupBox*>()) {
            if (!gb->isVisible() || gb->title().isEmpty()) continue;
            const QRect title = GroupTitleAndContents(gb).first.intersected(gb->rect());
            const QImage drawn = gb->grab(title).toImage();
            QSet<QRgb> colours;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    colours.insert(drawn.pixel(x, y));
            EXPECT_GE(colours.size(), 3) << "page " << page << " \"" << gb->title().toStdString() << "\"";
        }
    }
}

TEST_P(SkinLayoutTest, DisabledSlidersLookDisabled) {
    TMainFrm* w = StartWithSkin();
    ASSERT_NE(w, nullptr);
    QSlider* bar = nullptr;
    for (QSlider* s : w->findChildren<QSlider*>())
        if (s->orientation() == Qt::Horizontal) bar = s;
    ASSERT_NE(bar, nullptr);
    QSlider probe(Qt::Horizontal, w->PageControl->currentWidget());
    probe.setRange(0, 100);
    probe.setValue(50);
    probe.resize(160, bar->sizeHint().height());
    probe.show();
    Settle();
    const QImage on = probe.grab().toImage();
    probe.setEnabled(false);
    Settle();
    const QImage off = probe.grab().toImage();
    EXPECT_NE(on, off) << "a disabled slider must not look like a working one";
    EXPECT_LT(MaxSaturation(off), 60) << "disabled: grey";
}

const char* const kSkinNames[] = {"Office", "SpringTime", "Summer2008", "Xmas2008Blue", "Valentine"};

std::string SkinName(const ::testing::TestParamInfo<int>& info) {
    return kSkinNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Skins, SkinLayoutTest, ::testing::Range(0, 5), SkinName);

// Each placement mode of both watermark pages shows its own controls (the tiling box is the
// largest): in every skin the window keeps its designed size, whichever mode a watermark
// was saved with and whichever the user clicks.
struct TModeCase {
    int Skin;
    TPageIndex Page;
    int Mode; // 0 固定, 1 填充, 2 平铺, 3 随机
};

class PlacementLayoutTest : public WindowFixture, public ::testing::WithParamInterface<TModeCase> {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        FOldFont = QApplication::font();
        ApplyProgramFont(*qApp);
        WriteSettings(QStringLiteral("[UPDATAINFO]\nSelectSkin=%1\n").arg(GetParam().Skin).toUtf8());
    }
    void TearDown() override {
        CloseWindow();
        qApp->setStyleSheet(QString());
        QApplication::setFont(FOldFont);
    }
    char Letter() const { return GetParam().Page == piFontMarks ? 'F' : 'I'; }
    QByteArray Named(const char* head, const char* tail) const { return QByteArray(head) + Letter() + tail; }
    QRadioButton* ModeButton(int mode) {
        static const char* const tails[] = {"Fixed", "Fill", "Tile", "Random"};
        return Find<QRadioButton>(Named("rb", tails[mode]).constData());
    }
    TMainFrm* ShowWindow() {
        TMainFrm* w = Start();
        if (!w) return nullptr;
        w->show();
        w->PageControl->setCurrentIndex(GetParam().Page);
        Settle();
        return w;
    }

    // The window at its designed size with room for everything on the page.
    void ExpectFits(TMainFrm* w, const std::string& when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(w->size(), QSize(kClientWidth, kClientHeight));
        const QSize need = w->minimumSizeHint();
        EXPECT_LE(need.height(), kClientHeight);
        EXPECT_LE(need.width(), kClientWidth);
        QWidget* page = w->PageControl->widget(GetParam().Page);
        // The watermark list keeps room for more than one row (the text page's tiling box
        // costs it two of its four).
        QTableView* grid = nullptr;
        for (QTableView* v : page->findChildren<QTableView*>())
            if (v->isVisible()) grid = v;
        ASSERT_NE(grid, nullptr);
        EXPECT_GE(grid->viewport()->height(), 2 * grid->verticalHeader()->defaultSectionSize());
        // Every wrapped caption shows all its lines.
        for (QLabel* l : page->findChildren<QLabel*>()) {
            if (!l->isVisible() || !l->wordWrap()) continue;
            EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->text().toStdString();
        }
        // Every visible control lies inside the window.
        for (QWidget* c : page->findChildren<QWidget*>()) {
            if (!c->isVisible() || c->isWindow()) continue;
            const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
            EXPECT_TRUE(w->rect().contains(r))
                << c->metaObject()->className() << " " << c->objectName().toStdString();
        }
    }
    QFont FOldFont;
};

TEST_P(PlacementLayoutTest, EveryModeFitsTheDesignedClientSize) {
    const int mode = GetParam().Mode;
    TMainFrm* w = ShowWindow();
    ASSERT_NE(w, nullptr);
    ExpectFits(w, "at start");
    // A watermark in this mode, chosen the way a user does.
    Find<QPushButton>("btnTAdd")->click();
    Find<QPushButton>(Named("btn", "Add").constData())->click();
    Settle();
    for (int m : {mode, (mode + 1) % 4, mode}) {
        ModeButton(m)->click();
        Settle();
        ASSERT_TRUE(ModeButton(m)->isChecked());
        ExpectFits(w, "after clicking mode " + std::to_string(m));
    }
    // The program started again on the watermark saved in that mode.
    w = ShowWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(ModeButton(mode)->isChecked());
    ExpectFits(w, "started on a watermark in this mode");
}

std::vector<TModeCase> ModeCases() {
    std::vector<TModeCase> out;
    for (int skin = 0; skin < 5; ++skin)
        for (TPageIndex page : {piFontMarks, piImageMarks})
            for (int mode = 0; mode < 4; ++mode)
                out.push_back({skin, page, mode});
    return out;
}

std::string ModeCaseName(const ::testing::TestParamInfo<TModeCase>& info) {
    static const char* const modes[] = {"Fixed", "Fill", "Tile", "Random"};
    return std::string(kSkinNames[info.param.Skin]) +
           (info.param.Page == piFontMarks ? "_Text_" : "_Image_") + modes[info.param.Mode];
}

INSTANTIATE_TEST_SUITE_P(Modes, PlacementLayoutTest, ::testing::ValuesIn(ModeCases()), ModeCaseName);

} // namespace
