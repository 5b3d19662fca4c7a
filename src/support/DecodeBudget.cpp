/*
 * Makes every decode take memory from one shared allowance before it allocates. TDecodeBudget
 * keeps the count in use and a queue of waiting requests in arrival order, under one mutex and
 * condition variable; a ticket gives its bytes back through Give when it ends. A TDecodeHold on a
 * thread gathers all that thread's takings into one ticket that lasts as long as the hold.
 * TakeDecodeMemory goes to that hold when there is one for the same budget, and to the budget
 * otherwise.
 */
#include "support/DecodeBudget.h"
#include <algorithm>
#include <chrono>
#include <unistd.h>

namespace {

constexpr qint64 kMB = qint64(1) << 20;
constexpr qint64 kDefaultAllowance = qint64(1024) * kMB;
// Floor for the default and for the environment figure: 64 MiB. The ceiling above is 1 GiB.
constexpr qint64 kLeastAllowance = 64 * kMB;

// How often a waiting decode looks at its stop: the run's flag is set without a word to us.
constexpr auto kStopPoll = std::chrono::milliseconds(40);

// The hold in charge on this thread: the first one made here, until it ends.
thread_local TDecodeHold* gHold = nullptr;

} // namespace

TDecodeTicket::TDecodeTicket(TDecodeTicket&& other) noexcept : FBudget(other.FBudget), FBytes(other.FBytes) {
    other.FBudget = nullptr;
    other.FBytes = 0;
}

TDecodeTicket& TDecodeTicket::operator=(TDecodeTicket&& other) noexcept {
    if (this != &other) {
        Release();
        FBudget = other.FBudget;
        FBytes = other.FBytes;
        other.FBudget = nullptr;
        other.FBytes = 0;
    }
    return *this;
}

void TDecodeTicket::Release() {
    if (FBudget && FBytes > 0) FBudget->Give(FBytes);
    FBudget = nullptr;
    FBytes = 0;
}

void TDecodeTicket::Merge(TDecodeTicket&& other) {
    // An empty other adds nothing, and this ticket keeps the budget it has.
    if (!other.FBudget) return;
    if (!FBudget) FBudget = other.FBudget;
    Q_ASSERT(FBudget == other.FBudget);
    FBytes += other.FBytes;
    other.FBudget = nullptr;
    other.FBytes = 0;
}

// At least 1 byte. A zero or negative figure cannot stop every request, since one always passes
// when nothing is taken.
TDecodeBudget::TDecodeBudget(qint64 allowance) : FAllowance(std::max<qint64>(allowance, 1)) {}

qint64 TDecodeBudget::InUse() const {
    std::lock_guard lock(FMutex);
    return FInUse;
}

int TDecodeBudget::Waiting() const {
    std::lock_guard lock(FMutex);
    return int(FQueue.size());
}

std::optional<TDecodeTicket> TDecodeBudget::Take(qint64 bytes, const std::function<bool()>& stop) {
    bytes = std::max<qint64>(bytes, 0);
    std::unique_lock lock(FMutex);
    // Each request gets its own id in the queue, so only the one at the front can be let in.
    const quint64 id = FNextId++;
    FQueue.push_back(id);
    for (;;) {
        const bool first = FQueue.front() == id;
        // With 1024 MiB allowed and nothing in use, a 2048 MiB request at the front passes and
        // runs alone.
        if (first && (FInUse == 0 || FInUse + bytes <= FAllowance)) break;
        // `stop` is asked only when the request cannot go in yet. One that fits is taken even when
        // a stop is pending.
        if (stop && stop()) {
            FQueue.erase(std::find(FQueue.begin(), FQueue.end(), id));
            FChanged.notify_all(); // the next in line may fit now
            return std::nullopt;
        }
        // Sleeps at most 40 ms, so `stop` is asked again even when no Give wakes this thread.
        FChanged.wait_for(lock, kStopPoll);
    }
    FQueue.pop_front();
    FInUse += bytes;
    FChanged.notify_all(); // the next in line may fit beside this one
    return TDecodeTicket(this, bytes);
}

// Joins no queue and checks no limit, so FInUse may go above the allowance.
TDecodeTicket TDecodeBudget::TakeNow(qint64 bytes) {
    bytes = std::max<qint64>(bytes, 0);
    std::lock_guard lock(FMutex);
    FInUse += bytes;
    return TDecodeTicket(this, bytes);
}

void TDecodeBudget::Give(qint64 bytes) {
    {
        std::lock_guard lock(FMutex);
        FInUse -= bytes;
    }
    // Notified after the lock is dropped, so a woken waiter can take the lock at once.
    FChanged.notify_all();
}

qint64 DefaultDecodeAllowance() {
    bool ok = false;
    const qint64 mb = qEnvironmentVariableIntValue("QUILLMARK_DECODE_MEMORY_MB", &ok);
    if (ok && mb > 0) return std::max(mb * kMB, kLeastAllowance);
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return kDefaultAllowance;
    // An 8 GiB machine gives 2 GiB, held to 1 GiB; a 2 GiB machine gives 512 MiB.
    return std::clamp(qint64(pages) * pageSize / 4, kLeastAllowance, kDefaultAllowance);
}

TDecodeBudget& ProcessDecodeBudget() {
    // Never destroyed: a worker may still give back its ticket while the program ends.
    static TDecodeBudget* budget = new TDecodeBudget(DefaultDecodeAllowance());
    return *budget;
}

TDecodeHold::TDecodeHold(TDecodeBudget& budget) : FBudget(budget) {
    if (!gHold) gHold = this;
}

TDecodeHold::~TDecodeHold() {
    if (gHold == this) gHold = nullptr;
}

bool TDecodeHold::Reserve(qint64 bytes, const std::function<bool()>& stop) {
    // Only the first hold on a thread is in charge. A later one passes each request to it.
    if (gHold != this) return gHold->Reserve(bytes, stop); // the outer hold is in charge
    if (bytes <= 0) return true;
    // Once the hold has something, it takes at once through TakeNow and never waits.
    if (FTicket.Bytes() > 0) {
        FTicket.Merge(FBudget.TakeNow(bytes));
        return true;
    }
    std::optional<TDecodeTicket> t = FBudget.Take(bytes, stop);
    if (!t) return false;
    FTicket.Merge(std::move(*t));
    return true;
}

TDecodeHold* TDecodeHold::Current() {
    return gHold;
}

qint64 TDecodeHold::Bytes() const {
    return FTicket.Bytes();
}

std::optional<TDecodeTicket> TakeDecodeMemory(qint64 bytes, const std::function<bool()>& stop,
                                              TDecodeBudget& budget) {
    TDecodeHold* hold = gHold;
    if (!hold || &hold->FBudget != &budget) return budget.Take(bytes, stop);
    // With a ticket of 100 bytes, 60 of them spent, a request for 70 finds 40 spare and reserves
    // 30 more; the spent figure becomes 130.
    const qint64 spare = hold->FTicket.Bytes() - hold->FDrawn;
    if (bytes > spare && !hold->Reserve(bytes - spare, stop)) return std::nullopt;
    hold->FDrawn += bytes;
    // The bytes stay with the hold's ticket, so the empty ticket gives nothing back when it ends.
    return TDecodeTicket();
}
