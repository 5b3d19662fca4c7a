#pragma once
// The picture files this program works on, written down once: the patterns the file list
// takes by default (folder scans, drops, a new store's list) and the extensions an output
// may be given. The shop pictures .tbi and .ali are JPEGs under another name.
#include <QString>
#include <QStringList>

// One pattern per kind, the spellings of one kind together: "*.jpg;*.jpeg", "*.gif",
// "*.bmp", "*.png", "*.tbi", "*.ali", then the kinds read since: "*.heic;*.heif",
// "*.webp", "*.avif", "*.tif;*.tiff" (the add-folder dialog's entries; a new store is
// seeded with them).
const QStringList& ImagePatternGroups();

// The groups after the first six, in the same order: a store made before them receives
// them once (and never again, so one the user removed stays removed).
const QStringList& LaterImagePatternGroups();

// The same as one pattern text: "*.jpg;*.jpeg;*.gif;...;*.tif;*.tiff".
QString ImagePatterns();

// The extensions an output may be given in place of its format's own, in the order the
// stored option counts them: "*.jpg", "*.jpeg", "*.gif", "*.bmp", "*.png", "*.tif",
// "*.tiff", "*.tbi", "*.ali", "*.webp" (new ones only at the end: the stored index keeps
// its meaning).
const QStringList& OutputSuffixPatterns();
