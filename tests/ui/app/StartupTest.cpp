// Start-up, caption and pages, start-up failures, shutdown.
#include "WindowFixture.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTranslator>

// The fixture gives an empty program folder, so the start itself must create the store and the
// Images folder.
TEST_F(WindowFixture, FirstStartInEmptyFolderCreatesStoreAndShowsFilePage) {
    TMainFrm* w = Start();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Ui.Messages.empty()) << Ui.LastText().toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Quillmark V2.28.1"));
    EXPECT_TRUE(QFileInfo::exists(Home.file("DB4.MDB")));
    EXPECT_TRUE(QFileInfo(Home.file("Images")).isDir());
    EXPECT_FALSE(QFileInfo::exists(Home.file("settings"))) << "reading must not create the settings folder";

    const QStringList captions = {"修改扩展名",      "一 选择图片文件", "二 选择水印模板", "三 添加文字水印",
                                  "三 添加图片水印", "四 保存选项",     "其它选项"};
    ASSERT_EQ(w->PageControl->count(), captions.size());
    for (int i = 0; i < captions.size(); ++i)
        EXPECT_EQ(w->PageControl->tabText(i), captions[i]);
    // Index 1 is 一 选择图片文件; index 0 is the extension page before it.
    EXPECT_EQ(w->PageControl->currentIndex(), 1);
    EXPECT_TRUE(w->Context().MIsInitRdy);
    EXPECT_EQ(w->State().MarkDrawMode, 2);
    for (const char* name : {"btnPreview", "btnSimpleAdd", "btnBatchAdd", "cxProgressBar1", "dxStatusBar1"})
        EXPECT_NE(w->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;

    CloseWindow();
    // Nothing is written at start; the settings file appears only at close.
    EXPECT_TRUE(QFileInfo::exists(Home.file("settings/settings_wm.ini"))) << "closing writes the options";
    const QByteArray ini = ReadSettings();
    for (const char* key :
         {"[UPDATAINFO]", "SelectSkin=2", "UDDspNum=5", "CQuality=100", "[IMPORTPATH]", "AddRecOption=1"})
        EXPECT_TRUE(ini.contains(key)) << key;
}

TEST_F(WindowFixture, SecondStartReopensTheSameStore) {
    ASSERT_NE(Start(), nullptr);
    CloseWindow();
    ASSERT_NE(Start(), nullptr);
    EXPECT_TRUE(Ui.Messages.empty()) << Ui.LastText().toStdString();
}

// 4096 bytes of 'x' cannot open as a store, so the start shows its question box and returns no
// window.
TEST_F(WindowFixture, CorruptDatabaseEndsStartupWithTheMessageAndNoWindow) {
    QFile f(Home.file("DB4.MDB"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    // The answer is queued before Start and consumed by the question box.
    Ui.Answers.push_back(TMsgResult::No);

    EXPECT_EQ(Start(), nullptr);
    ASSERT_EQ(Ui.Messages.size(), 1u);
    const TShownMessage& m = Ui.Messages[0];
    EXPECT_EQ(m.icon, TMsgIcon::Question);
    EXPECT_EQ(m.buttons, TMsgButtons::YesNo);
    EXPECT_EQ(m.title, QStringLiteral("Quillmark V2.28.1"));
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("打开数据库失败，错误信息：\r\n"))) << m.text.toStdString();
    EXPECT_TRUE(m.text.endsWith(QStringLiteral(
        "请尝试我们提供的解决方法处理一下，再重新打开软件，如果仍然无法运行，请联系我们协助解决！")));
    EXPECT_TRUE(Ui.OpenedUrls.empty()) << "No does not open the help page";
    // The user's file is left as it was.
    QFile again(Home.file("DB4.MDB"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray(4096, 'x'));
}

// Any non-database content leads to the same box. Yes opens the local help file at the
// StartupErrors anchor.
TEST_F(WindowFixture, StartupFailureAnsweredYesOpensTheHelpPage) {
    QFile f(Home.file("DB4.MDB"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database at all, just some text that is long enough to look like a file header....");
    f.close();
    Ui.Answers.push_back(TMsgResult::Yes);
    EXPECT_EQ(Start(), nullptr);
    ASSERT_EQ(Ui.OpenedUrls.size(), 1u);
    EXPECT_TRUE(Ui.OpenedUrls[0].toLocalFile().endsWith(QStringLiteral("res/help.html")));
    EXPECT_EQ(Ui.OpenedUrls[0].fragment(), QStringLiteral("StartupErrors"));
}

TEST_F(WindowFixture, HelpButtonOpensTheLocalHelpPageAtItsAnchor) {
    TMainFrm* w = Start();
    ASSERT_NE(w, nullptr);
    // The help page is a local file, so the test can open it and confirm the anchor exists in it.
    Find<QPushButton>("btnHelp")->click();
    ASSERT_EQ(Ui.OpenedUrls.size(), 1u);
    EXPECT_EQ(Ui.OpenedUrls[0].fragment(), QStringLiteral("Formatandextension"));
    QFile help(Ui.OpenedUrls[0].toLocalFile());
    ASSERT_TRUE(help.open(QIODevice::ReadOnly)) << "the help page ships with the program";
    EXPECT_TRUE(help.readAll().contains("id=\"Formatandextension\""));
}

TEST(QtTranslations, QtsOwnButtonsSpeakChinese) {
    // Installs Qt's Chinese translations into the application and fails when none are found in
    // Qt's translation path.
    ASSERT_TRUE(InstallQtTranslations(*QCoreApplication::instance()))
        << "Qt's Chinese texts are not installed under "
        << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
    QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    // Only a difference from Qt's English text is required for Yes, not a particular wording.
    EXPECT_NE(buttons.button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Yes"));
    // Leave the other tests with Qt's own texts.
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        // Each translator is removed from the application and then freed, so later tests see
        // untranslated Qt texts.
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}
