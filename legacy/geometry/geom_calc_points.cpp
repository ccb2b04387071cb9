// Point lists under the operators of a group in any setting, carried into a
// new cell, and a structure re-expressed in a new cell and setting.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/geometry/vtlo_geometry_calc.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// Carries positions from one cell to another, either as a plain point list or as atoms with all
// their equivalents. Both ways invert the cell matrix, subtract the origin, add translations of
// the old cell so that a larger new cell is filled, and bring the results back into the cell.
// Orbit numbering under the group's operators then decides which points belong together; in the
// change of setting, each further orbit of an old atom becomes an atom of its own. The point list
// reports failure through ier, the change of setting through the module's error text with an empty
// atom list.
constexpr int32_t Debug_Unit = 93;
constexpr const char* Debug_File = "morvane_debug.lis";
constexpr const char* Letters = "abcdefghijklmnopqrstuvwxyz";

// rot x + tr with a real rotation.
Geom_Vec3 Apply(const NS_SYM_OPER_TYPE& op, const Geom_Vec3& x) {
    Geom_Vec3 r{};
    for (int i = 1; i <= 3; ++i)
        r[static_cast<std::size_t>(i - 1)] = op.rot(i, 1) * x[0] + op.rot(i, 2) * x[1] + op.rot(i, 3) * x[2] +
                                             op.tr[static_cast<std::size_t>(i - 1)];
    return r;
}

Geom_Vec3 Diff(const Geom_Vec3& a, const Geom_Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// The padding is trimmed because the text is handed on as the lattice type in the translation
// test.
std::string Lattice_Letter(const NS_SPACE_GROUP_TYPE& g) { return std::string(g.spg_lat.Trimmed()); }

// The operators of the group that its list really holds.
int32_t Operator_Count(const NS_SPACE_GROUP_TYPE& g) {
    // A count of 8 with a list of 6 gives 6, and a negative count or an absent list gives 0, so
    // loops up to this value never index outside symop.
    return g.symop.Allocated() ? std::clamp(g.multip, 0, g.symop.Size()) : 0;
}

// Positions of x under all operators, images brought into [0, 1), distinct
// modulo whole-cell translations; x itself first (operator 1 the identity).
int32_t Orbit_Count(const Geom_Vec3& x, const NS_SPACE_GROUP_TYPE& g) {
    std::vector<Geom_Vec3> orbit{x};
    const int32_t mg = Operator_Count(g);
    // Operator 1 is skipped because x already stands in the list; a group without operators
    // therefore gives 1.
    for (int32_t j = 2; j <= mg; ++j) {
        const Geom_Vec3 y = Legacy_Reduce_Mod_Lattice(Apply(g.symop(j), x));
        bool seen = false;
        // The test uses "P" whatever the lattice of the group, so a centred copy reached by an
        // operator counts as a further position. Number_Orbits instead uses the group's own
        // lattice.
        for (const auto& p : orbit)
            if (Legacy_Lattice_Trans(Diff(p, y), "P")) {
                seen = true;
                break;
            }
        if (!seen) orbit.push_back(y);
    }
    return static_cast<int32_t>(orbit.size());
}

// Orbit numbers of points 1..np into tags (every tag cleared first).
void Number_Orbits(const NS_SPACE_GROUP_TYPE& g, const vtlo::Col_Matrix<float>& coords, int32_t np,
                   std::vector<int32_t>& tags) {
    std::fill(tags.begin(), tags.end(), 0);
    const std::string lat = Lattice_Letter(g);
    const int32_t mg = Operator_Count(g);
    const auto point = [&](int32_t k) { return Geom_Vec3{coords(1, k), coords(2, k), coords(3, k)}; };
    // Orbits are numbered in the order of their first points, which Change_Setting_SG relies on.
    // If points 1 and 3 are equivalent and point 2 is not, the tags become 1, 2, 1.
    int32_t c = 0;
    for (int32_t k = 1; k <= np; ++k) {
        if (tags[static_cast<std::size_t>(k - 1)] != 0) continue;
        // The point is tagged before the operators are tried, so it has a number even if the group
        // holds none.
        tags[static_cast<std::size_t>(k - 1)] = ++c;
        const Geom_Vec3 xk = point(k);
        // Operator 1 is included here, since it joins points that differ only by a lattice
        // translation.
        for (int32_t s = 1; s <= mg; ++s) {
            const Geom_Vec3 y = Legacy_Reduce_Mod_Lattice(Apply(g.symop(s), xk));
            // Points that already have a tag keep it; only untagged ones are compared with the
            // image.
            for (int32_t m = 1; m <= np; ++m)
                if (tags[static_cast<std::size_t>(m - 1)] == 0 && Legacy_Lattice_Trans(Diff(point(m), y), lat))
                    tags[static_cast<std::size_t>(m - 1)] = c;
        }
    }
}

int32_t Cols(const vtlo::Col_Matrix<float>& m) { return static_cast<int32_t>(m.cols()); }

// The largest of the three arrays counts, not the smallest, and an absent array counts as zero.
// Doubling this value when the list is full keeps the number of reallocations small.
int32_t Capacity(const POINT_LIST_TYPE& list) {
    int32_t cap = list.Labels ? static_cast<int32_t>(list.Labels->Size()) : 0;
    cap = std::max(cap, list.Coords ? Cols(*list.Coords) : 0);
    return std::max(cap, list.Tags ? static_cast<int32_t>(list.Tags->size()) : 0);
}

// Room for n points in every array (absent ones allocated), content kept.
void Grow(POINT_LIST_TYPE& list, int32_t n) {
    if (!list.Labels) list.Labels.emplace(0, 20);
    if (static_cast<int32_t>(list.Labels->Size()) < n) list.Labels->Resize(static_cast<std::size_t>(n));
    if (!list.Coords) list.Coords.emplace(3, 0);
    if (Cols(*list.Coords) < n) {
        // The matrix is replaced by a wider one, so the old columns are copied first; the new ones
        // start at zero.
        vtlo::Col_Matrix<float> c(3, n, 0.0f);
        for (int32_t k = 1; k <= Cols(*list.Coords); ++k)
            for (int32_t q = 1; q <= 3; ++q) c(q, k) = (*list.Coords)(q, k);
        list.Coords = std::move(c);
    }
    // Tags are optional: a present array is extended with zeros, an absent one stays absent.
    if (list.Tags && static_cast<int32_t>(list.Tags->size()) < n) list.Tags->resize(static_cast<std::size_t>(n), 0);
}

// Refuses entries that are not finite or are beyond 1.0e6 before the inversion. A singular matrix
// passes here and is left to the inversion to report.
bool Usable(vtlo::Mat_View<const float> m) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (!std::isfinite(m(i, j)) || std::fabs(m(i, j)) > 1.0e6f) return false;
    return true;
}

// Halves go away from zero, so 2.5 gives 3 and -0.5 gives -1. The value must lie within the range
// of int32_t.
int32_t Nint(float v) { return static_cast<int32_t>(std::lround(v)); }

// Q (x - o).
Geom_Vec3 Transform(const Geom_Mat3& q, const Geom_Vec3& x, const Geom_Vec3& o) {
    // The origin is subtracted before the matrix acts, so it is given in the coordinates of the
    // old cell.
    const Geom_Vec3 d = Diff(x, o);
    Geom_Vec3 r{};
    for (int i = 1; i <= 3; ++i)
        r[static_cast<std::size_t>(i - 1)] = q(i, 1) * d[0] + q(i, 2) * d[1] + q(i, 3) * d[2];
    return r;
}

void Debug_Line(int32_t index, const std::string& label, const Geom_Vec3& x, const Geom_Vec3& p) {
    vtlo::Write_Fmt(Debug_Unit, "(i4,a,a20,a,3f8.4,a,3f8.4,a)", index, "  Atom: ", vtlo::Fixed_Text(label, 20), " at (",
                    x, ") trasform to (", p, ")");
}

}  // namespace

void Assign_Orbit_Numbers(const NS_SPACE_GROUP_TYPE& spg, POINT_LIST_TYPE& list) {
    if (!list.Tags) return;
    // Tags are cleared before the size checks, so missing coordinates or a count beyond the arrays
    // leave zeros and not the numbers of an earlier call. Tags after the last point stay zero as
    // well.
    std::fill(list.Tags->begin(), list.Tags->end(), 0);
    if (!list.Coords) return;
    const int32_t np = list.Num_Points;
    if (np > Cols(*list.Coords) || np > static_cast<int32_t>(list.Tags->size())) return;
    Number_Orbits(spg, *list.Coords, np, *list.Tags);
}

// The rows of mat are the new axes in terms of the old ones. The output must be a different list
// from the input, because it is written while the input is still being read. A matrix that cannot
// be used or inverted gives ier = 1 and leaves the output as it was.
void Get_Points_In_New_Cell(const Geom_Mat3& mat, const Geom_Vec3& origin, const POINT_LIST_TYPE& in,
                            POINT_LIST_TYPE& out, int32_t& ier) {
    ier = 0;
    Geom_Mat3 mi;
    if (!Usable(mat.view())) {
        ier = 1;
        return;
    }
    Legacy_Invert_3x3(mat.view(), mi.view(), ier);
    if (ier != 0) {
        ier = 1;
        return;
    }
    std::array<int32_t, 3> lo{}, hi{};
    for (int k = 1; k <= 3; ++k) {
        // These are the coordinates along old axis k of the seven corners of the new cell other
        // than its origin. Their extremes tell how many old cells have to be searched.
        const float v[7] = {mat(1, k),
                            mat(2, k),
                            mat(3, k),
                            mat(1, k) + mat(2, k),
                            mat(1, k) + mat(3, k),
                            mat(2, k) + mat(3, k),
                            mat(1, k) + mat(2, k) + mat(3, k)};
        float low = 1000.0f, high = -1000.0f;
        int32_t l = 1000, h = -1000;
        for (float value : v) {
            // The range always includes translations 0 and 1. For new axes (1,1,0), (-1,1,0) and
            // (0,0,1), the first axis gives -1..1, the second 0..2 and the third 0..1.
            if (value < low) {
                low = value;
                l = Nint(std::min(value, 0.0f));
            }
            if (value > high) {
                high = value;
                h = Nint(std::max(value, 1.0f));
            }
        }
        lo[static_cast<std::size_t>(k - 1)] = l;
        hi[static_cast<std::size_t>(k - 1)] = h;
    }
    // The smallest of the count and the two array sizes is used, so a count that is too large does
    // not read past either; a missing array gives no points.
    const int32_t np_in =
        in.Coords && in.Labels ? std::min({in.Num_Points, Cols(*in.Coords), static_cast<int32_t>(in.Labels->Size())})
                               : 0;
    int32_t n = 0;
    for (int32_t i = 1; i <= np_in; ++i) {
        const std::string base(vtlo::Trim_Right((*in.Labels)(static_cast<std::size_t>(i)).View()));
        const Geom_Vec3 x{(*in.Coords)(1, i), (*in.Coords)(2, i), (*in.Coords)(3, i)};
        for (int32_t t1 = lo[0]; t1 <= hi[0]; ++t1)
            for (int32_t t2 = lo[1]; t2 <= hi[1]; ++t2)
                for (int32_t t3 = lo[2]; t3 <= hi[2]; ++t3) {
                    const Geom_Vec3 d{x[0] + static_cast<float>(t1) - origin[0],
                                      x[1] + static_cast<float>(t2) - origin[1],
                                      x[2] + static_cast<float>(t3) - origin[2]};
                    Geom_Vec3 xn{};
                    // The sum runs down the columns of the inverse, the transposed product,
                    // because mat holds the new axes as rows.
                    for (int j = 1; j <= 3; ++j)
                        xn[static_cast<std::size_t>(j - 1)] = mi(1, j) * d[0] + mi(2, j) * d[1] + mi(3, j) * d[2];
                    // With the first axis doubled, an old x of 0.4 gives 0.2, 0.7 and 1.2 for
                    // translations 0, 1 and 2. The last reduces to 0.2 and is dropped as a repeat.
                    xn = Legacy_Reduce_Mod_Lattice(xn);
                    bool seen = false;
                    // The search covers the points from all input points, so two that meet in the
                    // new cell leave one, named after the first. With n = 0 the loop does not run,
                    // and output arrays not yet allocated are not touched.
                    for (int32_t p = n; p >= 1 && !seen; --p)
                        seen = Legacy_Lattice_Trans(
                            Diff({(*out.Coords)(1, p), (*out.Coords)(2, p), (*out.Coords)(3, p)}, xn), "P");
                    if (seen) continue;
                    // The count rises before the size test, so the test asks for room for this
                    // very point. A full list of 5 grows to 10 and an empty one to 1.
                    ++n;
                    // The list grows as the new cell needs.
                    if (!out.Labels || !out.Coords || n > static_cast<int32_t>(out.Labels->Size()) ||
                        n > Cols(*out.Coords))
                        Grow(out, std::max(n, 2 * Capacity(out)));
                    for (int q = 1; q <= 3; ++q) (*out.Coords)(q, n) = xn[static_cast<std::size_t>(q - 1)];
                    // "<label>_<n>" without blanks; the label is cut so that the number fits.
                    const std::string number = "_" + std::to_string(n);
                    std::string label = Legacy_Pack_String(base);
                    label = std::string(vtlo::Trim_Right(label));
                    // For "_12" the label keeps at most 17 characters. The inner minimum stops the
                    // unsigned subtraction from wrapping.
                    if (label.size() + number.size() > 20) label.resize(20 - std::min<std::size_t>(number.size(), 20));
                    (*out.Labels)(static_cast<std::size_t>(n)) = label + number;
                }
    }
    // The orbit tags are not computed here; Assign_Orbit_Numbers does that for the finished list.
    out.Num_Points = n;
}

// The operators of spg act on the transformed positions, so the group has to be given in the new
// setting, while equiv holds the positions in the old cell.
void Change_Setting_SG(const NS_SPACE_GROUP_TYPE& spg, const ATOM_EQUIV_LIST_TYPE& equiv, const Geom_Mat3& mat,
                       const Geom_Vec3& origin, ATOM_LIST_TYPE& out, std::optional<std::string_view> mat_kind,
                       bool debug) {
    // The output is emptied first, so each error return below leaves a list of no atoms.
    Legacy_Free_Array(out);
    out.num_atoms = 0;
    Geom_Mat3 p;
    // With this kind the columns of mat are the new axes, otherwise its rows are. Either way p
    // ends up with the axes as columns, and its inverse q turns old coordinates into new ones.
    const bool it = mat_kind && mat_kind->size() >= 2 && (mat_kind->substr(0, 2) == "it" || mat_kind->substr(0, 2) == "IT");
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) p(i, j) = it ? mat(i, j) : mat(j, i);
    Geom_Mat3 q;
    // Starting from failure sends a matrix that Usable refuses to the same error as one that
    // cannot be inverted.
    int32_t ifail = 1;
    if (Usable(p.view())) Legacy_Invert_3x3(p.view(), q.view(), ifail);
    if (ifail != 0) {
        Geom_Calc_Set_Error("Inversion Matrix Failed on: Change_Setting_SG");
        return;
    }
    const int32_t na = equiv.num_atoms;
    if (na > 0 && (!equiv.atoms.Allocated() || equiv.atoms.Size() < na)) {
        Geom_Calc_Set_Error(" => The equivalent-atom list holds fewer atoms than its count");
        return;
    }
    int32_t mmax = 0;
    for (int32_t i = 1; i <= na; ++i) {
        const ATOM_EQUIV_TYPE& a = equiv.atoms(i);
        // An atom of multiplicity zero needs no arrays. Of the labels only the first is read
        // later, so one is enough.
        if (a.mult > 0 && (!a.positions.Allocated() || a.positions.Cols() < a.mult || !a.labels.Allocated() ||
                           a.labels.Size() < 1)) {
            Geom_Calc_Set_Error(" => The equivalent-atom list holds fewer positions than its counts");
            return;
        }
        mmax = std::max(mmax, a.mult);
    }
    // After this check a positive multip equals the number of operators applied, which the
    // occupancy at the end divides by.
    if (spg.multip > 0 && (!spg.symop.Allocated() || spg.symop.Size() < spg.multip)) {
        Geom_Calc_Set_Error(" => The space group holds fewer operators than its count");
        return;
    }
    if (debug) {
        // The unit is the debug file's alone during the call: one in use is not taken over.
        if (vtlo::Unit_Connected(Debug_Unit) ||
            !vtlo::Open_Unit(Debug_Unit, Debug_File, vtlo::Unit_Action::Overwrite).ok() ||
            !vtlo::Write_Line(Debug_Unit, "  Debugging MORVANE calculations  ").ok()) {
            // The unit is closed only when it is connected to the debug file; a unit that holds
            // another file is left open.
            if (vtlo::Unit_File_Name(Debug_Unit) == Debug_File) vtlo::Close_Unit(Debug_Unit);
            Geom_Calc_Set_Error(std::string(" => The debug file could not be written: ") + Debug_File);
            return;
        }
        vtlo::Write_Line(Debug_Unit, "  " + std::string(30, '=') + " ");
        vtlo::Write_Line(Debug_Unit, "");
    }
    // From here on every return has to pass through this, or the debug unit would stay connected
    // and the next debug call would be refused.
    const auto close_debug = [&]() {
        if (debug) vtlo::Close_Unit(Debug_Unit);
    };

    // The ratio of the new cell volume to the old. Only above 1, with a margin for rounding, are
    // shifted copies needed to fill the new cell.
    const float d = std::fabs(Legacy_Determ3D_R(p.view()));
    std::vector<Geom_Vec3> shifts;
    if (d > 1.0001f) {
        std::array<int32_t, 3> nk{};
        for (int k = 1; k <= 3; ++k)
            nk[static_cast<std::size_t>(k - 1)] =
                std::max(1, Nint(std::max({std::fabs(p(1, k)), std::fabs(p(2, k)), std::fabs(p(3, k))})) - 1);
        // The zero shift is left out because the unshifted positions are entered first. Limits of
        // 1 along all three axes give 7 shifts.
        for (int32_t t1 = 0; t1 <= nk[0]; ++t1)
            for (int32_t t2 = 0; t2 <= nk[1]; ++t2)
                for (int32_t t3 = 0; t3 <= nk[2]; ++t3)
                    if (t1 != 0 || t2 != 0 || t3 != 0)
                        shifts.push_back({static_cast<float>(t1), static_cast<float>(t2), static_cast<float>(t3)});
    }
    const float kf = 2.0f * static_cast<float>(mmax) * d;
    // The comparison is made on the float, since converting a value beyond the range of int32_t is
    // undefined. A largest multiplicity of 4 and a volume ratio of 2 give a cap of 16 points.
    const int32_t k_cap = kf >= 2.0e9f ? 2000000000 : static_cast<int32_t>(kf);
    if (na < 1 || k_cap < 1) {
        Geom_Calc_Set_Error(" Error allocating PL for " + vtlo::Fmt_I(k_cap, 8) + " values");
        close_debug();
        return;
    }

    // The working lists grow as the positions need (a cell smaller than half
    // the old one holds fewer points than an atom's positions).
    struct New_Atom {
        std::string label;
        Geom_Vec3 x{};
    };
    // The number of new atoms is known only once all orbits are counted, so they are gathered here
    // before the output is allocated.
    std::vector<New_Atom> w;
    vtlo::Col_Matrix<float> pl(3, std::max(mmax, 1), 0.0f);
    std::vector<int32_t> tags;
    for (int32_t i = 1; i <= na; ++i) {
        const ATOM_EQUIV_TYPE& a = equiv.atoms(i);
        std::string base = a.labels.Allocated() && a.labels.Size() >= 1 ? a.labels(1).Str() : "";
        // A label such as "Fe1_3" is cut to "Fe1"; one without an underscore is kept whole.
        base = base.substr(0, base.find('_'));
        base.resize(20, ' ');
        std::vector<Geom_Vec3> points;
        const auto is_new = [&](const Geom_Vec3& v) {
            for (const auto& y : points)
                if (std::fabs(v[0] - y[0]) + std::fabs(v[1] - y[1]) + std::fabs(v[2] - y[2]) < 0.002f) return false;
            return true;
        };
        for (int32_t j = 1; j <= a.mult; ++j) {
            const Geom_Vec3 x{a.positions(1, j), a.positions(2, j), a.positions(3, j)};
            const Geom_Vec3 pn = Transform(q, x, origin);
            if (debug) Debug_Line(j, base, x, pn);
            // These points enter without the is_new test, so point j belongs to position j and
            // point 1 is the image of the atom's first position.
            points.push_back(Legacy_Reduce_Mod_Lattice(pn));
        }
        bool full = false;
        for (int32_t j = 1; j <= a.mult && !full; ++j) {
            const Geom_Vec3 x{a.positions(1, j), a.positions(2, j), a.positions(3, j)};
            for (const auto& t : shifts) {
                // The shift is a translation of the old cell, so it is added before the change of
                // axes.
                const Geom_Vec3 v = Legacy_Reduce_Mod_Lattice(Transform(q, {x[0] + t[0], x[1] + t[1], x[2] + t[2]}, origin));
                if (!is_new(v)) continue;
                points.push_back(v);
                if (debug) Debug_Line(static_cast<int32_t>(points.size()), base, x, v);
                // Equality is enough to catch the cap. Shifts exist only when the volume ratio
                // exceeds 1, so the cap is then at least twice the unshifted points, and points
                // are added one at a time.
                if (static_cast<int32_t>(points.size()) == k_cap) {
                    full = true;
                    break;
                }
            }
        }
        const int32_t np = static_cast<int32_t>(points.size());
        w.push_back({base, np > 0 ? points[0] : Geom_Vec3{}});
        // The matrix is only ever widened and may hold columns from an earlier atom, so np is
        // passed on with it.
        if (Cols(pl) < np) pl = vtlo::Col_Matrix<float>(3, np, 0.0f);
        for (int32_t k = 1; k <= np; ++k)
            for (int qd = 1; qd <= 3; ++qd) pl(qd, k) = points[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(qd - 1)];
        tags.assign(static_cast<std::size_t>(np), 0);
        Number_Orbits(spg, pl, np, tags);
        // This is the highest orbit that already has an atom; the first point, entered above under
        // the plain label, stands for orbit 1.
        int32_t c = 1;
        int32_t letter = 1;
        const std::string stem(vtlo::Trim_Right(base));
        for (int32_t k = 2; k <= np; ++k) {
            // Since orbits are numbered by first appearance, a tag above c marks the first point
            // of the next orbit. Tags 1, 1, 2, 1, 2, 3 for "Fe1" add "Fe1a" from point 3 and
            // "Fe1b" from point 6.
            if (tags[static_cast<std::size_t>(k - 1)] <= c) continue;
            std::string label = stem + Letters[letter - 1];
            label.resize(std::min<std::size_t>(label.size(), 20));
            w.push_back({label, points[static_cast<std::size_t>(k - 1)]});
            // After z the letters begin again at a.
            letter = letter == 26 ? 1 : letter + 1;
            ++c;
        }
    }

    const int32_t natm = static_cast<int32_t>(w.size());
    int32_t status = 0;
    Legacy_Allocate_Atom_List(natm, out, &status);
    if (status != 0) {
        out.num_atoms = 0;
        if (debug)
            vtlo::Write_Line(Debug_Unit, "  Error on Allocate_Atom_List for " + vtlo::Fmt_I(natm, 4) + " atoms");
        close_debug();
        return;
    }
    const int32_t mg = Operator_Count(spg);
    for (int32_t k = 1; k <= natm; ++k) {
        ATOM_TYPE& atom = out.atoms(k);
        atom.label = w[static_cast<std::size_t>(k - 1)].label;
        atom.x = w[static_cast<std::size_t>(k - 1)].x;
        atom.mult = Orbit_Count(atom.x, spg);
        // The occupancy follows from the multiplicity alone: 4 positions under 8 operators give
        // 0.5. Without operators it is set to zero, which avoids a division by zero.
        atom.occ = mg > 0 ? static_cast<float>(atom.mult) / static_cast<float>(spg.multip) : 0.0f;
    }
    close_debug();
}

}  // namespace vtlo_legacy
