#pragma once
// quillmark extchange: the extension rename of page "修改扩展名" with its saved options,
// headless. Returns the exit code: 0 done, 1 a file could not be backed up or moved,
// 2 an option check failed or wrong usage. Status texts go to err, the count to out.
#include <QStringList>
#include <QTextStream>

int RunExtChangeCommand(const QStringList& args, QTextStream& out, QTextStream& err);
