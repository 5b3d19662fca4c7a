/*
 * Gathers what a watermark may print about a photo. EXIF tags are read first, and the file's name,
 * modification time and today's date are read after them. ReadPhotoInfo runs the two readers in
 * that order, so a file time only fills a Taken the EXIF left empty. Exiv2 errors are caught, so a
 * damaged block still yields the file fields.
 */
#include "support/PhotoInfo.h"
#include "support/ImageDecode.h"
#include "support/ImageMetadata.h"
#include <QFileInfo>
#include <QTimeZone>
#include <exiv2/exiv2.hpp>
#include <mutex>

namespace {

// The library writes its warnings about odd files to standard error: not ours to show.
void Quiet() {
    static std::once_flag once;
    std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

QString Text(const Exiv2::ExifData& d, const char* key) {
    const auto it = d.findKey(Exiv2::ExifKey(key));
    // A missing key or a tag with no values gives an empty string, which the callers treat as not
    // known.
    if (it == d.end() || it->count() == 0) return {};
    // Camera makers pad with blanks and NULs.
    QString s = QString::fromUtf8(it->toString().c_str());
    // QString::trimmed does not count NUL as space, so trailing NULs are cut here first.
    while (!s.isEmpty() && (s.back().isSpace() || s.back() == QChar(0)))
        s.chop(1);
    return s.trimmed();
}

double Number(const Exiv2::ExifData& d, const char* key) {
    const auto it = d.findKey(Exiv2::ExifKey(key));
    if (it == d.end() || it->count() == 0) return 0;
    // Only the first value is used. A zero denominator, or a value that is not positive, gives 0,
    // meaning not known. For example, 1/250 gives 0.004.
    const Exiv2::Rational r = it->toRational(0);
    if (r.second == 0) return 0;
    const double v = double(r.first) / double(r.second);
    return v > 0 ? v : 0;
}

// "2026:10:03 14:07:55" as the camera's own clock showed it.
QDateTime Stamp(const QString& text) {
    // Only the first 19 characters are parsed, so anything after the seconds is ignored.
    const QDateTime t = QDateTime::fromString(text.left(19), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    return t.isValid() ? t : QDateTime();
}

} // namespace

void ReadExifFields(const QByteArray& exifTiff, TPhotoInfo& info) {
    // A TIFF header alone takes 8 bytes: the byte order, the magic number and the first offset.
    if (exifTiff.size() < 8) return;
    Quiet();
    Exiv2::ExifData d;
    try {
        Exiv2::ExifParser::decode(d, reinterpret_cast<const Exiv2::byte*>(exifTiff.constData()),
                                  uint32_t(exifTiff.size()));
    } catch (...) { // a damaged block says nothing
        return;
    }
    // Each field is stored as soon as it is read, so a throw keeps the fields already filled.
    try {
        QDateTime taken = Stamp(Text(d, "Exif.Photo.DateTimeOriginal"));
        if (!taken.isValid()) taken = Stamp(Text(d, "Exif.Image.DateTime"));
        if (taken.isValid()) info.Taken = taken;
        if (const QString s = Text(d, "Exif.Image.Make"); !s.isEmpty()) info.Make = s;
        if (const QString s = Text(d, "Exif.Image.Model"); !s.isEmpty()) info.Model = s;
        if (const QString s = Text(d, "Exif.Photo.LensModel"); !s.isEmpty()) info.Lens = s;
        if (const double v = Number(d, "Exif.Photo.FNumber"); v > 0) info.FNumber = v;
        if (const double v = Number(d, "Exif.Photo.ExposureTime"); v > 0) info.Exposure = v;
        // Rounds to the nearest whole number: 199.6 becomes 200.
        if (const double v = Number(d, "Exif.Photo.ISOSpeedRatings"); v > 0) info.Iso = int(v + 0.5);
        if (const double v = Number(d, "Exif.Photo.FocalLength"); v > 0) info.FocalMm = v;
        if (const double v = Number(d, "Exif.Photo.FocalLengthIn35mmFilm"); v > 0)
            info.Focal35Mm = int(v + 0.5);
    } catch (...) { // a tag of an unexpected type: the rest stays as read
    }
}

void ReadFileFields(const QString& path, TPhotoInfo& info) {
    const QFileInfo fi(path);
    info.Title = fi.completeBaseName();
    // Runs after the EXIF reading, so the modification time is only a fallback.
    if (!info.Taken.isValid()) {
        const QDateTime m = fi.lastModified();
        if (m.isValid()) info.Taken = m;
    }
    if (!info.Today.isValid()) info.Today = QDate::currentDate();
}

TPhotoInfo ReadPhotoInfo(const QString& path, const QByteArray& data, const QSize& upright) {
    TPhotoInfo info;
    ReadExifFields(ExifOfImageData(data), info);
    ReadFileFields(path, info);
    info.Upright = upright;
    return info;
}

TPhotoInfo ReadPhotoInfoOfFile(const QString& path, const QSize& upright) {
    QByteArray data;
    // On a read error the bytes stay empty, and the name and date are still filled.
    try {
        data = ReadImageFileBytes(path);
    } catch (const TImageDecodeError&) { // metadata never fails an image
    }
    return ReadPhotoInfo(path, data, upright);
}
