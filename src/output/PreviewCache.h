#pragma once
// The decoded, fitted source of the preview, kept between refreshes: editing a watermark
// changes only the watermarks, so the file is decoded again only when it changed.
#include "output/Pipeline.h"
#include <QDateTime>
#include <QString>

class TPreviewCache {
  public:
    // The source on its white display canvas, from the cache when the file (path, size,
    // modification time) and the preview box are the same as last time.
    const TBaseCanvas& Base(const QString& source, const TCanvasOptions& o);
    void Clear();
    // How many times a source was decoded (for tests and benchmarks).
    int Decodes() const { return FDecodes; }

  private:
    QString FPath;
    qint64 FBytes = -1;
    QDateTime FModified;
    QSize FBox;
    TBaseCanvas FBase;
    int FDecodes = 0;
};
