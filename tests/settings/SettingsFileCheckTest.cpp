// A settings file that cannot be used is reported, never read as the defaults nor written
// over; UTF-16 files with a byte-order mark are read as such and written back as UTF-8.
#include "settings/OptionsFile.h"
#include "support/AppPaths.h"
#include "testsupport/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <gtest/gtest.h>

// Prints a QString as UTF-8 text in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Options a user chose: outputs to a folder of their own, lower quality.
const QString kValid = QStringLiteral("; 手写的设置\r\n"
                                      "[UPDATAINFO]\r\n"
                                      "UDExportDir=0\r\n"
                                      "ExportOtherDir=/照片/输出/\r\n"
                                      "CQuality=40\r\n"
                                      "[Other]\r\n"
                                      "x=值\r\n");

// kValid in encoding e, starting with that encoding's byte-order mark.
QByteArray Encoded(QStringConverter::Encoding e) {
    QStringEncoder encode(e, QStringConverter::Flag::WriteBom);
    return encode(kValid);
}

void WriteFile(const QString& name, const QByteArray& data) {
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Also checks that every byte was written, since the cases depend on exact file contents.
    ASSERT_EQ(f.write(data), data.size());
}

QByteArray ReadFile(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct TFileCase {
    const char* Name;
    // Raw file contents written before the test runs.
    QByteArray Bytes;
    // Whether CheckOptionsFile should accept the file.
    bool Usable;
    // Usable files: how the file starts once the program has written to it.
    QByteArray SavedStart;
};

// Names the case in failure output instead of printing its bytes.
void PrintTo(const TFileCase& c, std::ostream* os) {
    *os << c.Name;
}

class SettingsFileCheck : public ::testing::TestWithParam<TFileCase> {};

TEST_P(SettingsFileCheck, UsableFilesLoadOthersAreReportedAndKept) {
    TempHome home;
    // The same path that the load and save calls use, as the checks below rely on.
    const QString file = GetSettingsFile(false);
    WriteFile(file, GetParam().Bytes);
    QString message;
    TOptions o = DefaultOptions();
    o.CQuality = 77; // a load that fails leaves it

    if (!GetParam().Usable) {
        EXPECT_FALSE(CheckOptionsFile(message));
        // The message names the file with native separators and gives the reason.
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(file))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("无法读取"))) << message.toStdString();
        QString err;
        EXPECT_FALSE(LoadOptionGroup(o, TOptionGroup::Main, err));
        // The load fails with the same message the check gave.
        EXPECT_EQ(err, message);
        EXPECT_EQ(o.CQuality, 77);
        // Neither group may write over an unusable file.
        for (TOptionGroup g : {TOptionGroup::Main, TOptionGroup::AddFolder})
            EXPECT_FALSE(SaveOptionGroup(DefaultOptions(), g, err));
        EXPECT_EQ(ReadFile(file), GetParam().Bytes) << "the file is never written over";
        return;
    }

    EXPECT_TRUE(CheckOptionsFile(message)) << message.toStdString();
    EXPECT_TRUE(message.isEmpty());
    ASSERT_TRUE(LoadOptionGroup(o, TOptionGroup::Main, message)) << message.toStdString();
    EXPECT_FALSE(o.UDExportDir);
    EXPECT_EQ(o.ExportOtherDir, QStringLiteral("/照片/输出/"));
    EXPECT_EQ(o.CQuality, 40);

    o.CQuality = 41;
    ASSERT_TRUE(SaveOptionGroup(o, TOptionGroup::Main, message)) << message.toStdString();
    const QByteArray saved = ReadFile(file);
    // UTF-16 inputs come back as UTF-8 without a byte-order mark, while a UTF-8 file keeps its
    // mark.
    EXPECT_TRUE(saved.startsWith(GetParam().SavedStart)) << saved.left(60).toHex(' ').toStdString();
    // The unknown section's value is written back in UTF-8.
    EXPECT_TRUE(saved.contains("\r\n[Other]\r\nx=\xE5\x80\xBC\r\n")) << "unknown lines stay";
    TOptions back = DefaultOptions();
    ASSERT_TRUE(LoadOptionGroup(back, TOptionGroup::Main, message)) << message.toStdString();
    EXPECT_EQ(back.CQuality, 41);
    EXPECT_EQ(back.ExportOtherDir, QStringLiteral("/照片/输出/"));
}

const QByteArray kUtf8Start =
    "; \xE6\x89\x8B\xE5\x86\x99\xE7\x9A\x84\xE8\xAE\xBE\xE7\xBD\xAE\r\n[UPDATAINFO]\r\n";

INSTANTIATE_TEST_SUITE_P(
    Contents, SettingsFileCheck,
    ::testing::Values(
        TFileCase{"Utf16LeWithMark", Encoded(QStringConverter::Utf16LE), true, kUtf8Start},
        TFileCase{"Utf16BeWithMark", Encoded(QStringConverter::Utf16BE), true, kUtf8Start},
        TFileCase{"Utf8WithMark", Encoded(QStringConverter::Utf8), true, "\xEF\xBB\xBF" + kUtf8Start},
        TFileCase{"OneGarbageLine",
                  "[UPDATAINFO]\r\n\x01\x02\xFF garbage\r\n" + kValid.toUtf8().sliced(kUtf8Start.size()),
                  true, "[UPDATAINFO]\r\n\x01\x02\xFF garbage\r\n"},
        TFileCase{"Binary",
                  QByteArray::fromHex("89504e470d0a1a0a0000000d49484452") + QByteArray(200, '\xA5'),
                  false,
                  {}},
        TFileCase{"TextWithoutOurKeys", "[UPDATAINFO]\nNotOurs=1\nsome words\n", false, {}},
        TFileCase{"Utf16LeWithoutMark", QStringEncoder(QStringConverter::Utf16LE)(kValid), false, {}},
        TFileCase{"BlankLines", "\r\n  \r\n\n", false, {}}, TFileCase{"Empty", QByteArray(), false, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SettingsFileCheck, EmptyFileSaysSo) {
    TempHome home;
    // An empty file gets its own reason text.
    WriteFile(GetSettingsFile(false), QByteArray());
    QString message;
    EXPECT_FALSE(CheckOptionsFile(message));
    EXPECT_TRUE(message.contains(QStringLiteral("文件是空的"))) << message.toStdString();
}

TEST(SettingsFileCheck, MissingFileIsAFirstStart) {
    TempHome home;
    QString message = "stale";
    // A missing file counts as a first start: it is accepted, the message is cleared and nothing
    // is created.
    EXPECT_TRUE(CheckOptionsFile(message));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.dir() + "settings"));
}

TEST(SettingsFileCheck, SetAsideKeepsEveryByteAndNeverReplaces) {
    TempHome home;
    const QString file = GetSettingsFile(false);
    const char raw[] = "\0\1\2 not settings \xFF";
    // sizeof counts the terminating zero, so one byte is taken off; the explicit size keeps the
    // embedded zero bytes.
    const QByteArray bad(raw, sizeof raw - 1);
    WriteFile(file, bad);

    // A name in the same folder, starting with the file's name and ".bak-".
    const QString first = OptionsBackupName(file);
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith("settings_wm.ini.bak-")) << first.toStdString();
    EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(file).absolutePath());
    // A name in use is not offered, and not replaced when it is taken all the same.
    WriteFile(first, "earlier backup");
    // With that name taken, a different one is offered.
    const QString second = OptionsBackupName(file);
    EXPECT_NE(second, first);
    QString err;
    // Setting the file aside onto an existing file fails, and neither file changes.
    EXPECT_FALSE(SetAsideOptionsFile(file, first, err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(ReadFile(first), "earlier backup");
    EXPECT_EQ(ReadFile(file), bad);

    ASSERT_TRUE(SetAsideOptionsFile(file, second, err)) << err.toStdString();
    EXPECT_EQ(ReadFile(second), bad);
    EXPECT_FALSE(QFileInfo::exists(file));
    QString message;
    // With the file moved away, CheckOptionsFile finds no file and accepts.
    EXPECT_TRUE(CheckOptionsFile(message)) << "the next start begins from the defaults";
}

} // namespace
