/*
 * Owns one file descriptor, closing it on destruction or Reset; a move hands it over and leaves -1
 * behind.
 */
#pragma once
// A file descriptor closed on every way out.
#include <unistd.h>
#include <utility>

class TUniqueFd {
  public:
    explicit TUniqueFd(int fd = -1) : FFd(fd) {}
    ~TUniqueFd() { Reset(); }
    TUniqueFd(const TUniqueFd&) = delete;
    TUniqueFd& operator=(const TUniqueFd&) = delete;
    TUniqueFd(TUniqueFd&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    TUniqueFd& operator=(TUniqueFd&& other) noexcept {
        // The self check stops x = std::move(x) from closing its own descriptor.
        if (this != &other) Reset(std::exchange(other.FFd, -1));
        return *this;
    }
    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    void Reset(int fd = -1) {
        // Negative means empty, so close is never called with -1.
        if (FFd >= 0) ::close(FFd);
        FFd = fd;
    }

  private:
    int FFd;
};
