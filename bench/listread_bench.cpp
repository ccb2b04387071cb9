// The list-directed reader on long runs of plain numbers: 1000 small integers
// into a std::vector<int32_t>, 1000 reals into a std::vector<double>, and the
// same integers item by item through a stream, against a plain std::from_chars
// pass over the same text. Prints nanoseconds per value and the ratio.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/vtlo_listread.h"

using namespace vtlo;

namespace {

double Seconds_Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
    constexpr int N = 1000, Reps = 2000;
    std::string ints, reals;
    for (int k = 0; k < N; ++k) {
        ints += std::to_string((k * 37) % 1000 - 200) + " ";
        reals += std::to_string((k * 37) % 1000 * 0.125 - 20) + " ";
    }
    long long sink = 0;

    auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < Reps; ++r) {
        const char* p = ints.data();
        const char* e = p + ints.size();
        while (p < e) {
            while (p < e && *p == ' ') ++p;
            if (p == e) break;
            int32_t v = 0;
            p = std::from_chars(p, e, v).ptr;
            sink += v;
        }
    }
    const double plain = Seconds_Since(t0) / (double(N) * Reps) * 1e9;

    std::vector<int32_t> vi(N);
    t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < Reps; ++r) {
        List_Read(ints, vi);
        sink += vi[N - 1];
    }
    const double vec_int = Seconds_Since(t0) / (double(N) * Reps) * 1e9;

    std::vector<double> vd(N);
    t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < Reps; ++r) {
        List_Read(reals, vd);
        sink += static_cast<long long>(vd[N - 1]);
    }
    const double vec_real = Seconds_Since(t0) / (double(N) * Reps) * 1e9;

    // item by item: four integers a read, as a table of small records
    std::vector<std::string> lines;
    for (int k = 0; k < N / 4; ++k) lines.push_back(std::to_string(k) + " 1 -2 3");
    t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < Reps; ++r) {
        List_Stream s(lines);
        int32_t a, b, c, d;
        while (s.Read(a, b, c, d).ok()) sink += a + b + c + d;
    }
    const double items = Seconds_Since(t0) / (double(N) * Reps) * 1e9;

    std::printf("plain from_chars pass          %7.2f ns/value\n", plain);
    std::printf("List_Read vector<int32_t>      %7.2f ns/value  (%.1fx plain)\n", vec_int, vec_int / plain);
    std::printf("List_Read vector<double>       %7.2f ns/value  (%.1fx plain)\n", vec_real, vec_real / plain);
    std::printf("List_Stream 4 int32_t a record %7.2f ns/value  (%.1fx plain)\n", items, items / plain);
    return sink == 42 ? 1 : 0;
}
