#pragma once
// Process start of the windowed program: start-up options, the desktop shortcut, the
// store and the main window, with the boxes that end the process when a step fails.
#include <memory>

class QApplication;
class TDm;
class TMainFrm;
class TUiServices;
struct TOptions;

// Creates the main window and runs its start-up sequence; null when that failed (the
// user has been told). Errors raised while creating it propagate to the caller.
std::unique_ptr<TMainFrm> StartMainWindow(TUiServices& ui, TDm& dm, TOptions& options);

// The whole windowed run: returns the process exit code.
int RunGui(QApplication& app, TUiServices& ui);
