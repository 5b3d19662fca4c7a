#pragma once
// A folder of one run's own in the system's temporary folder (a template file's pictures
// live there while the run draws). Its name carries the process id, "Quillmark-<pid>-XXXXXX",
// so that one left behind by a killed run can be told from one a live run still uses; the
// next run that makes one removes those of processes that are gone.
#include <QString>
#include <memory>

class QTemporaryDir;

class TRunTempDir {
  public:
    // `root`: where the folder goes; empty: the system's temporary folder.
    explicit TRunTempDir(const QString& root = QString());
    ~TRunTempDir();
    TRunTempDir(const TRunTempDir&) = delete;
    TRunTempDir& operator=(const TRunTempDir&) = delete;

    // Removes the stale folders of ours under the root, then makes this run's folder; it is
    // removed again with this object. False with a readable message.
    bool Make(QString& err);
    // The folder, without a trailing '/'; empty until made.
    QString Path() const;

  private:
    QString FRoot;
    std::unique_ptr<QTemporaryDir> FDir;
};

// Removes the folders TRunTempDir made under `root` (empty: the system's temporary folder)
// for processes that no longer run: only folders, never links, owned by this user. Returns
// how many were removed.
int RemoveStaleRunTempDirs(const QString& root = QString());
