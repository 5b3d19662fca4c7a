#pragma once
// The file dialogs of the window. Qt's own dialog widgets, not the desktop's: only these
// let every column, label and button speak Chinese and the names come in the order of
// the program's file list, whatever desktop and locale the program runs under.
#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

enum class TFileDialogKind {
    OpenFiles, // one or more existing files
    OpenFile,  // one existing file
    Folder,    // an existing folder; only folders are listed
    Save,      // a file name to write, asking before replacing one
};

// Sets up a dialog made with QFileDialog(parent, caption, dir, filter) (`filter` in Qt's
// "caption (patterns);;..." form) for `kind`, before it is shown.
void SetUpFileDialog(QFileDialog& dialog, TFileDialogKind kind);

// Shows such a dialog and waits: the chosen names, none when cancelled. `dir` may be a
// folder, a file to start on, or a bare name to suggest (for saving).
QStringList RunFileDialog(QWidget* parent, TFileDialogKind kind, const QString& caption, const QString& dir,
                          const QString& filter = QString());

// The save dialog: the name chosen, empty when cancelled.
QString ChooseSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                           const QString& filter);
