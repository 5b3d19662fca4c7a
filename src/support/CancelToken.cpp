#include "support/CancelToken.h"

void TCancelToken::Set() {
    FFlag.store(true);
    std::lock_guard lock(FMutex);
    for (const std::function<void()>& f : FWatchers)
        f();
}

TCancelToken::TWatch::TWatch(const TCancelToken& token, std::function<void()> onSet) : FToken(token) {
    std::lock_guard lock(FToken.FMutex);
    FEntry = FToken.FWatchers.insert(FToken.FWatchers.end(), std::move(onSet));
    // Checked after joining the list: a Set that stored the flag before is seen here, one
    // after calls the watcher itself.
    if (FToken.FFlag.load()) (*FEntry)();
}

TCancelToken::TWatch::~TWatch() {
    std::lock_guard lock(FToken.FMutex);
    FToken.FWatchers.erase(FEntry);
}
