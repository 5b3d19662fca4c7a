#pragma once
// quillmark batch / quillmark stamp: output runs headless on the program folder's store,
// template and saved options. Returns the exit code: 0 every image written, 1 an image
// failed (or the run could not start), 2 the options were refused or wrong usage.
#include <QStringList>
#include <QTextStream>

int RunBatchCommand(const QStringList& args, QTextStream& out, QTextStream& err);
int RunStampCommand(const QStringList& args, QTextStream& out, QTextStream& err);
