/*
 * Returns the version string the build defines as QM_VERSION.
 */
#include "support/ProgramVersion.h"

QString ProgramVersion() {
    return QStringLiteral(QM_VERSION);
}
