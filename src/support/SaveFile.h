#pragma once
// Writing a whole file so that its name never shows half of it: the bytes go to a
// temporary file in the same folder, which replaces the old file only when complete.
#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

// Writes `bytes` as `fileName` (replacing a file of that name). The folder must exist.
// False with the system's reason in err; an old file of that name is then untouched.
bool WriteFileAtomic(const QString& fileName, const QByteArray& bytes, QString& err);

// Fills the temporary file through `write`, for content made piece by piece (an encoder,
// a copy in chunks). `write` returns false with its reason in its err (left empty, the
// file's own error is taken); the old file is then untouched and the temporary removed.
using TWriteContent = std::function<bool(QIODevice& out, QString& err)>;
bool WriteFileAtomic(const QString& fileName, const TWriteContent& write, QString& err);

// The same, but an existing file of that name is never replaced, not even one another
// program creates at the last moment. False with `taken` set when the name is in use
// (nothing written); false with err on any other failure.
bool WriteFileNoReplace(const QString& fileName, const QByteArray& bytes, bool& taken, QString& err);
