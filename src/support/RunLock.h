#pragma once
// One run at a time on a program folder: two runs would both read the same serial and
// write each other's outputs. The lock is an advisory lock (flock) on a file in the
// program folder; the system drops it when its holder ends in any way, a kill included,
// so a stale lock can never keep the next run out.
#include <QString>
#include <atomic>
#include <functional>

class TRunLock {
  public:
    TRunLock() = default;
    ~TRunLock();
    TRunLock(const TRunLock&) = delete;
    TRunLock& operator=(const TRunLock&) = delete;

    // Takes the lock on `folder` (the program folder, with or without a trailing '/')
    // without waiting. False with err when another run holds it (`busy` set) or the lock
    // file cannot be opened.
    bool TryLock(const QString& folder, bool& busy, QString& err);

    // Waits for the lock, calling `waiting` once when it must wait; gives up (false,
    // err empty) when `cancel` is set meanwhile.
    bool Lock(const QString& folder, const std::atomic_bool& cancel, const std::function<void()>& waiting,
              QString& err);

    // Shared: any number of shared holders run together, an exclusive one waits for them all
    // (and they for it). For runs that neither read nor write the serial as they go (shards).
    void SetShared(bool on) { FShared = on; }

    void Unlock();
    bool IsLocked() const { return FFd >= 0; }

    // The message for a run refused because another one holds the lock.
    static QString BusyMessage(const QString& folder);

  private:
    int FFd = -1;
    bool FShared = false;
};
