// quillmark preview: a stored template drawn onto an image, written as a file; and the
// clear failures with a non-zero exit.
#include "app/PreviewCommand.h"
#include "TempHome.h"
#include "store/DataMod.h"
#include "store/Records.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets a fresh TempHome program folder; FOut and FErr collect what the last Run wrote,
// and FImage is the 1000 x 750 white photo made in SetUp that every run draws on.
class PreviewCommandTest : public ::testing::Test {
  protected:
    TempHome FHome;
    QString FOut, FErr;
    QString FImage;

    void SetUp() override {
        QImage img(1000, 750, QImage::Format_RGB32);
        img.fill(Qt::white);
        FImage = FHome.file(QStringLiteral("photo.png"));
        ASSERT_TRUE(img.save(FImage));
    }

    // 模板1: the default text mark (black, top-left) and a border; 模板2: empty.
    void MakeStore() {
        TDm dm;
        QString err;
        ASSERT_TRUE(dm.PrepareDatabase(FHome.file(kDbFileName), err)) << err.toStdString();
        const qint32 first = CreateTemplet(dm, err);
        ASSERT_NE(first, 0) << err.toStdString();
        TTemplateState st;
        ASSERT_NE(CreateFontMark(dm, st, first, -1, err), 0) << err.toStdString();
        QSqlQuery q(dm.Connection());
        // Border, BColor and BAlpha give the template an opaque border; PD1 (10,10) and PD2
        // (348,259) mark the rectangle the tests scan for ink, and PD3 (358,269) equals the
        // preview size the tests expect.
        ASSERT_TRUE(
            q.prepare(QStringLiteral("UPDATE templet SET Border=?, BColor=?, BAlpha=?, PD1X=?, PD1Y=?, "
                                     "PD2X=?, PD2Y=?, PD3X=?, PD3Y=? WHERE ID=?")));
        // Values bind in the order of the placeholders, so the template's ID comes last for the
        // WHERE clause.
        for (const QVariant& v :
             {QVariant(-1), QVariant(0x0000FF), QVariant(255), QVariant(10.0), QVariant(10.0),
              QVariant(348.0), QVariant(259.0), QVariant(358.0), QVariant(269.0), QVariant(first)})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec());
        // The second template gets no mark and no border, so drawing it leaves the canvas white.
        ASSERT_NE(CreateTemplet(dm, err), 0) << err.toStdString();
        // The store is closed so that RunPreviewCommand opens the database file on its own.
        ASSERT_TRUE(dm.CloseDatabase(err));
    }

    // QTextStream buffers, so both streams are flushed before returning; otherwise FOut and FErr
    // could still be empty when the test reads them.
    int Run(const QStringList& args) {
        FOut.clear();
        FErr.clear();
        QTextStream out(&FOut), err(&FErr);
        const int code = RunPreviewCommand(args, out, err);
        out.flush();
        err.flush();
        return code;
    }

    // Compares whole ARGB values, alpha included, so opaque white must be given as 0xFFFFFFFF.
    static int Count(const QImage& img, QRgb colour) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixel(x, y) == colour;
        return n;
    }
};

} // namespace

TEST_F(PreviewCommandTest, DefaultTemplateOnThePreviewCanvas) {
    MakeStore();
    const QString out = FHome.file(QStringLiteral("out.png"));
    ASSERT_EQ(Run({FImage, QStringLiteral("-o"), out}), 0) << FErr.toStdString();
    // The printed summary is expected to include the canvas width.
    EXPECT_TRUE(FOut.contains(QStringLiteral("358")));
    const QImage img(out);
    ASSERT_EQ(img.size(), QSize(358, 269));
    // The red border around the kept rectangle, and the text's ink inside it.
    EXPECT_EQ(img.pixel(2, 100), 0xFFFF0000u);
    EXPECT_EQ(img.pixel(200, 264), 0xFFFF0000u);
    int ink = 0;
    // Counts dark pixels (grey below 100) inside PD1..PD2 on a white photo; more than 20 means the
    // text mark was drawn.
    for (int y = 10; y < 259; ++y)
        for (int x = 10; x < 348; ++x)
            ink += qGray(img.pixel(x, y)) < 100;
    EXPECT_GT(ink, 20);
}

TEST_F(PreviewCommandTest, FullSizeAndNamedTemplate) {
    MakeStore();
    const QString out = FHome.file(QStringLiteral("full.png"));
    ASSERT_EQ(Run({FImage, QStringLiteral("--full"), QStringLiteral("-o"), out}), 0) << FErr.toStdString();
    // With --full the output keeps the photo's own 1000 x 750 instead of the preview size.
    EXPECT_EQ(QImage(out).size(), QSize(1000, 750));

    ASSERT_EQ(Run({FImage, QStringLiteral("-o"), out, QStringLiteral("--template"), QStringLiteral("模板2")}),
              0)
        << FErr.toStdString();
    const QImage plain(out);
    // All 358 x 269 pixels stay white: the empty template adds neither ink nor border.
    EXPECT_EQ(Count(plain, 0xFFFFFFFF), 358 * 269);
}

TEST_F(PreviewCommandTest, FailuresAreExplainedWithANonZeroExit) {
    MakeStore();
    const QString out = FHome.file(QStringLiteral("out.png"));
    // An unknown template name fails with exit code 1, and the name is repeated in the error.
    EXPECT_EQ(
        Run({FImage, QStringLiteral("-o"), out, QStringLiteral("--template"), QStringLiteral("没有这个")}),
        1);
    EXPECT_TRUE(FErr.contains(QStringLiteral("没有这个")));

    const QString missing = FHome.file(QStringLiteral("missing.jpg"));
    EXPECT_EQ(Run({missing, QStringLiteral("-o"), out}), 1);
    EXPECT_TRUE(FErr.contains(missing));

    const QString nowhere = FHome.file(QStringLiteral("no/such/folder/out.png"));
    EXPECT_EQ(Run({FImage, QStringLiteral("-o"), nowhere}), 1);
    EXPECT_TRUE(FErr.contains(nowhere));

    const QString broken = FHome.file(QStringLiteral("broken.png"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    EXPECT_EQ(Run({broken, QStringLiteral("-o"), out}), 1);
    EXPECT_TRUE(FErr.contains(broken));
    // Every run in this test failed, so out must still be absent.
    EXPECT_FALSE(QFile::exists(out)) << "nothing is written when drawing fails";
}

// The output is renamed over OUT: a FIFO, a folder, a link to a FIFO, or the input picture
// under another name must never be replaced.
TEST_F(PreviewCommandTest, OnlyARegularFileOtherThanTheInputIsReplaced) {
    MakeStore();
    const QByteArray fifo = QFile::encodeName(FHome.file(QStringLiteral("pipe.png")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const QString folder = FHome.file(QStringLiteral("folder.png"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString link = FHome.file(QStringLiteral("link.png"));
    ASSERT_TRUE(QFile::link(QFile::decodeName(fifo), link));
    const QString hardLink = FHome.file(QStringLiteral("same.png"));
    // A hard link shares the input's inode, so writing to it would overwrite the input photo.
    ASSERT_EQ(::link(QFile::encodeName(FImage).constData(), QFile::encodeName(hardLink).constData()), 0);
    ASSERT_TRUE(QDir().mkdir(FHome.file(QStringLiteral("sub"))));
    // Spelled differently, but this path resolves to FImage itself.
    const QString roundabout = FHome.file(QStringLiteral("sub/../photo.png"));

    QFile in(FImage);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray original = in.readAll();
    in.close();

    // Each of the five targets is refused with exit code 1, and the error names it as given.
    for (const QString& out : {QFile::decodeName(fifo), folder, link, hardLink, roundabout}) {
        EXPECT_EQ(Run({FImage, QStringLiteral("-o"), out}), 1) << out.toStdString();
        EXPECT_TRUE(FErr.contains(out)) << FErr.toStdString();
    }
    struct stat st {};
    ASSERT_EQ(::stat(fifo.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The input's bytes are unchanged after all five refused runs.
    EXPECT_EQ(in.readAll(), original);

    // A regular file is replaced as before.
    const QString old = FHome.file(QStringLiteral("old.png"));
    // Makes an empty regular file, which the run then replaces with a 358 x 269 preview.
    QFile(old).open(QIODevice::WriteOnly);
    EXPECT_EQ(Run({FImage, QStringLiteral("-o"), old}), 0) << FErr.toStdString();
    EXPECT_EQ(QImage(old).size(), QSize(358, 269));
}

// A fresh program folder gets its store as the window's first start makes it; with no
// template in it the preview is refused with a hint, and nothing is drawn.
TEST_F(PreviewCommandTest, AFreshFolderGetsItsStoreAndAsksForATemplate) {
    const QString out = FHome.file(QStringLiteral("out.png"));
    // A folder with no template fails with exit code 2, not 1, and still gets its store file
    // created.
    EXPECT_EQ(Run({FImage, QStringLiteral("-o"), out}), 2);
    EXPECT_TRUE(FErr.contains(kDbFileName)) << FErr.toStdString();
    EXPECT_TRUE(FErr.contains(QStringLiteral("没有可用的水印模板"))) << FErr.toStdString();
    EXPECT_TRUE(QFile::exists(FHome.file(kDbFileName)));
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(PreviewCommandTest, UsageAndHelp) {
    // Help exits 0; usage mistakes (no -o, two inputs, an unknown option) exit 2.
    EXPECT_EQ(Run({QStringLiteral("--help")}), 0);
    EXPECT_TRUE(FOut.contains(QStringLiteral("quillmark preview")));
    EXPECT_EQ(Run({FImage}), 2);
    EXPECT_TRUE(FErr.contains(QStringLiteral("-o")));
    EXPECT_EQ(Run({FImage, FImage, QStringLiteral("-o"), QStringLiteral("x.png")}), 2);
    EXPECT_EQ(Run({FImage, QStringLiteral("--bogus"), QStringLiteral("-o"), QStringLiteral("x.png")}), 2);
}
