/*
 * Tests TIniFile, which is filled either by SetContent on raw bytes or by Load from disk, read
 * with case-insensitive section and key names, edited with WriteString, and turned back into bytes
 * with Content or Save. Most tests parse some bytes, write a few keys, then compare Content() byte
 * for byte or parse it again to check the round trip. Lines the code never writes must keep their
 * exact bytes, including a BOM, CRLF endings, comments and text in other encodings.
 */
#include "settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Lets gtest show a QString in a failure message as quoted readable text rather than as raw object
// bytes.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Parses from bytes only, so the parsing tests never touch the disk.
TIniFile Parse(const QByteArray& bytes) {
    TIniFile ini;
    ini.SetContent(bytes);
    return ini;
}

TEST(IniFile, ReadsSectionsAndKeysCaseInsensitively) {
    // Shows the parsing rules: a key before any section is dropped, lines starting with ';' or '#'
    // are comments, keys and values are trimmed, a value is split at its first '=', a line with no
    // '=' is skipped, header names are trimmed, and a repeated header in another case adds to the
    // section already read.
    const TIniFile ini = Parse("top=ignored\n"
                               "[Main]\n"
                               "; a comment=not a key\n"
                               "# another=not a key\n"
                               "  Alpha = one two  \n"
                               "beta=\n"
                               "gamma=a=b\n"
                               "junk line\n"
                               "[ other ]\n"
                               "alpha=second\n"
                               "[MAIN]\n"
                               "delta=4\n");
    EXPECT_EQ(ini.ReadString(u"main", u"ALPHA"), "one two");
    EXPECT_TRUE(ini.ValueExists(u"Main", u"beta"));
    EXPECT_EQ(ini.ReadString(u"Main", u"beta", "def"), "");
    EXPECT_EQ(ini.ReadString(u"Main", u"gamma"), "a=b");
    EXPECT_EQ(ini.ReadString(u"Other", u"alpha"), "second");
    EXPECT_EQ(ini.ReadString(u"Main", u"delta"), "4"); // a repeated section still counts
    EXPECT_FALSE(ini.ValueExists(u"Main", u"; a comment"));
    EXPECT_FALSE(ini.ValueExists(u"Main", u"top"));
    EXPECT_EQ(ini.ReadString(u"Main", u"missing", "def"), "def");
    // Each section appears once, spelled as its first header had it ("Main", not "MAIN"), and
    // "other" loses the spaces of "[ other ]".
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Main", "other"}));
    // The keys come in file order and include delta from the repeated [MAIN] header.
    EXPECT_EQ(ini.ReadSection(u"main"), (QStringList{"Alpha", "beta", "gamma", "delta"}));
}

TEST(IniFile, RewriteKeepsEverythingItDoesNotTouch) {
    // Starts with a BOM, uses CRLF endings and holds a comment, an unknown key and a blank line,
    // all of which must survive.
    const QByteArray original = "\xEF\xBB\xBF; written by hand\r\n"
                                "[Main]\r\n"
                                "Known=1\r\n"
                                "Unknown=keep me\r\n"
                                "\r\n"
                                "; trailing note\r\n"
                                "[Proxy]\r\n"
                                "Server=host\r\n";
    TIniFile ini = Parse(original);
    // Without a write, Content() returns exactly the parsed bytes, BOM included.
    EXPECT_EQ(ini.Content(), original); // nothing changed: byte for byte

    ini.WriteString(u"main", u"KNOWN", "2"); // keeps the spelling in the file
    ini.WriteString(u"Main", u"Added", "3"); // after the section's last key
    ini.WriteString(u"New", u"Key", "值");   // a new section at the end
    // The existing key keeps its stored spelling "Known". Added goes right after Unknown, ahead of
    // the blank line and the comment. The new section follows a blank line at the end. Every
    // written line uses the file's CRLF, and the non-ASCII value is stored as UTF-8.
    EXPECT_EQ(ini.Content(), QByteArray("\xEF\xBB\xBF; written by hand\r\n"
                                        "[Main]\r\n"
                                        "Known=2\r\n"
                                        "Unknown=keep me\r\n"
                                        "Added=3\r\n"
                                        "\r\n"
                                        "; trailing note\r\n"
                                        "[Proxy]\r\n"
                                        "Server=host\r\n"
                                        "\r\n"
                                        "[New]\r\n"
                                        "Key=\xE5\x80\xBC\r\n"));
}

TEST(IniFile, ValuesReadBackAsWritten) {
    TIniFile ini;
    // Leading and trailing spaces, quotes at both ends, an inner quote, an empty value and
    // non-ASCII text would all be altered by trimming or quote handling unless the writer protects
    // them.
    const QStringList values{"plain",    " leading", "trailing ", "\"quoted\"",
                             "'single'", "a\"b",     "",          "图片 备份"};
    for (int i = 0; i < values.size(); ++i)
        ini.WriteString(u"S", QStringLiteral("k%1").arg(i), values[i]);
    const TIniFile back = Parse(ini.Content());
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(back.ReadString(u"S", QStringLiteral("k%1").arg(i)), values[i]) << i;
    // One key is one line: a line break cannot split it.
    ini.WriteString(u"S", u"multi", "a\nb=c");
    const TIniFile again = Parse(ini.Content());
    // The written line break became a space, so "b=c" stays inside the value and does not turn
    // into a key of its own.
    EXPECT_EQ(again.ReadString(u"S", u"multi"), "a b=c");
    EXPECT_FALSE(again.ValueExists(u"S", u"b"));
}

TEST(IniFile, BytesThatAreNotUtf8DoNotBreakReading) {
    // A folder name in a Windows code page, a stray Latin-1 byte and a lone CR.
    TIniFile ini =
        Parse("[S]\nGbk=\xCD\xBC\xC6\xAC\xB1\xB8\xB7\xDD\nLatin=caf\xE9\xFF\nUtf=\xE5\x9B\xBE\r\nLast=1");
    // Bytes that are not valid UTF-8 still give a value rather than an empty string.
    EXPECT_FALSE(ini.ReadString(u"S", u"Gbk").isEmpty());
    // The exact text is checked only where Qt offers a GB18030 decoder, since without one only a
    // non-empty result can be expected.
    if (QStringDecoder("GB18030").isValid()) {
        EXPECT_EQ(ini.ReadString(u"S", u"Gbk"), "图片备份");
    }
    // Only the ASCII prefix is checked, because the trailing bytes have no single expected
    // decoding.
    EXPECT_TRUE(ini.ReadString(u"S", u"Latin").startsWith("caf"));
    EXPECT_EQ(ini.ReadString(u"S", u"Utf"), "图");
    // The last line has no line ending and is still read.
    EXPECT_EQ(ini.ReadString(u"S", u"Last"), "1");
    ini.WriteString(u"S", u"Last", "2");
    const TIniFile back = Parse(ini.Content());
    // After a rewrite, the non-UTF-8 value still reads back as the same text.
    EXPECT_EQ(back.ReadString(u"S", u"Gbk"), ini.ReadString(u"S", u"Gbk"));
    EXPECT_EQ(back.ReadString(u"S", u"Last"), "2");
}

// The same text written again leaves its original bytes. A changed value is written as UTF-8, and
// the new key goes after Main's last key, ahead of the foreign section, whose bytes stay as they
// were.
TEST(IniFile, LinesItDoesNotWriteKeepTheirBytes) {
    // Written by a program in a Windows code page: GB18030 in a section of its own, a
    // Latin-1 comment, and a value of ours that is written again unchanged.
    const QByteArray foreign = "[Other]\r\n"
                               "Dir=D:\\\xCD\xBC\xC6\xAC\r\n"
                               "; caf\xE9\r\n";
    const QByteArray original = "[Main]\r\n"
                                "Same=\xCD\xBC\r\n"
                                "Changed=1\r\n" +
                                foreign;
    TIniFile ini = Parse(original);
    const QString same = ini.ReadString(u"Main", u"Same");
    ini.WriteString(u"Main", u"Same", same);
    ini.WriteString(u"Main", u"Changed", "图");
    ini.WriteString(u"Main", u"Added", "x");
    EXPECT_EQ(ini.Content(), QByteArray("[Main]\r\n"
                                        "Same=\xCD\xBC\r\n"
                                        "Changed=\xE5\x9B\xBE\r\n"
                                        "Added=x\r\n") +
                                 foreign);
}

TEST(IniFile, LoadAndSaveFiles) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a/b/settings.ini");
    TIniFile ini;
    QString err = "stale";
    // Loading a file that does not exist succeeds with empty content and clears the error text.
    EXPECT_TRUE(ini.Load(file, err));
    EXPECT_TRUE(err.isEmpty());
    // Folders are created only by Save, never by Load.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("a"))); // reading creates nothing

    ini.WriteString(u"S", u"k", "v");
    ASSERT_TRUE(ini.Save(file, err)) << err.toStdString();
    TIniFile back;
    ASSERT_TRUE(back.Load(file, err));
    EXPECT_EQ(back.ReadString(u"S", u"k"), "v");
    // Save created both missing parent folders and left only the target file in them, with no
    // temporary or backup file.
    EXPECT_EQ(QDir(dir.filePath("a/b")).entryList(QDir::Files), QStringList{"settings.ini"});

    // A folder where the file should be: both directions fail with a reason.
    QDir().mkpath(dir.filePath("isdir.ini"));
    // A folder at the file's path makes both Load and Save fail and fills the error text.
    EXPECT_FALSE(back.Load(dir.filePath("isdir.ini"), err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(ini.Save(dir.filePath("isdir.ini"), err));
    EXPECT_FALSE(err.isEmpty());
    // A file where the folder should be.
    EXPECT_FALSE(ini.Save(file + "/below.ini", err));
    EXPECT_FALSE(err.isEmpty());
}

} // namespace
