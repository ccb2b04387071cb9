// Magnetic groups from the database: all 1651 groups set by number, one after
// another in one process, without KeepDB (each call reads the database and
// releases it), against one first Read_Magnetic_Data of the shipped file in
// the same run. Target: the 1651 settings take at most 10 first loads (a
// database parsed again on every call would cost about 1651).
#include <chrono>
#include <cstdio>
#include <memory>

#include "bench/bench_support.h"
#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_magnetic_database.h"

using namespace vtlo;

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main() {
    double t0 = Now();
    Read_Magnetic_Data();
    const double first = Now() - t0;
    if (Lib_Error.ierr != 0) {
        std::printf("dbase_groups_bench: %s\n", Lib_Error.msg.c_str());
        return 1;
    }
    Deallocate_Magnetic_DBase();

    long ops = 0;
    t0 = Now();
    for (int g = 1; g <= Mdb_Num_Groups; ++g) {
        std::unique_ptr<SPG_TYPE> grp;
        Set_SpaceGroup_DBase(std::to_string(g), "shubn", grp);
        if (Lib_Error.ierr != 0 || !grp) {
            std::printf("dbase_groups_bench: group %d: %s\n", g, Lib_Error.msg.c_str());
            return 1;
        }
        ops += grp->multip;
    }
    const double all = Now() - t0;

    std::printf("first Read_Magnetic_Data of the shipped file   %10.4f s\n", first);
    std::printf("1651 groups by number, without KeepDB          %10.4f s  (%ld operators, %.1f us per group)\n", all,
                ops, 1.0e6 * all / Mdb_Num_Groups);
    std::printf("ratio 1651 groups / first load                 %10.2f  (target <= 10)%s\n", all / first,
                vtlo_bench::Above(all / first, 10));
    return 0;
}
