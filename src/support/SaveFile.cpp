#include "support/SaveFile.h"
#include <QSaveFile>

bool WriteFileAtomic(const QString& fileName, const QByteArray& bytes, QString& err) {
    err.clear();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        err = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        err = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        err = file.errorString();
        return false;
    }
    return true;
}
