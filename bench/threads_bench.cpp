// The cost of a thread team on this machine, against the share of work that
// repays a thread of a parallel region (runtime/vtlo_threads.h).
//
// A region of known work (a busy loop of so many nanoseconds, split evenly
// over the team) is run again and again with serial work of the same length
// between two regions, as a program runs its regions between serial steps;
// once on the calling thread alone (the team of 1) and once on teams of 2, 4
// and the default number of threads (OMP_NUM_THREADS and OMP_WAIT_POLICY as
// the user left them). Printed per team: the CPU time and wall time a
// region costs beyond its work, and the ratio of the whole run's CPU and
// wall time to the one-thread run's, for a region of as many shares as the
// team has threads (the least work Team_Size gives that team). Target: the
// CPU ratio at most 1.5 (a run never spends half as much CPU again for its
// threads); and the wall ratio below 1 (the team is worth starting).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include <omp.h>

#include "runtime/vtlo_threads.h"

namespace {

double Cpu_Seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double Wall_Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Keeps this thread busy for ns nanoseconds of its own CPU time.
void Busy(double ns) {
    timespec t0{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    for (;;) {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        const double done =
            1e9 * static_cast<double>(t.tv_sec - t0.tv_sec) + static_cast<double>(t.tv_nsec - t0.tv_nsec);
        if (done >= ns) return;
    }
}

struct Figures {
    double cpu = 0, wall = 0;
};

// regions regions of work_ns each on a team of `team`, serial work of the
// same length between them.
Figures Run(int team, int regions, double work_ns) {
    const double c0 = Cpu_Seconds(), w0 = Wall_Seconds();
    for (int r = 0; r < regions; ++r) {
        const int parts = 64;
#pragma omp parallel for schedule(dynamic, 1) num_threads(team) if (team > 1)
        for (int k = 0; k < parts; ++k) Busy(work_ns / parts);
        Busy(work_ns);
    }
    return {Cpu_Seconds() - c0, Wall_Seconds() - w0};
}

}  // namespace

int main() {
    const double share = vtlo::Thread_Share();
    const int most = omp_get_max_threads();
    const int regions = 10;
    std::printf("thread teams against one thread: %d regions, serial work between them as long as a region's work\n",
                regions);
    std::printf("  share of work that repays a thread: %.1f ms; default threads %d\n", share * 1e-6, most);
    std::vector<int> teams = {2, 4};
    if (most > 4) teams.push_back(most);
    for (int team : teams) {
        if (team > most) continue;
        const double work = team * share;  // the least work that gets this team
        Run(team, 2, work);                // the team made once before it is timed
        // best of three pairs, each in turn
        Figures one{1e30, 1e30}, many{1e30, 1e30};
        for (int rep = 0; rep < 3; ++rep) {
            const Figures a = Run(1, regions, work), b = Run(team, regions, work);
            one.cpu = std::min(one.cpu, a.cpu);
            one.wall = std::min(one.wall, a.wall);
            many.cpu = std::min(many.cpu, b.cpu);
            many.wall = std::min(many.wall, b.wall);
        }
        const double extra_cpu = (many.cpu - one.cpu) / regions / (team - 1);
        const double rc = many.cpu / one.cpu, rw = many.wall / one.wall;
        std::printf("  team of %2d, regions of %5.1f ms: a thread costs %6.3f ms of CPU a region;"
                    " ratio to one thread: cpu %5.2f (target <= 1.5), wall %5.2f (target < 1)%s\n",
                    team, work * 1e-6, extra_cpu * 1e3, rc, rw, rc <= 1.5 && rw < 1 ? "" : "  ABOVE TARGET");
    }
    return 0;
}
