#pragma once
// One source image rendered for output: decoded, fitted to the output size, the template
// drawn, encoded in the run's format.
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
    QSize Size;
    int SourceFrames = 1; // frames or pages the source holds
    int Frames = 1;       // frames or pages written
};
// Throws (TRenderError, TImageDecodeError) with a readable message when the image fails.
// `stamp`, when given, receives the stamp of the file version that was read. Text marks
// are blurred with helpers from `pool` when one is given.
TEncodedImage RenderOutputImage(const QString& source, const TRunPlan& plan, std::uint32_t seed,
                                TImageFileStamp* stamp = nullptr, QThreadPool* pool = nullptr);
