// Magnetic database reader on the shipped "magnetic_data.txt" (found by the
// default lookup, as a program finds it):
//  - the first Read_Magnetic_Data against a plain pass over the same bytes
//    that reads the file, splits it into tokens and converts the integers with
//    std::from_chars (target ratio <= 3);
//  - the resident memory the loaded database adds (target under 24 MB, where
//    arrays of the full fixed shape would take 726.5 MiB);
//  - 100 further Read_Magnetic_Data / Deallocate_Magnetic_DBase pairs on the
//    unchanged file, the pattern of a caller that reads the database before
//    every use and releases it afterwards (target: less time in all than the
//    first load).
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/bench_support.h"
#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_magnetic_database.h"

using namespace vtlo;

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long Resident_Kb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

// The reference: the file read whole, split at blanks, commas and line ends,
// quoted texts passed over, every other token converted as an integer.
long long Plain_Pass(const std::string& path, long& tokens) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    long long sum = 0;
    tokens = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char ch = *p;
        if (ch == ' ' || ch == ',' || ch == '\n' || ch == '\r' || ch == '\t') {
            ++p;
            continue;
        }
        if (ch == '"' || ch == '\'') {
            const char* q = p + 1;
            while (q < end && *q != ch) ++q;
            p = q + 1;
            ++tokens;
            continue;
        }
        const char* q = p;
        while (q < end && *q != ' ' && *q != ',' && *q != '\n' && *q != '\r' && *q != '\t') ++q;
        int v = 0;
        if (std::from_chars(p, q, v).ec == std::errc()) sum += v;
        ++tokens;
        p = q;
    }
    return sum;
}

}  // namespace

int main() {
    std::string dir;
    Clear_Error();
    if (!Locate_Database_Folder(std::nullopt, std::nullopt, Mdb_Text_File, dir)) {
        std::printf("magnetic_read_bench: %s\n", Lib_Error.msg.c_str());
        return 1;
    }
    const std::string path = dir + Mdb_Text_File;

    const long rss0 = Resident_Kb();
    const double t0 = Now();
    Read_Magnetic_Data();
    const double first = Now() - t0;
    if (Lib_Error.ierr != 0) {
        std::printf("magnetic_read_bench: %s\n", Lib_Error.msg.c_str());
        return 1;
    }
    const long rss1 = Resident_Kb();

    double plain = 1e30;
    long tokens = 0;
    long long sum = 0;
    for (int r = 0; r < 3; ++r) {
        const double p0 = Now();
        sum += Plain_Pass(path, tokens);
        plain = std::min(plain, Now() - p0);
    }

    Deallocate_Magnetic_DBase();
    const double r0 = Now();
    for (int i = 0; i < 100; ++i) {
        Read_Magnetic_Data();
        Deallocate_Magnetic_DBase();
    }
    const double again = Now() - r0;
    if (Lib_Error.ierr != 0) {
        std::printf("magnetic_read_bench: %s\n", Lib_Error.msg.c_str());
        return 1;
    }

    std::printf("magnetic database: %s (%ld tokens, checksum %lld)\n", path.c_str(), tokens, sum);
    std::printf("  first Read_Magnetic_Data      %9.1f ms\n", 1e3 * first);
    std::printf("  plain from_chars pass         %9.1f ms\n", 1e3 * plain);
    std::printf("  ratio first load / plain      %9.2f   (target <= 3)%s\n", first / plain,
                vtlo_bench::Above(first / plain, 3));
    std::printf("  resident memory added         %9.1f MB  (target < 24; fixed-shape arrays: 726.5 MiB)%s\n",
                (rss1 - rss0) / 1024.0, vtlo_bench::Not_Below((rss1 - rss0) / 1024.0, 24));
    std::printf("  100 further read/release pairs %8.1f ms\n", 1e3 * again);
    std::printf("  ratio 100 pairs / first load  %9.3f   (target < 1)%s\n", again / first,
                vtlo_bench::Not_Below(again / first, 1));
    return 0;
}
