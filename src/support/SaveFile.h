#pragma once
// Writing a whole file so that its name never shows half of it, whatever happens
// meanwhile (a full disk, a quota, a kill, a power cut). Every file the program writes goes
// through here: the bytes go to an unnamed file in the target's folder (a short, fixed-length
// hidden name where the file system cannot do unnamed files), every write checked, synced to
// disk, then given the target's name in one step, and the folder synced.
#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

// Writes `bytes` as `fileName` (replacing a file of that name; a symbolic link under the
// name stays, the file it points to is replaced). The folder must exist. False with the
// reason in err (SysErrorText); an old file of that name is then untouched. A new file gets
// mode 0644 less the umask, a replaced file keeps its mode.
// `placed`, when given, tells whether the file stands under its name even though the call
// failed (only the folder's sync did: it may not survive a power cut).
bool WriteFileAtomic(const QString& fileName, const QByteArray& bytes, QString& err, bool* placed = nullptr);

// Fills the temporary file through `write`, for content made piece by piece (an encoder,
// a copy in chunks). The device writes straight to the file: a failed write (a full disk)
// returns -1 at once. `write` returns false with its reason in its err (left empty, the
// file's own error is taken); the old file is then untouched and the temporary removed.
using TWriteContent = std::function<bool(QIODevice& out, QString& err)>;
bool WriteFileAtomic(const QString& fileName, const TWriteContent& write, QString& err);

// The same, but an existing file of that name is never replaced, not even one another
// program creates at the last moment. False with `taken` set when the name is in use
// (nothing written); false with err on any other failure.
bool WriteFileNoReplace(const QString& fileName, const QByteArray& bytes, bool& taken, QString& err,
                        bool* placed = nullptr);

// ---- The writer on the system level, for the copies and moves in FileOps ----

enum class TCommit { Replace, NoReplace };

// Who sets the new file's mode: the writer (a new file 0644 less the umask, a replaced one
// its old mode) or the fill (a copy takes its source's).
enum class TFileMode { Writer, Fill };

// Fills the temporary file `fd` (empty, at position 0, open for reading and writing).
// Returns 0 or an errno; kFillRefused when it failed for a reason it keeps itself.
using TFillFile = std::function<int(int fd)>;
constexpr int kFillRefused = -1;

struct TWriteOutcome {
    int Code = 0;        // 0, an errno, or kFillRefused
    bool Placed = false; // the file stands under its name (Code != 0: the folder sync failed)
};

// Writes `fileName` (the system's bytes of the name) with the content `fill` puts into a
// temporary file. NoReplace: EEXIST when anything has the name, nothing written. On every
// failure before Placed the old file is untouched and no temporary is left.
TWriteOutcome WriteFileWhole(const QByteArray& fileName, TCommit commit, TFileMode mode,
                             const TFillFile& fill);

// The text for a failed outcome: SysErrorText of the code; a file that was placed but whose
// folder could not be synced says so.
QString WriteOutcomeText(const TWriteOutcome& outcome);

// ---- Leftovers ----

// Removes the temporary files a killed writer left in `folder` (not below it): only regular
// files named exactly as this program names its temporaries, never through a symbolic
// link, and only those no live writer holds (a writer keeps its temporary locked while it
// writes). Returns how many were removed; a folder that cannot be read counts as none.
int RemoveStaleTempFiles(const QString& folder);

// RemoveStaleTempFiles, the first time this process asks for `folder`: for code that writes
// into the same folder many times in a run (leftovers come from processes that died).
void RemoveStaleTempFilesOnce(const QString& folder);

// For tests: temporaries get a name at once, as on file systems without unnamed files.
void UseNamedTempFilesOnly(bool on);
