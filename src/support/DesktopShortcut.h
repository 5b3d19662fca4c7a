#pragma once
// The program's launcher on the user's desktop.
#include <QString>

// Writes (or overwrites) "<caption without '/'>.desktop" in the user's desktop folder,
// only when both the start-up copy of the option (initialOptionOn) and the user's
// current choice (userChoiceOn) are on; otherwise nothing is written and an existing
// launcher is left alone. $QUILLMARK_DESKTOP_DIR, when set, names the desktop folder.
// No desktop folder: nothing to do, success. A launcher that cannot be saved gives
// false and err = "创建桌面快捷方式失败，原因：" + the reason; start-up does not show that
// to the user (it would come back at every start), it only leaves a trace on stderr.
bool CreateDesktopShortcut(const QString& caption, bool initialOptionOn, bool userChoiceOn, QString& err);

// Elevated processes on Linux get drag-and-drop like any other window: nothing to
// allow. Kept so the start-up sequence reads the same on every system; always false.
bool AllowDropMessages();
