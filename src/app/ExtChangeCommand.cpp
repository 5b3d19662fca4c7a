#include "app/ExtChangeCommand.h"

int RunExtChangeCommand(const QStringList&, QTextStream&, QTextStream& err) {
    err << "extchange: not built yet\n";
    return 1;
}
