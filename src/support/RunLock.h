#pragma once
// One run at a time on a program folder: two runs would both read the same serial and
// write each other's outputs. The lock is an advisory lock on the program folder itself
// (see TFolderLock): no file is made, so a read-only program folder works, and the system
// drops it when its holder ends in any way, a kill included, so a stale lock can never
// keep the next run out.
#include "support/FolderLock.h"
#include <QString>
#include <atomic>
#include <functional>

class TRunLock {
  public:
    TRunLock() = default;
    TRunLock(const TRunLock&) = delete;
    TRunLock& operator=(const TRunLock&) = delete;

    // Takes the lock on `folder` (the program folder, with or without a trailing '/')
    // without waiting. False with err when another run holds it (`busy` set) or the
    // folder cannot be opened.
    bool TryLock(const QString& folder, bool& busy, QString& err);

    // Waits for the lock, calling `waiting` once when it must wait; gives up (false,
    // err empty) when `cancel` is set meanwhile.
    bool Lock(const QString& folder, const std::atomic_bool& cancel, const std::function<void()>& waiting,
              QString& err);

    // Shared: any number of shared holders run together, an exclusive one waits for them all
    // (and they for it). For runs that neither read nor write the serial as they go (shards).
    void SetShared(bool on) { FLock.SetShared(on); }

    void Unlock() { FLock.Unlock(); }
    bool IsLocked() const { return FLock.IsLocked(); }

    // The message for a run refused because another one holds the lock.
    static QString BusyMessage(const QString& folder);

  private:
    TFolderLock FLock;
};
