// Crystal family of a cell and the derivatives of its Cartesian matrix.
#include <cmath>

#include "foundation/vtlo_strings.h"
#include "reflections/vtlo_metrics.h"
#include "reflections/vtlo_metrics_work.h"

namespace vtlo {

using namespace metrics_detail;

namespace {

// The tolerance is absolute, so lengths and angles alike must agree to about 0.00001 to count as
// equal.
bool Same(float x, float y) { return std::fabs(x - y) <= 1.0e-5f; }

}  // namespace

// Works from the numbers alone: it counts equal angles and lengths and picks a branch by those
// counts. The three strings are set together or all stay empty, which is how the last line detects
// that no branch matched.
void GET_CRYST_FAMILY(const CELL_TYPE& cell, std::string& family, std::string& symbol, std::string& system) {
    family.clear();
    symbol.clear();
    system.clear();
    const float a = cell.cell[0], b = cell.cell[1], c = cell.cell[2];
    const float al = cell.ang[0], be = cell.ang[1], ga = cell.ang[2];
    // Matches are counted against alpha and against a only: angles 90, 90, 120 give 2, and 90, 90,
    // 90 give 3.
    const int n_ang = 1 + Same(be, al) + Same(ga, al);
    const int n_len = 1 + Same(b, a) + Same(c, a);
    auto set = [&](const char* f, const char* s, const char* y) {
        family = f;
        symbol = s;
        system = y;
    };
    if (n_ang == 1) {
        set("Triclinic", "a", "Triclinic");
    } else if (n_ang == 2) {
        // When gamma is the odd angle, 120 degrees also needs a = b: lengths 5, 6, 7 with angles
        // 90, 90, 120 set nothing and end in the error.
        if (Same(be, al)) {
            if (!Same(ga, 120.0f))
                set("Monoclinic", "m", "Monoclinic");
            else if (Same(b, a))
                set("Hexagonal", "h", "Hexagonal");
        } else if (Same(al, 90.0f)) {  // gamma equal to alpha
            set("Monoclinic", "m", "Monoclinic");
        }
    } else if (Same(al, 90.0f)) {
        if (n_len == 1)
            set("Orthorhombic", "o", "Orthorhombic");
        else if (n_len == 2 && Same(b, a))
            set("Tetragonal", "t", "Tetragonal");
        else if (n_len == 3)
            set("Cubic", "c", "Cubic");
    } else if (n_len == 3) {
        set("Hexagonal", "h", "Trigonal");
    }
    if (family.empty()) Set_Error_Msg(1, "GET_CRYST_FAMILY@METRICS: Error obtaining the Crystal Family!");
}

// Angle derivatives are per radian although the cell holds degrees, so a change per degree needs a
// further factor pi/180. Elements not set below stay zero, and a rejected CarType returns all
// zeros with the error set.
Deriv_Orth_Type GET_DERIV_ORTH_CELL(const CELL_TYPE& cell, std::optional<std::string_view> CarType) {
    Deriv_Orth_Type d{};
    // Cut to two characters and trimmed, so "A" and "A " act alike. A missing or blank code, or a
    // single letter other than A or B, takes the same branch as CA.
    const std::string code = CarType ? std::string(Trim_Right(Upper_Case(CarType->substr(0, 2)))) : std::string();
    bool ab = false;
    if (code.size() == 2) {
        if (code == "AB") {
            ab = true;
        } else if (code == "BC" || code == "BA") {
            Set_Error_Msg(1, "GET_DERIV_ORTH_CELL@METRICS: CarType not supported!");
            return d;
        } else if (code != "CA") {
            Set_Error_Msg(1, "GET_DERIV_ORTH_CELL@METRICS: Invalid CarType!");
            return d;
        }
    } else if (!code.empty()) {
        if (code[0] == 'A') {
            ab = true;
        } else if (code[0] == 'B') {
            Set_Error_Msg(1, "GET_DERIV_ORTH_CELL@METRICS: CarType not supported!");
            return d;
        }
    }

    const double a = cell.cell[0], b = cell.cell[1], c = cell.cell[2];
    const double ca = cosd(cell.ang[0]), cb = cosd(cell.ang[1]), cg = cosd(cell.ang[2]);
    const double sa = sind(cell.ang[0]), sb = sind(cell.ang[1]), sg = sind(cell.ang[2]);
    // D(i, j) of parameter k (all 1-based).
    auto set = [&](int k, int i, int j, double v) { d[k - 1][i - 1][j - 1] = static_cast<float>(v); };
    if (ab) {
        // Here a lies along x and b in the xy plane, so the third column is c * (cb, bb, t). Both
        // sg and t are divisors below, which requires a cell of non-zero volume. With three right
        // angles bb is 0 and t is 1.
        const double bb = (ca - cb * cg) / sg, t = std::sqrt(sb * sb - bb * bb);
        set(1, 1, 1, 1.0);
        set(2, 1, 2, cg);
        set(2, 2, 2, sg);
        set(3, 1, 3, cb);
        set(3, 2, 3, bb);
        set(3, 3, 3, t);
        set(4, 2, 3, -c * sa / sg);
        set(4, 3, 3, c * bb * sa / (sg * t));
        set(5, 1, 3, -c * sb);
        set(5, 2, 3, c * sb * cg / sg);
        set(5, 3, 3, c * (sb * cb - bb * sb * cg / sg) / t);
        set(6, 1, 2, -b * sg);
        set(6, 2, 2, b * cg);
        set(6, 2, 3, c * (cb - ca * cg) / (sg * sg));
        set(6, 3, 3, -c * bb * (cb - ca * cg) / (sg * sg * t));
    } else {
        // Now c lies along z and b in the yz plane, so the first column is a * (u, g, cb); sa and
        // u are the divisors.
        const double g = (cg - ca * cb) / sa, u = std::sqrt(sb * sb - g * g);
        set(1, 1, 1, u);
        set(1, 2, 1, g);
        set(1, 3, 1, cb);
        set(2, 2, 2, sa);
        set(2, 3, 2, ca);
        set(3, 3, 3, 1.0);
        set(4, 1, 1, -a * g * (cb - ca * cg) / (sa * sa * u));
        set(4, 2, 1, a * (cb - ca * cg) / (sa * sa));
        set(4, 2, 2, b * ca);
        set(4, 3, 2, -b * sa);
        set(5, 1, 1, a * (sb * cb - g * ca * sb / sa) / u);
        set(5, 2, 1, a * ca * sb / sa);
        set(5, 3, 1, -a * sb);
        set(6, 1, 1, a * g * sg / (sa * u));
        set(6, 2, 1, -a * sg / sa);
    }
    return d;
}

}  // namespace vtlo
