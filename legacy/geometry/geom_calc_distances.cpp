// The distance and angle listing: every image of every atom within a limit
// of each atom, recorded in the coordination tables and listed per atom
// with the angles its close neighbours make.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/geometry/geom_calc_internal.h"
#include "legacy/geometry/vtlo_geometry_calc.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_format.h"

namespace vtlo_legacy {

namespace {

using vtlo::Write_Fmt;
using vtlo::Write_Line;

// Searches the images of the listed atoms around each atom in turn and prints them, with
// For_Each_Image doing the search and a visitor deciding what happens to each hit.
// List_Distances_Angles allocates the coordination tables, fills them and, given a positive unit,
// also prints distances and angles. List_Symmetry_Distances runs the same search but only prints.
// Both check the operator counts and the range before the first atom, since the loops index the
// space group arrays by those counts.
const std::string Atom_Dashes = "    " + std::string(67, '-');
const std::string Angle_Dashes = "   " + std::string(55, '-');

// The matrix takes the fractional difference d to Cartesian components, whose root sum of squares
// is the distance.
float Length(const Geom_Mat3& c, const Geom_Vec3& d) {
    float s = 0.0f;
    for (int i = 1; i <= 3; ++i) {
        const float v = c(i, 1) * d[0] + c(i, 2) * d[1] + c(i, 3) * d[2];
        s += v * v;
    }
    return std::sqrt(s);
}

// Applies rotation, then translation, without bringing the result back into the cell; the
// translation window of the caller is built around wherever the image falls.
Geom_Vec3 Image(const SYM_OPER_TYPE& op, const Geom_Vec3& x) {
    Geom_Vec3 y{};
    for (int i = 1; i <= 3; ++i) {
        float s = 0.0f;
        for (int j = 1; j <= 3; ++j) s += static_cast<float>(op.rot(i, j)) * x[static_cast<std::size_t>(j - 1)];
        y[static_cast<std::size_t>(i - 1)] = s + op.tr[static_cast<std::size_t>(i - 1)];
    }
    return y;
}

std::string Label5(const vtlo::Fixed_String& label) { return label.Str().substr(0, 5); }

// The operators combined with the inversion, two to a line of 80 columns
// (odd numbers in columns 1-34, even ones in 36-70; longer entries cut).
void List_Inversion_Operators(int32_t unit, const SPACE_GROUP_TYPE& spg, int32_t r, bool blank_first) {
    if (blank_first) Write_Line(unit, "");
    Write_Line(unit, " => Symmetry operators combined with inversion centre:");
    // Twelve lines hold 24 entries, enough for r = 24 (operators 25 to 48). The loop bound on u
    // stops larger groups from writing past the end.
    std::vector<std::string> lines(12, std::string(80, ' '));
    std::size_t u = 0;
    for (int32_t j = r + 1; j <= 2 * r && u < lines.size(); ++j) {
        std::string entry = " => SYMM(" + vtlo::Fmt_I(j, 2) + "): " + std::string(spg.symb_op(j).Trimmed());
        // An odd number fills the left half and leaves u alone, so that the following even number
        // lands on the same line. The resize pads or cuts the entry to the exact width replaced,
        // which keeps the line at 80 columns.
        if (j % 2 == 1) {
            entry.resize(34, ' ');
            lines[u].replace(0, 34, entry);
        } else {
            entry.resize(35, ' ');
            lines[u].replace(35, 35, entry);
            ++u;
        }
    }
    for (std::size_t k = 0; k <= std::min<std::size_t>(u, 11); ++k) Write_Line(unit, lines[k]);
}

// The images x = op_l(xk) + t of an atom at xk around an atom at x0, for the
// operators 1..nop, the lattice translations that can bring the image
// within `reach` of x0 (Geom_Translations) and the centring vectors: an
// image is visited, visit(l, t, x, d), when it lies within dmax of x0 along
// each axis and in distance d (0.001 < d <= dmax), and is not within 0.001
// (sum of the coordinate differences) of x0 or of an image visited before
// (`found`, which starts as x0 alone). A visit returning false ends the
// search, and the routine then returns false.
template <class Visit>
bool For_Each_Image(const SPACE_GROUP_TYPE& spg, int32_t nop, const std::array<double, 3>& reach,
                    const std::array<float, 3>& bound, float dmax, const Geom_Mat3& c, const Geom_Vec3& x0,
                    const Geom_Vec3& xk, std::vector<Geom_Vec3>& found, Visit visit) {
    // Cleared on every call, so an image is compared with earlier images of the same atom and with
    // the centre, not with those of other atoms.
    found.assign(1, x0);
    // The spread of the centring vectors, which the window of each image covers.
    Geom_Vec3 v_lo{}, v_hi{};
    // The first vector sets both limits and the others widen them. For body centring, (0,0,0) and
    // (1/2,1/2,1/2), each axis runs from 0 to 1/2. With num_lat = 0 no image is visited at all,
    // because the innermost loop runs over these vectors; the uncentred position needs a null
    // vector among them.
    for (int32_t v = 1; v <= spg.num_lat; ++v)
        for (std::size_t q = 0; q < 3; ++q) {
            const float e = spg.lat_tr(static_cast<int32_t>(q) + 1, v);
            v_lo[q] = v == 1 ? e : std::min(v_lo[q], e);
            v_hi[q] = v == 1 ? e : std::max(v_hi[q], e);
        }
    for (int32_t l = 1; l <= nop; ++l) {
        const Geom_Vec3 y = Image(spg.symop(l), xk);
        // One window serves the whole set of centring vectors, so it can be wider than a single
        // vector needs. The box and distance tests below drop the surplus.
        const Geom_Window win = Geom_Translations(y, x0, reach, v_lo, v_hi);
        if (win.empty) continue;
        for (int32_t t1 = win.lo[0]; t1 <= win.hi[0]; ++t1)
            for (int32_t t2 = win.lo[1]; t2 <= win.hi[1]; ++t2)
                for (int32_t t3 = win.lo[2]; t3 <= win.hi[2]; ++t3)
                    for (int32_t v = 1; v <= spg.num_lat; ++v) {
                        // The centring vector is part of the translation handed to the visitor, so
                        // t can hold fractions such as 0.5 beside whole cells.
                        const Geom_Vec3 t{static_cast<float>(t1) + spg.lat_tr(1, v),
                                          static_cast<float>(t2) + spg.lat_tr(2, v),
                                          static_cast<float>(t3) + spg.lat_tr(3, v)};
                        const Geom_Vec3 x{y[0] + t[0], y[1] + t[1], y[2] + t[2]};
                        // The box test needs no matrix product, so it goes before the distance.
                        if (Geom_Outside_Box(x, x0, bound, dmax) || Geom_Seen_Before(found, x)) continue;
                        const float d = Length(c, {x[0] - x0[0], x[1] - x0[1], x[2] - x0[2]});
                        if (d < 0.001f || d > dmax) continue;
                        // The visitor runs before the image is remembered. False from it leaves
                        // all the loops at once, which a plain break could not do.
                        if (!visit(l, t, x, d)) return false;
                        found.push_back(x);
                    }
    }
    return true;
}

// The default column heading fits the lines of List_Distances_Angles; the other listing prints the
// translation before the coordinates and passes its own heading.
void Atom_Header(int32_t unit, float dmax, std::string_view label, const Geom_Vec3& x0,
                 std::string_view columns =
                     " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.") {
    Write_Line(unit, "");
    Write_Line(unit, "");
    Write_Line(unit, Atom_Dashes);
    Write_Fmt(unit, "(a,f8.4,a,a,3f8.4)", "    Distances less than", dmax, "  to atom: ", label, x0);
    Write_Line(unit, Atom_Dashes);
    for (int k = 0; k < 4; ++k) Write_Line(unit, "");
    Write_Line(unit, columns);
    Write_Line(unit, "");
    Write_Line(unit, "");
}

}  // namespace

// Without a unit, or with one that is zero or negative, the tables are filled and nothing is
// printed. Any earlier contents of the tables are lost, since they are allocated anew here;
// callers learn of a failure through Geom_Calc_Error.
void List_Distances_Angles(float dmax, float dangl, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg,
                           const ATOM_LIST_TYPE& atoms, std::optional<int32_t> unit) {
    const bool listing = unit && *unit > 0;
    const int32_t lun = listing ? *unit : 0;
    // Cleared first, so that the test after the allocation sees an error of this call and not an
    // older one.
    Reset_Geom_Calc_Error();
    int32_t max_neighbours = 0;
    Alloc_Coordination_Tables(atoms, spg.multip, dmax, max_neighbours);
    if (Geom_Calc_Error) return;
    auto& tables = Coordination_Tables;
    const int32_t n = atoms.num_atoms;
    if (n > 0 && (!atoms.atoms.Allocated() || atoms.atoms.Size() < n)) {
        Geom_Calc_Set_Error(" => The atom list holds fewer atoms than its count");
        return;
    }
    std::array<float, 3> bound{};
    std::array<double, 3> reach{};
    bool usable = Geom_Reach(dmax, cell.rcell, reach);
    for (std::size_t q = 0; q < 3; ++q) {
        bound[q] = 1.0f / cell.rcell[q];
        // The sum is bounded rather than the plain ratio: dmax = 20 with an edge of 5 gives 4 +
        // 2.5 = 6.5. A zero edge gives a value that is not finite and is refused.
        const float span = dmax / cell.cell[q] + 2.5f;
        usable = usable && std::isfinite(span) && std::isfinite(bound[q]) && span <= 1000.0f;
    }
    if (!usable) {
        Geom_Calc_Set_Error(" => Translation range out of bounds in List_Distances_Angles");
        return;
    }
    // A centric group is searched with the operators combined with the
    // inversion as well, wherever its centre lies.
    const int32_t r = spg.numops;
    const bool centric = spg.centred == 0 || spg.centred == 2;
    const int32_t nop = centric ? 2 * r : r;
    // The search reads operators up to nop and centring vectors up to num_lat, so the counts are
    // compared with the arrays first. A centric group with numops = 4 needs 8 operators, the last
    // four being those combined with the inversion.
    if (nop > spg.symop.Size() || nop > spg.symb_op.Size() || spg.num_lat > spg.lat_tr.Cols()) {
        Geom_Calc_Set_Error(" => The space group holds fewer operators than its counts");
        return;
    }
    if (centric && listing) List_Inversion_Operators(lun, spg, r, true);

    std::vector<Geom_Vec3> found;
    // Fractional coordinates of the neighbours of the current centre, in the same order as the
    // table rows. The angles need them, and the next centre overwrites them.
    std::vector<Geom_Vec3> position(static_cast<std::size_t>(std::max(max_neighbours, 0)));
    const auto& c = cell.Cr_Orth_cel;
    for (int32_t i = 1; i <= n; ++i) {
        const ATOM_TYPE& centre = atoms.atoms(i);
        const Geom_Vec3 x0 = centre.x;
        const std::string li = Label5(centre.label);
        if (listing) Atom_Header(lun, dmax, li, x0);
        (*tables.Neighbour_Count)[static_cast<std::size_t>(i - 1)] = 0;
        // Runs on over all atoms k, so that the neighbours of one centre fill consecutive rows
        // from 1.
        int32_t m = 0;
        for (int32_t k = 1; k <= n; ++k) {
            const ATOM_TYPE& other = atoms.atoms(k);
            const bool complete = For_Each_Image(
                spg, nop, reach, bound, dmax, c, x0, other.x, found,
                [&](int32_t l, const Geom_Vec3& t, const Geom_Vec3& x, float d) {
                    // Counted before the test, so m is already the row to write. Returning false
                    // on overflow comes before any write to the tables or to position.
                    ++m;
                    if (m > max_neighbours) {
                        Geom_Calc_Set_Error(" => Too many distances around atom: " + li);
                        return false;
                    }
                    (*tables.Neighbour_Dist)(m, i) = d;
                    (*tables.Neighbour_Atom)(m, i) = k;
                    position[static_cast<std::size_t>(m - 1)] = x;
                    for (int32_t q = 1; q <= 3; ++q) tables.Trans(q, m, i) = t[static_cast<std::size_t>(q - 1)];
                    if (listing) {
                        vtlo::Fixed_String text(40);
                        Legacy_Vector_String(vtlo::Vec_View<const float>(t), text);
                        Write_Fmt(lun, "(a,3I4,a,a,a,a,a,f9.4,a,3F8.4,a,t85,a)", " ", i, k, l, "  (", li, ")-(",
                                  Label5(other.label), "):", d, "   ", x, "  " + text.Str(),
                                  std::string(spg.symb_op(l).Trimmed()));
                    }
                    return true;
                });
            // An overflow ends the whole routine. The count of atom i is still the zero set above,
            // while the columns of earlier atoms are complete.
            if (!complete) return;
        }
        (*tables.Neighbour_Count)[static_cast<std::size_t>(i - 1)] = m;
        // The angles are printed and not stored, so without a listing there is nothing to do.
        // Written as a negation, the test also skips a dangl that is NaN.
        if (!(dangl > 0.001f) || !listing) continue;

        Write_Line(lun, "");
        Write_Line(lun, "");
        Write_Line(lun, Angle_Dashes);
        Write_Fmt(lun, "(a,a,3f8.4)", "   -  Angles around atom: ", li, x0);
        Write_Line(lun, Angle_Dashes);
        Write_Line(lun, "");
        // The rows go up to dmax, but angles are wanted for neighbours within dangl. A dangl above
        // dmax adds nothing, as farther atoms were never recorded.
        const auto close = [&](int32_t j) {
            const float d = (*tables.Neighbour_Dist)(j, i);
            return d >= 0.001f && d <= dangl;
        };
        for (int32_t j = 1; j <= m; ++j) {
            if (!close(j)) continue;
            // Starting at j + 1 takes each pair once: four close neighbours give six angle blocks.
            for (int32_t k = j + 1; k <= m; ++k) {
                if (!close(k)) continue;
                const Geom_Vec3& pj = position[static_cast<std::size_t>(j - 1)];
                const Geom_Vec3& pk = position[static_cast<std::size_t>(k - 1)];
                const float d12 = (*tables.Neighbour_Dist)(j, i);
                const float d23 = (*tables.Neighbour_Dist)(k, i);
                // The third side of the triangle, from neighbour j to neighbour k; d12 and d23 are
                // the sides that meet at the centre.
                const float d13 = Length(c, {pk[0] - pj[0], pk[1] - pj[1], pk[2] - pj[2]});
                if (d13 < 0.0001f) continue;  // two neighbours at one place make no angle
                // Cosine rule, with the angle at the centre in ai and the one at neighbour k in
                // ak. For d12 = d23 = 1 and d13 = 1.4142 the first argument is 0.5 * (1 + 1 - 2) =
                // 0, so ai is 90, and the second is 0.7071, so ak is 45. The distance limits above
                // keep the divisors away from zero.
                const float ai = Legacy_Acosd_Sp(0.5f * (d12 / d23 + d23 / d12 - d13 * d13 / (d12 * d23)));
                const float ak = Legacy_Acosd_Sp(0.5f * (d13 / d23 + d23 / d13 - d12 * d12 / (d13 * d23)));
                // The angle at neighbour j, from the sum of 180 degrees: 180 - 90 - 45 = 45 in the
                // same example.
                const float aj = 180.0f - ai - ak;
                const std::string a1 = Label5(atoms.atoms((*tables.Neighbour_Atom)(j, i)).label);
                const std::string a3 = Label5(atoms.atoms((*tables.Neighbour_Atom)(k, i)).label);
                Write_Line(lun, "");
                Write_Fmt(lun, "(a,f8.4,a,f8.4,a,f8.4)", "     Atm-1   Atm-2   Atm-3            d12 =", d12,
                          "  d23 =", d23, "   d13 =", d13);
                // The slashes in the format start new lines: three lines with the angles at the
                // centre, at k and at j, then one with the two neighbour positions. The order of
                // the arguments has to follow them.
                Write_Fmt(lun,
                          "(\"    (\",a,\")-(\",a,\")-(\",a,\"):\",f8.3/\"    (\",a,\")-(\",a,\")-(\",a,\"):\",f8.3/"
                          "\"    (\",a,\")-(\",a,\")-(\",a,\"):\",f8.3/\"         (\",a,\") :\",3f8.4,\"  (\",a,\") :\",3f8.4)",
                          a1, li, a3, ai, li, a3, a1, ak, li, a1, a3, aj, a1, pj, a3, pk);
            }
        }
    }
}

// Leaves the coordination tables alone, so there is no limit on the number of neighbours. When a
// check fails it returns without printing and without setting an error.
void List_Symmetry_Distances(int32_t unit, float dmax, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg,
                             const ATOM_LIST_TYPE& atoms) {
    const int32_t n = atoms.num_atoms;
    if (n > 0 && (!atoms.atoms.Allocated() || atoms.atoms.Size() < n)) return;
    std::array<float, 3> bound{};
    std::array<double, 3> reach{};
    if (!Geom_Reach(dmax, cell.rcell, reach)) return;
    for (std::size_t q = 0; q < 3; ++q) {
        bound[q] = 1.0f / cell.rcell[q];
        const float span = dmax / cell.cell[q] + 1.0f;
        if (!std::isfinite(span) || !std::isfinite(bound[q]) || span > 1000.0f) return;
    }
    // As in the listing above: a centric group is searched through the
    // operators combined with the inversion wherever its centre lies.
    const int32_t r = spg.numops;
    const bool centric = spg.centred == 0 || spg.centred == 2;
    const int32_t nop = centric ? 2 * r : r;
    if (nop > spg.symop.Size() || nop > spg.symb_op.Size() || spg.num_lat > spg.lat_tr.Cols()) return;
    if (centric) List_Inversion_Operators(unit, spg, r, false);
    const auto& c = cell.Cr_Orth_cel;
    std::vector<Geom_Vec3> found;
    for (int32_t i = 1; i <= n; ++i) {
        const Geom_Vec3 x0 = atoms.atoms(i).x;
        const std::string li = Label5(atoms.atoms(i).label);
        Atom_Header(unit, dmax, li, x0,
                    " Orig. extr. p.equiv.           Distance     tx   ty   tz       x_ext   y_ext   z_ext");
        for (int32_t k = 1; k <= n; ++k) {
            const std::string lk = Label5(atoms.atoms(k).label);
            // The result can be ignored, because this visitor always returns true and the search
            // runs to its end.
            For_Each_Image(spg, nop, reach, bound, dmax, c, x0, atoms.atoms(k).x, found,
                           [&](int32_t l, const Geom_Vec3& t, const Geom_Vec3& x, float d) {
                               vtlo::Fixed_String text(40);
                               Legacy_Vector_String(vtlo::Vec_View<const float>(t), text);
                               Write_Fmt(unit, "(a,3i4,a,a,a,a,a,f10.4,a,t66,3F8.4)", " ", i, k, l, "   (", li,
                                         ")-(", lk, "):", d, "  " + text.Str(), x);
                               return true;
                           });
        }
    }
}

}  // namespace vtlo_legacy
