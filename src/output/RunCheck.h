#pragma once
// The check of the options before a run: the first reason they make it impossible.
#include "output/OutputOptions.h"
#include <QString>

// What refused a run, in the order the checks go: the list first, then the options.
// The window shows the page and the box of the field; the command line prints the text.
enum class TRunOptionsField { None, ImageList, UserSuffix, ExportOtherDir, BakDir, RRule };

// The first reason the options make a run impossible (None: the run can go), its message
// in `text`. A '/' in the extension or the rule is checked after every other option, so
// an option refused by the other checks always gets the same message.
TRunOptionsField CheckRunOptions(bool imageListEmpty, const TOutputOptions& o, QString& text);
