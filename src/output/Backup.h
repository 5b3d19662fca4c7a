#pragma once
// BackupSource with the "does this path exist" function of its name planning given, so a
// test can let a name be taken between planning and placing the copy.
#include "output/OutputNames.h"

bool BackupSourceWith(const QString& source, const QString& baseFolder, bool batch, const TOutputOptions& o,
                      const TPathExists& exists, QString& message);
