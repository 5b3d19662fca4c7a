// "导出模板…" and "导入模板…" on the template list's menu: the current template goes to a
// file and comes back as a new template with the same watermarks.
#include "EditorFixture.h"

#include <QAction>
#include <QTemporaryDir>

TEST_F(EditorFixture, TemplateMenuExportsAndImportsTheCurrentTemplate) {
    MakeTemplate(2, 0);
    Find<QSlider>("TBarBAlpha")->setValue(90);
    QTemporaryDir dir;
    const QString file = dir.path() + "/t.json";
    auto* page = W->findChild<TTemplatePage*>();
    ASSERT_NE(page, nullptr);
    QString suggested;
    page->ChooseSaveFile = [&](const QString&, const QString& s) {
        suggested = s;
        return file;
    };
    Find<QAction>("actExportTem")->trigger();
    EXPECT_EQ(suggested, QStringLiteral("模板1.json"));
    ASSERT_TRUE(QFile::exists(file)) << Ui.LastText().toStdString();

    Ui.Files.push_back(file);
    Find<QAction>("actImportTem")->trigger();
    EXPECT_EQ(GridModel("grdtvTem")->rowCount(), 2);
    EXPECT_EQ(St().Templet.name, QStringLiteral("模板1(1)")) << Ui.LastText().toStdString();
    EXPECT_EQ(St().FontInfoList.size(), 2u);
    EXPECT_EQ(Find<QSlider>("TBarBAlpha")->value(), 90);

    // A file that is not a template is refused with a message, nothing added.
    QFile bad(dir.path() + "/bad.json");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("{}");
    bad.close();
    Ui.Files.push_back(bad.fileName());
    Find<QAction>("actImportTem")->trigger();
    EXPECT_EQ(GridModel("grdtvTem")->rowCount(), 2);
    EXPECT_TRUE(Ui.LastText().contains(QStringLiteral("不是可用的模板文件"))) << Ui.LastText().toStdString();
}
