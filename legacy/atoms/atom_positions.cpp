// Images of atoms under the operators of a space group: the expanded atom
// list, the equivalent positions of each atom and the positions of a cell.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "legacy/atoms/vtlo_atom_typedef.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_format.h"

namespace vtlo_legacy {

namespace {

using Vec3 = std::array<float, 3>;

// "<trimmed label>_<n>", cut to the 20 characters of a label.
std::string Image_Label(const vtlo::Fixed_String& label, int32_t n) {
    std::string s(label.Trimmed());
    s += '_';
    s += std::to_string(n);
    return s.substr(0, 20);
}

// a - b with each component taken to its nearest value modulo 1.
Vec3 Folded_Difference(const Vec3& a, const Vec3& b) {
    Vec3 d{};
    for (std::size_t i = 0; i < 3; ++i) {
        const float t = a[i] - b[i];
        // Subtracting the nearest integer leaves a value from -0.5 to 0.5. For 0.98 and 0.02 the
        // difference 0.96 becomes -0.04, so two positions on either side of a cell face count as
        // close.
        d[i] = t - std::nearbyint(t);
    }
    return d;
}

// Multiplies the cell's orthogonalising matrix by the fractional coordinates. The matrix is
// indexed from 1 and the vector from 0, hence the shifts by one.
Vec3 Cartesian(const LEGACY_CELL_TYPE& cell, const Vec3& x) {
    Vec3 c{};
    for (int i = 1; i <= 3; ++i) {
        float s = 0;
        for (int j = 1; j <= 3; ++j) s += cell.Cr_Orth_cel(i, j) * x[static_cast<std::size_t>(j - 1)];
        c[static_cast<std::size_t>(i - 1)] = s;
    }
    return c;
}

// Operators are numbered from 1. The callers start at k = 2 and take the atom's own position for
// the first, so operator 1 is expected to be the identity.
const SYM_OPER_TYPE& Op(const SPACE_GROUP_TYPE& spg, int32_t k) { return spg.symop(k); }

// Limits the declared count to the atoms really held, and gives 0 for an absent array, so loops up
// to it stay within bounds.
int32_t Atom_Count(const ATOM_LIST_TYPE& list) {
    return list.atoms.Allocated() ? std::min(list.num_atoms, list.atoms.Size()) : 0;
}

}  // namespace

// The conventional cell uses multip as it stands. Otherwise numops is doubled when centred is 0 or
// 2: numops 4 with centred 2 gives 8. The clamp keeps the result within the operators stored, so
// callers can index symop up to it without another check.
int32_t Legacy_Image_Operator_Count(const SPACE_GROUP_TYPE& spg, bool conventional) {
    int32_t l = conventional ? spg.multip : spg.numops;
    if (!conventional && (spg.centred == 0 || spg.centred == 2)) l *= 2;
    const int32_t held = spg.symop.Allocated() ? spg.symop.Size() : 0;
    return std::clamp(l, 0, held);
}

// Builds one atom per distinct image and adds up the occupancy of images that coincide. The output
// is released before the input is read, so expanded and atom_list must be different objects.
void Legacy_Expand_Atom_List(const SPACE_GROUP_TYPE& spg, const ATOM_LIST_TYPE& atom_list, ATOM_LIST_TYPE& expanded,
                             const bool& conventional) {
    if (expanded.atoms.Allocated()) expanded.atoms.Deallocate();
    expanded.num_atoms = 0;
    const int32_t l = Legacy_Image_Operator_Count(spg, conventional);
    const int32_t n = Atom_Count(atom_list);
    // The images are gathered as found; the list is sized to them at the end.
    std::vector<ATOM_TYPE> work;
    const Vec3 zero{};
    for (int32_t i = 1; i <= n; ++i) {
        const ATOM_TYPE& atom = atom_list.atoms(i);
        // Inactive atoms are left out of the expanded list altogether.
        if (!atom.active) continue;
        const Vec3 p1 = Legacy_Reduce_Mod_Lattice(atom.x);
        // Marks where this atom's images begin. Later comparisons start here, so two listed atoms
        // that share a site are not merged with each other.
        const std::size_t first = work.size();
        work.push_back(atom);
        work.back().x = p1;
        for (int32_t k = 2; k <= l; ++k) {
            const Vec3 q = Legacy_Reduce_Mod_Lattice(Legacy_Apply_Op(Op(spg, k), p1));
            bool found = false;
            for (std::size_t s = first; s < work.size(); ++s) {
                if (Legacy_Equal_Vector_R(Folded_Difference(q, work[s].x), zero, 3)) {
                    // Every operator adds the atom's occupancy to the position it lands on. With 4
                    // operators, 2 distinct positions and an occupancy of 0.25, each position ends
                    // at 0.5, and the total stays 4 x 0.25 = 1.
                    work[s].occ += atom.occ;
                    found = true;
                    break;
                }
            }
            if (found) continue;
            // The copy is taken from the source atom and not from work[first], whose occupancy may
            // already have grown.
            ATOM_TYPE image = atom;
            // The number counts within this atom's images: with first = 3 and 5 entries in work,
            // the new one is number 5 - 3 + 1 = 3. The first position keeps its plain label, so
            // suffixes start at _2.
            image.label = Image_Label(atom.label, static_cast<int32_t>(work.size() - first + 1));
            image.x = q;
            image.active = true;
            image.mult = 1;
            work.push_back(std::move(image));
        }
    }
    Legacy_Allocate_Atom_List_2(static_cast<int32_t>(work.size()), expanded);
    if (expanded.num_atoms != static_cast<int32_t>(work.size())) return;  // allocation failed: empty
    for (std::size_t k = 0; k < work.size(); ++k) expanded.atoms(static_cast<int32_t>(k + 1)) = std::move(work[k]);
}

// Lists for each atom its distinct positions in the conventional cell, with their labels and their
// number as mult. A null unit suppresses the printing only; equiv_list is filled either way.
void Legacy_Set_Atom_Equiv_List(const SPACE_GROUP_TYPE& spg, const LEGACY_CELL_TYPE& cell,
                                const ATOM_LIST_TYPE& atom_list, ATOM_EQUIV_LIST_TYPE& equiv_list,
                                const int32_t* unit) {
    equiv_list = ATOM_EQUIV_LIST_TYPE{};
    const int32_t n = atom_list.num_atoms;
    const int32_t held = Atom_Count(atom_list);
    // There is one entry per declared atom, but only those held by the input are filled; any
    // others stay at their defaults.
    equiv_list.atoms.Allocate(std::max(n, 0));
    equiv_list.num_atoms = n;
    auto line = [&](std::string_view text) {
        if (unit) vtlo::Write_Line(*unit, text);
    };
    auto position_line = [&](const std::string& label, const Vec3& x) {
        if (!unit) return;
        const Vec3 c = Cartesian(cell, x);
        line(vtlo::Fmt("(7x,a,2x,3f10.5,2x,3f10.5)", vtlo::Fixed_Text(label, 20), x[0], x[1], x[2], c[0], c[1], c[2]));
    };
    line("");
    line("     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL ");
    line("     =============================================== ");
    line("");
    // The full multiplicity is always used here, limited to the operators stored, because the
    // result describes the conventional cell.
    const int32_t l = spg.symop.Allocated() ? std::min(spg.multip, spg.symop.Size()) : 0;
    std::vector<Vec3> positions;
    std::vector<std::string> labels;
    for (int32_t i = 1; i <= std::min(n, held); ++i) {
        const ATOM_TYPE& atom = atom_list.atoms(i);
        ATOM_EQUIV_TYPE& entry = equiv_list.atoms(i);
        entry.chem_symb = atom.chem_symb.View();
        // Both work vectors restart with the atom's reduced position as number 1, and the
        // operators below act on that reduced position.
        positions.assign(1, Legacy_Reduce_Mod_Lattice(atom.x));
        labels.assign(1, Image_Label(atom.label, 1));
        line("");
        line(" => Equivalent positions of atom: " + atom.label.Str());
        line("                                    x         y         z          Xc        Yc        Zc");
        position_line(labels[0], positions[0]);
        for (int32_t k = 2; k <= l; ++k) {
            const Vec3 q = Legacy_Reduce_Mod_Lattice(Legacy_Apply_Op(Op(spg, k), positions[0]));
            const bool repeat = std::any_of(positions.begin(), positions.end(), [&](const Vec3& s) {
                const Vec3 d = Folded_Difference(q, s);
                // The three folded distances are summed and compared with 0.002: offsets of 0.0005
                // on each axis sum to 0.0015 and count as a repeat, while 0.001 on each axis gives
                // 0.003 and a new position.
                return std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]) < 0.002f;
            });
            if (repeat) continue;
            positions.push_back(q);
            labels.push_back(Image_Label(atom.label, static_cast<int32_t>(positions.size())));
            position_line(labels.back(), q);
        }
        const int32_t m = static_cast<int32_t>(positions.size());
        entry.mult = m;
        // The entry's arrays are allocated only now, because the number of distinct positions is
        // not known until all operators have been tried.
        entry.labels.Allocate(m);
        entry.positions.Allocate(3, m);
        for (int32_t j = 1; j <= m; ++j) {
            entry.labels(j) = labels[static_cast<std::size_t>(j - 1)];
            for (int32_t r = 1; r <= 3; ++r) entry.positions(r, j) = positions[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(r - 1)];
        }
    }
    line("");
    line("");
}

// Writes the distinct positions of all atoms one after another into cell_list, whose arrays the
// caller must have allocated beforehand. The atom list is not const because each atom's mult is
// updated.
void Legacy_Atoms_In_Cell(const int32_t& unit, const bool& listing, const bool& conventional,
                          const SPACE_GROUP_TYPE& spg, ATOM_LIST_TYPE& atom_list, ATM_CELL_TYPE& cell_list) {
    auto line = [&](std::string_view text) {
        if (listing) vtlo::Write_Line(unit, text);
    };
    if (conventional) {
        line("");
        line("     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL ");
        line("     =============================================== ");
        line("");
    } else {
        line("");
        line("     LIST OF ATOMS CONTAINED IN A PRIMITIVE CELL ");
        line("     =========================================== ");
        line("");
    }
    const int32_t l = Legacy_Image_Operator_Count(spg, conventional);
    // Room the caller gave the record.
    int32_t room = std::min({cell_list.lab.Allocated() ? cell_list.lab.Size() : 0,
                             cell_list.xyz.Allocated() ? cell_list.xyz.Cols() : 0,
                             cell_list.charge.Allocated() ? cell_list.charge.Size() : 0,
                             cell_list.moment.Allocated() ? cell_list.moment.Size() : 0});
    int32_t stored = 0;
    bool overflow = false;
    auto store = [&](const std::string& label, const Vec3& x, const ATOM_TYPE& atom) {
        // A full record only raises the flag. The search goes on, so the listing and the
        // multiplicities stay complete even when positions no longer fit.
        if (stored >= room) {
            overflow = true;
            return;
        }
        ++stored;
        cell_list.lab(stored) = label;
        for (int32_t r = 1; r <= 3; ++r) cell_list.xyz(r, stored) = x[static_cast<std::size_t>(r - 1)];
        cell_list.charge(stored) = atom.charge;
        cell_list.moment(stored) = atom.moment;
    };
    auto position_line = [&](const std::string& label, const Vec3& x, const ATOM_TYPE& atom) {
        // The listing shows 5 characters of the label, while the record is given the whole image
        // label.
        line(vtlo::Fmt("(7x,a,2x,3f10.5,a,f6.3,a,f6.3)", vtlo::Fixed_Text(label, 5), x[0], x[1], x[2], "   M = ",
                       atom.moment, " Q = ", atom.charge));
    };
    const int32_t n = Atom_Count(atom_list);
    std::vector<Vec3> found;
    for (int32_t i = 1; i <= n; ++i) {
        ATOM_TYPE& atom = atom_list.atoms(i);
        // The first position is stored exactly as given, without reduction to the cell, unlike in
        // the two routines above; only its images are reduced.
        const Vec3 p1 = atom.x;
        line("");
        line(" => Equivalent positions of atom: " + atom.label.Str().substr(0, 5));
        found.assign(1, p1);
        const std::string label1 = Image_Label(atom.label, 1);
        store(label1, p1, atom);
        position_line(label1, p1, atom);
        for (int32_t k = 2; k <= l; ++k) {
            const Vec3 q = Legacy_Reduce_Mod_Lattice(Legacy_Apply_Op(Op(spg, k), p1));
            const bool repeat = std::any_of(found.begin(), found.end(), [&](const Vec3& s) {
                const Legacy_Tr d{s[0] - q[0], s[1] - q[1], s[2] - q[2]};
                return Legacy_Lattice_Trans(d, conventional ? std::string_view("P") : spg.spg_lat.View());
            });
            if (repeat) continue;
            found.push_back(q);
            const std::string label = Image_Label(atom.label, static_cast<int32_t>(found.size()));
            store(label, q, atom);
            position_line(label, q, atom);
        }
        // Counts every distinct position found, including those that did not fit in the record.
        atom.mult = static_cast<int32_t>(found.size());
    }
    line("");
    line("");
    // nat is the number of positions actually stored, so after an overflow the first nat entries
    // are still usable.
    cell_list.nat = stored;
    if (overflow) {
        atom_error_flag = true;
        atom_error_message = " Too many positions for the cell record";
    }
}

}  // namespace vtlo_legacy
