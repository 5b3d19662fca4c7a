#pragma once
// Permission tests as an ordinary user. The tests run as root in CI, where every permission
// check passes by itself; such a test runs its body in a child process that has dropped to
// the user nobody, and fails when the child's body failed. Elsewhere the body runs here.
// The body makes its own files: the fixture's, made by root, are closed to nobody.
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

// `body`'s result, run without the super-user's rights; -1 when the child could not run it.
inline int RunAsOrdinaryUser(const std::function<int()>& body) {
    if (::geteuid() != 0) return body();
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const uid_t nobody = 65534;
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
        const int result = body();
        std::fflush(stdout);
        ::_exit(result);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Runs a body of EXPECTs without the super-user's rights; what failed in the child is
// printed there and fails the test here.
inline void ExpectAsOrdinaryUser(const std::function<void()>& body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    const int result = RunAsOrdinaryUser([&] {
        body();
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(result, 0) << "the checks as the user nobody failed (see above)";
}
