#pragma once
// Trees of small files for the extension rename tests. Every file holds its own first
// name (relative to the tree), so after a run each file tells where it came from.
// In names, "@" stands for the tree's own absolute path without its leading '/', for
// folders whose names repeat the source folder's text further down.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class TExtTree {
  public:
    TExtTree() { EXPECT_TRUE(FDir.isValid()); }
    QString Root() const { return FDir.path(); }
    QString Expand(const QString& rel) const { return QString(rel).replace(u'@', Root().mid(1)); }
    QString Path(const QString& rel) const { return Root() + '/' + Expand(rel); }

    // A file holding `content`, or its own name when content is null.
    void File(const QString& rel, const QString& content = {}) const {
        const QString full = Path(rel);
        QDir().mkpath(full.left(full.lastIndexOf('/')));
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << full.toStdString();
        f.write((content.isNull() ? Expand(rel) : content).toUtf8());
    }
    void Folder(const QString& rel) const { QDir().mkpath(Path(rel)); }

    // Every file in the tree as "name:content", sorted.
    QStringList Snapshot() const {
        QStringList out;
        QDirIterator it(Root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString full = it.next();
            QFile f(full);
            const QString content = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : "?";
            out << full.mid(Root().size() + 1) + ':' + content;
        }
        out.sort();
        return out;
    }
    // The expected snapshot: "name" alone means a file that still holds its own name.
    QStringList Expected(const QStringList& entries) const {
        QStringList out;
        for (const QString& e : entries) {
            const qsizetype colon = e.indexOf(u':');
            out << (colon < 0 ? Expand(e) + ':' + Expand(e)
                              : Expand(e.left(colon)) + ':' + Expand(e.mid(colon + 1)));
        }
        out.sort();
        return out;
    }

  private:
    QTemporaryDir FDir;
};
