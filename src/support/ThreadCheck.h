#pragma once
// Marks for the thread checker (the sanitizer build of scripts/test.sh). Qt's thread pools
// and event queues hand work from one thread to another under locks inside Qt; when Qt
// itself is not instrumented the checker cannot see those locks and takes every handover
// for a race. The sender marks the handover just before it gives the work to Qt, the
// receiver marks the takeover first thing; both mark the same token, as Qt's queue lock
// orders the two. Outside that build they compile to nothing.
#if defined(__SANITIZE_THREAD__)
#define QM_THREAD_CHECK 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QM_THREAD_CHECK 1
#endif
#endif

#ifdef QM_THREAD_CHECK
#include <sanitizer/tsan_interface.h>
#endif

namespace ThreadCheck {

// One token for all handovers: what a worker sees at its start is everything the sender
// did before handing the work over, as Qt's own lock guarantees.
inline void* Token() {
    static char token;
    return &token;
}

inline void HandOver() {
#ifdef QM_THREAD_CHECK
    __tsan_release(Token());
#endif
}

inline void TakeOver() {
#ifdef QM_THREAD_CHECK
    __tsan_acquire(Token());
#endif
}

} // namespace ThreadCheck
