#pragma once
// Turns a burst of changes into few calls of one action, on the owner's thread. Progress
// bars and counters would otherwise redraw for every file, and a box that reloads the strip
// would reload at every digit typed.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

class TThrottle : public QObject {
  public:
    enum class TMode {
        // The first change runs at once, later ones at most once per interval; the last
        // change of a burst always runs, at the end of its interval.
        Throttle,
        // Runs once the changes have paused for the interval.
        Debounce,
    };

    TThrottle(int intervalMs, TMode mode, std::function<void()> action, QObject* parent = nullptr);

    // Something changed. Call on the owner's thread.
    void Poke();
    // Runs a held-back call now (a run that ends shows its last figure at once).
    void Flush();
    // Drops a held-back call.
    void Cancel();
    bool Pending() const { return FTimer.isActive(); }

  private:
    void Fire();

    const int FIntervalMs;
    const TMode FMode;
    const std::function<void()> FAction;
    QTimer FTimer;
    QElapsedTimer FSinceFired;
};
