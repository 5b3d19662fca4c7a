#pragma once
// The copy of an untouched source kept before a run changes anything.
#include "output/OutputNames.h"

// Copies the source to its backup name (PlanBackupPath, making the folders). On failure
// returns false with `message` = "备份原来文件到文件夹： " + folder + " 失败，错误号:" + the
// system's error number, the folder being BakDir with '/' in a batch and BakDir as typed
// in a single run.
bool BackupSource(const QString& source, const QString& baseFolder, bool batch, const TOutputOptions& o,
                  QString& message);

// The same with the "does this path exist" function of its name planning given, so a test
// can let a name be taken between planning and placing the copy.
bool BackupSourceWith(const QString& source, const QString& baseFolder, bool batch, const TOutputOptions& o,
                      const TPathExists& exists, QString& message);
