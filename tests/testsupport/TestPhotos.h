#pragma once
// Photos made in code and the plain file chores the run and command tests share.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// A photo-like picture: a gradient, distinct per seed. Its blue is (seed * 70) & 255
// everywhere, so a picture tells which seed it came from.
QImage PhotoImage(QSize size, int seed);
// Saves PhotoImage(size, seed) at `path` (its folder made first); a failure fails the test.
void MakePhoto(const QString& path, int seed, QSize size = {64, 48}, const char* format = "JPG",
               int quality = 90);

// Every file below `root`, hidden ones too, relative to it, sorted.
QStringList FilesUnder(const QString& root);
// The bytes of a file; empty when it cannot be read.
QByteArray ReadBytes(const QString& path);
// Writes `bytes` at `path` (its folder made first); a failure fails the test.
void WriteBytes(const QString& path, const QByteArray& bytes);
