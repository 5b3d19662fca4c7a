#pragma once
// Output formats and the encoders that write the finished canvas, and the copy of a
// source's EXIF (a JPEG's APP1 segments: EXIF, XMP) into a JPEG result.
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <memory>

struct TOutputOptions;
class TGifAnimation;
class TTiffPages;

// The format numbers of the settings and of the output name rules (gaps are deliberate).
enum TOutputFormat : int { ofJpeg = 1, ofGif = 3, ofBmp = 4, ofPng = 5, ofTiff = 10, ofWebp = 11 };

// rbOrignFormat by the name alone: by the source's extension, lower-cased: .gif 3, .bmp 4,
// .png 5, .tif and .tiff 10, anything else (.jpg, .jpeg, .tbi, .ali, .webp, none...) JPEG.
int FormatFromSourceName(const QString& source);
// rbOrignFormat: the file's first bytes decide for the kinds only they tell apart: a WebP
// ("RIFF", size, "WEBP") stays WebP, an ISO media picture (HEIF, AVIF: an "ftyp" box
// first) becomes JPEG as it cannot be written, whatever either is called; any other
// source goes by its name (FormatFromSourceName). `head`: the file's bytes, or at least
// its first 12.
int FormatFromSource(const QString& source, QByteArrayView head);
// cbbFormat item 0..5 gives 1, 3, 4, 5, 10, 11; any other item JPEG.
int FormatFromItem(int item);
// The format a run writes for this source under these options, the source's bytes (or
// its first 12) at hand.
int ChooseOutputFormat(const QString& source, QByteArrayView head, const TOutputOptions& o);
// The same by the source's name alone, for where its bytes are not at hand: a WebP so
// chosen is taken for JPEG.
int ChooseOutputFormat(const QString& source, const TOutputOptions& o);
// ".jpg", ".gif", ".bmp", ".png", ".tif", ".webp".
QString FormatExtension(int format);

struct TEncodeOptions {
    int Format = ofJpeg;
    int Quality = 100;    // JPEG and WebP, 0..100 (0 accepted; WebP: 100 is lossless)
    bool TiffLzw = false; // TIFF: LZW, else no compression
};
TEncodeOptions EncodeOptionsFor(int format, const TOutputOptions& o);

// The file bytes of the canvas in the chosen format. The canvas's colour space, when it
// carries an ICC profile, is embedded in JPEG, PNG, TIFF and WebP. For a JPEG, `app1`
// (complete APP1 segments, as CollectApp1Segments returns them) is inserted after the JFIF
// header; for a WebP, `exifTiffBlock` (as ExifBlockOfSource gives it) becomes its EXIF.
// Throws TRenderError with a readable message when encoding fails.
// The canvas is taken as opaque (as the pipeline makes it): RGB32 and ARGB32 pixels are
// written as they are, without an alpha channel and without a converted copy.
QByteArray EncodeCanvas(const QImage& canvas, const TEncodeOptions& o, const QByteArray& app1 = {},
                        const QByteArray& exifTiffBlock = {});

// The EXIF an output that keeps it outside JPEG segments (WebP) carries from its source:
// the block from the TIFF header on, without the "Exif\0\0" that starts it inside a JPEG.
// For a JPEG source, the payload of its first EXIF APP1 segment; empty for other sources
// or when there is none.
QByteArray ExifBlockOfSource(const QByteArray& sourceData);

// An output of several frames or pages, encoded as they come so that only the canvas
// being added is held besides the file so far: an animated GIF (a palette chosen for each
// frame, its delay, the loop count) or a multi-page TIFF (compressed as EncodeCanvas
// would). Canvases are taken as opaque, as by EncodeCanvas. Throws TRenderError.
class TFramesEncoder {
  public:
    // GIF or TIFF only. `loopCount` as Qt's reader gives it: -1 forever, 0 played once,
    // n repeats (GIF only).
    TFramesEncoder(const TEncodeOptions& o, int frameCount, int loopCount);
    ~TFramesEncoder();
    TFramesEncoder(const TFramesEncoder&) = delete;
    TFramesEncoder& operator=(const TFramesEncoder&) = delete;

    // GIF frames all have the size of the first.
    void Add(const QImage& canvas, int delayMs);
    QByteArray Finish();

  private:
    TEncodeOptions FOptions;
    int FLoopCount = 0;
    std::unique_ptr<TGifAnimation> FGif;
    std::unique_ptr<TTiffPages> FTiff;
};

// The APP1 segments (marker, length and data) of a JPEG, in file order, found by walking
// its segments from FF D8 up to the start of scan with every length checked against the
// data. Empty when the data is no JPEG, has no APP1, or is malformed before the scan.
QByteArray CollectApp1Segments(const QByteArray& jpeg);

// Inserts complete segments right after the JFIF APP0 segment of a JPEG (or right after FF
// D8 when its first segment is another). False, with the data left as it was, when it is
// no JPEG, its head is cut short or damaged before the first segment, or the segments are
// not whole APPn segments.
bool InsertApp1Segments(QByteArray& jpeg, const QByteArray& segments);

// Makes APP1 segments (as CollectApp1Segments returns them) say the picture is upright,
// in place: the Orientation tag of each EXIF segment and each tiff:Orientation of an XMP
// one become 1; no other byte changes, nor any length. Outputs are written upright.
void MarkApp1Upright(QByteArray& segments);

// The APP1 segments a JPEG output carries from its source (the file's bytes): a JPEG's
// own APP1 segments (EXIF, XMP), or for the other kinds their EXIF block (see
// ExifOfImageData) in an "Exif" APP1 of its own; all marked upright. Empty when the source
// has none, or its EXIF is too large for one segment.
QByteArray OutputApp1Segments(const QByteArray& source);
