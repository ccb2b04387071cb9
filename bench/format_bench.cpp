// Time of 10^6 F10.3 fields written by the formatter against snprintf("%10.3f"),
// as a ratio (formatter time / snprintf time).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/vtlo_format.h"

int main() {
    const int n = 1000000;
    std::vector<double> x(n);
    // The state must start nonzero, since xorshift maps zero to zero; the fixed seed gives the
    // same values on every run.
    uint64_t s = 88172645463325252ull;
    for (int i = 0; i < n; ++i) {  // xorshift: values from -50000 to 50000
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        // The shift keeps the top 53 bits, which a double holds exactly, and the division by 2^53
        // brings them into [0, 1). The widest result, -50000.000, fills the ten columns exactly.
        x[i] = (static_cast<double>(s >> 11) / 9007199254740992.0 - 0.5) * 1.0e5;
    }
    using clk = std::chrono::steady_clock;
    // Every loop adds to this sum and it is printed at the end, so the formatting cannot be
    // optimised away.
    std::size_t sink = 0;

    auto t0 = clk::now();
    char buf[64];
    for (int i = 0; i < n; ++i) {
        int len = std::snprintf(buf, sizeof buf, "%10.3f", x[i]);
        // Index 9 is the last decimal of a ten-character field.
        sink += static_cast<std::size_t>(len) + static_cast<unsigned char>(buf[9]);
    }
    auto t1 = clk::now();
    for (int i = 0; i < n; ++i) {
        std::string f = vtlo::Fmt("(f10.3)", x[i]);
        sink += f.size() + static_cast<unsigned char>(f[9]);
    }
    auto t2 = clk::now();
    std::string line;
    // Reads up to x[i + 9], so n must stay a multiple of 10.
    for (int i = 0; i < n; i += 10) {
        line = vtlo::Fmt("(10f10.3)", x[i], x[i + 1], x[i + 2], x[i + 3], x[i + 4], x[i + 5], x[i + 6], x[i + 7],
                         x[i + 8], x[i + 9]);
        sink += line.size();
    }
    auto t3 = clk::now();

    double tc = std::chrono::duration<double>(t1 - t0).count();
    double tf = std::chrono::duration<double>(t2 - t1).count();
    double tl = std::chrono::duration<double>(t3 - t2).count();
    std::printf("format_bench: 10^6 F10.3 fields\n");
    std::printf("  snprintf(\"%%10.3f\")         %8.3f s\n", tc);
    std::printf("  Fmt(\"(f10.3)\", x), 1/call  %8.3f s   ratio %.2f\n", tf, tf / tc);
    std::printf("  Fmt(\"(10f10.3)\"), 10/call  %8.3f s   ratio %.2f\n", tl, tl / tc);
    std::printf("  (checksum %zu)\n", sink);
    return 0;
}
