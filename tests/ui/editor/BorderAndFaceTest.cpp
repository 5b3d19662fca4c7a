// The border box shows only what draws, the face list only real faces, and "显示前" takes a
// typed number whole.
#include "EditorFixture.h"

#include "render/Fonts.h"
#include "store/SqlExec.h"

#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QtEndian>

TEST_F(EditorFixture, BorderStyleAndPositionStayHiddenAndTheRectangleCommandsStayShown) {
    MakeTemplate();
    Find<QCheckBox>("chkborder")->click();
    EXPECT_TRUE(Find<QComboBox>("cbbBStyle")->isHidden());
    EXPECT_TRUE(Find<QComboBox>("cbbBPos")->isHidden());
    for (QLabel* label : Find<QWidget>("GbBorder")->findChildren<QLabel*>())
        EXPECT_TRUE(label->isHidden() || (label->text() != "样式" && label->text() != "位置"))
            << label->text().toStdString();
    auto* stack = Find<QStackedWidget>("BorderPosStack");
    EXPECT_EQ(stack->currentWidget()->objectName(), "GbBposInner");

    // A template stored with "图片外部" (made by an older version) keeps that value but still
    // offers the commands that set its rectangle.
    const qint32 id = CurrentId(vkTemplet);
    ExecSql(Ctx().Dm.Connection(), "UPDATE templet SET BPos=0 WHERE ID=?", {id});
    MakeTemplate();
    SelectRow("grdtvTem", 0);
    ASSERT_EQ(CurrentId(vkTemplet), id);
    EXPECT_EQ(St().Templet.BPos, 0);
    EXPECT_EQ(Find<QComboBox>("cbbBPos")->currentIndex(), 0);
    EXPECT_EQ(stack->currentWidget()->objectName(), "GbBposInner");
    EXPECT_TRUE(Enabled("btnSelBorder"));
    EXPECT_EQ(Stored("templet", id, "BPos").toInt(), 0) << "loading writes nothing";
}

TEST_F(EditorFixture, FaceListOffersEveryRealFamilyOnceAndNoAliases) {
    auto* names = Find<QComboBox>("cbbFName");
    QStringList offered;
    for (int i = 0; i < names->count(); ++i) {
        const QString name = names->itemText(i);
        EXPECT_FALSE(offered.contains(name, Qt::CaseInsensitive)) << "twice: " << name.toStdString();
        offered << name;
    }
    EXPECT_TRUE(offered.contains(QStringLiteral("宋体")));
    for (const char* alias : {"Serif", "Sans Serif", "Monospace", "Sans", "Mono"})
        EXPECT_FALSE(offered.contains(QLatin1String(alias), Qt::CaseInsensitive)) << alias;
    // A real family is a face of its own: asking for it gives that very family (from one
    // of its foundries where there are several).
    for (const QString& name : offered) {
        if (name != QStringLiteral("宋体")) {
            EXPECT_EQ(PlainFamily(QFontInfo(QFont(name)).family()), name) << name.toStdString();
        }
    }
}

namespace {
// A second foundry's copy of an installed family: the same font file with another vendor
// in its OS/2 table. The font database then lists "<family> [<vendor>]" for each foundry.
class TSecondFoundry {
  public:
    TSecondFoundry(const QString& file, const char vendor[4]) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return;
        QByteArray font = f.readAll();
        if (font.size() < 12) return;
        const int tables = qFromBigEndian<quint16>(font.constData() + 4);
        for (int i = 0; i < tables && 12 + 16 * (i + 1) <= font.size(); ++i) {
            const char* record = font.constData() + 12 + 16 * i;
            const quint32 at = qFromBigEndian<quint32>(record + 8);
            if (QByteArray(record, 4) == "OS/2" && at + 62 <= quint32(font.size()))
                font.replace(int(at) + 58, 4, QByteArray(vendor, 4)); // achVendID
        }
        FId = QFontDatabase::addApplicationFontFromData(font);
    }
    ~TSecondFoundry() {
        if (FId >= 0) QFontDatabase::removeApplicationFont(FId);
    }
    bool Added() const { return FId >= 0; }

  private:
    int FId = -1;
};
} // namespace

TEST_F(EditorFixture, AFamilyOfTwoFoundriesIsOfferedOnceAndATaggedStoredNameStillWorks) {
    const QString file = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!QFile::exists(file)) GTEST_SKIP() << "needs DejaVu Sans";
    TSecondFoundry second(file, "QMTS");
    ASSERT_TRUE(second.Added());
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans [QMTS]")));
    Restart();
    auto* names = Find<QComboBox>("cbbFName");
    int dejaVu = 0;
    for (int i = 0; i < names->count(); ++i) {
        EXPECT_FALSE(names->itemText(i).endsWith(u']')) << names->itemText(i).toStdString();
        dejaVu += names->itemText(i) == u"DejaVu Sans";
    }
    EXPECT_EQ(dejaVu, 1);

    // A template saved by an earlier version with a tagged name shows the family and keeps
    // drawing with that foundry's face.
    MakeTemplate(1);
    const qint32 id = CurrentId(vkFont);
    ExecSql(Ctx().Dm.Connection(), "UPDATE font SET FName='DejaVu Sans [QMTS]' WHERE ID=?", {id});
    const int offered = names->count();
    MakeTemplate();
    SelectRow("grdtvTem", 0);
    SelectRow("grdtvFont", 0);
    ASSERT_EQ(CurrentId(vkFont), id);
    EXPECT_EQ(names->currentText(), "DejaVu Sans");
    EXPECT_EQ(names->count(), offered);
    EXPECT_EQ(Stored("font", id, "FName").toString(), "DejaVu Sans [QMTS]") << "loading writes nothing";
    EXPECT_EQ(MarkFamily(QStringLiteral("DejaVu Sans [QMTS]")), "DejaVu Sans [QMTS]");
    EXPECT_EQ(QFontInfo(QFont(MarkFamily(QStringLiteral("DejaVu Sans [QMTS]")))).family(),
              "DejaVu Sans [QMTS]");
}

TEST_F(EditorFixture, AStoredFaceTheListLacksIsShownWithoutGrowingTheList) {
    MakeTemplate(2);
    const qint32 first = Ctx().Dm.AdqFont().ValueAt(0, 0).toInt();
    ExecSql(Ctx().Dm.Connection(), "UPDATE font SET FName='No Such Face 4711' WHERE ID=?", {first});
    auto* names = Find<QComboBox>("cbbFName");
    const int offered = names->count();
    MakeTemplate();
    for (int round = 0; round < 3; ++round) {
        SelectRow("grdtvTem", 0);
        SelectRow("grdtvFont", 0);
        ASSERT_EQ(CurrentId(vkFont), first);
        EXPECT_EQ(names->currentText(), "No Such Face 4711");
        SelectRow("grdtvFont", 1);
        EXPECT_EQ(names->currentText(), "宋体");
        EXPECT_EQ(names->count(), offered);
        SelectRow("grdtvTem", 1);
    }
}

TEST_F(EditorFixture, ShownCountAppliesWhenTypingPausesOrOnEnterNotAtEveryDigit) {
    auto* spin = Find<TSpinEdit>("SEdtDspNum");
    auto* page = W->findChild<TTemplatePage*>();
    ASSERT_NE(page, nullptr);
    QSignalSpy applied(page, &TTemplatePage::DspNumChanged);
    QLineEdit* edit = spin->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(edit, "12");
    EXPECT_EQ(applied.count(), 0) << "nothing while the number is being typed";
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(applied.count(), 1);
    EXPECT_EQ(applied.last().at(0).toInt(), 12);
    EXPECT_EQ(Ctx().Options.UDDspNum, 12);

    // Enter again with nothing typed since: nothing new to apply.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(applied.count(), 1);

    // A pause in typing applies what is there.
    edit->selectAll();
    QTest::keyClicks(edit, "30");
    EXPECT_EQ(applied.count(), 1);
    ASSERT_TRUE(applied.wait(10000));
    EXPECT_EQ(applied.count(), 2);
    EXPECT_EQ(applied.last().at(0).toInt(), 30);
    EXPECT_EQ(spin->value(), 30);
}
