#pragma once
// Multi-page TIFF output through libtiff, into memory: page by page, so that only the
// page being added is held besides the file so far. Each page is written as Qt's writer
// writes a single one (8-bit RGB, its resolution, the colour profile, no compression or
// LZW), so a page looks the same whichever way the file was made.
#include <QByteArray>
#include <QImage>
#include <memory>

// libtiff writes its warnings to standard error (an unknown tag: our own stamp record),
// where a headless run keeps its own messages only. Errors still come through the readers.
void QuietTiffWarnings();

class TTiffPages {
  public:
    // Throws TRenderError when the file cannot be started.
    TTiffPages(bool lzw, int pageCount);
    ~TTiffPages();
    TTiffPages(const TTiffPages&) = delete;
    TTiffPages& operator=(const TTiffPages&) = delete;

    // An opaque Format_RGB32 page (its alpha byte is ignored). Throws TRenderError.
    void AddPage(const QImage& rgb32);
    // The whole file; nothing may be added after. Throws TRenderError.
    QByteArray Finish();

  private:
    struct TState;
    std::unique_ptr<TState> F;
};
