#pragma once
// Checks on names and folder paths typed by the user.
#include <QStringView>

// True when name must not be used as one file or folder name: it holds one of
// \ / * ? " : < > |, or an '&' followed later by ';', or it begins or ends with white
// space or a dot. The set is the Windows one on every system, so names stay portable.
// An empty name passes.
bool HasIllegalNameChars(QStringView name);

// True for an acceptable folder path: an absolute path ("/", "/out", "/home/a/b/") or a
// drive path ("C:", "C:\", "D:\out\images") whose every folder name followed by a
// separator passes HasIllegalNameChars. Text after the last separator is not examined.
// Relative and empty paths are invalid.
bool IsValidDirPath(QStringView path);
