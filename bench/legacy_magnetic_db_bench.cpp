// Older magnetic database on the published database in its own layout (made
// by tools/make_legacy_magnetic_db.py into a temporary folder):
//  - the first Legacy_Read_Magnetic_DB against a plain pass of the shared
//    list reader over the same file (every line read as integers), in
//    the same run (target ratio <= 3);
//  - the resident memory the loaded tables add (target under 64 MB, where
//    the tables at their fixed bounds take 762 MB);
//  - a save and a read of the binary cache, for scale.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "legacy/atoms/vtlo_legacy_magnetic_database.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_platform.h"

using namespace vtlo_legacy;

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

// The reference: the file opened through the list reader and every line
// read as up to 22 integers (the longest record line); a line of texts stops
// at its first text.
long Plain_Pass(const std::string& path) {
    bool ok = false;
    vtlo::List_Stream in = vtlo::List_Stream::Open(path, ok);
    if (!ok) return -1;
    std::array<int32_t, 22> values{};
    long n = 0;
    std::string_view line;
    while (in.Read_Line_View(line)) {
        const vtlo::List_Result r = vtlo::List_Read(line, values);
        n += r.values;
    }
    return n;
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    const fs::path work = fs::path(vtlo::Temp_Folder()) / "legacy_magnetic_db_bench";
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    std::string err;
    const int rc = vtlo::Run_Program(
        {"/usr/bin/python3", std::string(VTLO_SOURCE_DIR) + "/tools/make_legacy_magnetic_db.py", work.string()}, "",
        &err);
    if (rc != 0) {
        std::printf("legacy_magnetic_db_bench: the database script failed (%d %s)\n", rc, err.c_str());
        return 1;
    }
    const std::string folder = (work / "published").string();
    const std::string path = folder + "/Databases/magnetic_data.txt";
    setenv("MERIDEX", folder.c_str(), 1);

    const long rss0 = Resident_Kb();
    const double t0 = Now();
    Legacy_Read_Magnetic_DB();
    const double first = Now() - t0;
    const long rss1 = Resident_Kb();
    if (mag_db_error) {
        std::printf("legacy_magnetic_db_bench: %s\n", std::string(mag_db_error_message.Trimmed()).c_str());
        return 1;
    }

    double plain = 1e30;
    long values = 0;
    for (int r = 0; r < 3; ++r) {
        const double p0 = Now();
        values = Plain_Pass(path);
        plain = std::min(plain, Now() - p0);
    }

    fs::current_path(work, ec);
    const double s0 = Now();
    Legacy_Save_Magnetic_DB_Binary();
    const double save = Now() - s0;
    Legacy_Free_Magnetic_DB();
    const double b0 = Now();
    Legacy_Read_Magnetic_DB_Binary();
    const double cache = Now() - b0;
    if (mag_db_error) {
        std::printf("legacy_magnetic_db_bench: %s\n", std::string(mag_db_error_message.Trimmed()).c_str());
        return 1;
    }
    Legacy_Free_Magnetic_DB();
    fs::current_path(fs::temp_directory_path(), ec);
    fs::remove_all(work, ec);

    std::printf("older magnetic database: published groups in their own layout (%ld values)\n", values);
    std::printf("  first Legacy_Read_Magnetic_DB  %9.1f ms\n", 1e3 * first);
    std::printf("  plain list-reader pass         %9.1f ms\n", 1e3 * plain);
    std::printf("  ratio first read / plain       %9.2f   (target <= 3)%s\n", first / plain,
                vtlo_bench::Above(first / plain, 3));
    std::printf("  resident memory added          %9.1f MB  (target < 64; fixed bounds: 762 MB)%s\n",
                (rss1 - rss0) / 1024.0, vtlo_bench::Not_Below((rss1 - rss0) / 1024.0, 64));
    std::printf("  cache save / cache read        %9.1f / %.1f ms\n", 1e3 * save, 1e3 * cache);
    return 0;
}
