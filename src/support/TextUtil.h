#pragma once
// Text searching, replacing and the file-size text shown in the file list.
#include <QString>
#include <QStringView>
#include <cstdint>

// 1-based position of the first occurrence of needle in haystack, 0 if none (or if
// needle is empty). Without caseSensitive only the ASCII letters A-Z are folded.
int PosText(QStringView needle, QStringView haystack, bool caseSensitive);

// source with every occurrence of oldText replaced by newText, scanning left to right;
// occurrences never overlap and the inserted text is never rescanned. An empty oldText
// returns source unchanged. Without caseSensitive only ASCII letters are folded, and a
// match never starts on the second half of a surrogate pair.
QString ReplaceAllText(QStringView source, QStringView oldText, QStringView newText, bool caseSensitive);

// "1.50KB", "2MB", "512Byte(s) " ... Whole values lose their ".00". The decimal
// separator is always '.', whatever the user's locale, so the text is the same everywhere.
QString FormatFileSize(int64_t bytes);
