#pragma once
// One source image rendered for output: decoded, fitted to the output size, the template
// drawn, encoded in the run's format. An animated GIF written as GIF and a multi-page TIFF
// written as TIFF keep every frame, each stamped alike; written in another format, a
// source keeps its first frame only, and the result says so.
#include "output/RunPlan.h"
#include "support/ImageDecode.h"
#include <QByteArray>
#include <QSize>
#include <QString>
#include <cstdint>

class QThreadPool;

struct TEncodedImage {
    QByteArray Bytes;
    int Format = 0;
    QSize Size;           // of the first frame (a TIFF's pages may differ)
    int SourceFrames = 1; // frames or pages the source holds
    int Frames = 1;       // frames or pages written: SourceFrames, or 1 in another format
};
// Throws the TError family with a readable message when the image fails: TImageDecodeError
// when the source cannot be read, TRenderError when drawing or encoding fails.
// `stamp`, when given, receives the stamp of the file version that was read. Text marks
// are blurred with helpers from `pool` when one is given.
TEncodedImage RenderOutputImage(const QString& source, const TRunPlan& plan, std::uint32_t seed,
                                TImageFileStamp* stamp = nullptr, QThreadPool* pool = nullptr);
