#include "filelist/Thumbnail.h"

#include <QImageReader>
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
    QImageReader reader(fileName);
    // The kind comes from the bytes: shop pictures (.tbi, .ali) are JPEGs, and a
    // renamed file must not be handed to the wrong decoder.
    reader.setDecideFormatFromContent(true);
    // Orientation tags are left alone, as the watermark pipeline leaves them.
    reader.setAutoTransform(false);
    const QSize full = reader.size();
    QSize box = FitThumbSize(full);
    if (box.isValid()) reader.setScaledSize(box);

    QImage picture = reader.read();
    if (picture.isNull()) {
        QString why = reader.errorString();
        if (why.isEmpty()) why = QStringLiteral("无法解码该图片");
        throw TThumbnailError(why);
    }
    // Some readers cannot tell the size before decoding; fit what came out.
    if (!box.isValid()) box = FitThumbSize(picture.size());
    if (picture.size() != box) picture = picture.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QImage thumb(kThumbSide, kThumbSide, QImage::Format_RGB32);
    thumb.fill(Qt::white);
    {
        QPainter p(&thumb);
        p.drawImage(QPoint((kThumbSide - box.width()) / 2, (kThumbSide - box.height()) / 2), picture);
    }
    return thumb;
}
