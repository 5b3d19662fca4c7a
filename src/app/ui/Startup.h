#pragma once
// Process start of the windowed program: start-up options, the desktop shortcut, the
// store and the main window, with the boxes that end the process when a step fails.
#include <memory>

class QApplication;
class QCoreApplication;
class TDm;
class TMainFrm;
class TUiServices;
struct TOptions;

// Loads Qt's own Chinese texts (file and folder dialogs, colour dialog, the buttons of
// message boxes), so that nothing Qt shows speaks English. False when the translation
// files are not installed; the program then runs with Qt's English texts.
bool InstallQtTranslations(QCoreApplication& app);

// The window's font: "宋体" at 15 pixels (a Song-style stand-in where it is missing).
void ApplyProgramFont(QApplication& app);

// Before anything reads or writes the options: a settings file that exists but cannot be
// used (see CheckOptionsFile) is named in a box that offers to start from the defaults.
// Yes moves the file aside to a backup next to it first; No leaves it untouched. False
// when the program must quit: declined, or the backup failed (the user has been told).
bool CheckSettingsAtStart(TUiServices& ui);

// Writes the desktop launcher when the start-up copy of the choice (in `startup`) and
// the user's choice in the main group are both on. A failure only leaves a line on stderr.
void WriteDesktopShortcutAtStart(const TOptions& startup);

// Creates the main window and runs its start-up sequence; null when that failed (the
// user has been told). Errors raised while creating it propagate to the caller.
std::unique_ptr<TMainFrm> StartMainWindow(TUiServices& ui, TDm& dm, TOptions& options);

// The whole windowed run: returns the process exit code.
int RunGui(QApplication& app, TUiServices& ui);
