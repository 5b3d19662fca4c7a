#pragma once
// Ctrl+C and SIGTERM (what job runners and a system shutdown send) set a stop token for as
// long as this lives. A signal handler may not take the token's lock, so it only writes a
// byte to a pipe; a small thread reads it and sets the token, which wakes a waiting run.
#include "support/CancelToken.h"
#include "support/UniqueFd.h"

#include <csignal>
#include <thread>

class TCancelSignals {
  public:
    // Resets the token and catches both signals. One at a time in a process. Should no
    // pipe be had, the signals keep their previous handling (by default they end the
    // program, which leaves only whole files behind).
    explicit TCancelSignals(TCancelToken& token);
    // Gives the signals back to their previous handlers.
    ~TCancelSignals();
    TCancelSignals(const TCancelSignals&) = delete;
    TCancelSignals& operator=(const TCancelSignals&) = delete;

  private:
    TCancelToken& FToken;
    TUniqueFd FRead;
    TUniqueFd FWrite;
    std::thread FForward; // runs while the pipe is open
    struct sigaction FOldInt {};
    struct sigaction FOldTerm {};
};
