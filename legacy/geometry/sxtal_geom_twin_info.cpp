// The twin-law listing and the final matrices of its domains.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/geometry/vtlo_diffractometer_geometry.h"
#include "legacy/runtime/vtlo_units.h"

namespace vtlo_legacy {

namespace {

using vtlo::Write_Fmt;
using vtlo::Write_Line;

// The explanation of one twin kind, with the column to which its lines are padded with blanks.
struct Kind_Text {
    std::size_t width;
    std::vector<std::string> lines;
};

// The table is built once and handed out by reference. The kind must be 1 to 4, since it is used
// as an index without a test; the caller checks it.
const Kind_Text& Explanation(int32_t kind) {
    static const Kind_Text texts[4] = {
        {70,
         {"         The domains contributing to an observation have indices",
          "         obtained from the input (h,k,l) by multiplying the vector",
          "         (hkl) by the matrix P, so (hkl)n = P (hkl) {n=1, ndomains}",
          "         The domains contributing to each observation are those that",
          "         give integer indices (hkl)n after applying the matrix P.", "         The new indices are (hkl)n."}},
        {71,
         {"         The input indices are given w.r.t. the super-lattice. It is",
          "         supposed that a sub-lattice exist and the orientation of the",
          "         superlattice could have different orientational domains.",
          "         Each domain is entered as a matrix relating the superlattice",
          "         direct cell to the parent sub-lattice."}},
        {75,
         {"         The input indices correspond to the first domain. The orientation",
          "         of the first domain with respect to a cartesian frame is given",
          "         by the user as well as for the other domains.",
          "         Each domain is given by the orientation in the Cartesian frame",
          "         of each cell parameter a, b, c. Only the direction is needed."}},
        {81,
         {"         The input indices correspond to the first domain. The orientation",
          "         of the n-domain (n/=1) is obtained by a rotation matrix for which",
          "         only the direction in the Busing-Levy cartesian frame attached to the",
          "         crystal and the value of the angle are given. The program calculates",
          "         the Cartesian vectors  z1(n)= U R(n) B h for h indices corresponding to",
          "         all equivalent reflections plus those that have a close value of",
          "         d-spacing. If |z1(n)-z1(1)| < delta the corresponding indices may",
          "         contribute to the total intensity."}},
    };
    return texts[kind - 1];
}

std::array<float, 3> Row(const Sxtal_Mat3& m, int i) { return {m(i, 1), m(i, 2), m(i, 3)}; }

Sxtal_Mat3 Times(const Sxtal_Mat3& a, const Sxtal_Mat3& b) {
    // The product is built in a separate matrix, so the result may be assigned over one of the
    // operands, as the final loop of Write_Twin_Law_Info does.
    Sxtal_Mat3 m;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m(i, j) = a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
    return m;
}

// Columns: the rows of m scaled to the cell lengths; false for a zero row.
bool Axes(const Sxtal_Mat3& m, const LEGACY_CELL_TYPE& cell, Sxtal_Mat3& a) {
    for (int j = 1; j <= 3; ++j) {
        const float len = std::sqrt(m(j, 1) * m(j, 1) + m(j, 2) * m(j, 2) + m(j, 3) * m(j, 3));
        // The negated test also turns away a NaN length. The input length is divided out, so just
        // the direction counts: a row (0,0,2) with a cell length of 10 becomes the column
        // (0,0,10).
        if (!(len > 0.0f) || !std::isfinite(len)) return false;
        for (int i = 1; i <= 3; ++i) a(i, j) = m(j, i) / len * cell.cell[static_cast<std::size_t>(j - 1)];
    }
    return true;
}

}  // namespace

// Lists the input, then for kinds 1 to 3 computes the final matrices and inverses and stores them
// in twin. For kind 3 the entered orientations are overwritten by index matrices, so a second call
// on the same twin would read those results as orientations.
void Write_Twin_Law_Info(TWIN_LAW_TYPE& twin, int32_t unit, const LEGACY_CELL_TYPE* cell) {
    const int32_t kind = twin.Twin_Kind;
    // The clamped count bounds the loops over the fixed domain arrays, whereas the listing prints
    // N_Domains as it stands.
    const int32_t n = std::clamp(twin.N_Domains, 0, Max_Twin_Domains);
    Write_Line(unit, "");
    Write_Line(unit, "    INFORMATION GIVEN IN THE TWIN-LAW COMMANDS");
    Write_Line(unit, "    ------------------------------------------");
    Write_Line(unit, "");
    Write_Line(unit, " => Name of the twin-law: " + std::string(twin.Law_Name.Trimmed()));
    if (kind >= 1 && kind <= 4) {
        Write_Line(unit, " => Type of the twin-law:  TWIN_typ=" + std::to_string(kind) + " ");
        const Kind_Text& text = Explanation(kind);
        for (std::size_t k = 0; k < text.lines.size(); ++k) {
            std::string line = text.lines[k];
            // The last line of kind 3 is padded to 76 columns, one more than the rest of its text.
            // Lines are extended with blanks here and not cut.
            const std::size_t width = (kind == 3 && k + 1 == text.lines.size()) ? 76 : text.width;
            if (line.size() < width) line.resize(width, ' ');
            Write_Line(unit, line);
        }
        if (kind == 4) Write_Line(unit, std::string(10, ' '));
    }
    Write_Fmt(unit, "(a,i3)", " => Number of matrices describing the twin-law: ", twin.N_Domains);
    if (kind == 4) {
        // Domain 1 is the reference domain of kind 4 and has no entered axis, so the listing
        // starts at 2. The return after the loop leaves matrices and inverses as the reader stored
        // them.
        for (int32_t d = 2; d <= n; ++d) {
            const auto k = static_cast<std::size_t>(d - 1);
            Write_Line(unit, "");
            Write_Fmt(unit, "(a,i3)", " => Input axis and angle for domain Number: ", d);
            Write_Fmt(unit, "(a,3f10.5,a,f10.5)", "            [uvw]=[", twin.Dom_Axis[k], "]   ang=", twin.Dom_Angle[k]);
            Write_Line(unit, "    Rotation matrix: ");
            for (int i = 1; i <= 3; ++i) Write_Fmt(unit, "(19x,3f10.5)", Row(twin.Dom_Matrix[k], i));
        }
        return;
    }
    for (int32_t d = 1; d <= n; ++d) {
        const auto k = static_cast<std::size_t>(d - 1);
        Write_Fmt(unit, "(a,i3)", " => Input matrix for domain Number: ", d);
        for (int i = 1; i <= 3; ++i) Write_Fmt(unit, "(19x,3f10.5)", Row(twin.Dom_Matrix[k], i));
    }
    // An unknown kind has its input matrices listed but nothing derived from them.
    if (kind < 1 || kind > 3) return;
    // Kind 3 gives just the directions of the axes, so the cell has to supply the lengths and
    // metric tensors. The input listing has already been written at this point.
    if (kind == 3 && !cell) {
        Sxtal_Geom_Set_Error(" => Error: fow TWIN_typ=3, cell must be given!");
        return;
    }
    Write_Line(unit, " => Final direct and inverse matrices acting on (hkl): ");
    Sxtal_Mat3 s;
    // The inverse of the first matrix is taken before the loop, because the loop overwrites that
    // matrix in its first pass. The first domain then becomes the identity, up to rounding, if its
    // matrix can be inverted, and the others are expressed relative to it.
    if (kind == 2 && n > 0) s = Legacy_Matinv3_R(twin.Dom_Matrix[0].view());
    Sxtal_Mat3 a1;
    bool a1_ok = false;
    // As with s, the axes of the first domain are saved before its matrix is replaced.
    if (kind == 3 && n > 0) a1_ok = Axes(twin.Dom_Matrix[0], *cell, a1);
    for (int32_t d = 1; d <= n; ++d) {
        const auto k = static_cast<std::size_t>(d - 1);
        if (kind == 2) {
            twin.Dom_Matrix[k] = Times(twin.Dom_Matrix[k], s);
        } else if (kind == 3) {
            Sxtal_Mat3 an;
            // Each domain is related to the first, so if the first has an unusable row, the
            // matrices of all domains become zero.
            if (a1_ok && Axes(twin.Dom_Matrix[k], *cell, an)) {
                const Sxtal_Mat3 an_inv = Legacy_Matinv3_R(an.view());
                // Read from the right: GR turns indices into components along the direct axes, a1
                // takes these to the Cartesian frame, an_inv brings them to the axes of domain d,
                // and GD returns to indices. For domain 1 the two middle factors cancel and GD
                // times GR remains, which is the identity for reciprocal metrics.
                twin.Dom_Matrix[k] = Times(Times(Times(cell->GD, an_inv), a1), cell->GR);
            } else {
                twin.Dom_Matrix[k] = Sxtal_Mat3{};  // a zero row: handled as a singular matrix
            }
        }
        // The inverse is taken from the final matrix, so this has to follow the replacement above.
        // Kind 1 arrives here with its matrix as entered.
        twin.Dom_Inverse[k] = Legacy_Matinv3_R(twin.Dom_Matrix[k].view());
        Write_Fmt(unit, "(a,i3)", " => Matrices for domain Number: ", d);
        for (int i = 1; i <= 3; ++i)
            Write_Fmt(unit, "(9x,3f10.5,5x,3f10.5)", Row(twin.Dom_Matrix[k], i), Row(twin.Dom_Inverse[k], i));
    }
}

}  // namespace vtlo_legacy
