/*
 * Builds test pictures from a seed and handles the small file chores the tests share. MakePhoto
 * renders PhotoImage and saves it. MakePhoto and WriteBytes both create the target folder first.
 * Any failure becomes a gtest fatal assertion, which ends the helper and fails the calling test.
 */
#include "TestPhotos.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

QImage PhotoImage(QSize size, int seed) {
    QImage img(size, QImage::Format_RGB32);
    // Each channel is masked to 0..255, so large seeds wrap. Seed 1 gives blue 70, seed 3 gives
    // 210, and seed 4 gives 280 & 255 = 24.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb((x * 4 + seed * 40) & 255, (y * 5) & 255, (seed * 70) & 255));
    return img;
}

void MakePhoto(const QString& path, int seed, QSize size, const char* format, int quality) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(PhotoImage(size, seed).save(path, format, quality)) << path.toStdString();
}

QStringList FilesUnder(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // relativeFilePath strips the root, so the sorted list compares equal across different
    // temporary folders.
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}
