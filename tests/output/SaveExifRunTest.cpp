// "保存原JPG文件的 EXIF 信息" in a real run: a camera photo's EXIF comes along into the JPEG
// and WebP outputs, saying Orientation 1 since the picture is written upright; with the
// option off the outputs carry none.
#include "output/OutputRun.h"
#include "testsupport/TestPhotos.h"

#include "testsupport/TestMarks.h"

#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <string>

namespace {

// The EXIF tags of a file as the library a camera's files are read with sees them; empty
// when it has none.
std::map<std::string, std::string> ExifOf(const QString& path) {
    // Maps each tag's dotted Exiv2 key to Exiv2's text for its value, so the checks below can
    // compare plain strings such as "1" for Orientation.
    std::map<std::string, std::string> tags;
    try {
        auto image = Exiv2::ImageFactory::open(path.toStdString());
        image->readMetadata();
        for (const Exiv2::Exifdatum& d : image->exifData())
            tags[d.key()] = d.toString();
    } catch (const std::exception& e) {
        // A file Exiv2 cannot open or parse becomes a test failure instead of an exception, and
        // the caller gets whatever tags were read before the throw, usually none.
        ADD_FAILURE() << path.toStdString() << ": " << e.what();
    }
    return tags;
}

// A camera photo: 64 by 48 pixels stored, turned a quarter clockwise by its EXIF.
void MakeCameraPhoto(const QString& path) {
    // Stored 64 wide and 48 high; the Orientation 6 set below makes a viewer show it 48 by 64, the
    // size the run's output must have once written upright.
    MakePhoto(path, 1, {64, 48});
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    Exiv2::ExifData& d = image->exifData();
    d["Exif.Image.Make"] = std::string("QuillCam");
    d["Exif.Image.Model"] = std::string("QC-1");
    // A uint16_t value is stored as an unsigned short, the type Exiv2 then prints back as plain
    // digits.
    d["Exif.Image.Orientation"] = uint16_t(6);
    d["Exif.Photo.DateTimeOriginal"] = std::string("2024:05:06 07:08:09");
    // The tags go into the file on disk only here; until then they exist only in the in-memory
    // metadata.
    image->writeMetadata();
}

struct TExifCase {
    const char* Name;
    bool SaveExif;
    // Fed to UDFormat with UDSelFormat false, so it picks an entry of the format list instead of
    // following the source's own format.
    int Format; // cbbFormat: 0 JPG, 5 WEBP
};

void PrintTo(const TExifCase& c, std::ostream* os) {
    *os << c.Name;
}

class SaveExifRunTest : public ::testing::TestWithParam<TExifCase> {};

TEST_P(SaveExifRunTest, TheOutputCarriesThePhotosExifUpright) {
    const TExifCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = dir.path() + "/src/", out = dir.path() + "/out/";
    MakeCameraPhoto(src + "cam.jpg");
    // If the tags had not reached the source, the checks on the output would prove nothing about
    // the run.
    ASSERT_EQ(ExifOf(src + "cam.jpg")["Exif.Image.Make"], "QuillCam");

    TRunPlan plan;
    plan.WorkDir = dir.path() + "/Images/";
    plan.ErrorListFile = dir.path() + "/error/errorimg.txt";
    plan.Files.push_back({src + "cam.jpg", src});
    plan.Options.SaveExif = c.SaveExif;
    plan.Options.UDSelFormat = false;
    plan.Options.UDFormat = c.Format;
    plan.Options.CQuality = 90;
    plan.Options.BakSource = false;
    // With UDExportDir false the output goes to ExportOtherDir, so out holds the run's one output
    // and nothing else.
    plan.Options.UDExportDir = false;
    plan.Options.ExportOtherDir = out;
    AddTextMark(plan.State, "AB", 12);
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    TCancelToken cancel;
    const TRunResult r = RunOutput(plan, pool, cancel);
    ASSERT_EQ(r.Written, 1) << r.FirstError.toStdString();

    const QStringList outputs = FilesUnder(out);
    ASSERT_EQ(outputs.size(), 1);
    const QString output = out + outputs.first();
    // 48 by 64 is the stored 64 by 48 turned a quarter, so the run applied the source's
    // Orientation to the pixels.
    EXPECT_EQ(QImage(output).size(), QSize(48, 64)) << "written upright";
    const auto tags = ExifOf(output);
    if (!c.SaveExif) {
        // gtest evaluates the streamed message only on failure, so tags.begin() is read only when
        // the map holds at least one tag.
        EXPECT_TRUE(tags.empty()) << tags.size() << " tags, the first " << tags.begin()->first;
        return;
    }
    // A missing tag compares as an empty string, so its absence shows as a mismatch instead of a
    // throw from at().
    EXPECT_EQ(tags.count("Exif.Image.Make") ? tags.at("Exif.Image.Make") : "", "QuillCam");
    EXPECT_EQ(tags.count("Exif.Image.Model") ? tags.at("Exif.Image.Model") : "", "QC-1");
    EXPECT_EQ(tags.count("Exif.Photo.DateTimeOriginal") ? tags.at("Exif.Photo.DateTimeOriginal") : "",
              "2024:05:06 07:08:09");
    EXPECT_EQ(tags.count("Exif.Image.Orientation") ? tags.at("Exif.Image.Orientation") : "", "1")
        << "a viewer must not turn the upright picture again";
}

INSTANTIATE_TEST_SUITE_P(Runs, SaveExifRunTest,
                         ::testing::Values(TExifCase{"JpegKeepsIt", true, 0},
                                           TExifCase{"WebpKeepsIt", true, 5},
                                           TExifCase{"JpegWithoutIt", false, 0},
                                           TExifCase{"WebpWithoutIt", false, 5}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
