#pragma once
// The order file names are shown in, wherever the program lists them (the file list, the
// file dialogs): by the user's language (Chinese when the system names none), ignoring
// case first, and runs of digits by their value, so "img2" comes before "img10".
#include <QCollator>
#include <QString>

// A collator set up for that order. Comparing through it is not thread-safe: one per
// thread, or per list.
QCollator MakeNameCollator();

// Negative, zero or positive as `a` sorts before, with or after `b`. Names the collator
// holds equal ("img01", "img1") still get one fixed order; zero only for the same text.
int CompareNames(const QCollator& collator, const QString& a, const QString& b);
