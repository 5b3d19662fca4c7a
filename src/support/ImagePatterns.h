#pragma once
// The picture files this program works on, written down once: the patterns the file list
// takes by default (folder scans, drops, a new store's list) and the extensions an output
// may be given. The shop pictures .tbi and .ali are JPEGs under another name.
#include <QString>
#include <QStringList>

// One pattern per kind, the two JPEG spellings together: "*.jpg;*.jpeg", "*.gif", "*.bmp",
// "*.png", "*.tbi", "*.ali" (the add-folder dialog's entries; a new store is seeded with them).
const QStringList& ImagePatternGroups();

// The same as one pattern text: "*.jpg;*.jpeg;*.gif;*.bmp;*.png;*.tbi;*.ali".
QString ImagePatterns();

// The extensions an output may be given in place of its format's own, in the order the
// stored option counts them: "*.jpg", "*.jpeg", "*.gif", "*.bmp", "*.png", "*.tif",
// "*.tiff", "*.tbi", "*.ali".
const QStringList& OutputSuffixPatterns();
