// The option controls against the settings file: round trip through the real window,
// odd hand-written values, "恢复默认选项", skins.
#include "WindowFixture.h"
#include "settings/IniFile.h"
#include "support/ui/RadioGroup.h"
#include "support/ui/SpinEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <cerrno>
#include <variant>

namespace {

// One control and the value the user gives it.
struct TControlValue {
    // The objectName the control is looked up by in the window.
    const char* Name;
    // A bool for check boxes and for the radio button to choose, an int for groups, spin edits and
    // combo boxes, and text for line edits.
    std::variant<bool, int, QString> Value;
};

// TRadioGroup is tried first. A QRadioButton is simply checked, since every radio entry in
// UserValues is true.
void SetControl(QWidget* w, const TControlValue& c) {
    if (auto* rg = qobject_cast<TRadioGroup*>(w)) return rg->SetItemIndex(std::get<int>(c.Value));
    if (auto* rb = qobject_cast<QRadioButton*>(w)) return rb->setChecked(true);
    if (auto* cb = qobject_cast<QCheckBox*>(w)) return cb->setChecked(std::get<bool>(c.Value));
    if (auto* sp = qobject_cast<TSpinEdit*>(w)) return sp->setValue(std::get<int>(c.Value));
    if (auto* co = qobject_cast<QComboBox*>(w)) return co->setCurrentIndex(std::get<int>(c.Value));
    if (auto* le = qobject_cast<QLineEdit*>(w)) return le->setText(std::get<QString>(c.Value));
    ADD_FAILURE() << "unknown control " << c.Name;
}

std::variant<bool, int, QString> ReadControl(QWidget* w) {
    // Reads in the same type order as SetControl, so each control yields the alternative it was
    // given. An unknown widget reads as false, which fails against any other value.
    if (auto* rg = qobject_cast<TRadioGroup*>(w)) return rg->ItemIndex();
    if (auto* rb = qobject_cast<QRadioButton*>(w)) return rb->isChecked();
    if (auto* cb = qobject_cast<QCheckBox*>(w)) return cb->isChecked();
    if (auto* sp = qobject_cast<TSpinEdit*>(w)) return sp->value();
    if (auto* co = qobject_cast<QComboBox*>(w)) return co->currentIndex();
    if (auto* le = qobject_cast<QLineEdit*>(w)) return le->text();
    return false;
}

// Every control that the settings file keeps, each away from its default. Radio buttons
// are listed by the one that gets chosen.
const std::vector<TControlValue>& UserValues() {
    // Built once, so the same list both sets and checks across the restart. Numbers such as 40000
    // and 123456 test values above 32767.
    static const std::vector<TControlValue> v = {
        {"RgSkin", 4},
        {"chkDsktShrtCut", false},
        {"cbborigin", 1},
        {"cbbmodifiy", 4},
        {"chkInclSubDir_Ext", false},
        {"btnOrginDir", QStringLiteral("/src/相册")},
        {"btnmodifydir", QStringLiteral("/dst/y")},
        {"edtBakDir_Ext", QStringLiteral("old")},
        {"chkBakSource_Ext", false},
        {"chkInclSubDir", false},
        {"SEdtDspNum", 40000},
        {"rbOtherFormat", true},
        {"cbbFormat", 3},
        {"SEdtCQuality", 55},
        {"cbbCLevel", 1},
        {"rbUserSuffix", true},
        {"cbbOtherSuffixIndex", 6},
        {"edtUserSuffix", QStringLiteral("png")},
        {"rbExportOther", true},
        {"edtExportOtherDir", QStringLiteral("/out/")},
        {"edtBakDir", QStringLiteral("/bak/")},
        {"chkBakSource", false},
        {"chkRatio", true},
        {"SEdtRatioWidth", 123456},
        {"SEdtRatioHeight", 654},
        {"cbbRatioMode", 2},
        {"rbNumExport", true},
        {"rbAddDisplay", true},
        {"rbWaterAuto", true},
        {"rbRRule", true},
        {"edtRRule", QStringLiteral("IMG_###")},
        {"SEdtRStart", 77777},
        {"cbbRExtend", 2},
        {"chkCloseProgram", true},
        {"chkOpenOutput", true},
        {"chkOverrightExist", false},
        {"chkRemoveList", true},
        {"chkSaveExif", false},
    };
    return v;
}

} // namespace

TEST_F(WindowFixture, EveryOptionControlSurvivesARestart) {
    ASSERT_NE(Start(), nullptr);
    // Values go in through the controls, as a user would, before the close that writes the
    // settings file.
    for (const TControlValue& c : UserValues())
        SetControl(Find<QWidget>(c.Name), c);
    Ui.Messages.clear(); // the Valentine skin may be reported; not this test's concern
    CloseWindow();

    ASSERT_NE(Start(), nullptr);
    // The second window has only the file written at close to read from, so each control must come
    // back equal.
    for (const TControlValue& c : UserValues())
        EXPECT_TRUE(ReadControl(Find<QWidget>(c.Name)) == c.Value) << c.Name;
    const QByteArray ini = ReadSettings();
    EXPECT_TRUE(ini.contains("RatioWidth=123456")) << "values above 32767 are kept";
    // The chosen rbUserSuffix is stored as UDSuffix=2, and the unchecked desktop shortcut is
    // stored as 0.
    EXPECT_TRUE(ini.contains("UDSuffix=2"));
    EXPECT_TRUE(ini.contains("IsDsktShrtCut=0"));
}

TEST_F(WindowFixture, HandWrittenFileWithOddValues) {
    // The file holds a comment, an out-of-range choice, a non-number, an oversized width, an
    // unknown key and a second section. The checks below cover how each reads and what the close
    // keeps.
    WriteSettings("; written by hand\r\n"
                  "[UPDATAINFO]\r\n"
                  "SelectSkin=4\r\n"
                  "UDSuffix=7\r\n"
                  "CQuality=abc\r\n"
                  "RatioWidth=2000000\r\n"
                  "UDRatio=5\r\n"
                  "SomethingNew=keep me\r\n"
                  "[ProxyOption]\r\n"
                  "UseProxy=1\r\n"
                  "PServer=proxy.local\r\n");
    TMainFrm* w = Start();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Find<TRadioGroup>("RgSkin")->ItemIndex(), 4);
    EXPECT_TRUE(Find<QRadioButton>("rbOrignSuffix")->isChecked())
        << "an unknown suffix choice reads as the first";
    EXPECT_EQ(Find<TSpinEdit>("SEdtCQuality")->value(), 100)
        << "a text where a number belongs reads as the default";
    // 2000000 is above the spin edit's top, so it reads as 999999.
    EXPECT_EQ(Find<TSpinEdit>("SEdtRatioWidth")->value(), 999999);
    // UDRatio=5 checks chkRatio, and the close writes it back as 1.
    EXPECT_TRUE(Find<QCheckBox>("chkRatio")->isChecked()) << "any non-zero number is true";
    CloseWindow();

    const QByteArray ini = ReadSettings();
    // The unknown suffix choice 7 comes back as the first choice, written 0.
    EXPECT_TRUE(ini.contains("UDSuffix=0"));
    EXPECT_TRUE(ini.contains("UDRatio=1"));
    // Keys, sections and comments the program does not know survive the rewrite at close.
    EXPECT_TRUE(ini.contains("SomethingNew=keep me"));
    EXPECT_TRUE(ini.contains("PServer=proxy.local"));
    EXPECT_TRUE(ini.contains("; written by hand"));
}

TEST_F(WindowFixture, MissingSkinFileKeepsThePlainLookAndSaysWhy) {
    // Removes the skin file behind item 4, so choosing that item cannot load it.
    QFile::remove(Home.file("res/Valentine.skinres"));
    ASSERT_NE(Start(), nullptr);
    Find<TRadioGroup>("RgSkin")->SetItemIndex(4);
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_TRUE(Ui.Messages[0].text.startsWith(QStringLiteral("当前选择的皮肤不存在，原因: ")));
    EXPECT_EQ(Ui.Messages[0].icon, TMsgIcon::Information);
    // An empty application style sheet is the plain look left after the failed load.
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(Find<TRadioGroup>("RgSkin")->ItemIndex(), 4) << "the group keeps the chosen item";

    // Switching to a shipped skin loads it without adding a message.
    Find<TRadioGroup>("RgSkin")->SetItemIndex(1);
    EXPECT_EQ(Ui.Messages.size(), 1u);
    EXPECT_FALSE(qApp->styleSheet().isEmpty()) << "a shipped skin loads";
}

TEST_F(WindowFixture, RestoreDefaultsAnsweredNoChangesNothing) {
    WriteSettings("[UPDATAINFO]\r\nCQuality=40\r\n");
    ASSERT_NE(Start(), nullptr);
    // The queued No answers the confirm box, which is the only message shown.
    Ui.Answers.push_back(TMsgResult::No);
    Find<QPushButton>("btnRestoreDefaults")->click();
    EXPECT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Find<TSpinEdit>("SEdtCQuality")->value(), 40);
    // Declining leaves no backup file behind.
    EXPECT_FALSE(QFileInfo::exists(Home.file("settings/settings_bak_wm.ini")));
}

TEST_F(WindowFixture, RestoreDefaultsKeepsTheOldFileAsBackup) {
    WriteSettings("[UPDATAINFO]\r\nCQuality=40\r\n");
    ASSERT_NE(Start(), nullptr);
    Ui.Answers.push_back(TMsgResult::Yes);
    Find<QPushButton>("btnRestoreDefaults")->click();
    EXPECT_EQ(Find<TSpinEdit>("SEdtCQuality")->value(), 100);
    // Two messages appear: the confirm box, then the report that names the backup.
    ASSERT_EQ(Ui.Messages.size(), 2u);
    const QString done = Ui.Messages[1].text;
    EXPECT_TRUE(
        done.startsWith(QStringLiteral("还原成功，所有选项已经恢复到默认设置！原来的选项全部备份在：\r\n")));
    EXPECT_TRUE(done.contains(QStringLiteral("settings_bak_wm.ini改成settings_wm.ini")));
    EXPECT_TRUE(QFileInfo::exists(Home.file("settings/settings_bak_wm.ini")));
    // The old file is moved to the backup name rather than copied. The defaults are written only
    // at close.
    EXPECT_FALSE(QFileInfo::exists(Home.file("settings/settings_wm.ini")));
    CloseWindow();
    EXPECT_TRUE(ReadSettings().contains("CQuality=100")) << "the defaults reach the file at close";
}

TEST_F(WindowFixture, RestoreDefaultsThatCannotMoveTheFileClaimsNoSuccess) {
    WriteSettings("[UPDATAINFO]\r\nCQuality=40\r\n");
    // A folder (with something in it) where the backup must go: neither root nor anyone
    // else can put the settings file there.
    QDir().mkpath(Home.file("settings/settings_bak_wm.ini/kept"));
    ASSERT_NE(Start(), nullptr);
    Ui.Answers.push_back(TMsgResult::Yes);
    Find<QPushButton>("btnRestoreDefaults")->click();
    // Three messages appear: the confirm box, the rename error, and the final failure report.
    ASSERT_EQ(Ui.Messages.size(), 3u);
    // The error number is EISDIR, because a folder sits where the backup file should go.
    EXPECT_EQ(Ui.Messages[1].text,
              QStringLiteral("修改选项备份文件名失败，错误代码：") + QString::number(EISDIR) +
                  QStringLiteral("\r\n请重试该功能，如果仍然出现该问题，请联系我们协助解决！"));
    EXPECT_EQ(Ui.Messages[1].icon, TMsgIcon::Error);
    EXPECT_EQ(Ui.Messages[2].text,
              QStringLiteral("还原失败，请重试该功能，如果仍然出现该问题，请联系我们协助解决！"));
    EXPECT_EQ(Ui.Messages[2].icon, TMsgIcon::Error);
    EXPECT_EQ(Find<TSpinEdit>("SEdtCQuality")->value(), 40) << "the user's values stay on screen";
    // The settings file is left byte for byte as it was written.
    EXPECT_EQ(ReadSettings(), "[UPDATAINFO]\r\nCQuality=40\r\n");
}

TEST_F(WindowFixture, ProxySettingsSurviveRestoreDefaults) {
    // The ProxyOption section is not part of the option defaults and must survive the restore.
    WriteSettings("[UPDATAINFO]\r\nCQuality=40\r\n[ProxyOption]\r\nUseProxy=1\r\nPServer=proxy.local\r\n"
                  "PPort=3128\r\n");
    ASSERT_NE(Start(), nullptr);
    Ui.Answers.push_back(TMsgResult::Yes);
    Find<QPushButton>("btnRestoreDefaults")->click();
    CloseWindow();
    TIniFile ini;
    ini.SetContent(ReadSettings());
    // Reading through TIniFile keeps the check independent of the order keys were written in.
    EXPECT_EQ(ini.ReadString(u"UPDATAINFO", u"CQuality"), QStringLiteral("100"));
    EXPECT_EQ(ini.ReadString(u"ProxyOption", u"UseProxy"), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(u"ProxyOption", u"PServer"), QStringLiteral("proxy.local"));
    EXPECT_EQ(ini.ReadString(u"ProxyOption", u"PPort"), QStringLiteral("3128"));
}

TEST_F(WindowFixture, EnableRulesFollowTheChoices) {
    ASSERT_NE(Start(), nullptr);
    auto enabled = [this](const char* n) { return Find<QWidget>(n)->isEnabled(); };
    // The format list stays disabled until rbOtherFormat is chosen.
    EXPECT_FALSE(enabled("cbbFormat"));
    Find<QRadioButton>("rbOtherFormat")->setChecked(true);
    EXPECT_TRUE(enabled("cbbFormat"));

    Find<QRadioButton>("rbOtherSuffix")->setChecked(true);
    EXPECT_TRUE(enabled("cbbOtherSuffixIndex"));
    EXPECT_FALSE(enabled("edtUserSuffix"));
    // While rbOtherSuffix is chosen, picking a format moves the suffix list to the matching
    // extension.
    Find<QComboBox>("cbbFormat")->setCurrentIndex(5); // WEBP, the last item
    EXPECT_EQ(Find<QComboBox>("cbbFormat")->currentText(), QStringLiteral("WEBP格式"));
    EXPECT_EQ(Find<QComboBox>("cbbOtherSuffixIndex")->currentText(), QStringLiteral("*.webp"));
    Find<QComboBox>("cbbFormat")->setCurrentIndex(3); // PNG
    EXPECT_EQ(Find<QComboBox>("cbbOtherSuffixIndex")->currentText(), QStringLiteral("*.png"));
    Find<QRadioButton>("rbUserSuffix")->setChecked(true);
    Find<QComboBox>("cbbFormat")->setCurrentIndex(1); // GIF: the list is left alone now
    EXPECT_EQ(Find<QComboBox>("cbbOtherSuffixIndex")->currentText(), QStringLiteral("*.png"));

    EXPECT_FALSE(enabled("edtExportOtherDir"));
    Find<QRadioButton>("rbExportOther")->setChecked(true);
    EXPECT_TRUE(enabled("edtExportOtherDir"));
    EXPECT_TRUE(enabled("BtnExpOther"));
    Find<QCheckBox>("chkBakSource")->setChecked(false);
    EXPECT_FALSE(enabled("edtBakDir"));
    // Unchecking chkRatio disables both the size fields and the preset button btnRatio.
    Find<QCheckBox>("chkRatio")->setChecked(false);
    EXPECT_FALSE(enabled("SEdtRatioWidth"));
    EXPECT_FALSE(enabled("btnRatio"));
    // The rename rule field and its start number stay off until rbRRule is chosen.
    EXPECT_FALSE(enabled("edtRRule"));
    Find<QRadioButton>("rbRRule")->setChecked(true);
    EXPECT_TRUE(enabled("edtRRule"));
    EXPECT_TRUE(enabled("SEdtRStart"));
    Find<QCheckBox>("chkBakSource_Ext")->setChecked(false);
    EXPECT_FALSE(enabled("edtBakDir_Ext"));
}

TEST_F(WindowFixture, PresetMenusWriteTheirValues) {
    ASSERT_NE(Start(), nullptr);
    auto* pmCQuality = Find<QMenu>("pmCQuality");
    pmCQuality->actions().at(3)->trigger(); // 低
    EXPECT_EQ(Find<TSpinEdit>("SEdtCQuality")->value(), 20);
    Find<QMenu>("pmRatio")->actions().at(8)->trigger(); // 1024x768
    EXPECT_EQ(Find<TSpinEdit>("SEdtRatioWidth")->value(), 1024);
    EXPECT_EQ(Find<TSpinEdit>("SEdtRatioHeight")->value(), 768);
    Find<QLineEdit>("edtRRule")->setText(QStringLiteral("A"));
    // Each preset action appends its text to what the field holds, so "A" is kept in front of both
    // insertions.
    Find<QMenu>("pmRRule")->actions().at(0)->trigger();
    Find<QMenu>("pmRRule")->actions().at(3)->trigger(); // after the separator: 4位序列号
    EXPECT_EQ(Find<QLineEdit>("edtRRule")->text(), QStringLiteral("A【文件原名】####"));
    EXPECT_EQ(Window->Options().RRule, QStringLiteral("A【文件原名】####"))
        << "menus write into the options at once";
}
