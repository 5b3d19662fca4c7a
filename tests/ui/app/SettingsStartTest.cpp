// The window's start with a settings file it cannot use: the user is asked, and the file
// is either set aside whole before the defaults take over, or left exactly as it was.
#include "WindowFixture.h"

#include <QFileInfo>

namespace {

// What a full disk or a stray tool leaves behind: no key of ours in it.
const QByteArray kBad = QByteArray::fromHex("fffe00d8") + QByteArray(300, '\x7f') + "UDExportDir=0";

QStringList SettingsFolder(const TempHome& home) {
    return QDir(home.file("settings")).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

TEST_F(WindowFixture, UnusableSettingsAcceptedAreBackedUpAndTheWindowStartsFromDefaults) {
    WriteSettings(kBad);
    Ui.Answers.push_back(TMsgResult::Yes);
    ASSERT_TRUE(CheckSettingsAtStart(Ui));

    ASSERT_EQ(Ui.Messages.size(), 1u);
    const TShownMessage& m = Ui.Messages[0];
    EXPECT_EQ(m.buttons, TMsgButtons::YesNo);
    EXPECT_TRUE(m.text.contains(QDir::toNativeSeparators(Home.file("settings/settings_wm.ini"))))
        << m.text.toStdString();
    const QStringList files = SettingsFolder(Home);
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
    EXPECT_TRUE(files[0].startsWith("settings_wm.ini.bak-"));
    EXPECT_TRUE(m.text.contains(files[0])) << "the box names the backup";
    const QString backup = Home.file("settings/" + files[0]);
    QFile f(backup);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kBad);

    TMainFrm* w = Start();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Ui.Messages.size(), 1u) << Ui.LastText().toStdString();
    EXPECT_TRUE(w->Context().Options.UDExportDir);
    CloseWindow();
    EXPECT_TRUE(ReadSettings().contains("UDExportDir=1")) << "a fresh file with the defaults";
    QFile again(backup);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), kBad);
}

TEST_F(WindowFixture, UnusableSettingsDeclinedLeaveTheFileAlone) {
    WriteSettings(kBad);
    Ui.Answers.push_back(TMsgResult::No);
    EXPECT_FALSE(CheckSettingsAtStart(Ui));
    EXPECT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(ReadSettings(), kBad);
    EXPECT_EQ(SettingsFolder(Home), QStringList{"settings_wm.ini"});
}

TEST_F(WindowFixture, UsableOrMissingSettingsAskNothing) {
    EXPECT_TRUE(CheckSettingsAtStart(Ui));
    EXPECT_FALSE(QFileInfo::exists(Home.file("settings")));
    WriteSettings("[UPDATAINFO]\r\nCQuality=40\r\n");
    EXPECT_TRUE(CheckSettingsAtStart(Ui));
    EXPECT_TRUE(Ui.Messages.empty()) << Ui.LastText().toStdString();
    EXPECT_EQ(ReadSettings(), "[UPDATAINFO]\r\nCQuality=40\r\n");
}
