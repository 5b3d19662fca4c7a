#pragma once
// quillmark extchange: the extension rename of page "修改扩展名" with its saved options,
// headless, under the program folder's run lock. Returns the exit code: 0 done; 1 a file
// could not be backed up or moved, a sub-folder could not be read, or Ctrl+C / SIGTERM
// stopped it between two files; 2 an option check failed (a backup sub-folder outside the
// target folder included), the settings or the source folder could not be read, another
// run holds the folder with --no-wait, or wrong usage (nothing was touched then). Status
// texts go to err, the count of renamed files to out.
#include <QStringList>
#include <QTextStream>

int RunExtChangeCommand(const QStringList& args, QTextStream& out, QTextStream& err);
