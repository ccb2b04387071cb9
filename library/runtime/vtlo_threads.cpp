// Team sizes of the parallel regions.
#include "runtime/vtlo_threads.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "runtime/vtlo_platform.h"

namespace vtlo {

namespace {

// The environment is read once, at the first use, and the static's initialisation is thread-safe;
// later changes of the variable have no effect, only Set_Thread_Share does.
std::atomic<double>& Share_In_Use() {
    static std::atomic<double> share{Thread_Share_Setting(Get_Env("VTLO_THREAD_SHARE"))};
    return share;
}

}  // namespace

double Thread_Share_Setting(const std::optional<std::string>& text) {
    if (!text) return Thread_Share_Ns;
    const std::string& t = *text;
    double ms = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), ms);
    // The number must fill the whole text, so "0.5ms" falls back to the default; from_chars also
    // accepts "inf" and "nan", which isfinite turns away.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(ms) || ms < 0)
        return Thread_Share_Ns;
    return ms * 1.0e6;
}

double Thread_Share() { return Share_In_Use().load(std::memory_order_relaxed); }

double Set_Thread_Share(double ns) {
    // A negative or NaN share becomes 0, which Team_For takes as no limit by work. The previous
    // share is returned, so a caller can restore it.
    return Share_In_Use().exchange(ns >= 0 ? ns : 0.0, std::memory_order_relaxed);
}

int Team_For(int64_t iterations, double work_ns, double share_ns, int max_threads) {
    const int64_t most = std::min<int64_t>(iterations, std::max(max_threads, 1));
    if (most < 2) return 1;
    if (!(share_ns > 0)) return static_cast<int>(most);
    if (!(work_ns >= 2 * share_ns)) return 1;  // a NaN estimate too
    const double shares = std::floor(work_ns / share_ns);
    // Compared as doubles before the cast, since a huge quotient would not fit an int. Work of
    // 350000 at a share of 100000 gives 3 threads when most is 8.
    return shares >= static_cast<double>(most) ? static_cast<int>(most) : static_cast<int>(shares);
}

int Team_Size(int64_t iterations, double work_ns) {
#ifdef _OPENMP
    if (omp_in_parallel()) return 1;
    return Team_For(iterations, work_ns, Thread_Share(), omp_get_max_threads());
#else
    (void)iterations;
    (void)work_ns;
    return 1;
#endif
}

int Team_Idle_Cores() {
#ifdef _OPENMP
    const int procs = omp_get_num_procs();
    const double load = Load_Average();
    // Negated so that a NaN load, like a negative one, counts all processors as idle.
    if (!(load >= 0.0)) return procs;
    const double busy = std::floor(load + 0.5);
    return busy >= procs ? 1 : procs - static_cast<int>(busy);
#else
    return 1;
#endif
}

}  // namespace vtlo
