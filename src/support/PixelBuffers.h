#pragma once
// Large pixel buffers kept for the next picture of the same size. A fresh buffer of a
// 12-megapixel photo costs a page fault for every 4 KB the first time it is written, and
// freeing it gives the pages back at once, so a batch would pay that again for every image.
// Safe to use from any thread.
#include <QImage>

// A picture of that size and format (contents undefined) whose buffer comes from the spare
// ones when one fits and goes back to them when the last copy of the image is gone. Small
// pictures are ordinary QImages.
QImage NewReusableImage(int width, int height, QImage::Format format);

// Bytes kept in spare buffers at most (the rest is freed); 0 keeps none.
void SetSparePixelBytes(qint64 bytes);
