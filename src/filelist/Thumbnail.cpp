#include "filelist/Thumbnail.h"

#include <QPainter>
#include <QRect>

QSize FitThumbSize(const QSize& picture, int fit) {
    if (picture.isEmpty()) return {};
    const qint64 w = picture.width(), h = picture.height();
    qint64 tw = fit, th = fit;
    if (w >= h)
        th = h * fit / w;
    else
        tw = w * fit / h;
    return QSize(static_cast<int>(qMax<qint64>(tw, 1)), static_cast<int>(qMax<qint64>(th, 1)));
}

QImage LoadThumbnail(const QString& fileName) {
    // The kind comes from the bytes (shop pictures .tbi/.ali are JPEGs, a renamed file
    // must not reach the wrong decoder); the size and the picture come the right way up,
    // as the pipeline shows them; the declared size is checked against the pixel budget
    // before a JPEG shrinks inside its decoder.
    const QByteArray data = ReadImageFileBytes(fileName);
    const QSize box = FitThumbSize(DecodeImageSize(data, fileName));
    const QImage picture = DecodeImage(data, fileName, box);

    QImage thumb(kThumbSide, kThumbSide, QImage::Format_RGB32);
    thumb.fill(Qt::white);
    {
        QPainter p(&thumb);
        p.drawImage(QPoint((kThumbSide - box.width()) / 2, (kThumbSide - box.height()) / 2), picture);
    }
    return thumb;
}
