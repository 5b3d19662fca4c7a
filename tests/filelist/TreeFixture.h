#pragma once
// Folders and files made on the spot for the file list tests.
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class TTree {
  public:
    TTree() { EXPECT_TRUE(FDir.isValid()); }
    // The root folder, without a trailing '/'.
    QString Root() const { return FDir.path(); }
    QString Path(const QString& rel) const { return Root() + '/' + rel; }

    // Makes the file (and its folders) holding `bytes` bytes; returns its full name.
    QString File(const QString& rel, int bytes = 3) const {
        const QString full = Path(rel);
        QDir().mkpath(full.left(full.lastIndexOf('/')));
        QFile f(full);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << full.toStdString();
        f.write(QByteArray(bytes, 'x'));
        return full;
    }
    QString Folder(const QString& rel) const {
        QDir().mkpath(Path(rel));
        return Path(rel);
    }
    // Makes `count` files named prefix0.ext ... in `rel`; returns their full names.
    QStringList Files(const QString& rel, const QString& prefix, const QString& ext, int count) const {
        QStringList names;
        for (int i = 0; i < count; ++i) {
            const QString name = prefix + QString::number(i) + ext;
            names << File(rel.isEmpty() ? name : rel + '/' + name);
        }
        return names;
    }
    bool Link(const QString& target, const QString& rel) const { return QFile::link(target, Path(rel)); }

  private:
    QTemporaryDir FDir;
};
