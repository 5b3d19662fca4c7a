#include "app/BatchCommand.h"

int RunBatchCommand(const QStringList&, QTextStream&, QTextStream& err) {
    err << "batch: not built yet\n";
    return 1;
}
int RunStampCommand(const QStringList&, QTextStream&, QTextStream& err) {
    err << "stamp: not built yet\n";
    return 1;
}
