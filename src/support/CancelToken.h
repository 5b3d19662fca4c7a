#pragma once
// A stop request that wakes whoever waits for it. A plain flag can only be polled; a run's
// committing thread that sleeps until the next picture is ready must hear a stop at once.
#include <atomic>
#include <functional>
#include <list>
#include <mutex>

class TCancelToken {
  public:
    TCancelToken() = default;
    TCancelToken(const TCancelToken&) = delete;
    TCancelToken& operator=(const TCancelToken&) = delete;

    // Asks for the stop and calls every watcher. Any thread; not from a signal handler (it
    // takes a lock).
    void Set();
    // Ready for the next run.
    void Reset() { FFlag.store(false); }
    bool IsSet() const { return FFlag.load(); }
    // The flag itself, for code that checks a plain flag (a decode deep inside a picture).
    const std::atomic_bool& Flag() const { return FFlag; }

    // Calls `onSet` when the token is set (at once when it already is) for as long as it
    // lives; it may be called more than once. The token must outlive it.
    class TWatch {
      public:
        TWatch(const TCancelToken& token, std::function<void()> onSet);
        ~TWatch();
        TWatch(const TWatch&) = delete;
        TWatch& operator=(const TWatch&) = delete;

      private:
        const TCancelToken& FToken;
        std::list<std::function<void()>>::iterator FEntry;
    };

  private:
    std::atomic_bool FFlag{false};
    // Set calls the watchers under this lock, so a watch that ends waits for a call in progress.
    mutable std::mutex FMutex;
    mutable std::list<std::function<void()>> FWatchers;
};
