#pragma once
// Writing a whole file so that its name never shows half of it: the bytes go to a
// temporary file in the same folder, which replaces the old file only when complete.
#include <QByteArray>
#include <QString>

// Writes `bytes` as `fileName` (replacing a file of that name). The folder must exist.
// False with the system's reason in err; an old file of that name is then untouched.
bool WriteFileAtomic(const QString& fileName, const QByteArray& bytes, QString& err);

// The same, but an existing file of that name is never replaced, not even one another
// program creates at the last moment. False with `taken` set when the name is in use
// (nothing written); false with err on any other failure.
bool WriteFileNoReplace(const QString& fileName, const QByteArray& bytes, bool& taken, QString& err);
