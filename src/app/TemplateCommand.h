#pragma once
// quillmark template list | export NAME -o FILE | import FILE [--name NAME]: the stored
// templates, and templates taken to and from self-contained files (see store/TemplateFile.h).
// Returns the exit code: 0 done, 1 the store or a file could not be read or written, 2 wrong
// usage, an unknown template or a refused template file (the store is then untouched).
#include <QStringList>
#include <QTextStream>

int RunTemplateCommand(const QStringList& args, QTextStream& out, QTextStream& err);
