// The share of work that repays a thread of a parallel region
// (runtime/vtlo_threads.h), set for a test's scope: 0 makes every region of
// two or more iterations split, so that a test of thread independence on a
// small input reaches the parallel paths. The share before is restored when
// the scope ends.
#pragma once

#include "runtime/vtlo_threads.h"

namespace vtlo_test {

class Thread_Share_Scope {
public:
    explicit Thread_Share_Scope(double ns = 0) : before_(vtlo::Set_Thread_Share(ns)) {}
    ~Thread_Share_Scope() { vtlo::Set_Thread_Share(before_); }
    Thread_Share_Scope(const Thread_Share_Scope&) = delete;
    Thread_Share_Scope& operator=(const Thread_Share_Scope&) = delete;

private:
    double before_;
};

}  // namespace vtlo_test
