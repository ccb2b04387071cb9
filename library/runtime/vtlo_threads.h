// The team of a parallel region: how many threads its work repays.
//
// A team costs every thread it starts a fixed amount of CPU time, whatever
// the region does: the wake-up, the closing barrier and the spell during
// which OpenMP's idle threads spin before they sleep. A user does not set
// OMP_WAIT_POLICY, and the spell is then GOMP's 300000 turns of a pause
// instruction: about 9 ms of CPU time a thread on this machine after every
// region that is not followed by another one at once (and more wall time
// when the machine is loaded and a member of the team waits for a core). A
// region therefore starts a team only where each thread's share of the work
// is well above that cost: it estimates its work in nanoseconds of one
// thread (its units times a cost per unit measured on this machine) and asks
// Team_Size for the team:
//
//     const int team = Team_Size(n, static_cast<double>(cells) * Ns_Per_Cell);
//     #pragma omp parallel for num_threads(team) if (team > 1)
//
// Below two shares a region runs on the calling thread alone, so a run on
// small inputs takes no more time or CPU with the default thread count than
// with one thread. bench/threads_bench.cpp measures the cost of a team here
// and checks the share against it.
//
// The environment variable VTLO_THREAD_SHARE (milliseconds, read once) sets
// another share; 0 splits every region of two or more iterations, so that
// tests of thread independence reach the parallel paths on small inputs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vtlo {

// The least share of a region's work, in nanoseconds of one thread, for
// which one more thread is started: about twice the cost of a thread of a
// team on this machine, so that a region at the threshold spends at most
// half as much CPU time again as on one thread, and finishes sooner.
inline constexpr double Thread_Share_Ns = 20.0e6;

// The share in use: Thread_Share_Ns, or VTLO_THREAD_SHARE milliseconds when
// that is set to a number of zero or more (read once), until
// Set_Thread_Share changes it.
double Thread_Share();

// Sets the share in use, in nanoseconds (a negative or NaN value counts as
// 0), for the regions started from now on, and returns the one it replaces:
// the tests of thread independence set 0, so that their small inputs reach
// the parallel paths. Called between regions, not while one runs.
double Set_Thread_Share(double ns);

// The share a setting of VTLO_THREAD_SHARE gives, in nanoseconds: a number of
// milliseconds of zero or more, the whole text; Thread_Share_Ns for anything
// else and when it is not set.
double Thread_Share_Setting(const std::optional<std::string>& text);

// The team rule: `iterations` independent iterations that would take
// `work_ns` nanoseconds on one thread get the number of whole shares in the
// work, at least 1 and at most max_threads and the iterations; 1 when there
// are fewer than two iterations or the work is less than two shares (or not
// a number). A share of 0 gives every iteration a thread, up to max_threads.
int Team_For(int64_t iterations, double work_ns, double share_ns, int max_threads);

// The number of threads for a region: Team_For with the share in use and
// omp_get_max_threads(); 1 inside a running parallel region (a region inside
// another starts no team) and without OpenMP.
int Team_Size(int64_t iterations, double work_ns);

// The processors less the tasks that were runnable over the last minute
// (Load_Average, rounded), at least 1; every processor when the average
// cannot be read, 1 without OpenMP. A series of short regions whose team
// member waiting for a core holds up each region keeps its teams to these,
// counted once as it opens (the load would count its own teams later on).
int Team_Idle_Cores();

}  // namespace vtlo
