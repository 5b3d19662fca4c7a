// Templates as files: export, import into another program folder, and the template drawn
// there pixel for pixel as at home; refused files leave the store's bytes as they were.
#include "store/TemplateFile.h"
#include "CommandFixture.h"
#include <QJsonArray>

namespace {

// Fixture shared by every case: SetUp makes the template 模板1, writes a plain 600×400 photo, and
// exports 模板1 to FFile, so each test starts from a valid exported file.
class TemplateFileTest : public CommandFixture {
  protected:
    QString FImage = FData.path() + "/photo.png";
    QString FFile = FData.path() + "/t.json";

    void SetUp() override {
        MakeTemplate();
        QImage img(600, 400, QImage::Format_RGB32);
        img.fill(qRgb(240, 240, 230));
        ASSERT_TRUE(img.save(FImage));
        ASSERT_EQ(Run("template", {"export", QStringLiteral("模板1"), "-o", FFile}), 0) << FErr.toStdString();
    }
    QImage Preview(const QStringList& extra) {
        const QString out = FData.path() + "/preview.png";
        // The old output is removed first, so a failed preview yields a null image rather than a
        // stale one that could still compare equal.
        QFile::remove(out);
        EXPECT_EQ(Run("preview", QStringList{FImage, "-o", out, "--full"} + extra), 0) << FErr.toStdString();
        return QImage(out);
    }
    // Unparsable bytes give an empty object here, not a failure.
    QJsonObject FileJson() { return QJsonDocument::fromJson(Bytes(FFile)).object(); }
    void WriteFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        // Truncate matters: a shorter rewrite of FFile must leave no tail of the previous export.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

TEST_F(TemplateFileTest, ImportedElsewhereDrawsPixelForPixelAsAtHome) {
    const QImage home = Preview({});
    ASSERT_FALSE(home.isNull());
    // From the file directly, without a store.
    EXPECT_EQ(Preview({"--template-file", FFile}), home);

    // From here on the commands work in a fresh program folder, so the import below is the only
    // way 模板1 and its picture can get there.
    TempHome other;
    ASSERT_EQ(Run("template", {"import", FFile}), 0) << FErr.toStdString();
    EXPECT_TRUE(FOut.contains(QStringLiteral("模板1"))) << FOut.toStdString();
    // The imported picture is written out as a real file in the new folder's WaterImages.
    EXPECT_EQ(Files(other.file("WaterImages")), QStringList{"logo.png"});
    EXPECT_EQ(Preview({}), home);

    // A second import is renamed, and its picture (the same bytes) is shared.
    ASSERT_EQ(Run("template", {"import", FFile}), 0) << FErr.toStdString();
    ASSERT_EQ(Run("template", {"list"}), 0);
    // The first import keeps its name; the second, meeting a taken name, is stored as 模板1(1).
    EXPECT_TRUE(FOut.contains(QStringLiteral("*\t模板1\t1\t1"))) << FOut.toStdString();
    EXPECT_TRUE(FOut.contains(QStringLiteral("\t模板1(1)\t1\t1"))) << FOut.toStdString();
    // Still a single file: identical picture bytes reuse logo.png instead of writing logo(1).png.
    EXPECT_EQ(Files(other.file("WaterImages")), QStringList{"logo.png"});
    EXPECT_EQ(Preview({"--template", QStringLiteral("模板1(1)")}), home);
}

// A different picture of the same name in WaterImages is never replaced: the imported one
// takes another name and still draws as at home.
TEST_F(TemplateFileTest, APictureOfTheSameNameIsNeverReplaced) {
    const QImage home = Preview({});
    TempHome other;
    QDir().mkpath(other.file("WaterImages"));
    // "mine" is not even an image; the check below proves these bytes survive the import.
    WriteFile(other.file("WaterImages/logo.png"), "mine");
    ASSERT_EQ(Run("template", {"import", FFile, "--name", QStringLiteral("店铺")}), 0) << FErr.toStdString();
    EXPECT_EQ(Bytes(other.file("WaterImages/logo.png")), "mine");
    // Files lists in sorted order, and '(' sorts before '.', hence logo(1).png first.
    EXPECT_EQ(Files(other.file("WaterImages")), (QStringList{"logo(1).png", "logo.png"}));
    EXPECT_EQ(Preview({"--template", QStringLiteral("店铺")}), home);
}

// Extra members both at the root and inside "template" must not make the import fail.
TEST_F(TemplateFileTest, UnknownMembersAreIgnored) {
    QJsonObject root = FileJson();
    root.insert("comment", "from a newer build");
    QJsonObject t = root.value("template").toObject();
    t.insert("SomeFutureColumn", 3);
    root.insert("template", t);
    WriteFile(FFile, QJsonDocument(root).toJson());
    TempHome other;
    EXPECT_EQ(Run("template", {"import", FFile}), 0) << FErr.toStdString();
}

// Make receives a valid exported root and returns the bytes to write as FFile; Name becomes the
// test's suffix.
struct TRefusedCase {
    const char* Name;
    QByteArray (*Make)(QJsonObject root);
};

QByteArray Doc(const QJsonObject& o) {
    return QJsonDocument(o).toJson();
}
// Taken by value, so the caller's object keeps the key.
QJsonObject Without(QJsonObject o, const char* key) {
    o.remove(QLatin1String(key));
    return o;
}

// Each case breaks exactly one thing in an otherwise valid export.
const TRefusedCase kRefused[] = {
    {"NotJson", [](QJsonObject) { return QByteArray("这不是 JSON"); }},
    {"OtherJson", [](QJsonObject) { return QByteArray(R"({"name": "模板1", "marks": []})"); }},
    {"NewerVersion",
     [](QJsonObject r) {
         r.insert("version", 2);
         return Doc(r);
     }},
    {"MissingTemplateColumn",
     [](QJsonObject r) {
         r.insert("template", Without(r.value("template").toObject(), "BAlpha"));
         return Doc(r);
     }},
    {"MissingMarkColumn",
     [](QJsonObject r) {
         QJsonArray a = r.value("textMarks").toArray();
         // Relies on the export holding at least one text mark, since a[0] is read unchecked.
         a[0] = Without(a[0].toObject(), "FSize");
         r.insert("textMarks", a);
         return Doc(r);
     }},
    {"ColumnOfTheWrongKind",
     [](QJsonObject r) {
         QJsonObject t = r.value("template").toObject();
         // A string where the exported value is of another JSON kind.
         t.insert("Border", "yes");
         r.insert("template", t);
         return Doc(r);
     }},
    {"PictureThatDoesNotDecode",
     [](QJsonObject r) {
         QJsonArray a = r.value("imageMarks").toArray();
         QJsonObject m = a[0].toObject();
         m.insert("picture", QJsonObject{{"fileName", "logo.png"},
                                         {"base64", QString(QByteArray("\x89PNG broken").toBase64())}});
         a[0] = m;
         r.insert("imageMarks", a);
         return Doc(r);
     }},
    {"PictureNameReachingOut",
     [](QJsonObject r) {
         QJsonArray a = r.value("imageMarks").toArray();
         QJsonObject m = a[0].toObject();
         QJsonObject p = m.value("picture").toObject();
         // A picture name with parent steps, which must never decide where a file is written.
         p.insert("fileName", "../../evil.png");
         m.insert("picture", p);
         a[0] = m;
         r.insert("imageMarks", a);
         return Doc(r);
     }},
};

// SetUp still runs for each parameter, so every case starts from a fresh export.
class RefusedTemplateFile : public TemplateFileTest, public ::testing::WithParamInterface<TRefusedCase> {};

TEST_P(RefusedTemplateFile, LeavesTheStoreUntouched) {
    WriteFile(FFile, GetParam().Make(FileJson()));
    // The store's bytes and picture list are taken before the import so any write at all is
    // caught.
    const QByteArray store = Bytes(FHome.file(kDbFileName));
    const QStringList pictures = Files(FHome.file("WaterImages"));
    // Refusal is exit code 2, distinct from success 0.
    EXPECT_EQ(Run("template", {"import", FFile}), 2);
    EXPECT_FALSE(FErr.trimmed().isEmpty());
    // Three lowercase-led Latin words in a row would mean an English message leaked through.
    EXPECT_FALSE(FErr.contains(QRegularExpression("[A-Za-z]{3,} [a-z]{3,} [a-z]{3,}")))
        << "Chinese: " << FErr.toStdString();
    EXPECT_EQ(Bytes(FHome.file(kDbFileName)), store);
    EXPECT_EQ(Files(FHome.file("WaterImages")), pictures);
    // The escaping picture name must not have created a file next to the program data.
    EXPECT_FALSE(QFile::exists(FData.path() + "/evil.png"));
    // Nor is it drawn from directly.
    EXPECT_EQ(Run("stamp", {"--template-file", FFile, "-o", FData.path() + "/out", FImage}), 2);
    EXPECT_FALSE(QFile::exists(FData.path() + "/out"));
}

// Test names come from each case's Name.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedTemplateFile, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
