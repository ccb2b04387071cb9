// The distance and angle listing with standard uncertainties: every image of
// every atom within a limit of each atom under the full operator list, with
// the s.u. of the positions and of the cell propagated into distances and
// angles, recorded in the coordination tables, listed, and written as
// candidate soft restraints and as CIF geometry loops.
#include <cmath>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/geometry/geom_calc_internal.h"
#include "legacy/geometry/vtlo_geometry_calc.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

using vtlo::Fmt;
using vtlo::Write_Line;

// Distance and angle entries are padded to this common width, so two stored texts can be compared
// from a fixed column to their end without a difference in length deciding the result.
constexpr std::size_t Entry_Width = 132;
const std::string Atom_Dashes = "    " + std::string(67, '-');
const std::string Angle_Dashes = "   " + std::string(55, '-');
const std::string Cif_Frame = "#=============================================================================#";

// The first six characters of a label, shifted right: two blanks before a
// one-character label, one before a label of two to five characters.
std::string Display_Label(const vtlo::Fixed_String& label) {
    const std::string cut = label.Str().substr(0, 6);
    const std::size_t len = vtlo::Len_Trim(cut);
    std::string shown = len == 1 ? "  " + cut : (len >= 2 && len <= 5 ? " " + cut : cut);
    // The shift can push the text past six characters, but a shifted label has at most five
    // significant ones, so this cut drops blanks and keeps the listing columns aligned.
    shown.resize(6, ' ');
    return shown;
}


// Cuts as well as pads: a text longer than n loses its tail, so n has to cover every column that
// is compared or printed later.
std::string Padded(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

std::string Value_Text(float value, float sigma) {
    vtlo::Fixed_String text(20);
    SetNum_Std(value, sigma, text);
    return text.Str();
}

// Rounds halves away from zero, so a translation held as a float such as 3.9999998 still gives the
// digit 4 where a plain cast would give 3.
int32_t Nint(float v) { return static_cast<int32_t>(std::lround(v)); }

std::string Symmetry_Code(int32_t op, const Geom_Vec3& t) {
    vtlo::Fixed_String code(8);
    Legacy_Symmetry_Code(op, t, code);
    return std::string(vtlo::Trim_Right(code.View()));
}

// " nnn_abc", the digits nint(t_q + 5); with the publication flag " ?".
std::string Site_Symmetry(int32_t op, const Geom_Vec3& t, bool flag) {
    // The offset of 5 keeps the code free of signs, with one digit per axis for translations from
    // -5 to 4. Operator 3 with t = (0, -1, 1) gives "   3_546", which is then padded to 12
    // columns.
    std::string s = flag ? Fmt("(a,i3,a,3i1,a)", " ", op, "_", Nint(t[0] + 5.0f),
                               Nint(t[1] + 5.0f), Nint(t[2] + 5.0f), " ?")
                         : Fmt("(a,i3,a,3i1)", " ", op, "_", Nint(t[0] + 5.0f),
                               Nint(t[1] + 5.0f), Nint(t[2] + 5.0f));
    return Padded(s, 12);
}

// The derivatives of the crystal-to-Cartesian matrix that the distances are
// measured with, the cell's own (Cr_Orth_cel, in the frame CarType): of that
// frame where the cell module gives them ("CA", "AC"); for the other frames
// those of "AC" turned into the cell's frame by the rotation that takes the
// matrix of "AC" into the cell's. The cell's error state is not touched
// (neither call fails with these codes).
Legacy_Orth_Derivs Cell_Frame_Derivatives(const LEGACY_CELL_TYPE& cell) {
    Legacy_Orth_Derivs deriv{};
    const std::string frame(vtlo::Trim_Right(cell.CarType.View()));
    if (frame == "CA" || frame == "AC") {
        Get_Deriv_Orth_Cell(cell, deriv, frame);
        return deriv;
    }
    Legacy_Orth_Derivs ac{};
    Get_Deriv_Orth_Cell(cell, ac, "AC");
    Legacy_Cell_Mat3 m_ac;
    Get_Cryst_Orthog_Matrix(cell.cell, cell.ang, m_ac, "AC");
    // The rotation R with Cr_Orth_cel = R M_AC is orthogonal:
    // R = (R^-1)^T = (M_AC Orth_Cr_cel)^T.
    double r[3][3];
    // Each element is read from the transposed product, so R(i,j) is the sum over k of M_AC(j,k)
    // Orth_Cr_cel(k,i). This holds because Orth_Cr_cel is the inverse of Cr_Orth_cel, and it saves
    // a matrix inversion. The sums run in double to limit the rounding carried into R.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            double sum = 0.0;
            for (int k = 1; k <= 3; ++k) sum += double(m_ac(j, k)) * double(cell.Orth_Cr_cel(k, i));
            r[i - 1][j - 1] = sum;
        }
    // Each of the six derivatives is multiplied by R from the left, with R held constant. A change
    // of R with the cell is a pure rotation, which moves a vector at right angles to itself and
    // leaves its length alone, so the uncertainty of a distance does not miss that term.
    for (std::size_t p = 0; p < deriv.size(); ++p)
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                double sum = 0.0;
                for (int k = 1; k <= 3; ++k) sum += r[i - 1][k - 1] * double(ac[p](k, j));
                deriv[p](i, j) = static_cast<float>(sum);
            }
    return deriv;
}

// Writes on a unit and remembers the first failure.
struct Output {
    int32_t unit = 0;
    // Once set it stays set and turns later Line calls into no-ops. Callers can therefore write a
    // whole block and test the flag once afterwards.
    bool failed = false;
    void Line(std::string_view text) {
        if (!failed && !vtlo::Write_Line(unit, text).ok()) failed = true;
    }
};

// The soft-restraints file of one search.
struct Restraints {
    Output out;
    std::string name;
    float rdmax = 0.0f;
    float ramax = 45.0f;
    std::vector<int32_t> it;          // rotation number of each operator
    std::vector<std::string> table;   // distance entries, 132 columns
    std::vector<std::string> dfix;    // their DFIX lines, same order
    std::vector<std::string> afix;    // angle entries

    // Returns false if the file cannot be opened or a heading line fails. The caller closes the
    // unit in both cases.
    bool Start(int32_t unit, const SPACE_GROUP_TYPE& spg) {
        out.unit = unit;
        if (!vtlo::Open_Unit(unit, name, vtlo::Unit_Action::Overwrite).ok()) return false;
        for (const char* line :
             {" FILE with lines for soft distance and angle constraints (restraints).",
              " It is intended to help editing MDX files with restraints by pasting, ",
              " after correcting the values as wished, to the appropriate lines.  ",
              " Lines with repeated identical distances have been excluded because symmetry ",
              " already force a hard constraint.",
              " Accidental coincidences have also been excluded, check that in list of distances! ", "",
              " Warning! ", " Symmetry constrained angles have not been eliminated,",
              " this has to be performed by hand!", ""})
            out.Line(line);
        // The rotation numbers are searched in separate ranges, 25 to 36 for a hexagonal group and
        // 1 to 24 otherwise, so the hexagonal flag has to be right before the table is filled.
        const int32_t first = spg.hexagonal ? 25 : 1;
        const int32_t last = spg.hexagonal ? 36 : 24;
        it.assign(static_cast<std::size_t>(spg.multip), 0);
        for (int32_t l = 1; l <= spg.multip; ++l)
            Legacy_Check_Rotation_Part(spg.symop(l).rot, first, last, it[static_cast<std::size_t>(l - 1)]);
        return !out.failed;
    }

    // Operators count from 1 while the vector counts from 0. The argument must lie between 1 and
    // the multiplicity given to Start, as there is no range check.
    int32_t It(int32_t l) const { return it[static_cast<std::size_t>(l - 1)]; }

    // Keeps one entry per pair of labels and printed distance. The operator and the translation
    // are left out of the comparison, so symmetry-equivalent contacts of equal length collapse
    // into the first one found.
    void Distance(const std::string& lc, const std::string& lk, int32_t l, const Geom_Vec3& total, float d, float s,
                  const std::string& code) {
        // Written as a negation so that a distance that is not a number is dropped too.
        if (!(d <= rdmax)) return;
        // The columns matter to the comparison below: the labels start at 0 and 6, and the
        // distance with its uncertainty fills 50 to 63, after 15 columns of labels and number, 30
        // of translation and 5 blanks.
        const std::string e =
            Padded(Fmt("(a4,2x,a4,i5,3f10.5,5x,2f7.4)", lc, lk, It(l), total, d, s), Entry_Width);
        for (const auto& stored : table) {
            // Equality is judged on the printed text with four decimals, so 1.23451 and 1.23449
            // both read 1.2345 and match, provided the uncertainties also print alike.
            if (stored.compare(50, std::string::npos, e, 50, std::string::npos) != 0) continue;
            const bool same = stored.compare(0, 4, e, 0, 4) == 0 && stored.compare(6, 4, e, 6, 4) == 0;
            // A contact from C1 to O1 turns up again from O1 to C1 when O1 becomes the centre. The
            // crossed test recognises the second as the same distance.
            const bool crossed = stored.compare(0, 4, e, 6, 4) == 0 && stored.compare(6, 4, e, 0, 4) == 0;
            if (same || crossed) return;
        }
        table.push_back(e);
        // Pushed together with the table entry, which keeps both lists equal in length and order.
        // The first atom carries no symmetry code because the centre is used at its listed
        // position; the code belongs to the neighbour.
        dfix.push_back(Fmt("(a,2f9.5,a)", "DFIX ", d, s,
                           "  " + std::string(vtlo::Trim_Right(lc)) + "  " + std::string(vtlo::Trim_Right(lk)) + code));
    }

    void Help(const std::string& lc) { out.Line("=> Help for possible angle restraints around atom " + lc); }

    struct Side {
        std::string label;  // display label
        int32_t it = 0;
        Geom_Vec3 total{};
        std::string code;
    };

    // Takes the triangle of centre, p and q with its three angles: ac at the centre, ap at p and
    // aq at q. The vertex stands in the middle of each line that is written, and the atom before
    // it has no symmetry code.
    void Angles(const std::string& lc, const Side& p, const Side& q, float ac, float tc, float ap, float tp, float aq,
                float tq) {
        const auto abs_sum = [](const Geom_Vec3& t) { return std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]); };
        const char* direct = "(3(a6,1x),i3,i4,1x,3f8.4,1x,3f8.4,2f7.2)";
        const bool c1 = ap >= ramax, c2 = aq >= ramax;
        // With the centre as vertex, p becomes the first atom, which is written without a code.
        // That is correct only for an untransformed p, hence the demand for rotation number 1 and
        // a total translation of practically zero. c4 is the same test for q, so the angle can be
        // written in both directions.
        const bool c3 = ac >= ramax && p.it == 1 && abs_sum(p.total) < 0.001f;
        const bool c4 = ac >= ramax && q.it == 1 && abs_sum(q.total) < 0.001f;
        if (c1) out.Line(Fmt(direct, lc, p.label, q.label, p.it, q.it, p.total, q.total, ap, tp));
        if (c2) out.Line(Fmt(direct, lc, q.label, p.label, q.it, p.it, q.total, p.total, aq, tq));
        // The numbers and translations describe the second and third atoms. Here the second is the
        // centre, so it gets operator 1, and p.total fills its translation columns because c3 has
        // just established that it is near zero.
        if (c3) out.Line(Fmt(direct, vtlo::Trim_Left(p.label), lc, q.label, 1, q.it, p.total, q.total, ac, tc));
        if (c4) out.Line(Fmt(direct, vtlo::Trim_Left(q.label), " " + lc, p.label, 1, p.it, q.total, p.total, ac, tc));

        std::vector<std::string> entries;
        const auto entry = [](float a, float s, const std::string& text) {
            return Padded(Fmt("(a,2f9.3,a)", "AFIX ", a, s, text), Entry_Width);
        };
        const std::string tlc(vtlo::Trim_Right(lc)), tp_(vtlo::Trim_Right(p.label)), tq_(vtlo::Trim_Right(q.label));
        if (c1) entries.push_back(entry(ap, tp, "  " + tlc + " " + tp_ + p.code + " " + tq_ + q.code));
        if (c2) entries.push_back(entry(aq, tq, "  " + tlc + " " + tq_ + q.code + " " + tp_ + p.code));
        if (c3) entries.push_back(entry(ac, tc, " " + tp_ + "  " + tlc + " " + tq_ + q.code));
        if (c4) entries.push_back(entry(ac, tc, " " + tq_ + "  " + tlc + " " + tp_ + p.code));
        if (afix.empty()) {
            afix.insert(afix.end(), entries.begin(), entries.end());
            return;
        }
        for (const auto& e : entries) {
            // Two entries count as equal if they agree up to and including the first underscore,
            // that is, in angle, uncertainty and the text before it. What follows the underscore
            // is ignored. An entry without one is compared over its whole trimmed length.
            const std::size_t under = e.find('_');
            const std::size_t u = under == std::string::npos ? vtlo::Len_Trim(e) : under + 1;
            bool seen = false;
            for (const auto& stored : afix)
                if (stored.compare(0, u, e, 0, u) == 0) {
                    seen = true;
                    break;
                }
            if (!seen) afix.push_back(e);
        }
    }

    // Must run after the last centre, because the totals printed here are the final sizes of the
    // lists.
    void Finish() {
        out.Line("");
        out.Line("=> Total number of independent distances: " + vtlo::Fmt_I(static_cast<int64_t>(table.size()), 5));
        out.Line("   List of possible restraints: ");
        out.Line("");
        out.Line(" At1   At2  ITnum     T1        T2        T3          DIST   SIGMA");
        for (const auto& e : table) out.Line("  " + std::string(vtlo::Trim_Right(e)));
        for (const char* line : {"", "   ========================================= ",
                                 "   List of possible restraints in VTL format ",
                                 "   ========================================= ", "", ""})
            out.Line(line);
        out.Line("=> Total number of independent distance restraints: " +
                 vtlo::Fmt_I(static_cast<int64_t>(dfix.size()), 5));
        for (const auto& e : dfix) out.Line(vtlo::Trim_Right(e));
        out.Line("");
        out.Line("=> Total number of possible angle restraints: " + vtlo::Fmt_I(static_cast<int64_t>(afix.size()), 5));
        for (const auto& e : afix) out.Line(vtlo::Trim_Right(e));
    }
};

// The CIF geometry loops of one search.
struct Cif_Loops {
    Output out;
    std::vector<std::string> bonds;
    std::vector<std::string> angles;

    void Start(int32_t unit, const SPACE_GROUP_TYPE& spg) {
        out.unit = unit;
        out.Line(" ");
        out.Line(Cif_Frame);
        out.Line("#                      UNIT CELL INFORMATION                                  #");
        out.Line(Cif_Frame);
        out.Line("_symmetry_cell_setting                " + std::string(vtlo::Trim_Right(spg.crystalsys.View())));
        out.Line("_symmetry_space_group_name_H-M       '" + std::string(vtlo::Trim_Right(spg.spg_symb.View())) + "'");
        out.Line("_symmetry_space_group_name_Hall      '" + std::string(vtlo::Trim_Right(spg.hall.View())) + "'");
        out.Line(" ");
        out.Line("loop_");
        out.Line("    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'");
        for (int32_t l = 1; l <= spg.multip; ++l)
            out.Line("'" + std::string(vtlo::Trim_Right(spg.symb_op(l).View())) + "'");
        out.Line(" ");
        out.Line(Cif_Frame);
        out.Line("#                       MOLECULAR GEOMETRY                                    #");
        out.Line(Cif_Frame);
    }

    void Bond(const std::string& lc, const std::string& lk, int32_t l, const Geom_Vec3& t, float d, float s) {
        // Labels are cut to four characters and the value to twelve. The centre is the first atom
        // and needs no symmetry code, so the code in the row belongs to the second.
        bonds.push_back(lc.substr(0, 4) + "  " + lk.substr(0, 4) + " " + Value_Text(d, s).substr(0, 12) +
                        Site_Symmetry(l, t, true));
    }

    void Angle(const std::string& np, const std::string& nc, const std::string& nq, int32_t lp, const Geom_Vec3& tp,
               int32_t lq, const Geom_Vec3& tq, float a, float s) {
        // This limit is fixed and does not follow ramax. An angle of exactly 45 degrees is left
        // out, as is one that is not a number.
        if (!(a > 45.0f)) return;
        angles.push_back(np.substr(0, 4) + " " + nc.substr(0, 4) + " " + nq + Value_Text(a, s).substr(0, 12) + " " +
                         std::string(vtlo::Trim_Right(Site_Symmetry(lp, tp, false))) + " " +
                         std::string(vtlo::Trim_Right(Site_Symmetry(lq, tq, true))));
    }

    void Finish() {
        // A loop header without rows would be invalid CIF, so an empty list writes nothing at all.
        if (!bonds.empty()) {
            for (const char* line : {"loop_", "   _geom_bond_atom_site_label_1", "   _geom_bond_atom_site_label_2",
                                     "   _geom_bond_distance", "   _geom_bond_site_symmetry_2",
                                     "   _geom_bond_publ_flag"})
                out.Line(line);
            for (const auto& b : bonds) out.Line(vtlo::Trim_Right(b));
        }
        if (!angles.empty()) {
            for (const char* line :
                 {"", "loop_", "   _geom_angle_atom_site_label_1", "   _geom_angle_atom_site_label_2",
                  "   _geom_angle_atom_site_label_3", "   _geom_angle", "   _geom_angle_site_symmetry_1",
                  "   _geom_angle_site_symmetry_3", "   _geom_angle_publ_flag"})
                out.Line(line);
            for (const auto& a : angles) out.Line(vtlo::Trim_Right(a));
        }
    }
};

}  // namespace

// Goes through the atoms as centres. For each, it finds the images within dmax, stores them in the
// coordination tables and passes them to the listing, the restraints and the CIF rows; then it
// forms the angles from pairs of those stored neighbours. The restraints unit is opened and closed
// here, while the listing and CIF units are used as already open. Problems are reported through
// Geom_Calc_Set_Error followed by a return.
void List_Distances_Restraints(float dmax, float dangl, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg,
                               const ATOM_LIST_TYPE& atoms, std::optional<int32_t> unit,
                               std::optional<int32_t> restraint_unit, std::optional<int32_t> cif_unit,
                               std::optional<std::string_view> restraint_file, std::optional<float> rdmax,
                               std::optional<float> ramax) {
    // A missing, zero or negative unit switches the listing off; the search and the tables are
    // unaffected.
    const bool listing = unit && *unit > 0;
    const int32_t lun = listing ? *unit : 0;
    Reset_Geom_Calc_Error();
    int32_t max_neighbours = 0;
    // Sizes the tables and returns the number of neighbours there is room for per centre, which
    // the search must not exceed.
    Alloc_Coordination_Tables(atoms, spg.multip, dmax, max_neighbours);
    if (Geom_Calc_Error) return;
    auto& tables = Coordination_Tables;
    const int32_t n = atoms.num_atoms;
    if (n > 0 && (!atoms.atoms.Allocated() || atoms.atoms.Size() < n)) {
        Geom_Calc_Set_Error(" => The atom list holds fewer atoms than its count");
        return;
    }
    // The loops below run to multip, so both operator arrays are checked once here and not at
    // every access.
    if (spg.multip > spg.symop.Size() || spg.multip > spg.symb_op.Size()) {
        Geom_Calc_Set_Error(" => The space group holds fewer operators than its counts");
        return;
    }
    std::array<float, 3> bound{};
    std::array<double, 3> reach{};
    // The ranges are checked before any file is opened or any loop starts. An edge of 10 with dmax
    // 5 gives a span of 0.5 + 2.5 = 3. A zero edge or zero reciprocal edge gives an infinite value
    // and is refused, and the limit of 1000 keeps the triple translation loop finite in practice.
    bool usable = Geom_Reach(dmax, cell.rcell, reach);
    for (std::size_t q = 0; q < 3; ++q) {
        bound[q] = 1.0f / cell.rcell[q];
        const float span = dmax / cell.cell[q] + 2.5f;
        usable = usable && std::isfinite(span) && std::isfinite(bound[q]) && span <= 1000.0f;
    }
    if (!usable) {
        Geom_Calc_Set_Error(" => Translation range out of bounds in List_Distances_Restraints");
        return;
    }
    // The derivatives in the frame of the matrix the distances are measured with.
    const Legacy_Orth_Derivs deriv = Cell_Frame_Derivatives(cell);

    Restraints restraints;
    const bool with_restraints = restraint_unit.has_value();
    if (with_restraints) {
        // A name that is absent or consists of blanks falls back to the default.
        const std::string given = restraint_file ? std::string(vtlo::Trim_Right(*restraint_file)) : std::string();
        restraints.name = given.empty() ? "VTLO_Restraints.tmdx" : given;
        restraints.rdmax = rdmax ? *rdmax : dmax;
        restraints.ramax = ramax ? *ramax : 45.0f;
        if (!restraints.Start(*restraint_unit, spg)) {
            vtlo::Close_Unit(*restraint_unit);
            Geom_Calc_Set_Error(" => The restraints file could not be written: " + restraints.name);
            return;
        }
    }
    // A failed write ends the search; the restraints file keeps what it got.
    const auto write_failed = [&]() {
        // Without a restraints file there is nothing to test and the search goes on. On failure
        // this closes the unit and sets the error itself, so the caller just returns.
        if (!with_restraints || !restraints.out.failed) return false;
        vtlo::Close_Unit(*restraint_unit);
        Geom_Calc_Set_Error(" => The restraints file could not be written: " + restraints.name);
        return true;
    };
    Cif_Loops cif;
    if (cif_unit) cif.Start(*cif_unit, spg);

    const std::size_t cap = static_cast<std::size_t>(std::max(max_neighbours, 0));
    // The three sized arrays run parallel to the table rows of the current centre, with row m at
    // index m - 1. They are overwritten for the next centre and are valid up to the current m.
    std::vector<Geom_Vec3> found, position(cap), position_su(cap), shift(cap);
    for (int32_t ic = 1; ic <= n; ++ic) {
        const ATOM_TYPE& centre = atoms.atoms(ic);
        const Geom_Vec3 x0 = centre.x;
        const Geom_Vec3 s0 = centre.x_std;
        const std::string lc = centre.label.Str();
        const std::string nc = Display_Label(centre.label);
        if (listing) {
            Write_Line(lun, "");
            Write_Line(lun, "");
            Write_Line(lun, Atom_Dashes);
            vtlo::Write_Fmt(lun, "(a,f8.4,a,a,3f8.4)", "    Distances less than", dmax, "  to atom: ", nc, x0);
            Write_Line(lun, Atom_Dashes);
            for (int k = 0; k < 4; ++k) Write_Line(lun, "");
            Write_Line(lun,
                       " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.");
            Write_Line(lun, "");
            Write_Line(lun, "");
        }
        // Counts over all atoms k, so the neighbours of one centre form a single run of rows from
        // 1 to m.
        int32_t m = 0;
        for (int32_t k = 1; k <= n; ++k) {
            const ATOM_TYPE& other = atoms.atoms(k);
            const std::string nk = Display_Label(other.label);
            // Restarted for every atom k with the centre as its first member. An atom on a special
            // position, which several operators map to the same point, is thus taken once, while
            // two different atoms sharing a site are both kept.
            found.assign(1, x0);
            for (int32_t l = 1; l <= spg.multip; ++l) {
                const Geom_Vec3 y = Legacy_Apply_Op(spg.symop(l), other.x);
                // The window limits the lattice translations to those that can bring this image
                // near the centre. If it is empty, the operator contributes nothing.
                const Geom_Window win = Geom_Translations(y, x0, reach);
                if (win.empty) continue;
                for (int32_t t1 = win.lo[0]; t1 <= win.hi[0]; ++t1)
                    for (int32_t t2 = win.lo[1]; t2 <= win.hi[1]; ++t2)
                        for (int32_t t3 = win.lo[2]; t3 <= win.hi[2]; ++t3) {
                            const Geom_Vec3 t{static_cast<float>(t1), static_cast<float>(t2), static_cast<float>(t3)};
                            const Geom_Vec3 x{y[0] + t[0], y[1] + t[1], y[2] + t[2]};
                            // The box and duplicate tests come first because they are cheaper than
                            // a distance with its full error propagation.
                            if (Geom_Outside_Box(x, x0, bound, dmax) || Geom_Seen_Before(found, x)) continue;
                            float d = 0.0f, sig = 0.0f;
                            Distance_With_Sigma(cell, deriv, x0, x, s0, other.x_std, d, sig);
                            // The lower limit drops images that coincide with the centre, which
                            // would later be divisors in the angle formulas.
                            if (d < 0.001f || d > dmax) continue;
                            ++m;
                            // Tested after counting but before anything is stored, so m equal to
                            // max_neighbours still fits and the next one stops the search with
                            // tables and arrays intact.
                            if (m > max_neighbours) {
                                // The tables keep the atoms done; neither file is completed.
                                if (with_restraints) vtlo::Close_Unit(*restraint_unit);
                                Geom_Calc_Set_Error(" => Too many distances around atom: " + nc);
                                return;
                            }
                            found.push_back(x);
                            (*tables.Neighbour_Dist)(m, ic) = d;
                            (*tables.Neighbour_Dist_Std)(m, ic) = sig;
                            (*tables.Neighbour_Atom)(m, ic) = k;
                            (*tables.Neighbour_Op)(m, ic) = l;
                            for (int32_t q = 1; q <= 3; ++q)
                                tables.Trans(q, m, ic) = t[static_cast<std::size_t>(q - 1)];
                            const std::size_t e = static_cast<std::size_t>(m - 1);
                            position[e] = x;
                            position_su[e] = other.x_std;
                            shift[e] = t;
                            const std::string text = Value_Text(d, sig);
                            if (listing) {
                                vtlo::Fixed_String vec(40);
                                Legacy_Vector_String(vtlo::Vec_View<const float>(t), vec);
                                vtlo::Write_Fmt(lun, "(a,3i4,a,a,a,a,a,a12,3F8.4,a,t85,a)", " ", ic, k, l, "  (", nc,
                                                ")-(", nk, "):", text, x, "  " + vec.Str(),
                                                std::string(vtlo::Trim_Right(spg.symb_op(l).View())));
                            }
                            if (with_restraints) {
                                const auto& tr = spg.symop(l).tr;
                                // The total joins the lattice translation to that of the operator:
                                // t = -1 with an operator part of 0.5 gives -0.5. The symmetry
                                // code takes the lattice part alone.
                                const Geom_Vec3 total{t[0] + tr[0], t[1] + tr[1], t[2] + tr[2]};
                                restraints.Distance(lc, other.label.Str(), l, total, d, sig, Symmetry_Code(l, t));
                            }
                            if (cif_unit) cif.Bond(lc, other.label.Str(), l, t, d, sig);
                        }
            }
        }
        (*tables.Neighbour_Count)[static_cast<std::size_t>(ic - 1)] = m;
        if (write_failed()) return;
        // A dangl of zero, a negative one or one that is not a number leaves out the angles for
        // this centre, after its distances have been recorded.
        if (!(dangl > 0.001f)) continue;

        if (with_restraints) restraints.Help(lc);
        if (listing) {
            Write_Line(lun, "");
            Write_Line(lun, "");
            Write_Line(lun, Angle_Dashes);
            vtlo::Write_Fmt(lun, "(a,a,3f8.4)", "   -  Angles around atom: ", nc, x0);
            Write_Line(lun, Angle_Dashes);
            Write_Line(lun, "");
        }
        // Angles use neighbours from the table, so a dangl above dmax adds none beyond those
        // already found.
        const auto close = [&](int32_t j) {
            const float d = (*tables.Neighbour_Dist)(j, ic);
            return d >= 0.001f && d <= dangl;
        };
        for (int32_t p = 1; p <= m; ++p) {
            if (!close(p)) continue;
            // Starting at p + 1 takes each pair once and never pairs a neighbour with itself.
            for (int32_t q = p + 1; q <= m; ++q) {
                if (!close(q)) continue;
                const std::size_t ep = static_cast<std::size_t>(p - 1), eq = static_cast<std::size_t>(q - 1);
                const float dp = (*tables.Neighbour_Dist)(p, ic), sp = (*tables.Neighbour_Dist_Std)(p, ic);
                const float dq = (*tables.Neighbour_Dist)(q, ic), sq = (*tables.Neighbour_Dist_Std)(q, ic);
                float dpq = 0.0f, spq = 0.0f;
                Distance_With_Sigma(cell, deriv, position[ep], position[eq], position_su[ep], position_su[eq], dpq,
                                    spq);
                // Two neighbours can share a site, and the angle at q divides by their separation,
                // so such a pair is skipped.
                if (dpq < 0.0001f) continue;
                // The cosine rule divided through by the two sides. With dp = dq = 1 and dpq =
                // 1.4142 it gives 0.5 (1 + 1 - 2) = 0, so 90 degrees at the centre, then 45 at q,
                // and the remaining 45 at p from the angle sum.
                const float ac = Legacy_Acosd_Sp(0.5f * (dp / dq + dq / dp - dpq * dpq / (dp * dq)));
                const float aq = Legacy_Acosd_Sp(0.5f * (dpq / dq + dq / dpq - dp * dp / (dpq * dq)));
                const float ap = 180.0f - ac - aq;
                const auto deg = [](float v) { return static_cast<float>(static_cast<double>(v) * 57.29577951308232); };
                // Adds in quadrature the relative errors of the two sides that meet at the vertex
                // and a term for the opposite side. With all sides 2 and all uncertainties 0.002,
                // each term is 0.001, the root 0.001732 and the result 0.099 degrees. The other
                // two angles use the same form with the sides exchanged.
                const float tc = deg(std::sqrt((sp / dp) * (sp / dp) + (sq / dq) * (sq / dq) +
                                               (dpq * spq / (dp * dq)) * (dpq * spq / (dp * dq))));
                const float tq = deg(std::sqrt((sq / dq) * (sq / dq) + (spq / dpq) * (spq / dpq) +
                                               (dp * sp / (dq * dpq)) * (dp * sp / (dq * dpq))));
                const float tp = deg(std::sqrt((sp / dp) * (sp / dp) + (spq / dpq) * (spq / dpq) +
                                               (dq * sq / (dp * dpq)) * (dq * sq / (dp * dpq))));
                const int32_t kp = (*tables.Neighbour_Atom)(p, ic), kq = (*tables.Neighbour_Atom)(q, ic);
                const int32_t lp = (*tables.Neighbour_Op)(p, ic), lq = (*tables.Neighbour_Op)(q, ic);
                const std::string np = Display_Label(atoms.atoms(kp).label);
                const std::string nq = Display_Label(atoms.atoms(kq).label);
                if (listing) {
                    Write_Line(lun, "");
                    const std::string f1 = (" d12 =" + Value_Text(dp, sp)).substr(0, 21);
                    const std::string f2 = ("  d23 =" + Value_Text(dq, sq)).substr(0, 21);
                    const std::string f3 = ("   d13 =" + Value_Text(dpq, spq)).substr(0, 21);
                    Write_Line(lun, "     Atm-1   Atm-2   Atm-3           " + f1 + f2 + f3);
                    // The vertex is the middle label of each line: first the centre, then q, then
                    // p. The values follow in that order, ac, aq, ap.
                    vtlo::Write_Fmt(
                        lun,
                        "(\"    (\",a,\")-(\",a,\")-(\",a,\"):\",a12/\"    (\",a,\")-(\",a,\")-(\",a,\"):\",a12/"
                        "\"    (\",a,\")-(\",a,\")-(\",a,\"):\",a12/\"         (\",a,\") :\",3f9.5,\"  (\",a,\") :\",3f9.5)",
                        np, nc, nq, Value_Text(ac, tc), nc, nq, np, Value_Text(aq, tq), nc, np, nq,
                        Value_Text(ap, tp), np, position[ep], nq, position[eq]);
                }
                if (with_restraints) {
                    const auto side = [&](int32_t j, int32_t lj, const std::string& label) {
                        Restraints::Side s;
                        s.label = label;
                        s.it = restraints.It(lj);
                        const auto& tr = spg.symop(lj).tr;
                        const Geom_Vec3& t = shift[static_cast<std::size_t>(j - 1)];
                        s.total = {t[0] + tr[0], t[1] + tr[1], t[2] + tr[2]};
                        s.code = Symmetry_Code(lj, t);
                        return s;
                    };
                    restraints.Angles(lc, side(p, lp, np), side(q, lq, nq), ac, tc, ap, tp, aq, tq);
                }
                // The CIF gets the angle at the centre alone. The centre is untransformed, so the
                // two symmetry codes are those of the outer atoms.
                if (cif_unit) cif.Angle(np, nc, nq, lp, shift[ep], lq, shift[eq], ac, tc);
            }
        }
        if (write_failed()) return;
    }
    if (with_restraints) {
        restraints.Finish();
        if (write_failed()) return;
        // A close that fails counts as a failed write, since the file may then be incomplete.
        if (!vtlo::Close_Unit(*restraint_unit).ok()) {
            Geom_Calc_Set_Error(" => The restraints file could not be written: " + restraints.name);
            return;
        }
    }
    // Reached when the search has run to its end. After an earlier return the CIF unit holds its
    // heading but no geometry loops.
    if (cif_unit) cif.Finish();
}

}  // namespace vtlo_legacy
