// Superspace database readers on a full-size generated database: 322 Bravais
// classes (24, 83 and 215 with 1, 2 and 3 modulation dimensions) and 16697
// groups (775, 3338 and 12584), written in a temporary folder with its
// position index and label list. Times Read_Single_SSG for the last group, by
// number and by label, and Read_SSG_DBase, against a plain line-by-line read
// of the same data file, and prints the peak resident memory each adds.
//
// Each measured read runs in a fresh process (this program started again with
// a mode argument), so that its peak memory is its own.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/vtlo_globals.h"
#include "runtime/vtlo_platform.h"
#include "symmetry/vtlo_ssg_database.h"
#include "tests/support/ssg_fixture.h"

namespace fs = std::filesystem;
namespace sf = ssg_fixture;
using namespace vtlo;

namespace {

// Indexed by nmod - 1. Full_Db numbers classes straight through these blocks, so classes 1 to 24
// have one modulation dimension, 25 to 107 two and 108 to 322 three.
constexpr int32_t Classes_By_Nmod[3] = {24, 83, 215};
constexpr int32_t Groups_By_Nmod[3] = {775, 3338, 12584};

// Reads the high-water mark of resident memory from the process status. The 6 skips the tag
// "VmHWM:", and atol passes over the blanks and stops at the unit. Gives -1 when there is no such
// line.
long Peak_Kb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

struct Full_Db {
    std::vector<sf::Class_Entry> classes;

    Full_Db() {
        int32_t c = 0;
        for (int32_t nmod = 1; nmod <= 3; ++nmod)
            for (int32_t k = 0; k < Classes_By_Nmod[nmod - 1]; ++k) {
                ++c;
                classes.push_back(sf::Make_Class(c, nmod, 1 + c % 8, c % 4));
            }
        sf::Pad_Classes(classes);
    }

    // Groups of each dimension belong to the classes of that dimension.
    sf::Group_Entry Group(int32_t g) const {
        static const int32_t orders[] = {1, 2, 4, 8, 16, 6, 12, 24, 48, 3};
        int32_t nmod = 1, first_group = 1, first_class = 1;
        // Walks past whole blocks until g falls in the current one. Group 16697 passes 775 and
        // 3338, giving first_group 4114, first_class 108 and nmod 3; its class is then 108 + 12583
        // % 215 = 221, and orders[7] gives it 24 operators. Stopping at 3 keeps the index inside
        // the tables.
        while (nmod < 3 && g >= first_group + Groups_By_Nmod[nmod - 1]) {
            first_group += Groups_By_Nmod[nmod - 1];
            first_class += Classes_By_Nmod[nmod - 1];
            ++nmod;
        }
        const int32_t cls = first_class + (g - first_group) % Classes_By_Nmod[nmod - 1];
        const int32_t nops = orders[g % 10];
        auto e = sf::Make_Group(g, cls, nmod, nops, g % 4);
        e.g4_lines = (nops + 3) / 4;  // four operators a line
        return e;
    }
};

void Write_Full(const std::string& dir) {
    const Full_Db db;
    // Entries are made from their number on demand, and the data file and the label list both use
    // this function, so the two describe the same groups.
    auto group = [&db](int32_t g) { return db.Group(g); };
    std::ofstream data(dir + "/ssg_datafile.txt", std::ios::binary);
    // The index is written from the layout that this call returns, so the data file has to come
    // first.
    const sf::Layout lay = sf::Write_Data(db.classes, vtlo::SSG_Max_Groups, group,
                                          [&data](const std::string& s) { data << s << '\n'; });
    // Closed here so that the buffered tail has been written out before file_size looks at the
    // file below.
    data.close();
    std::ofstream index(dir + "/class+group_pos.txt", std::ios::binary);
    sf::Write_Index(lay, [&index](const std::string& s) { index << s << '\n'; });
    std::ofstream labels(dir + "/SSG_Labels.txt", std::ios::binary);
    sf::Write_Labels(vtlo::SSG_Max_Groups, group, [&labels](const std::string& s) { labels << s << '\n'; });
    std::printf("generated: %d lines, %.1f MB data file\n", lay.lines,
                static_cast<double>(fs::file_size(dir + "/ssg_datafile.txt")) / 1e6);
}

// One measured action in this process; prints "seconds peak_added_kb ierr".
int Child(const std::string& mode, const std::string& dir) {
    const std::string label = mode == "label" ? Full_Db().Group(SSG_Max_Groups).label : std::to_string(SSG_Max_Groups);
    // Taken after the label is made, so the memory spent on building Full_Db for it is already in
    // the base. The figure printed at the end is the growth of the peak beyond this point.
    const long base = Peak_Kb();
    const auto t0 = std::chrono::steady_clock::now();
    int ierr = 0;
    if (mode == "plain") {
        std::ifstream in(dir + "/ssg_datafile.txt", std::ios::binary);
        std::string line;
        std::size_t n = 0, bytes = 0;
        while (std::getline(in, line)) {
            ++n;
            bytes += line.size();
        }
        ierr = (n == 0 || bytes == 0) ? 1 : 0;
    } else if (mode == "number" || mode == "label") {
        int32_t num = 0;
        Clear_Error();
        Read_Single_SSG(label, num, dir);
        // Number and label go in through the same argument and must both come back as the last
        // group, with at least one operator. A read that ends without an error but on another
        // group counts as failed.
        ierr = Lib_Error.ierr != 0 || num != SSG_Max_Groups || ssg_group_nops(num) == 0 ? 1 : 0;
    } else if (mode == "whole") {
        Read_SSG_DBase(dir);
        ierr = Lib_Error.ierr != 0 || ssg_ngroups() != SSG_Max_Groups ? 1 : 0;
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (ierr) std::fprintf(stderr, "%s failed: %s\n", mode.c_str(), Lib_Error.msg.c_str());
    // Measure reads this line back from the redirected output, so the three fields and their order
    // must match what it extracts.
    std::printf("%.6f %ld %d\n", secs, Peak_Kb() - base, ierr);
    return ierr;
}

struct Figure {
    // Far above a real time, so the first good run replaces it; it stays if no run succeeds.
    double secs = 1e30;
    long peak_kb = 0;
    bool ok = true;
};

// Starts this program again once per run and keeps the shortest time and the largest peak. One
// failed run clears ok for good, though the remaining runs still go on.
Figure Measure(const std::string& self, const std::string& mode, const std::string& dir, int runs) {
    Figure f;
    const std::string out = dir + "/bench_out.txt";
    for (int i = 0; i < runs; ++i) {
        std::string err;
        const int rc = Run_Program({self, "--child", mode, dir}, out, &err);
        std::ifstream in(out);
        double s = 0;
        long kb = 0;
        int ierr = 1;
        in >> s >> kb >> ierr;
        if (rc != 0 || !in || ierr != 0) {
            f.ok = false;
            std::fprintf(stderr, "%s run failed (status %d) %s\n", mode.c_str(), rc, err.c_str());
            continue;
        }
        f.secs = std::min(f.secs, s);
        f.peak_kb = std::max(f.peak_kb, kb);
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    // Tested before anything else, so that a child does its single read and ends instead of
    // generating a database and starting children of its own.
    if (argc == 4 && std::string(argv[1]) == "--child") return Child(argv[2], argv[3]);
    if (argc == 3 && std::string(argv[1]) == "--generate") {  // keep a database for profiling
        fs::create_directories(argv[2]);
        Write_Full(argv[2]);
        return 0;
    }

    // The process number in the name keeps two benches running at once out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("vtlo_ssg_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    Write_Full(dir.string());
    // The link gives the path of the running program whatever argv[0] or the working folder is.
    const std::string self = fs::read_symlink("/proc/self/exe").string();

    const int runs = 7;  // best of several: the figures are wall times
    Measure(self, "plain", dir.string(), 1);  // warm the file cache
    const Figure plain = Measure(self, "plain", dir.string(), runs);
    const Figure number = Measure(self, "number", dir.string(), runs);
    const Figure label = Measure(self, "label", dir.string(), runs);
    const Figure whole = Measure(self, "whole", dir.string(), runs);
    fs::remove_all(dir);

    // Ratios are taken against the plain read: 0.28 s beside 0.20 s is 1.40 and meets a target of
    // 1.5. A failed run is reported as wrong whatever its ratio.
    auto row = [&](const char* name, const Figure& f, double target) {
        const double ratio = f.secs / plain.secs;
        std::printf("%-34s %9.4f s  ratio %5.2f (target <= %.1f)  peak +%7.1f MB  %s\n", name, f.secs, ratio, target,
                    static_cast<double>(f.peak_kb) / 1024.0,
                    !f.ok ? "WRONG RESULT  ABOVE TARGET" : ratio <= target ? "ok" : "ABOVE TARGET");
    };
    std::printf("%-34s %9.4f s                               peak +%7.1f MB\n", "plain line-by-line read (reference)",
                plain.secs, static_cast<double>(plain.peak_kb) / 1024.0);
    row("Read_Single_SSG last group, number", number, 1.5);
    row("Read_Single_SSG last group, label", label, 1.5);
    row("Read_SSG_DBase", whole, 3.0);
    const double single_mb = static_cast<double>(std::max(number.peak_kb, label.peak_kb)) / 1024.0;
    std::printf("peak memory added by one group: %.1f MB (target < 50 MB) %s\n", single_mb,
                single_mb < 50 ? "ok" : "ABOVE TARGET");
    // The status tells whether the reads gave the right result; a missed target changes the
    // printed text but not the status.
    return plain.ok && number.ok && label.ok && whole.ok ? 0 : 1;
}
