#include "settings/SettingsLock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <thread>

namespace {
// Recursive: a writer that already holds the file (restoring the defaults and writing the
// proxy back) may call a helper that takes it again; the folder lock is counted the same way.
std::recursive_mutex gSettingsMutex;
// Writes under the lock take milliseconds; this only ends a wait for a holder that hangs.
constexpr int kWaitMs = 15000;
} // namespace

bool TSettingsLock::Lock(const QString& file, QString& err) {
    err.clear();
    Unlock();
    const QString folder = QFileInfo(file).absolutePath();
    FMutex = std::unique_lock<std::recursive_mutex>(gSettingsMutex);
    if (!QDir().mkpath(folder)) {
        FMutex.unlock();
        err = QStringLiteral("无法创建文件夹【") + QDir::toNativeSeparators(folder) + QStringLiteral("】");
        return false;
    }
    const QDeadlineTimer deadline(kWaitMs);
    for (;;) {
        bool busy = false;
        if (FFolder.TryLock(folder, busy, err)) return true;
        if (!busy || deadline.hasExpired()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FMutex.unlock();
    if (err.isEmpty())
        err = QStringLiteral("设置文件夹【%1】一直被另一个程序占用，设置没有写入，请稍后再试。")
                  .arg(QDir::toNativeSeparators(folder));
    return false;
}

void TSettingsLock::Unlock() {
    FFolder.Unlock();
    if (FMutex.owns_lock()) FMutex.unlock();
}
