/*
 * Coalesces many Poke calls into few runs of the action through one single-shot timer. Debounce
 * restarts the timer on every poke. The other mode fires at once if the interval has passed since
 * the last run, otherwise it waits for the remainder. Flush runs a pending call now, and Cancel
 * drops it.
 */
#include "support/Throttle.h"

TThrottle::TThrottle(int intervalMs, TMode mode, std::function<void()> action, QObject* parent)
    : QObject(parent), FIntervalMs(intervalMs), FMode(mode), FAction(std::move(action)) {
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TThrottle::Fire);
}

void TThrottle::Poke() {
    if (FMode == TMode::Debounce) {
        FTimer.start(FIntervalMs);
        return;
    }
    if (FTimer.isActive()) return; // the held-back call will show this change too
    // A first poke counts as a full interval, so it fires at once. With 100 ms and a last run 30
    // ms ago, the timer waits 70 ms.
    const qint64 since = FSinceFired.isValid() ? FSinceFired.elapsed() : FIntervalMs;
    if (since >= FIntervalMs)
        Fire();
    else
        FTimer.start(static_cast<int>(FIntervalMs - since));
}

void TThrottle::Flush() {
    if (FTimer.isActive()) Fire();
}

void TThrottle::Cancel() {
    FTimer.stop();
}

void TThrottle::Fire() {
    FTimer.stop();
    FSinceFired.start();
    FAction();
}
