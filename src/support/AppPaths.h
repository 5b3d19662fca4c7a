#pragma once
// The program folder and the settings files inside it. Folder names that end in '/'
// say so; callers join names by plain concatenation.
#include <QString>

// The program folder, with a trailing '/': $QUILLMARK_HOME when set (created when
// missing), else the executable's folder when it is writable, else the per-user data
// folder (created).
QString GetAppDir();

// The per-user data folder that GetAppDir falls back to: ~/.local/share/Quillmark/
// (XDG_DATA_HOME + "/Quillmark/"). Names it only; creates nothing.
QString PerUserDataDir();

// Program folder + "settings" (no trailing '/'). With create on, the folder and its
// missing parents are made first; a failure to make them is not reported here (the
// write that follows reports it).
QString GetSettingsDir(bool create);
// Settings folder + "/settings_wm.ini".
QString GetSettingsFile(bool create);
// Settings folder + "/settings_bak_wm.ini".
QString GetSettingsBakFile(bool create);
