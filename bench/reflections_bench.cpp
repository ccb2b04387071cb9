// Reflection-list generation as Ombrix calls it (cell, limits 0 to 1.0, list,
// group; nothing else) for two cells of 8000 cubic angstrom, against
// gemmi.make_miller_array(cell, sg, 0.5, 0, unique=False) timed in the same
// run under /usr/bin/python3 (best of five each). Prints both counts, both
// times and the ratio ours/gemmi.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "reflections/vtlo_metrics.h"
#include "reflections/vtlo_reflections.h"
#include "runtime/vtlo_platform.h"
#include "symmetry/vtlo_gspacegroups.h"

using namespace vtlo;

namespace {

using clk = std::chrono::steady_clock;

struct Case {
    const char* name;
    const char* gemmi_name;
    const char* generators;
    Vec3 cell;
    Vec3 ang;
};

// gemmi's count and best time (seconds) of five, or -1 when Python fails.
bool gemmi_time(const Case& c, long& count, double& best) {
    char script[1024];
    std::snprintf(script, sizeof script,
                  "import gemmi, time\n"
                  "cell = gemmi.UnitCell(%g, %g, %g, %g, %g, %g)\n"
                  "sg = gemmi.find_spacegroup_by_name('%s')\n"
                  "best = 1e9\n"
                  "for _ in range(5):\n"
                  "    t = time.perf_counter()\n"
                  "    a = gemmi.make_miller_array(cell, sg, 0.5, 0, unique=False)\n"
                  "    best = min(best, time.perf_counter() - t)\n"
                  "print(len(a), best)\n",
                  c.cell[0], c.cell[1], c.cell[2], c.ang[0], c.ang[1], c.ang[2], c.gemmi_name);
    const std::string out = Join_Path(Temp_Folder(), "vtlo_reflections_bench.txt");
    std::string err;
    const int rc = Run_Program({"/usr/bin/python3", "-c", script}, out, &err);
    if (rc != 0) {
        std::printf("  gemmi run failed (%d) %s\n", rc, err.c_str());
        return false;
    }
    std::ifstream in(out);
    in >> count >> best;
    std::remove(out.c_str());
    return static_cast<bool>(in);
}

}  // namespace

int main() {
    const Case cases[] = {
        {"F m -3 m, a = 20", "F m -3 m", "x+1/2,y+1/2,z;x,y+1/2,z+1/2;-x,-y,z;-x,y,-z;z,x,y;y,x,-z;-x,-y,-z",
         Vec3{20.0f, 20.0f, 20.0f}, Vec3{90.0f, 90.0f, 90.0f}},
        {"P 1 21/c 1, 16 20 25.385 beta 100", "P 1 21/c 1", "-x,y+1/2,-z+1/2;-x,-y,-z", Vec3{16.0f, 20.0f, 25.385f},
         Vec3{90.0f, 100.0f, 90.0f}},
    };
    std::printf("Gen_Reflection_List, s = 0 to 1.0 (best of 5) against gemmi.make_miller_array\n");
    for (const Case& c : cases) {
        SPG_TYPE g;
        Clear_Error();
        Set_Group_From_Gen_String(c.generators, g);
        CELL_G_TYPE cell;
        SET_CRYSTAL_CELL(c.cell, c.ang, cell);
        double best = 1e9;
        int n = 0, on_sphere = 0;
        for (int k = 0; k < 5; ++k) {
            REFLIST_TYPE l;
            const auto t0 = clk::now();
            Gen_Reflection_List(cell, 0.0f, 1.0f, l, &g);
            best = std::min(best, std::chrono::duration<double>(clk::now() - t0).count());
            n = l.nref;
            on_sphere = 0;
            for (int i = 1; i <= l.nref; ++i) on_sphere += l.ref(i).s > 0.999999f;
        }
        long gn = -1;
        double gt = 0.0;
        const bool ok = gemmi_time(c, gn, gt);
        std::printf("%-36s volume %8.1f  ours %7d in %8.4f s", c.name, cell.vol, n, best);
        if (ok) {
            // Reflections lying on the limit sphere itself (s = 1.0 up to the
            // rounding of either side) may fall on either side of it.
            const bool agree = gn == n || (gn >= n - on_sphere && gn <= n);
            std::printf("  gemmi %7ld in %8.4f s  ratio %.2f  counts %s", gn, gt, best / gt, agree ? "agree" : "DIFFER");
            if (gn != n) std::printf(" (%d of ours on the limit sphere)", on_sphere);
            std::printf("\n");
        } else {
            std::printf("\n");
        }
    }
    return 0;
}
