#pragma once
// What a picture file says about itself besides its pixels: its EXIF block and the turn
// its pixels are stored in. Found by walking the file's structure with every length
// checked against the data, never by a byte search. Safe to call from any thread.
#include <QByteArray>
#include <QByteArrayView>
#include <functional>

// The TIFF-structured EXIF block ("II*\0" or "MM\0*" and what follows) of a picture: the
// first "Exif" APP1 of a JPEG, the eXIf chunk of a PNG (before its image data), the EXIF
// chunk of a WebP, the Exif item of a HEIF or AVIF picture, and for a TIFF that has EXIF
// or GPS directories the tags of its first directory that describe the photo (camera,
// date, orientation, those directories) rebuilt into a block of their own. Empty when
// there is none or the file is damaged there.
QByteArray ExifOfImageData(const QByteArray& data);

// The Orientation tag (0x0112) of the first directory of an EXIF block: 1..8, and 1 when
// it is missing, zero, out of range or the block is damaged.
int ExifOrientation(QByteArrayView tiff);

// Sets the Orientation tag in place (only its value bytes change). False, with the block
// untouched, when it has no such tag.
bool SetExifOrientation(QByteArray& tiff, int orientation);

// Sets every tiff:Orientation of an XMP packet (attribute or element) to 1, in place: one
// digit for another, so the packet keeps its length. False when there is none to change.
bool SetXmpOrientationUpright(QByteArray& xmp);

// The turn the stored pixels of a picture ask for (1..8): from the EXIF of a JPEG, PNG or
// WebP, or the first directory of a TIFF. Always 1 for HEIF and AVIF, whose decoder turns
// the picture itself, and for kinds without EXIF. `read(pos, length, out)` gives up to
// `length` bytes from `pos` (fewer at the end of the data), so a file is never read whole
// for it.
using TMetaReadAt = std::function<qint64(qint64 pos, qint64 length, char* out)>;
int StoredOrientationAt(const TMetaReadAt& read);
int StoredOrientation(const QByteArray& data);
