// The molecules of one phase of a job file: each "MOLE"/"MOLEX" block read
// by the molecule block reader, placed in the crystal by the "XYZ_FRAME"
// line that may follow it.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

using io_formats_detail::Set_Format_Error;

namespace {


// A molecule instruction: a line, neither empty nor a "!" comment, that
// holds "MOLE" anywhere in any case.
bool Molecule_Instruction(std::string_view line) {
    const std::string_view w = vtlo::Trim_Left(line);
    if (w.empty() || w.front() == '!') return false;
    return Legacy_Upper_Case(w).find("MOLE") != std::string::npos;
}

bool Begins_Upper(std::string_view w, std::string_view key) {
    return w.size() >= key.size() && Legacy_Upper_Case(w.substr(0, key.size())) == key;
}

// A frame that the points fix: finite and orthonormal within the test the
// angle decomposition applies. Coincident or collinear points (or a cell
// without its matrix) give none.
bool Sound_Frame(const Geom_Mat3& r) {
    float s = 0.0f;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            if (!std::isfinite(r(i, j))) return false;
            const float g = r(1, i) * r(1, j) + r(2, i) * r(2, j) + r(3, i) * r(3, j);
            s += std::fabs(g - (i == j ? 1.0f : 0.0f));
        }
    return s <= 5.0e-5f;
}

// Whether the points span a plane: P1 and P2 apart from P3 and the angle
// between their directions from it, in the cell's Cartesian frame, not
// within rounding of 0 or 180 degrees (its sine above 1e-5), so that a line
// of points written in decimals is taken for the line it is.
bool Spans_Plane(const std::array<Geom_Vec3, 3>& pts, const LEGACY_CELL_TYPE& cell) {
    std::array<std::array<double, 3>, 2> u{};
    for (std::size_t k = 0; k < 2; ++k)
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                u[k][static_cast<std::size_t>(i - 1)] +=
                    static_cast<double>(cell.Cr_Orth_cel(i, j)) *
                    (static_cast<double>(pts[k][static_cast<std::size_t>(j - 1)]) -
                     static_cast<double>(pts[2][static_cast<std::size_t>(j - 1)]));
    const auto& [a, b] = u;
    const std::array<double, 3> n{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const auto norm = [](const std::array<double, 3>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
    const double la = norm(a), lb = norm(b), ln = norm(n);
    return std::isfinite(la) && std::isfinite(lb) && std::isfinite(ln) && la > 0 && lb > 0 && ln > 1.0e-5 * la * lb;
}

// Places the molecule by its frame points: origin P3, z from P3 towards P1,
// y along z x (P2 - P3), x = y x z, the differences made Cartesian by the
// cell's Cr_Orth_cel. Points that fix no frame (coincident or on one line,
// or a cell without its matrix) leave the molecule as it is.
void Place_Molecule(MOLECULE_TYPE& m, const std::array<Geom_Vec3, 3>& pts, const LEGACY_CELL_TYPE& cell) {
    if (!Spans_Plane(pts, cell)) return;
    float phi = 0.0f, theta = 0.0f, chi = 0.0f;
    Geom_Mat3 frame;
    // the geometry module reports a refused frame on its own state, which the
    // placement does not take over; the frame itself tells
    Legacy_Angles_From_Matrix(pts[0], pts[1], pts[2], cell.Cr_Orth_cel, phi, theta, chi, &frame, "D");
    if (!Sound_Frame(frame) || !std::isfinite(phi) || !std::isfinite(theta) || !std::isfinite(chi)) return;
    m.angles = {phi, theta, chi};
    m.centre = pts[2];
    Legacy_Euler_Matrix(m.angle_kind.View(), phi, theta, chi, m.euler_matrix);
    m.euler_set = true;
    m.in_crystal = true;
}

// The nine numbers after the keyword (from the tenth character on) as the
// three points; false when they do not read.
bool Frame_Points(std::string_view w, std::array<Geom_Vec3, 3>& pts) {
    pts = {};
    const std::string_view rest = w.size() > 9 ? w.substr(9) : std::string_view();
    return vtlo::List_Read(rest, pts[0], pts[1], pts[2]).ok();
}

}  // namespace

void Read_VTL_Molecules_In_Phase(const vtlo::Fixed_String_Array& lines, int32_t line_count,
                                 MOLECULAR_CRYSTAL_TYPE& mol_crystal, std::optional<int32_t> phase) {
    const int32_t n_lines = std::clamp<int32_t>(line_count, 0, static_cast<int32_t>(std::min<std::size_t>(
                                                                    lines.Size(), INT32_MAX - 1)));
    const int32_t k = phase.value_or(1);
    if (k < 1) {
        Set_Format_Error(" Phase number out of range: " + std::to_string(k));
        return;
    }
    const auto [first, last] = io_formats_detail::Job_Phase_Range(lines, n_lines, k);
    if (last < first) return;
    auto line = [&](int32_t n) { return lines(static_cast<std::size_t>(n)).View(); };

    int32_t count = 0;
    for (int32_t n = first; n <= last; ++n)
        if (Molecule_Instruction(line(n))) ++count;
    if (count == 0) return;

    mol_crystal.molecules.Deallocate();
    mol_crystal.mol_count = count;
    mol_crystal.molecules.Allocate(count);

    int32_t p = first;
    for (int32_t j = 1; j <= count; ++j) {
        MOLECULE_TYPE& mol = mol_crystal.molecules(j);
        bool block = false;
        for (int32_t n = std::max(p, 1); n <= last && !block; ++n) block = Molecule_Instruction(line(n));
        if (block) {
            Legacy_Read_Molecule(lines, p, last, mol);
            io_formats_error = mol_error;
            io_formats_message = mol_error_msg.View();
            if (mol_error) {
                mol_crystal.mol_count = j - 1;
                return;
            }
        }
        // the frame line of this molecule, before the next instruction
        while (p <= last) {
            const std::string_view w = vtlo::Trim_Left(line(p));
            if (Begins_Upper(w, "XYZ_FRAME")) {
                std::array<Geom_Vec3, 3> pts;
                if (Frame_Points(w, pts)) Place_Molecule(mol, pts, mol_crystal.cell);
                ++p;
                break;
            }
            if (Begins_Upper(w, "MOLE")) break;
            ++p;
        }
    }
}

void Read_VTL_Molecules_First_Phase(const vtlo::Fixed_String_Array& lines, int32_t line_count,
                                    MOLECULAR_CRYSTAL_TYPE& mol_crystal) {
    Read_VTL_Molecules_In_Phase(lines, line_count, mol_crystal);
}

}  // namespace vtlo_legacy
