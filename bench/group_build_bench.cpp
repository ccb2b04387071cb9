// Group building from generators: every setting of gemmi's space-group table
// from its Hall generators, and every magnetic group of spglib's database
// from its full operation list, built with Set_Group_From_Generators. Prints
// the total times, the slowest groups and the peak memory one build adds (the
// largest group, built in a fresh process). Reference measured in the same
// run: gemmi's own closure of the same settings (generators_from_hall, then
// add_missing_elements) under /usr/bin/python3, best of twenty runs, made by
// tools/group_build_inputs.py together with the generator lists.
// Target: at most 10 times gemmi's time over the settings, and less than
// 4 MB added by one build.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/bench_support.h"
#include "foundation/vtlo_globals.h"
#include "runtime/vtlo_platform.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "tests/support/split_text.h"

namespace fs = std::filesystem;
using namespace vtlo;

namespace {

struct Input {
    char kind;  // 'S' setting, 'M' magnetic group
    std::string name;
    std::vector<std::string> gens;
};

long Peak_Kb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

bool Read_Inputs(const std::string& path, double& gemmi_seconds, std::vector<Input>& inputs) {
    std::ifstream f(path);
    if (!f) return false;
    std::string line;
    gemmi_seconds = -1;
    while (std::getline(f, line)) {
        if (line.rfind("gemmi_seconds ", 0) == 0) {
            gemmi_seconds = std::atof(line.c_str() + 14);
            continue;
        }
        const std::size_t bar = line.find('|');
        if (line.size() < 3 || bar == std::string::npos) continue;
        inputs.push_back({line[0], line.substr(2, bar - 2), vtlo_test::Split_Fields(line.substr(bar + 1), ';')});
    }
    return gemmi_seconds > 0 && !inputs.empty();
}

double Seconds_Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path script = fs::path(VTLO_SOURCE_DIR) / "tools" / "group_build_inputs.py";
    const std::string data = Join_Path(Temp_Folder(), "vtlo_group_build_inputs_" + std::to_string(getpid()) + ".txt");

    // Child mode: build one group after reading the inputs and report the
    // peak memory the build added.
    if (argc == 3 && std::string(argv[1]) == "--one") {
        double gs = 0;
        std::vector<Input> inputs;
        if (!Read_Inputs(argv[2], gs, inputs)) return 2;
        auto largest = std::max_element(inputs.begin(), inputs.end(),
                                        [](const Input& a, const Input& b) { return a.gens.size() < b.gens.size(); });
        const long before = Peak_Kb();
        SPG_TYPE g;
        Set_Group_From_Generators(largest->gens, g);
        const long after = Peak_Kb();
        std::printf("%d %ld\n", g.multip, after - before);
        return Lib_Error.ierr == 0 ? 0 : 3;
    }

    std::string err;
    const int rc = Run_Program({"/usr/bin/python3", script.string()}, data, &err);
    double gemmi_seconds = 0;
    std::vector<Input> inputs;
    if (rc != 0 || !Read_Inputs(data, gemmi_seconds, inputs)) {
        std::fprintf(stderr, "group_build_bench: could not make the inputs with %s (%d %s)\n", script.c_str(), rc,
                     err.c_str());
        std::remove(data.c_str());
        return 1;
    }

    struct Timing {
        double seconds;
        std::string name;
        int multip;
    };
    std::vector<Timing> timings;
    double settings = 0, magnetic = 0;
    int failures = 0, nset = 0, nmag = 0;
    for (int rep = 0; rep < 5; ++rep) {  // best of five for each group and for the totals
        double s_tot = 0, m_tot = 0;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const Input& in = inputs[i];
            SPG_TYPE g;
            const auto t0 = std::chrono::steady_clock::now();
            Set_Group_From_Generators(in.gens, g);
            const double dt = Seconds_Since(t0);
            if (rep == 0 && Lib_Error.ierr != 0) {
                ++failures;
                std::fprintf(stderr, "failed: %s: %s\n", in.name.c_str(), Lib_Error.msg.c_str());
            }
            (in.kind == 'S' ? s_tot : m_tot) += dt;
            if (rep == 0) {
                timings.push_back({dt, std::string(1, in.kind) + " " + in.name, g.multip});
                (in.kind == 'S' ? nset : nmag) += 1;
            } else {
                timings[i].seconds = std::min(timings[i].seconds, dt);
            }
        }
        settings = rep == 0 ? s_tot : std::min(settings, s_tot);
        magnetic = rep == 0 ? m_tot : std::min(magnetic, m_tot);
    }

    std::printf("settings from Hall generators: %d groups, %.4f s (gemmi %.4f s, ratio %.1f, target <= 10)%s\n", nset,
                settings, gemmi_seconds, settings / gemmi_seconds, vtlo_bench::Above(settings / gemmi_seconds, 10));
    std::printf("magnetic groups from their operations: %d groups, %.4f s\n", nmag, magnetic);
    std::sort(timings.begin(), timings.end(), [](const Timing& a, const Timing& b) { return a.seconds > b.seconds; });
    std::printf("slowest groups:\n");
    for (std::size_t k = 0; k < 5 && k < timings.size(); ++k)
        std::printf("  %-24s %4d operators %8.3f ms\n", timings[k].name.c_str(), timings[k].multip,
                    1000 * timings[k].seconds);

    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::string one = data + ".one";
    const int rc1 = Run_Program({self, "--one", data}, one, &err);
    std::ifstream f(one);
    int multip = 0;
    long added = -1;
    if (rc1 == 0 && f >> multip >> added)
        std::printf("peak memory added by one build (%d operators): %ld kB (target < 4096 kB)%s\n", multip, added,
                    vtlo_bench::Not_Below(static_cast<double>(added), 4096));
    else
        std::printf("peak memory of one build: not measured (%d %s)\n", rc1, err.c_str());
    std::remove(one.c_str());
    std::remove(data.c_str());
    if (failures) std::printf("%d groups failed\n", failures);
    return failures ? 1 : 0;
}
