// The 30-line listing of a cell record.
#include <string>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_format.h"

namespace vtlo_legacy {

namespace {

// Prints a cell record as a fixed sequence of text lines: direct and reciprocal parameters, metric
// tensors, the Cartesian frame and the matrix pairs that depend on it. Nothing is recomputed, so
// the record has to be set up first and its CarType must name the frame its matrices were built
// in. Any code other than BA, BC, AC or CB gets the CA wording.
std::string_view Frame_Line(const vtlo::Fixed_String& code) {
    if (code == "BA") return " =>  Cartesian frame: y // b; z is in the bc-plane; x is y ^ z = a*   ";
    if (code == "BC") return " =>  Cartesian frame: y // b; x is in the ab-plane; z is x ^ y = c*   ";
    if (code == "AC") return " =>  Cartesian frame: x // a; z is along c*; y is within the ab-plane   ";
    if (code == "CB") return " =>  Cartesian frame: z // c; x is in the ac-plane; y is z ^ x = b*   ";
    return " =>  Cartesian frame: z // c; y is in the bc-plane; x is along y ^ z = a*  ";
}

// Row i of two matrices side by side: the left in F12.ld, the right in F12.rd.
std::string Matrix_Row(const Legacy_Cell_Mat3& l, const Legacy_Cell_Mat3& r, int i, std::string_view format) {
    // Three 12-wide fields, a gap of 6 and three more fields make a row of 78 columns, which the
    // heading lines are spaced to match.
    return vtlo::Fmt(format, l(i, 1), l(i, 2), l(i, 3), r(i, 1), r(i, 2), r(i, 3));
}

}  // namespace

void Legacy_Write_Crystal_Cell(const LEGACY_CELL_TYPE& celda, std::optional<int32_t> lun) {
    // Without a unit the listing goes to standard output.
    const int32_t unit = lun.value_or(vtlo::Unit_Stdout);
    auto put = [unit](std::string_view line) { vtlo::Write_Line(unit, line); };
    const auto& c = celda.cell;
    const auto& a = celda.ang;
    const auto& rc = celda.rcell;
    const auto& ra = celda.rang;
    put("");
    put("        Metric information:");
    put("        -------------------");
    put("");
    put(" => Direct cell parameters:");
    put("");
    put(vtlo::Fmt("(a,f12.4,a,f12.4,a,f12.4)", "         a = ", c[0], "      b = ", c[1], "      c = ", c[2]));
    put(vtlo::Fmt("(a,f12.3,a,f12.3,a,f12.3)", "     alpha = ", a[0], "   beta = ", a[1], "  gamma = ", a[2]));
    put(vtlo::Fmt("(a,f12.4)", "                        Direct Cell Volume = ", celda.vol));
    put("");
    put(" => Reciprocal cell parameters:");
    put("");
    put(vtlo::Fmt("(a,f12.6,a,f12.6,a,f12.6)", "         a*= ", rc[0], "      b*= ", rc[1], "      c*= ", rc[2]));
    put(vtlo::Fmt("(a,f12.3,a,f12.3,a,f12.3)", "     alpha*= ", ra[0], "   beta*= ", ra[1], "  gamma*= ", ra[2]));
    // Eight decimals keep the small reciprocal volume readable: a volume of 1000 prints as
    // 0.00100000 here.
    put(vtlo::Fmt("(a,f12.8)", "                    Reciprocal Cell Volume = ", celda.rvol));
    put("");
    put(" => Direct and Reciprocal Metric Tensors:");
    put("");
    put("                   GD                                       GR");
    // The right-hand side gets more decimals because reciprocal terms are small: a right-angled
    // cell with a = 10 has 100 in GD(1,1) but 0.01 in GR(1,1).
    for (int i = 1; i <= 3; ++i) put(Matrix_Row(celda.GD, celda.GR, i, "(3f12.4,6x,3f12.6)"));
    put("");
    put(Frame_Line(celda.CarType));
    put("");
    put("     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix");
    put("              Cr_Orth_cel                               Orth_Cr_cel  ");
    for (int i = 1; i <= 3; ++i) put(Matrix_Row(celda.Cr_Orth_cel, celda.Orth_Cr_cel, i, "(3f12.4,6x,3f12.6)"));
    put("");
    put("     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix");
    put("                BL_M                                      BL_Minv  ");
    // The decimals swap sides here, since BL_M on the left holds the reciprocal-sized terms and
    // its inverse the direct ones.
    for (int i = 1; i <= 3; ++i) put(Matrix_Row(celda.BL_M, celda.BL_Minv, i, "(3f12.6,6x,3f12.4)"));
}

}  // namespace vtlo_legacy
