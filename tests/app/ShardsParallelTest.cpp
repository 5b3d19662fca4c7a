// Three shards of one stamp run side by side through GNU parallel, as the README's recipe
// runs them, against one process: the same names and the same bytes, random placement
// included, on one program folder whose saved serial stays where it was.
#include "CommandFixture.h"
#include <QProcess>
#include <QStandardPaths>

namespace {

class ShardsParallelTest : public CommandFixture {};

TEST_F(ShardsParallelTest, ThreeShardsThroughGnuParallelWriteWhatOneRunWrites) {
    const QString parallel = QStandardPaths::findExecutable("parallel");
    if (parallel.isEmpty()) GTEST_SKIP() << "GNU parallel is not installed (scripts/setup.sh installs it)";
    MakeTemplate(pmRandom);
    for (int i = 0; i < 10; ++i)
        Photo(QStringLiteral("%1/p%2.jpg").arg(i % 3).arg(i), i);
    Options.BakSource = false;
    Options.UDRename = false;
    Options.RRule = "IMG_####";
    Options.RStart = 41;
    SaveOptions();
    const QByteArray settings = Bytes(FHome.file("settings/settings_wm.ini"));

    const QString shards = FData.path() + "/shards/";
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(parallel, {"--halt", "now,fail=1", "-j3", QStringLiteral(QM_PROGRAM), "stamp", "--shard", "{}/3",
                       "--json", "-o", shards, photos, ":::", "0", "1", "2"});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    EXPECT_EQ(Bytes(FHome.file("settings/settings_wm.ini")), settings) << "shards keep no serial";

    const QString one = FData.path() + "/one/";
    QProcess whole;
    whole.setProcessChannelMode(QProcess::MergedChannels);
    whole.start(QStringLiteral(QM_PROGRAM), {"stamp", "--seed", "0", "--jobs", "2", "-o", one, photos});
    ASSERT_TRUE(whole.waitForFinished(120000));
    ASSERT_EQ(whole.exitCode(), 0) << whole.readAll().toStdString();

    const QStringList names = Files(one);
    ASSERT_EQ(names.size(), 10);
    EXPECT_EQ(Files(shards), names);
    QStringList serials;
    for (const QString& n : names) {
        EXPECT_EQ(Bytes(shards + n), Bytes(one + n)) << n.toStdString();
        serials << QFileInfo(n).fileName();
    }
    serials.sort();
    EXPECT_EQ(serials.first(), "IMG_0041.jpg");
    EXPECT_EQ(serials.last(), "IMG_0050.jpg");
}

} // namespace
