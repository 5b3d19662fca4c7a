#pragma once
// The size of a listed file, read the way the list shows it.
#include <QString>
#include <QtGlobal>

// Opens the file read-only and returns its size. Fails with a message naming the file
// when it is missing, is not a plain file or cannot be opened.
bool GetFileSize64(const QString& path, qint64& size, QString& err);
