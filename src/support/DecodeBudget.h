#pragma once
// One allowance of decode memory for the whole process. Each decode takes the bytes its
// picture will hold before it starts and waits while the allowance is spent, so the
// pictures of a run, the preview strip's thumbnails and the watermark pictures together
// stay under one bound however many workers decode at once. What a run's worker holds
// stays taken until the image is drawn and encoded (TDecodeHold), not only while it is
// decoded. Safe to use from any thread.
#include <QtGlobal>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

class TDecodeBudget;

// Bytes taken from a budget, given back when the ticket ends. Move-only.
class TDecodeTicket {
  public:
    TDecodeTicket() = default;
    ~TDecodeTicket() { Release(); }
    TDecodeTicket(TDecodeTicket&& other) noexcept;
    TDecodeTicket& operator=(TDecodeTicket&& other) noexcept;
    TDecodeTicket(const TDecodeTicket&) = delete;
    TDecodeTicket& operator=(const TDecodeTicket&) = delete;

    qint64 Bytes() const { return FBytes; }
    void Release();
    // Takes over the bytes of another ticket of the same budget (or of none).
    void Merge(TDecodeTicket&& other);

  private:
    friend class TDecodeBudget;
    TDecodeTicket(TDecodeBudget* budget, qint64 bytes) : FBudget(budget), FBytes(bytes) {}
    TDecodeBudget* FBudget = nullptr;
    qint64 FBytes = 0;
};

class TDecodeBudget {
  public:
    explicit TDecodeBudget(qint64 allowance);
    TDecodeBudget(const TDecodeBudget&) = delete;
    TDecodeBudget& operator=(const TDecodeBudget&) = delete;

    qint64 Allowance() const { return FAllowance; }
    qint64 InUse() const;
    int Waiting() const;

    // `bytes` when they fit beside what is taken; otherwise waits, first come first
    // served, so that a large picture is not passed over for ever by small ones. A request
    // larger than the whole allowance goes through as soon as nothing else is taken (it
    // then runs alone). `stop` is asked every few tens of milliseconds while waiting: when
    // it says so, nothing is taken and nullopt comes back.
    std::optional<TDecodeTicket> Take(qint64 bytes, const std::function<bool()>& stop = {});

    // At once, whatever is taken: for a thread that already holds memory of this budget.
    // Such a thread must never wait, since two of them could wait on each other for ever.
    TDecodeTicket TakeNow(qint64 bytes);

  private:
    friend class TDecodeTicket;
    void Give(qint64 bytes);

    const qint64 FAllowance;
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    qint64 FInUse = 0;
    std::deque<quint64> FQueue; // waiting requests in the order they came
    quint64 FNextId = 0;
};

// About 1 GB, or a quarter of the machine's memory when that is less.
// QUILLMARK_DECODE_MEMORY_MB sets another figure (at least 64 MB).
qint64 DefaultDecodeAllowance();

// The allowance every decode of this process takes from.
TDecodeBudget& ProcessDecodeBudget();

// While one lives, the memory taken by decodes on this thread (on the given budget) is
// kept until it ends, not given back when each decode returns: the picture lives on as a
// canvas while it is drawn and encoded. Only the first taking of a hold may wait; once it
// holds something, more is taken at once (see TakeNow). Holds do not nest: an inner one
// leaves the outer one in charge.
class TDecodeHold {
  public:
    explicit TDecodeHold(TDecodeBudget& budget = ProcessDecodeBudget());
    ~TDecodeHold();
    TDecodeHold(const TDecodeHold&) = delete;
    TDecodeHold& operator=(const TDecodeHold&) = delete;

    // Takes `bytes` ahead, for decodes and copies to come on this thread. False when
    // `stop` said so while waiting. An inner hold takes for the outer one.
    bool Reserve(qint64 bytes, const std::function<bool()>& stop = {});
    qint64 Bytes() const;

    // What decodes have spent of it so far, and a way back to an earlier figure once what
    // they made is gone (the frames of an animation come one at a time): the bytes stay
    // taken, for the next ones to spend.
    qint64 Spent() const { return FDrawn; }
    void SpentBackTo(qint64 spent) { FDrawn = std::min(FDrawn, spent); }

    // The hold in charge on this thread, or nullptr.
    static TDecodeHold* Current();

  private:
    friend std::optional<TDecodeTicket> TakeDecodeMemory(qint64, const std::function<bool()>&,
                                                         TDecodeBudget&);
    TDecodeBudget& FBudget;
    TDecodeTicket FTicket;
    qint64 FDrawn = 0; // of the ticket, already spent by decodes
};

// What a decode calls before it allocates: within a hold on this thread the bytes come
// from the hold (taken ahead, or added at once) and stay with it, and an empty ticket comes
// back; without one, a ticket of its own, taken as TDecodeBudget::Take does. nullopt when
// `stop` said so while waiting.
std::optional<TDecodeTicket> TakeDecodeMemory(qint64 bytes, const std::function<bool()>& stop = {},
                                              TDecodeBudget& budget = ProcessDecodeBudget());
