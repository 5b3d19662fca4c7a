#pragma once
// The small record every output carries in its own metadata, saying what made it: the
// source's file name, a digest of the source's bytes and a digest of the template. A rerun
// reads it to tell its own earlier outputs from photos, so it neither stamps a picture
// twice nor leaves a photo twice after a kill between an output and its source's removal.
//
// Where it sits, so that a read of the file's head finds it and decoders, EXIF readers and
// viewers pass over it:
//   JPEG  an APP9 segment of its own (identifier "QuillmarkStamp"), right after SOI and
//         the JFIF APP0. Never APP1: a run copies a source's APP1 segments into its
//         outputs, and a record must never come over from a source.
//   PNG   a tEXt chunk, keyword "QuillmarkStamp", right after IHDR.
//   GIF   an application extension ("QUILLMRK" "ST1") after the header and global colour
//         table (and after a loop extension that follows them), before the first image.
//   WebP  a "QMST" chunk right after VP8X (and its ICCP); a simple file gains VP8X.
//   TIFF  the private tag 65234 (ASCII) in the first directory, which is copied to the
//         end of the file with the tag added; the header points at the copy. Classic TIFF.
//   BMP   none.
// The record itself is short versioned text: "1;<percent-encoded UTF-8 name>;<hex>;<hex>".
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

struct TStampRecord {
    QString SourceName;        // the source's file name, without its folder
    QByteArray SourceDigest;   // StampDigest of the source file's bytes
    QByteArray TemplateDigest; // StampDigest of the template that stamped it
    bool operator==(const TStampRecord&) const = default;
};

// The digest used for both: BLAKE2b-256 (32 bytes). A source is hashed whole on every
// run, and Qt's BLAKE2b does 12 MB in about 25 ms where its SHA-256 takes about 70.
QByteArray StampDigest(QByteArrayView bytes);
// The same digest of a file's bytes, read as a stream (a large TIFF is never held twice).
// Nullopt when it cannot be read.
std::optional<QByteArray> StampDigestOfFile(const QString& path);

// Adds the record to an encoded file of `format` (a TOutputFormat), in place. False, with
// the bytes unchanged, for BMP (which has no place for it), an unknown format, bytes that
// are not a well-formed file of that format at the places touched, or a record with an
// empty name or digest or a digest of more than 64 bytes.
bool AddStampRecord(QByteArray& encoded, int format, const TStampRecord& r);

// The record of a file from its bytes; the head is enough for every kind but TIFF, whose
// record sits in the first directory at the end of the file. Nullopt when there is none,
// the bytes are damaged or cut short before it, or it is of a version this program cannot
// read.
std::optional<TStampRecord> FindStampRecord(QByteArrayView head);

// The same from a file on disk: regular files only (a FIFO or device is never opened, nor
// a link followed at the last step), reading only the few blocks the walk needs. Never
// throws; nullopt when there is none or the file cannot be read.
std::optional<TStampRecord> ReadStampRecord(const QString& path);
