// The watermark picture: choosing it, its copy in WaterImages, showing and removing it.
#include "EditorFixture.h"

#include "support/WaterImages.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

// Writes a solid-colour PNG of the given size to path and returns the same path, so a call can be
// passed straight to Choose; a failed save is recorded as a test failure, but the path is still
// returned.
QString MakePicture(const QString& path, int w, int h, QColor color) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    EXPECT_TRUE(img.save(path, "PNG")) << path.toStdString();
    return path;
}

} // namespace

// Pictures is a temporary folder holding the source images for each test, and the helpers read
// back what the editor stored and what it drew.
class WaterImageTest : public EditorFixture {
  protected:
    QTemporaryDir Pictures;
    // Reads IPath from the img row of the current image watermark, so the checks see what was
    // written to the store rather than the record in memory.
    QString IPath() { return Stored("img", CurrentId(vkImage), "IPath").toString(); }
    // Gives the size of the picture drawn in imgWImage, or an empty size when the label holds no
    // pixmap.
    QSize Shown() {
        const QPixmap pm = Find<QLabel>("imgWImage")->pixmap();
        if (pm.isNull()) return {};
        // The picture sits at the top-left of the box: measure the opaque part.
        const QImage img = pm.toImage();
        // Width counts opaque pixels along the top row and height counts them down the left
        // column; the first transparent pixel of the box ends each count.
        int w = 0, h = 0;
        while (w < img.width() && qAlpha(img.pixel(w, 0)) > 0)
            ++w;
        while (h < img.height() && qAlpha(img.pixel(0, h)) > 0)
            ++h;
        return {w, h};
    }
    // Queues file as the answer of the fake file dialog, then clicks btnISel, so the editor takes
    // the file as if it had been picked.
    void Choose(const QString& file) {
        Ui.Files.push_back(file);
        Click("btnISel");
    }
};

TEST_F(WaterImageTest, ChosenPictureIsCopiedAndShownShrunkToTheBox) {
    MakeTemplate(0, 1);
    const QString src = MakePicture(Pictures.filePath("logo.png"), 540, 135, Qt::red);
    // Reset here so that the check below counts only the redraws caused by this one choice.
    Redraws = 0;
    Choose(src);
    const QString copy = WaterImagesDir() + "logo.png";
    EXPECT_EQ(IPath(), copy);
    EXPECT_EQ(St().ImagesInfoList[0]->IPath, copy);
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_EQ(Shown(), QSize(270, 68)) << "540x135 at half size, 67.5 rounded away from zero";
    EXPECT_EQ(Redraws, 1);

    // A small picture is not enlarged.
    Choose(MakePicture(Pictures.filePath("small.png"), 40, 30, Qt::blue));
    EXPECT_EQ(Shown(), QSize(40, 30));

    // Clearing the picture empties IPath and the label, but the copy in WaterImages is kept, as
    // the check below shows.
    Click("btnIDelWater");
    EXPECT_EQ(IPath(), QString());
    EXPECT_TRUE(Find<QLabel>("imgWImage")->pixmap().isNull());
    EXPECT_TRUE(QFile::exists(WaterImagesDir() + "small.png")) << "the copy stays";
    EXPECT_TRUE(Ui.Messages.empty()) << Ui.LastText().toStdString();
}

TEST_F(WaterImageTest, ADifferentPictureOfTheSameNameGetsItsOwnCopy) {
    // Two image watermarks are made so that each one can hold its own picture named mark.png.
    MakeTemplate(0, 2);
    QDir().mkpath(Pictures.filePath("a"));
    QDir().mkpath(Pictures.filePath("b"));
    Choose(MakePicture(Pictures.filePath("a/mark.png"), 20, 20, Qt::red));
    const QString first = IPath();
    // The bytes of the first copy are kept so that a later check can show the second pick did not
    // overwrite them.
    const QByteArray firstBytes = [&] {
        QFile f(first);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    SelectRow("grdtvImage", 0);
    Choose(MakePicture(Pictures.filePath("b/mark.png"), 30, 30, Qt::green));
    // Same name with different content: the copy takes the (1) suffix instead of replacing
    // mark.png.
    EXPECT_EQ(IPath(), WaterImagesDir() + "mark(1).png");
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), firstBytes) << "the other watermark keeps its picture";

    // The same picture again reuses its copy; a picture already in WaterImages stays there.
    Choose(Pictures.filePath("a/mark.png"));
    EXPECT_EQ(IPath(), first);
    Choose(WaterImagesDir() + "mark(1).png");
    EXPECT_EQ(IPath(), WaterImagesDir() + "mark(1).png");
    // Only mark.png and mark(1).png remain, so neither repeated choice made a third copy.
    EXPECT_EQ(QDir(WaterImagesDir()).entryList(QDir::Files).size(), 2);
}

TEST_F(WaterImageTest, BrokenOrMissingPictureIsReportedAndKeepsWhatWasThere) {
    MakeTemplate(0, 1);
    Choose(MakePicture(Pictures.filePath("good.png"), 10, 10, Qt::red));
    const QString good = IPath();

    // A file with a .png name that holds text, so loading it as a picture fails.
    QFile junk(Pictures.filePath("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is no picture");
    junk.close();
    Choose(junk.fileName());
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Ui.Messages[0].icon, TMsgIcon::Information);
    EXPECT_EQ(IPath(), good);
    EXPECT_FALSE(QFile::exists(WaterImagesDir() + "junk.png"));

    // A watermark whose copy has gone: the message comes when it becomes current, and the
    // controls still show its own values.
    Find<TSpinEdit>("SEdtIAlpha")->setValue(33);
    // A second watermark with alpha 99 is added and becomes current; returning to row 0 must bring
    // back the first watermark's 33.
    Click("btnIAdd");
    Find<TSpinEdit>("SEdtIAlpha")->setValue(99);
    // Removing the copy before the switch makes the picture load fail at the moment the watermark
    // becomes current.
    ASSERT_TRUE(QFile::remove(good));
    SelectRow("grdtvImage", 0);
    ASSERT_EQ(Ui.Messages.size(), 2u);
    EXPECT_TRUE(Ui.Messages[1].text.contains("good.png"));
    EXPECT_EQ(Find<TSpinEdit>("SEdtIAlpha")->value(), 33);
    EXPECT_TRUE(Find<QLabel>("imgWImage")->pixmap().isNull());
}

TEST_F(WaterImageTest, AFifoOrADeviceIsRefusedWithoutReadingIt) {
    MakeTemplate(0, 1);
    Choose(MakePicture(Pictures.filePath("good.png"), 10, 10, Qt::red));
    const QString good = IPath();
    const QString fifo = Pictures.filePath("pipe.png");
    // A named pipe with a .png name. Opening it for reading blocks while no writer is present, so
    // the editor has to refuse it before it opens it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // /dev/zero is a character device that yields bytes without end; it must be refused in the
    // same way as the pipe.
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        const size_t before = Ui.Messages.size();
        Choose(path); // would hang on the FIFO or read without end from the device
        ASSERT_EQ(Ui.Messages.size(), before + 1) << path.toStdString();
        EXPECT_EQ(IPath(), good);
    }
}
