#pragma once
// What a text watermark may say about the photo it is drawn on: the file's name, when and
// with what it was taken, its size. Read per image; a value the photo lacks stays empty.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QSize>
#include <QString>

struct TPhotoInfo {
    QString Title;   // the file name without its extension
    QDateTime Taken; // DateTimeOriginal, else DateTime, else the file's modification time
    QString Make, Model, Lens;
    double FNumber = 0;  // 0: not known
    double Exposure = 0; // seconds; 0: not known
    int Iso = 0;
    double FocalMm = 0;
    int Focal35Mm = 0; // the 35 mm equivalent; 0: not known
    QSize Upright;     // the picture as the user sees it
    QDate Today;       // the day of the run
};

// Fills the shooting data from an EXIF block (the TIFF structure: "II*\0" or "MM\0*"). A
// block that cannot be read, or tags it lacks, leave those fields as they were: metadata
// never fails an image.
void ReadExifFields(const QByteArray& exifTiff, TPhotoInfo& info);

// Title, modification time (as the fallback of Taken) and today's date of a file.
void ReadFileFields(const QString& path, TPhotoInfo& info);

// Everything at once for a source whose bytes are at hand: its EXIF, its file, its upright size.
TPhotoInfo ReadPhotoInfo(const QString& path, const QByteArray& data, const QSize& upright);
// The same reading the file itself (within the decode's limits); a file that cannot be
// read gives what its name and the day tell.
TPhotoInfo ReadPhotoInfoOfFile(const QString& path, const QSize& upright);
