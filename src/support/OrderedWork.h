#pragma once
// Items 0..n-1 made on a pool's threads and taken in item order. Workers never run more
// than `window` items ahead of the last one taken, so a taker that is slow (a run placing
// files, a window with a message box open) does not make them hoard results: memory stays
// bounded whatever the count.
#include "support/ThreadCheck.h"

#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

template <class T> class TOrderedWork {
  public:
    // `make(i)` makes item i on a worker thread, several at once, and must not throw.
    // `onReady`, when given, is called on a worker thread (outside the lock) whenever the
    // next item to take has just become ready.
    TOrderedWork(int count, int window, std::function<T(int)> make, std::function<void()> onReady = {})
        : FState(std::make_shared<TState>()) {
        FState->Count = std::max(0, count);
        FState->Window = std::max(1, window);
        FState->Make = std::move(make);
        FState->OnReady = std::move(onReady);
        FState->Slots.resize(std::size_t(FState->Window));
    }
    // Cancels without waiting: a worker still making an item finishes it and drops it. The
    // workers keep the shared state alive; what `make` refers to must outlive them (call
    // WaitIdle first when it does not).
    ~TOrderedWork() { Cancel(); }
    TOrderedWork(const TOrderedWork&) = delete;
    TOrderedWork& operator=(const TOrderedWork&) = delete;

    // Starts up to `workers` tasks on `pool`, which must outlive them. Call once.
    void Start(QThreadPool& pool, int workers) {
        int launch = 0;
        {
            std::lock_guard lock(FState->Mutex);
            FState->Pool = &pool;
            FState->Workers = std::max(1, workers);
            launch = Room(*FState);
        }
        Launch(FState, launch);
    }

    // Waits for the next item in order. Empty once every item has been taken or the work
    // was cancelled (a cancel wakes a waiting Take at once).
    std::optional<T> Take() {
        std::optional<T> out;
        int launch = 0;
        {
            std::unique_lock lock(FState->Mutex);
            TState& s = *FState;
            s.Changed.wait(lock, [&s] { return s.Cancelled || s.Taken >= s.Count || s.Slots[Front(s)]; });
            if (s.Cancelled || s.Taken >= s.Count) return out;
            out = TakeFront(s);
            launch = Room(s);
        }
        Launch(FState, launch);
        return out;
    }

    // The items ready in order since the last take, without waiting.
    std::vector<T> TakeReady() {
        std::vector<T> out;
        int launch = 0;
        {
            std::lock_guard lock(FState->Mutex);
            TState& s = *FState;
            if (s.Cancelled) return out;
            while (s.Taken < s.Count && s.Slots[Front(s)])
                out.push_back(TakeFront(s));
            launch = Room(s);
        }
        Launch(FState, launch);
        return out;
    }

    // No further item is started or handed out; results not taken yet are dropped.
    void Cancel() {
        std::lock_guard lock(FState->Mutex);
        FState->Cancelled = true;
        for (std::optional<T>& slot : FState->Slots)
            slot.reset();
        FState->Changed.notify_all();
    }
    bool IsCancelled() const {
        std::lock_guard lock(FState->Mutex);
        return FState->Cancelled;
    }
    // Every item has been handed out, or the work was cancelled.
    bool IsDone() const {
        std::lock_guard lock(FState->Mutex);
        return FState->Cancelled || FState->Taken >= FState->Count;
    }
    int Count() const { return FState->Count; }

    // Waits until every task started has returned: `make` runs no more.
    void WaitIdle() {
        std::unique_lock lock(FState->Mutex);
        FState->Changed.wait(lock, [this] { return FState->Active == 0; });
    }

  private:
    struct TState {
        int Count = 0;
        int Window = 1;
        std::function<T(int)> Make;
        std::function<void()> OnReady;
        mutable std::mutex Mutex;
        std::condition_variable Changed; // a result came, a worker ended, or the work was cancelled
        // A ring of `Window` slots: an item is made only while it lies within the window
        // after the last one taken, so item i always has slot i % Window to itself, and a
        // list of a million photos costs no more than one of ten.
        std::vector<std::optional<T>> Slots;
        QThreadPool* Pool = nullptr;
        int Workers = 0;
        int Next = 0;   // the next item a worker starts
        int Taken = 0;  // items handed out so far
        int Active = 0; // tasks started and not yet returned
        bool Cancelled = false;
    };

    static std::size_t Slot(const TState& s, int index) { return std::size_t(index % s.Window); }
    static std::size_t Front(const TState& s) { return Slot(s, s.Taken); }

    static T TakeFront(TState& s) {
        T item = std::move(*s.Slots[Front(s)]);
        s.Slots[Front(s)].reset();
        ++s.Taken;
        return item;
    }

    // How many more tasks to start now (counted as active at once); under the lock. Tasks
    // that stopped at the window's end are started again once there is room.
    static int Room(TState& s) {
        if (!s.Pool || s.Cancelled) return 0;
        const int items = std::min(s.Count - s.Next, s.Taken + s.Window - s.Next);
        const int launch = std::min(s.Workers - s.Active, items);
        if (launch <= 0) return 0;
        s.Active += launch;
        return launch;
    }

    static void Launch(const std::shared_ptr<TState>& state, int count) {
        for (int i = 0; i < count; ++i) {
            ThreadCheck::HandOver();
            state->Pool->start([st = state] {
                ThreadCheck::TakeOver();
                Work(*st);
            });
        }
    }

    static void Work(TState& s) {
        for (;;) {
            int index = -1;
            {
                std::lock_guard lock(s.Mutex);
                if (s.Cancelled || s.Next >= s.Count || s.Next - s.Taken >= s.Window) {
                    // Notified under the lock: a WaitIdle that returns may end its caller,
                    // and with it what `make` refers to.
                    if (--s.Active == 0) s.Changed.notify_all();
                    return;
                }
                index = s.Next++;
            }
            T item = s.Make(index);
            bool front = false;
            {
                std::lock_guard lock(s.Mutex);
                if (s.Cancelled) continue; // dropped; the loop's head ends the task
                s.Slots[Slot(s, index)] = std::move(item);
                front = index == s.Taken;
                if (front) s.Changed.notify_all();
            }
            if (front && s.OnReady) s.OnReady();
        }
    }

    std::shared_ptr<TState> FState;
};
