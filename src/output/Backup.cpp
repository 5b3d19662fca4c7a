// BackupSource: the copy of an untouched source kept before a run changes anything. A
// backup never replaces a file: the bytes go to a temporary file in the backup folder,
// which is then given its name only if that name is still free, so even a file that
// appears between choosing the name and placing the copy is left alone.
#include "output/Backup.h"
#include "support/FileOps.h"
#include "support/SaveFile.h"

#include <cerrno>

namespace {
QString WithSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}
} // namespace

bool BackupSourceWith(const QString& source, const QString& baseFolder, bool batch, const TOutputOptions& o,
                      const TPathExists& exists, QString& message) {
    message.clear();
    const QString root = WithSlash(o.BakDir);
    const QString shownFolder = batch ? root : o.BakDir;
    auto failed = [&](int err) {
        message = QStringLiteral("备份原来文件到文件夹： ") + shownFolder + QStringLiteral(" 失败，错误号:") +
                  QString::number(err);
        return false;
    };

    // The folder is the same for every name the plan may pick.
    const QString first = PlanBackupPath(source, baseFolder, batch, o, [](const QString&) { return false; });
    int err = 0;
    const QString folder = first.left(first.lastIndexOf(u'/') + 1);
    if (!MakeFolderPath(folder, err)) return failed(err);
    // Copies a killed run left half-made in this folder go; once per program start, as the
    // folder is the same for many sources and leftovers come from runs that were killed.
    RemoveStaleTempFilesOnce(folder);

    // A name taken between planning and placing makes the plan run again.
    err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt)
        if (CopyFileNoReplace(source, PlanBackupPath(source, baseFolder, batch, o, exists), err)) return true;
    return failed(err);
}

bool BackupSource(const QString& source, const QString& baseFolder, bool batch, const TOutputOptions& o,
                  QString& message) {
    return BackupSourceWith(source, baseFolder, batch, o, PathExistsOnDisk, message);
}
