/*
 * Keeps one decoded display canvas together with the absolute path, byte size, modification time
 * and preview box it came from. Base hands that canvas back while all four still match, and
 * decodes the file again otherwise.
 */
#include "output/PreviewCache.h"
#include "render/DrawSurface.h"
#include <QFileInfo>

const TBaseCanvas& TPreviewCache::Base(const QString& source, const TCanvasOptions& o) {
    const QFileInfo info(source);
    if (!info.isFile()) {
        // A missing file also drops the kept canvas and its key before the error is thrown.
        Clear();
        throw TRenderError(QStringLiteral("图片文件不存在：%1").arg(source));
    }
    const QString path = info.absoluteFilePath();
    if (!FBase.Canvas.isNull() && path == FPath && info.size() == FBytes &&
        info.lastModified() == FModified && o.PreviewBox == FBox)
        return FBase;
    Clear(); // a failed decode must not leave the previous picture behind
    FBase = MakeBaseCanvas(source, ProcessDisplay, o);
    ++FDecodes;
    FPath = path;
    FBytes = info.size();
    FModified = info.lastModified();
    FBox = o.PreviewBox;
    return FBase;
}

void TPreviewCache::Clear() {
    FPath.clear();
    FBytes = -1;
    FModified = QDateTime();
    FBox = QSize();
    FBase = TBaseCanvas();
}
