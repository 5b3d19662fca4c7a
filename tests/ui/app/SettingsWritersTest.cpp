// The window and a command-line run write the settings file while both are alive: the
// window's close writes back only what its user changed, never its stale copy of the
// serial that the run has moved on meanwhile.
#include "WindowFixture.h"
#include "output/RunSerial.h"
#include "settings/IniFile.h"
#include "support/ui/SpinEdit.h"

#include <QCheckBox>

TEST_F(WindowFixture, CloseKeepsTheSerialARunMovedOnAndWritesTheUsersChange) {
    WriteSettings("; by hand\r\n[UPDATAINFO]\r\nRStart=1\r\nCQuality=40\r\nSaveExif=1\r\n");
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(Find<TSpinEdit>("SEdtRStart")->value(), 1);

    // A command-line run on the same program folder hands out 1 to 5 and keeps 6.
    QString err;
    ASSERT_TRUE(SaveNextSerial(6, err)) << err.toStdString();
    EXPECT_EQ(Find<TSpinEdit>("SEdtRStart")->value(), 1) << "the window's copy is stale now";

    Find<QCheckBox>("chkSaveExif")->setChecked(false); // the user's one change
    CloseWindow();

    const QByteArray text = ReadSettings();
    TIniFile ini;
    ini.SetContent(text);
    EXPECT_EQ(ini.ReadString(u"UPDATAINFO", u"RStart").toStdString(), "6") << text.toStdString();
    EXPECT_EQ(ini.ReadString(u"UPDATAINFO", u"SaveExif").toStdString(), "0");
    EXPECT_EQ(ini.ReadString(u"UPDATAINFO", u"CQuality").toStdString(), "40");
    EXPECT_TRUE(text.startsWith("; by hand\r\n[UPDATAINFO]\r\nRStart=6\r\nCQuality=40\r\nSaveExif=0\r\n"));
}

// A start number the user typed is a change of the user's: it reaches the file even
// though a run has written the serial meanwhile.
TEST_F(WindowFixture, StartNumberTypedInTheWindowReachesTheFile) {
    WriteSettings("[UPDATAINFO]\r\nRStart=1\r\n");
    ASSERT_NE(Start(), nullptr);
    QString err;
    ASSERT_TRUE(SaveNextSerial(6, err)) << err.toStdString();
    Find<TSpinEdit>("SEdtRStart")->setValue(300);
    CloseWindow();
    TIniFile ini;
    ini.SetContent(ReadSettings());
    EXPECT_EQ(ini.ReadString(u"UPDATAINFO", u"RStart").toStdString(), "300");
}
