// Group identification: every row of the 612-row settings table (built from
// its Hall symbol) and all 1651 magnetic groups (built from the generator
// lists of the magnetic table) are built and identified with
// Identify_Group. Prints the totals, the identification time per crystal
// system and the slowest groups. Reference measured in the same run:
// spglib 2.0.2's get_spacegroup_type_from_symmetry on the same operation
// sets (for the magnetic groups their distinct spatial operations), run
// under /usr/bin/python3 by tools/identify_bench_reference.py.
// Target: identification at most spglib's time (ratio 1), for each set.
// Every field of every identified record (and the error record) goes into
// a digest printed at the end; "identify_bench --fields FILE" writes them
// out too, so that two builds can be compared field by field.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/bench_support.h"
#include "foundation/vtlo_globals.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_magnetic_database.h"
#include "symmetry/vtlo_magnetic_spg_table.h"
#include "symmetry/vtlo_spg_tables.h"

namespace fs = std::filesystem;
using namespace vtlo;

namespace {

struct Input {
    char kind;                   // 'S' settings row, 'M' magnetic group
    std::string name;
    SPG_TYPE built;              // the group as built, before identification
    double build_seconds = 0;
    double seconds = 0;          // best identification time
    std::string system;
    bool ok = false;
    std::string fields;          // every field after the first identification
};

double Seconds_Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string Fraction_Text(const RATIONAL& r) {
    const RATIONAL s = Rational_Simplify(r);
    return std::to_string(s.numerator) + "/" + std::to_string(s.denominator);
}

// The distinct spatial operations of a group, one "r.. t.." text each.
std::string Spatial_Operations(const SPG_TYPE& g) {
    std::set<std::string> seen;
    std::string out;
    for (int k = 0; k < g.multip; ++k) {
        const Rational_Matrix& m = g.op[static_cast<std::size_t>(k)].mat;
        std::string s;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) s += std::to_string(Rational_Simplify(m(i, j)).numerator) + " ";
        for (int i = 1; i <= 3; ++i) s += Fraction_Text(Rational_Mod_One(Rational_Simplify(m(i, 4)))) + (i < 3 ? " " : "");
        if (!seen.insert(s).second) continue;
        out += (out.empty() ? "" : ";") + s;
    }
    return out;
}

std::string Matrix_Text(const Rational_Matrix& m) {
    std::string s = std::to_string(m.rows()) + "x" + std::to_string(m.cols());
    for (int i = 1; i <= m.rows(); ++i)
        for (int j = 1; j <= m.cols(); ++j)
            s += " " + std::to_string(m(i, j).numerator) + "/" + std::to_string(m(i, j).denominator);
    return s;
}

// Every field of an identified record, with the error record, one per line.
std::string Record_Fields(const SPG_TYPE& g) {
    std::string s = "error " + std::to_string(Lib_Error.ierr) + " |" + Lib_Error.msg + "|\n";
    for (int v : {g.multip, g.d, static_cast<int>(g.magnetic), static_cast<int>(g.standard_setting), g.numspg,
                  g.numshu, g.numops, g.centred, g.anticentred, g.mag_type, g.num_lat, g.num_alat, g.parent_num,
                  g.bravais_num})
        s += std::to_string(v) + " ";
    s += "\n";
    for (const std::string* t :
         {&g.spg_lat, &g.shu_lat[0], &g.shu_lat[1], &g.init_label, &g.parent_spg, &g.tfrom_parent, &g.centre,
          &g.spg_symb, &g.bns_num, &g.og_num, &g.bns_symb, &g.og_symb, &g.hall, &g.uni, &g.uni_num, &g.crystalsys,
          &g.pg, &g.mag_pg, &g.laue, &g.setting, &g.mat2std, &g.mat2std_shu, &g.mat_from_std, &g.generators_list})
        s += "|" + *t + "|\n";
    for (const std::vector<RATIONAL>* v : {&g.centre_coord, &g.anticentre_coord}) {
        for (const RATIONAL& r : *v) s += std::to_string(r.numerator) + "/" + std::to_string(r.denominator) + " ";
        s += "\n";
    }
    s += Matrix_Text(g.lat_tr) + "\n" + Matrix_Text(g.alat_tr) + "\n";
    for (int32_t i : g.inv) s += std::to_string(i) + " ";
    s += "\n";
    for (std::size_t k = 0; k < g.op.size(); ++k)
        s += std::to_string(g.op[k].time_inv) + " " + std::to_string(g.op[k].dt) + " " + Matrix_Text(g.op[k].mat) +
             " " + (k < g.symb_op.size() ? g.symb_op[k] : std::string("-")) + "\n";
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string fields_file = argc == 3 && std::string(argv[1]) == "--fields" ? argv[2] : "";
    if (argc != 1 && fields_file.empty()) {
        std::fprintf(stderr, "usage: identify_bench [--fields FILE]\n");
        return 2;
    }
    Set_Spg_Settings_Table();
    Set_Magnetic_Spg_Table();
    Clear_Error();
    Read_Magnetic_Data();
    if (Lib_Error.ierr != 0) {
        std::fprintf(stderr, "identify_bench: %s\n", Lib_Error.msg.c_str());
        return 1;
    }

    std::vector<Input> inputs;
    for (int r = 1; r <= Num_Spg_Settings; ++r) {
        Input in{'S', std::to_string(r) + " " + std::string(Spg_Settings_Table(r).hall_symb), {}, 0, 0, "", false, ""};
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<std::string> gen;
        int32_t ngen = 0;
        Clear_Error();
        Get_Generators_from_Hall(Spg_Settings_Table(r).hall_symb, gen, ngen);
        Set_Group_From_Generators(gen, in.built);
        in.build_seconds = Seconds_Since(t0);
        inputs.push_back(std::move(in));
    }
    for (int n = 1; n <= Num_Magnetic_Groups; ++n) {
        Input in{'M', std::to_string(n) + " " + mdb_bns_symb(n), {}, 0, 0, "", false, ""};
        const auto t0 = std::chrono::steady_clock::now();
        Set_Group_From_Gen_String(Magnetic_Spg_Table(BNS_to_OG(n)).generators(), in.built);
        in.build_seconds = Seconds_Since(t0);
        inputs.push_back(std::move(in));
    }

    // The reference, on the operations of the same groups.
    const std::string pid = std::to_string(getpid());
    const std::string ops_file = Join_Path(Temp_Folder(), "vtlo_identify_bench_ops_" + pid + ".txt");
    const std::string ref_file = Join_Path(Temp_Folder(), "vtlo_identify_bench_ref_" + pid + ".txt");
    {
        std::ofstream f(ops_file);
        for (const Input& in : inputs) f << in.kind << " " << in.name.substr(0, in.name.find(' ')) << "|"
                                          << Spatial_Operations(in.built) << "\n";
    }
    const fs::path script = fs::path(VTLO_SOURCE_DIR) / "tools" / "identify_bench_reference.py";
    std::string err;
    const int rc = Run_Program({"/usr/bin/python3", script.string(), ops_file}, ref_file, &err);
    std::map<char, std::array<double, 3>> reference;
    {
        std::ifstream f(ref_file);
        char kind = 0;
        double s = 0, n = 0, bad = 0;
        while (f >> kind >> s >> n >> bad) reference[kind] = {s, n, bad};
    }
    std::remove(ops_file.c_str());
    std::remove(ref_file.c_str());
    if (rc != 0 || reference.count('S') == 0 || reference.count('M') == 0) {
        std::fprintf(stderr, "identify_bench: the spglib reference failed (%d %s)\n", rc, err.c_str());
        return 1;
    }

    // Identification, best of three per group; standard output is kept for
    // the figures (a successful identification writes nothing).
    int failures = 0;
    for (int rep = 0; rep < 3; ++rep) {
        for (Input& in : inputs) {
            SPG_TYPE g = in.built;
            const auto t0 = std::chrono::steady_clock::now();
            Identify_Group(g);
            const double dt = Seconds_Since(t0);
            if (rep == 0) {
                in.seconds = dt;
                in.ok = Lib_Error.ierr == 0;
                in.fields = Record_Fields(g);
                in.system = std::string(Trim_Right(g.crystalsys));
                if (!in.ok) {
                    ++failures;
                    std::fprintf(stderr, "failed: %c %s: %s\n", in.kind, in.name.c_str(), Lib_Error.msg.c_str());
                }
            } else {
                in.seconds = std::min(in.seconds, dt);
            }
        }
    }

    for (char kind : {'S', 'M'}) {
        double total = 0, build = 0;
        int count = 0;
        std::map<std::string, std::pair<double, int>> per_system;
        for (const Input& in : inputs) {
            if (in.kind != kind) continue;
            total += in.seconds;
            build += in.build_seconds;
            ++count;
            per_system[in.system].first += in.seconds;
            per_system[in.system].second += 1;
        }
        const auto& ref = reference[kind];
        std::printf("%s: %d groups, identification %.4f s (spglib %.4f s, ratio %.2f, target <= 1), "
                    "building %.4f s; spglib could not identify %d%s\n",
                    kind == 'S' ? "settings table rows from Hall symbols" : "magnetic groups from their generators",
                    count, total, ref[0], total / ref[0], build, static_cast<int>(ref[2]),
                    vtlo_bench::Above(total / ref[0], 1));
        for (const auto& [system, v] : per_system)
            std::printf("    %-14s %5d groups %9.4f s\n", system.c_str(), v.second, v.first);
    }
    std::vector<const Input*> order;
    for (const Input& in : inputs) order.push_back(&in);
    std::sort(order.begin(), order.end(), [](const Input* a, const Input* b) { return a->seconds > b->seconds; });
    std::printf("slowest identifications:\n");
    for (std::size_t k = 0; k < 8 && k < order.size(); ++k)
        std::printf("  %c %-28s %4d operators %8.3f ms\n", order[k]->kind, order[k]->name.c_str(),
                    order[k]->built.multip, 1000 * order[k]->seconds);
    // FNV-1a over every identified field of every group.
    uint64_t digest = 1469598103934665603ull;
    for (const Input& in : inputs)
        for (const char c : in.fields) digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    std::printf("identified fields digest: %016llx\n", static_cast<unsigned long long>(digest));
    if (!fields_file.empty()) {
        std::ofstream f(fields_file);
        for (const Input& in : inputs) f << "== " << in.kind << " " << in.name << "\n" << in.fields;
        if (!f) {
            std::fprintf(stderr, "identify_bench: %s could not be written\n", fields_file.c_str());
            return 1;
        }
    }
    std::printf("identification failures: %d\n", failures);
    return failures == 0 ? 0 : 1;
}
