#pragma once
// The settings file has several writers: the window (the options the user changed), every
// run (the serial, before each numbered output), the window's own run thread and other
// processes on the same program folder. Each of them writes by a short read-merge-write of
// the file as it is on disk; this lock keeps two such writes from overlapping, so no writer
// puts back a value that another one has just written.
//
// It is a mutex of this process (the window thread and a run thread of the window) and
// then an advisory lock on the settings folder itself (other processes). The folder lock
// is counted per process, which is why the mutex comes first.
#include "support/FolderLock.h"

#include <QString>
#include <mutex>

class TSettingsLock {
  public:
    TSettingsLock() = default;
    TSettingsLock(const TSettingsLock&) = delete;
    TSettingsLock& operator=(const TSettingsLock&) = delete;

    // Takes the lock for the settings file `file`, making its folder first. Waits while
    // another writer holds it; gives up with err after some seconds, or when the folder
    // cannot be made or opened.
    bool Lock(const QString& file, QString& err);
    void Unlock();

  private:
    std::unique_lock<std::recursive_mutex> FMutex;
    TFolderLock FFolder;
};
