#pragma once
// quillmark extchange: the extension rename of page "修改扩展名" with its saved options,
// headless. Returns the exit code: 0 done; 1 a file could not be backed up or moved, or a
// sub-folder could not be read; 2 an option check failed, the settings or the source
// folder could not be read, or wrong usage (nothing was touched then). Status texts go to
// err, the count to out.
#include <QStringList>
#include <QTextStream>

int RunExtChangeCommand(const QStringList& args, QTextStream& out, QTextStream& err);
