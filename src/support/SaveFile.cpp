#include "support/SaveFile.h"
#include "support/FileOps.h"
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>

bool WriteFileAtomic(const QString& fileName, const QByteArray& bytes, QString& err) {
    return WriteFileAtomic(
        fileName, [&bytes](QIODevice& out, QString&) { return out.write(bytes) == bytes.size(); }, err);
}

bool WriteFileAtomic(const QString& fileName, const TWriteContent& write, QString& err) {
    err.clear();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        err = file.errorString();
        return false;
    }
    if (!write(file, err)) {
        // Taken before cancelling, which puts its own text in place of the real reason.
        if (err.isEmpty()) err = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        err = file.errorString();
        return false;
    }
    return true;
}

bool WriteFileNoReplace(const QString& fileName, const QByteArray& bytes, bool& taken, QString& err) {
    err.clear();
    taken = false;
    const QFileInfo target(fileName);
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!temp.open() || temp.write(bytes) != bytes.size() || !temp.flush()) {
        err = temp.errorString();
        return false;
    }
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    temp.close();
    int code = 0;
    if (MoveFileNoReplace(temp.fileName(), fileName, code)) {
        temp.setAutoRemove(false);
        return true;
    }
    taken = code == EEXIST;
    err = QString::fromLocal8Bit(std::strerror(code));
    return false;
}
