// Partial derivatives of the crystal-to-orthonormal matrix of the frames
// "CA" and "AC" with respect to the six cell parameters.
#include <cmath>
#include <string>

#include "legacy/cell_metrics/cell_metrics_internal.h"
#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"

namespace vtlo_legacy {

using cell_detail::Set_Cell_Error;

void Get_Deriv_Orth_Cell(const LEGACY_CELL_TYPE& cellp, Legacy_Orth_Derivs& de_Orthcell,
                         std::optional<std::string_view> CarType) {
    de_Orthcell = Legacy_Orth_Derivs{};
    const float a = cellp.cell[0], b = cellp.cell[1], c = cellp.cell[2];
    const float ca = Legacy_Cosd_Sp(cellp.ang[0]), cb = Legacy_Cosd_Sp(cellp.ang[1]), cg = Legacy_Cosd_Sp(cellp.ang[2]);
    const float sa = Legacy_Sind_Sp(cellp.ang[0]), sb = Legacy_Sind_Sp(cellp.ang[1]), sg = Legacy_Sind_Sp(cellp.ang[2]);

    std::string code = "  ";
    if (CarType) {
        // The first two characters, left-adjusted and upper-cased.
        std::string two(CarType->substr(0, std::min<std::size_t>(2, CarType->size())));
        two.resize(2, ' ');
        if (two[0] == ' ') std::swap(two[0], two[1]);
        two = Legacy_Upper_Case(two);
        if (two[0] != ' ' && two[1] != ' ') {
            if (two == "CA" || two == "AC") {
                code = two;
            } else if (two == "BC" || two == "BA" || two == "CB") {
                Set_Cell_Error("CarType not supported in  Get_Deriv_Orth_Cell");
                return;
            } else {
                Set_Cell_Error("Invalid CarType in call to Get_Deriv_Orth_Cell");
                return;
            }
        } else if (two[0] == 'A') {
            code = "AC";
        } else if (two[0] == 'B') {
            Set_Cell_Error("CarType not supported in  Get_Deriv_Orth_Cell");
            return;
        } else {
            code = "CA";
        }
    }
    if (code == "  ") code = "CA";

    auto& da = de_Orthcell[0];
    auto& db = de_Orthcell[1];
    auto& dc = de_Orthcell[2];
    auto& dal = de_Orthcell[3];
    auto& dbe = de_Orthcell[4];
    auto& dga = de_Orthcell[5];
    if (code == "CA") {
        // a = a (Q, P, cos beta), b = b (0, sin alpha, cos alpha), c = (0, 0, c)
        // with P = (cos gamma - cos alpha cos beta) / sin alpha and
        // Q = sqrt(sin^2 beta - P^2).
        const float p = (cg - ca * cb) / sa;
        const float q = std::sqrt(sb * sb - p * p);
        da(1, 1) = q;
        da(2, 1) = p;
        da(3, 1) = cb;
        db(2, 2) = sa;
        db(3, 2) = ca;
        dc(3, 3) = 1.0f;
        const float dp_al = (cb - ca * cg) / (sa * sa);
        const float dp_be = ca * sb / sa;
        const float dp_ga = -sg / sa;
        dal(1, 1) = a * (-p * dp_al / q);
        dal(2, 1) = a * dp_al;
        dal(2, 2) = b * ca;
        dal(3, 2) = -b * sa;
        dbe(1, 1) = a * ((sb * cb - p * dp_be) / q);
        dbe(2, 1) = a * dp_be;
        dbe(3, 1) = -a * sb;
        dga(1, 1) = a * (-p * dp_ga / q);
        dga(2, 1) = a * dp_ga;
    } else {
        // a = (a, 0, 0), b = b (cos gamma, sin gamma, 0), c = c (cos beta, R, S)
        // with R = (cos alpha - cos beta cos gamma) / sin gamma and
        // S = sqrt(sin^2 beta - R^2).
        const float r = (ca - cb * cg) / sg;
        const float s = std::sqrt(sb * sb - r * r);
        da(1, 1) = 1.0f;
        db(1, 2) = cg;
        db(2, 2) = sg;
        dc(1, 3) = cb;
        dc(2, 3) = r;
        dc(3, 3) = s;
        const float dr_al = -sa / sg;
        const float dr_be = sb * cg / sg;
        const float dr_ga = (cb - ca * cg) / (sg * sg);
        dal(2, 3) = c * dr_al;
        dal(3, 3) = c * (-r * dr_al / s);
        dbe(1, 3) = -c * sb;
        dbe(2, 3) = c * dr_be;
        dbe(3, 3) = c * ((sb * cb - r * dr_be) / s);
        dga(1, 2) = -b * sg;
        dga(2, 2) = b * cg;
        dga(2, 3) = c * dr_ga;
        dga(3, 3) = c * (-r * dr_ga / s);
    }
}

}  // namespace vtlo_legacy
