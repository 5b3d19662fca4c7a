#pragma once
// An advisory lock on a folder itself: flock on the folder's own descriptor. Nothing is
// created in the folder, so a read-only folder (a program folder on a shared disk, a
// photo folder the user may only read) can be locked too, and the system drops the lock
// when its holder ends in any way, a kill included.
//
// flock belongs to an open file, so two opens of one folder in one process would shut
// each other out. Locks of this process are therefore counted per folder: a second lock
// on a folder this process already holds succeeds at once and shares the first one's
// descriptor. Threads of one process that must not overlap need a mutex of their own.
#include <QString>
#include <atomic>
#include <functional>

class TFolderLock {
  public:
    TFolderLock() = default;
    ~TFolderLock();
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;
    TFolderLock(TFolderLock&& other) noexcept;
    TFolderLock& operator=(TFolderLock&& other) noexcept;

    // Exclusive shuts every other holder out; shared holders go together.
    void SetShared(bool on) { FShared = on; }

    // Without waiting. False with err when another process holds the folder (`busy` set) or
    // the folder cannot be opened. A file system that keeps no locks (some network ones)
    // is taken as locked: refusing every run there would help no one.
    bool TryLock(const QString& folder, bool& busy, QString& err);

    // Waits for the lock, calling `waiting` once when it must wait; gives up (false, err
    // empty) when `cancel` is set meanwhile.
    bool Lock(const QString& folder, const std::atomic_bool& cancel, const std::function<void()>& waiting,
              QString& err);

    void Unlock();
    bool IsLocked() const { return FKey != nullptr; }

    struct TKey; // this process's holding of one folder

  private:
    TKey* FKey = nullptr; // this process's entry for the folder while held
    bool FShared = false;
};
