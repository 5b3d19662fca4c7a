// The real program stamping a folder in place that holds a link to a folder outside it:
// the link is not entered, nothing outside is touched, and the run says which link it
// passed over and fails.
#include "TempHome.h"
#include "TestPhotos.h"
#include "TestStore.h"
#include "settings/OptionsFile.h"
#include "store/DataMod.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(WalkLinksProcessTest, AnInPlaceRunNeverReachesThroughALinkToAFolder) {
    TempHome home;
    QTemporaryDir data;
    MakeStoreWithTemplate(home.file(kDbFileName));
    const QString photos = data.path() + "/photos/";
    const QString elsewhere = data.path() + "/elsewhere/";
    MakePhoto(photos + "a.jpg", 1, {60, 40});
    MakePhoto(photos + "sub/b.jpg", 2, {60, 40});
    MakePhoto(elsewhere + "holiday.jpg", 3, {60, 40});
    MakePhoto(elsewhere + "other.jpg", 4, {60, 40});
    const QByteArray holiday = ReadBytes(elsewhere + "holiday.jpg"),
                     other = ReadBytes(elsewhere + "other.jpg");
    const auto link = [](const char* target, const QString& name) {
        return ::symlink(target, QFile::encodeName(name).constData()) == 0;
    };
    ASSERT_TRUE(link("../elsewhere", photos + "linkdir"));
    // A link to a single photo outside is an image of the folder: the link itself gives
    // way to the output, the photo it points at stays as it was.
    ASSERT_TRUE(link("../elsewhere/other.jpg", photos + "linked.jpg"));

    TOptions o = DefaultOptions();
    o.InclSubDir = true;
    o.UDExportDir = true; // in place: every source gives way to its output
    o.BakSource = false;
    o.UDRename = false;
    o.RRule = "IMG_####";
    o.RStart = 1;
    QString err;
    ASSERT_TRUE(SaveOptionGroup(o, TOptionGroup::Main, err)) << err.toStdString();

    QProcess p;
    p.setProgram(QStringLiteral(QM_PROGRAM));
    p.setArguments({"stamp", "--jobs", "1", photos});
    p.start();
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString errText = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << out.toStdString() << errText.toStdString();

    EXPECT_EQ(FilesUnder(elsewhere), (QStringList{"holiday.jpg", "other.jpg"}));
    EXPECT_EQ(ReadBytes(elsewhere + "holiday.jpg"), holiday);
    EXPECT_EQ(ReadBytes(elsewhere + "other.jpg"), other);
    EXPECT_TRUE(QFileInfo(photos + "linkdir").isSymLink());
    EXPECT_EQ(FilesUnder(photos).filter("IMG_").size(), 3) << FilesUnder(photos).join(',').toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("跳过了 1 个指向文件夹的链接"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QDir::toNativeSeparators(QDir::cleanPath(photos + "linkdir"))))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("已写入 3 张图片，失败 1 张"))) << out.toStdString();
}
