/*
 * Wraps TFolderLock for one run per program folder, adding a message naming the folder.
 */
#include "support/RunLock.h"
#include <QDir>

bool TRunLock::TryLock(const QString& folder, bool& busy, QString& err) {
    if (!FLock.TryLock(folder, busy, err)) {
        // The busy message replaces the lock's own error only when another holder has it.
        if (busy) err = BusyMessage(folder);
        return false;
    }
    return true;
}

bool TRunLock::Lock(const QString& folder, const std::atomic_bool& cancel,
                    const std::function<void()>& waiting, QString& err) {
    return FLock.Lock(folder, cancel, waiting, err);
}

QString TRunLock::BusyMessage(const QString& folder) {
    return QStringLiteral("另一个添加水印的任务正在使用程序文件夹“%1”，请等它结束后再试。")
        .arg(QDir::toNativeSeparators(folder));
}
