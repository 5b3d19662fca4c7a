#pragma once
// quillmark preview IMAGE -o OUT.png [--template NAME] [--full]: the preview canvas (or,
// with --full, the output canvas at full size) of one image with a stored template,
// written as a picture file. Runs headless on the program folder's DB4.MDB and the saved
// options; needs a QGuiApplication (text is drawn with the system's fonts).
#include <QStringList>
#include <QTextStream>

// args: the words after "preview". Returns the process exit code: 0 written, 1 failed
// (missing image, unknown template, unreadable store or options, drawing failure,
// unwritable output), 2 wrong usage. Messages go to err, the result line to out.
int RunPreviewCommand(const QStringList& args, QTextStream& out, QTextStream& err);
