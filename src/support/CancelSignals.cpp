/*
 * Turns SIGINT and SIGTERM into a set cancel token for as long as the object lives. The handler
 * only writes one byte to a pipe. A forwarding thread reads that byte and sets the token, so the
 * token's code never runs inside a signal handler. The destructor restores the old handlers first,
 * then sends a quit byte and joins the thread.
 */
#include "support/CancelSignals.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char kStop = 's';
constexpr char kQuit = 'q';

std::atomic_int gStopPipe{-1};

// errno is saved and restored because the handler can interrupt code that is about to read it. The
// write's result is ignored.
extern "C" void OnStopSignal(int) {
    const int saved = errno;
    const int fd = gStopPipe.load();
    if (fd >= 0) {
        const char c = kStop;
        [[maybe_unused]] const ssize_t n = write(fd, &c, 1);
    }
    errno = saved;
}

} // namespace

TCancelSignals::TCancelSignals(TCancelToken& token) : FToken(token) {
    FToken.Reset();
    int fds[2];
    // If the pipe cannot be made, no thread starts and no handlers are installed. The destructor
    // then returns at once, since the thread is not joinable.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    FRead.Reset(fds[0]);
    FWrite.Reset(fds[1]);
    FForward = std::thread([this] {
        char c = 0;
        for (;;) {
            const ssize_t n = read(FRead.Get(), &c, 1);
            if (n < 0 && errno == EINTR) continue;
            // End of file, an error or the quit byte ends the thread. Every stop byte sets the
            // token again.
            if (n <= 0 || c == kQuit) return;
            FToken.Set();
        }
    });
    // The pipe is published before the handlers are installed, so the first signal always finds
    // it.
    gStopPipe.store(FWrite.Get());
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART; // reads and writes in flight go on; the run stops between images
    sigaction(SIGINT, &sa, &FOldInt);
    sigaction(SIGTERM, &sa, &FOldTerm);
}

TCancelSignals::~TCancelSignals() {
    if (!FForward.joinable()) return;
    sigaction(SIGINT, &FOldInt, nullptr);
    sigaction(SIGTERM, &FOldTerm, nullptr);
    // Clearing the descriptor after restoring the handlers stops any late handler call from
    // writing to the pipe.
    gStopPipe.store(-1);
    const char c = kQuit;
    // The write is retried after EINTR so the quit byte arrives and the join can return.
    while (write(FWrite.Get(), &c, 1) < 0 && errno == EINTR) {
    }
    FForward.join();
}
