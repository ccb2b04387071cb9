// Child processes of the tests that fork: waiting for one without hanging
// the test program.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace test_support {

// Waits for the child p; its wait status, or `hung` when it had not ended
// after `limit` seconds (it is killed then): a child that waits, where it
// should have ended, fails its test at once.
inline int Wait_Child(pid_t p, int limit = 60, int hung = -1) {
    int st = 0;
    // looked at often at first (most children end within a few
    // milliseconds), then every 2 ms
    for (long us = 0, step = 50; us < limit * 1000000L; us += step, step = step < 2000 ? step * 2 : 2000) {
        if (::waitpid(p, &st, WNOHANG) == p) return st;
        ::usleep(static_cast<useconds_t>(step));
    }
    ::kill(p, SIGKILL);
    ::waitpid(p, &st, 0);
    return hung;
}

}  // namespace test_support
