// Identification driver: the stages that name a built group (point group,
// Laue class, crystal system), bring it to its standard setting and match it
// against the magnetic space groups of the database.
#include <cstdio>
#include <string>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_magnetic_database.h"
#include "symmetry/vtlo_rational.h"

namespace vtlo {

namespace {

constexpr const char* Overflow_Words = "overflow of the 64-bit rational range";

bool dimension_refused(const SPG_TYPE& g) {
    if (g.d < 4) {
        Set_Error_Msg(1, "Identify_Group@SPACEG: Group dimension < 4.");
        return true;
    }
    if (g.d > 4) {
        Set_Error_Msg(1, "Identify_Group@SPACEG: Superspace groups not implemented yet");
        return true;
    }
    return false;
}

// Space-group number in front of the full stop of a BNS number ("14.75"):
// the digits before the first "." among the first five characters, blanks
// ignored; 0 when there is no full stop there or nothing before it.
int32_t number_before_stop(const std::string& bns) {
    const std::string head = bns.substr(0, 5);
    const std::size_t stop = head.find('.');
    if (stop == std::string::npos) return 0;
    int32_t n = 0;
    bool any = false;
    for (std::size_t k = 0; k < stop; ++k) {
        const char c = head[k];
        if (c == ' ') continue;
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
        any = true;
    }
    return any ? n : 0;
}

// The stages, up to the first that leaves an error.
void run_stages(SPG_TYPE& g) {
    if (!mdb_loaded()) {
        Read_Magnetic_Data();
        if (Lib_Error.ierr != 0) return;
    }
    Identify_Crystallographic_PG(g);
    if (Lib_Error.ierr != 0) return;
    Identify_Laue_Class(g);
    if (Lib_Error.ierr != 0) return;
    Identify_Crystal_System(g);
    if (Lib_Error.ierr != 0) return;

    const Rational_Matrix p = Get_P_Matrix(g);
    if (Lib_Error.ierr != 0) return;
    // M' starts as the identity: a class that no method of Get_Mp_Matrix
    // treats keeps it.
    Rational_Matrix mp = Rational_Matrix::identity(3);
    Get_Mp_Matrix(g, p, mp);
    if (Lib_Error.ierr != 0) return;
    const Rational_Matrix mc = Get_Mc_Matrix(g.laue, mp);
    if (Lib_Error.ierr != 0) return;
    const Rational_Matrix m = Rational_MatMul(mp, mc);
    g.spg_lat = std::string(Trim_Right(Get_Lattice_Type_From_Mat(m)));
    if (Lib_Error.ierr != 0) return;
    // Arithmetic that wrapped before the match labels nothing.
    if (Rational_Overflow_Raised()) return;

    Match_Shubnikov_Group(g, p, m);
    if (Lib_Error.ierr != 0) std::printf(" => %s\n", std::string(Trim_Right(Lib_Error.msg)).c_str());
}

}  // namespace

void Identify_Group_Core(SPG_TYPE& g) {
    if (dimension_refused(g)) return;
    run_stages(g);
}

void Identify_Group(SPG_TYPE& g) {
    Clear_Error();
    if (dimension_refused(g)) return;
    Rational_Clear_Overflow();
    run_stages(g);
    // No group is labelled from wrapped arithmetic, whatever a later stage
    // cleared.
    const bool wrapped = Rational_Clear_Overflow();
    if (wrapped || (Lib_Error.ierr != 0 && Lib_Error.msg.find(Overflow_Words) != std::string::npos))
        Set_Error_Msg(1, std::string("Identify_Group@SPACEG: ") + Overflow_Words);
    if (g.numspg == 0 && g.numshu > 0 && g.numshu <= Mdb_Num_Groups && mdb_loaded())
        g.numspg = number_before_stop(mdb_bns_num(g.numshu));
}

}  // namespace vtlo
