// Crystal families of a cell and the tensor form a family allows.
#include <cmath>
#include <string>

#include "legacy/cell_metrics/cell_metrics_internal.h"
#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

// Classifies a cell by which of its lengths and angles agree within a tolerance, and separately
// brings a 3x3 tensor to the symmetric form chosen by a system code. The classification collects
// its answer in three pointers and fills the output strings at the end, so a metric that fits no
// branch leaves them empty and sets the cell error. The tensor routine works in place and touches
// no shared state.
void Legacy_Get_Cryst_Family(const LEGACY_CELL_TYPE& cell, vtlo::Fixed_String& family, vtlo::Fixed_String& symbol,
                             vtlo::Fixed_String& system) {
    family.Clear();
    symbol.Clear();
    system.Clear();
    constexpr float tol = 0.0001f;
    auto same = [](float x, float y) { return std::abs(x - y) <= tol; };
    const float a = cell.cell[0], b = cell.cell[1], c = cell.cell[2];
    const float al = cell.ang[0], be = cell.ang[1], ga = cell.ang[2];
    const bool eb = same(b, a), ec = same(c, a), ebe = same(be, al), ega = same(ga, al);
    // Counts the angles equal to alpha, itself included: 90, 90, 120 gives na = 2 with ebe true,
    // and a = b then selects Hexagonal.
    const int na = 1 + (ebe ? 1 : 0) + (ega ? 1 : 0);
    const int nl = 1 + (eb ? 1 : 0) + (ec ? 1 : 0);
    const char* f = nullptr;
    const char* sym = nullptr;
    const char* sys = nullptr;
    auto set = [&](const char* x, const char* y, const char* z) {
        f = x;
        sym = y;
        sys = z;
    };
    if (na == 1) {
        set("Triclinic", "a", "Triclinic");
    } else if (na == 2 && ebe) {
        if (same(ga, 120.0f)) {
            if (eb) set("Hexagonal", "h", "Hexagonal");
        } else {
            set("Monoclinic", "m", "Monoclinic");
        }
    } else if (na == 2) {
        if (same(al, 90.0f)) set("Monoclinic", "m", "Monoclinic");
    } else if (same(al, 90.0f)) {
        if (nl == 1) set("Orthorhombic", "o", "Orthorhombic");
        else if (nl == 2) {
            if (eb) set("Tetragonal", "t", "Tetragonal");
        } else set("Cubic", "c", "Cubic");
    } else if (nl == 3) {
        set("Hexagonal", "h", "Trigonal");
    }
    if (!f) {
        cell_detail::Set_Cell_Error(" Error obtaining Crystal Familiy");
        return;
    }
    family = f;
    symbol = sym;
    system = sys;
}

void Legacy_Symmetrize_Tensor(Legacy_Cell_Mat3& t, std::string_view code) {
    std::string key = Legacy_Upper_Case(vtlo::Trim_Left(code));
    // Four characters decide, so "Trigonal" is read as TRIG, while a shorter code is padded with
    // blanks and matches no branch.
    key.resize(4, ' ');
    if (key == "TRIC" || key == "MONO") {
        t(1, 2) = (t(1, 2) + t(2, 1)) * 0.5f;
        t(1, 3) = (t(1, 3) + t(3, 1)) * 0.5f;
        t(2, 3) = (t(2, 3) + t(3, 2)) * 0.5f;
    } else if (key == "ORTH") {
        t(1, 2) = t(1, 3) = t(2, 3) = 0.0f;
    } else if (key == "TETR" || key == "TRIG" || key == "HEXA") {
        t(1, 2) = t(1, 3) = t(2, 3) = 0.0f;
        // The two diagonal terms share their mean: 2 and 4 both become 3.
        t(1, 1) = t(2, 2) = (t(2, 2) + t(1, 1)) * 0.5f;
    } else if (key == "CUBI") {
        t(1, 2) = t(1, 3) = t(2, 3) = 0.0f;
        t(1, 1) = t(2, 2) = t(3, 3) = ((t(2, 2) + t(3, 3)) + t(1, 1)) / 3.0f;
    }
    // Runs for every code, so an unrecognised one still gets its upper triangle copied onto the
    // lower.
    t(2, 1) = t(1, 2);
    t(3, 1) = t(1, 3);
    t(3, 2) = t(2, 3);
}

}  // namespace vtlo_legacy
