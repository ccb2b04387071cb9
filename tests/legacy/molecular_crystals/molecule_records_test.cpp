// Molecule and molecular-crystal records, the reference frame of three atoms,
// the orientation matrix and the Cartesian, fractional and spherical
// conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"
#include "tests/legacy/molecular_crystals/molecule_support.h"

using namespace vtlo_legacy;
using namespace molecule_test;

namespace {

// Every per-atom array exists for n atoms and holds only blanks and zeros.
void Expect_Sized_Blank(const MOLECULE_TYPE& m, int32_t n) {
    // Fatal checks come first, because the loops below index the arrays up to n and would read
    // outside an array that is absent or too short.
    ASSERT_EQ(m.natoms, n);
    ASSERT_TRUE(m.lab.Allocated() && m.species.Allocated() && m.z.Allocated() && m.tags.Allocated() &&
                m.coord.Allocated() && m.m_coord.Allocated() && m.l_coord.Allocated() && m.biso.Allocated() &&
                m.m_biso.Allocated() && m.l_biso.Allocated() && m.occ.Allocated() && m.m_occ.Allocated() &&
                m.l_occ.Allocated() && m.aux_count.Allocated() && m.aux_list_a.Allocated() &&
                m.aux_list_b.Allocated() && m.conn_refs.Allocated());
    EXPECT_EQ(m.lab.Size(), n);
    EXPECT_EQ(m.species.Size(), n);
    EXPECT_EQ(m.tags.Rows(), 2);
    EXPECT_EQ(m.aux_list_a.Rows(), 10);
    EXPECT_EQ(m.aux_list_b.Rows(), 10);
    EXPECT_EQ(m.conn_refs.Rows(), 3);
    EXPECT_EQ(m.coord.Cols(), n);
    for (int32_t i = 1; i <= n; ++i) {
        // Texts have a fixed length and are padded with blanks, so a blank label is 20 blanks and
        // a blank symbol four, not an empty string.
        EXPECT_EQ(m.lab(i).Str(), std::string(20, ' '));
        EXPECT_EQ(m.species(i).Str(), std::string(4, ' '));
        EXPECT_EQ(m.z(i), 0);
        EXPECT_EQ(m.biso(i), 0.0f);
        EXPECT_EQ(m.m_biso(i), 0.0f);
        EXPECT_EQ(m.l_biso(i), 0);
        EXPECT_EQ(m.occ(i), 0.0f);
        EXPECT_EQ(m.m_occ(i), 0.0f);
        EXPECT_EQ(m.l_occ(i), 0);
        EXPECT_EQ(m.aux_count(i), 0);
        for (int r = 1; r <= 2; ++r) EXPECT_EQ(m.tags(r, i), 0);
        for (int r = 1; r <= 3; ++r) {
            EXPECT_EQ(m.coord(r, i), 0.0f);
            EXPECT_EQ(m.m_coord(r, i), 0.0f);
            EXPECT_EQ(m.l_coord(r, i), 0);
            EXPECT_EQ(m.conn_refs(r, i), 0);
        }
        for (int r = 1; r <= 10; ++r) {
            EXPECT_EQ(m.aux_list_a(r, i), 0);
            EXPECT_EQ(m.aux_list_b(r, i), 0);
        }
    }
    MOLECULE_TYPE fields = m;  // the non-atom fields as after a reset
    // Resetting a molecule that has just been reset, with the same count, must change nothing.
    Legacy_Reset_Molecule(fields, n);
    EXPECT_TRUE(Same_Molecule(fields, m));
    EXPECT_TRUE(m.name.Blank() && m.coord_kind.Blank() && m.angle_kind.Blank() && m.tls_kind.Blank());
    // The cleared euler_set matters for later conversions: while it is set they use the stored
    // matrix and ignore the angles, so a leftover flag would orient a new molecule with an old
    // matrix.
    EXPECT_FALSE(m.in_crystal || m.euler_set || m.conn_set);
}

// No count, zero and a negative count all mean the same, a molecule without atoms or arrays. A
// positive count gives arrays of just that size, whether the molecule was larger or smaller
// before.
TEST(MoleculeRecords, ResetsOfMoleculesAndCrystals) {
    struct Case {
        const char* what;
        std::optional<int32_t> count;
        int32_t before;  // atoms of the filled molecule reset
        int32_t natoms;
    };
    const Case cases[] = {
        {"no count", std::nullopt, 4, 0}, {"count 0", 0, 4, 0},   {"count -1", -1, 4, 0},
        {"5 atoms to 3", 3, 5, 3},        {"0 atoms to 2", 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from a filled molecule makes leftovers visible: after the change from 5 atoms
        // to 3, old values in the first three places would fail the checks for zero.
        MOLECULE_TYPE m = Filled_Molecule(c.before);
        Legacy_Reset_Molecule(m, c.count);
        if (c.natoms == 0)
            EXPECT_TRUE(Is_Empty(m)) << "natoms " << m.natoms << ", lab allocated " << m.lab.Allocated();
        else
            Expect_Sized_Blank(m, c.natoms);
    }

    // Serves as the reference for the free atoms of a reset crystal, which must look as if each
    // had gone through Legacy_Init_Atom. A few fields are compared with literal texts as well.
    ATOM_TYPE initial;
    Legacy_Init_Atom(initial);
    struct Crystal_Case {
        const char* what;
        std::optional<int32_t> free_atoms, molecules;
        int32_t free_count, mol_count;
    };
    const Crystal_Case crystals[] = {
        {"no counts", std::nullopt, std::nullopt, 0, 0},
        {"two molecules", std::nullopt, 2, 0, 2},
        {"three free atoms", 3, std::nullopt, 3, 0},
        {"negative counts", -2, -1, 0, 0},
        {"both", 1, 1, 1, 1},
    };
    for (const Crystal_Case& c : crystals) {
        SCOPED_TRACE(c.what);
        MOLECULAR_CRYSTAL_TYPE x;
        // The crystal is first sized and partly filled, in its molecules, atoms, cell and space
        // group, so the second reset has something to remove in all four.
        Legacy_Reset_Molecular_Crystal(x, 4, 4);
        x.molecules(1) = Filled_Molecule(3);
        x.free_atoms(2).label = "Fe1";
        x.cell.Cr_Orth_cel(1, 1) = 5.0f;
        x.cell.vol = 3.0f;
        x.space_group.numspg = 14;
        Legacy_Reset_Molecular_Crystal(x, c.free_atoms, c.molecules);
        EXPECT_EQ(x.free_count, c.free_count);
        EXPECT_EQ(x.mol_count, c.mol_count);
        // An array exists just when its count is positive. A count of 0 or below leaves it
        // unallocated with size 0, not allocated and empty.
        EXPECT_EQ(x.free_atoms.Allocated(), c.free_count > 0);
        EXPECT_EQ(x.molecules.Allocated(), c.mol_count > 0);
        EXPECT_EQ(x.free_atoms.Size(), c.free_count);
        EXPECT_EQ(x.molecules.Size(), c.mol_count);
        // Resetting a crystal makes room for the molecules but gives them no atoms. Whoever fills
        // one must size it with its own reset or assign a whole molecule.
        for (int32_t k = 1; k <= x.molecules.Size(); ++k) EXPECT_TRUE(Is_Empty(x.molecules(k)));
        for (int32_t k = 1; k <= x.free_atoms.Size(); ++k) {
            const ATOM_TYPE& a = x.free_atoms(k);
            EXPECT_EQ(a.label, initial.label);
            EXPECT_EQ(a.chem_symb, initial.chem_symb);
            EXPECT_EQ(a.sfac_symb, initial.sfac_symb);
            EXPECT_EQ(a.wyck, ".");
            EXPECT_TRUE(a.active);
            EXPECT_EQ(a.x, initial.x);
            EXPECT_EQ(a.occ, initial.occ);
            EXPECT_EQ(a.biso, initial.biso);
            EXPECT_EQ(a.u_type, "none");
            EXPECT_EQ(a.th_type, "isotr");
            EXPECT_EQ(a.info, "None");
            EXPECT_EQ(a.u, initial.u);
            EXPECT_EQ(a.var_free, initial.var_free);
        }
        EXPECT_EQ(x.cell.Cr_Orth_cel, LEGACY_CELL_TYPE{}.Cr_Orth_cel);
        EXPECT_EQ(x.cell.vol, 0.0f);
        EXPECT_EQ(x.space_group.numspg, 0);
        EXPECT_TRUE(x.space_group.spg_symb.Blank());
    }
}

TEST(MoleculeRecords, CopiesShareNothingAndClearingTheErrors) {
    const MOLECULE_TYPE source = Filled_Molecule(4);
    MOLECULE_TYPE copy = source;
    EXPECT_TRUE(Same_Molecule(copy, source));
    // Changes a number, a text and an integer array of the copy. If the two molecules shared
    // storage, the source would change with it.
    copy.coord(2, 3) = -99.0f;
    copy.lab(1) = "changed";
    copy.conn_refs(1, 4) = 0;
    // Built afresh by the same helper, so the source is compared with a value that the copy cannot
    // have touched.
    MOLECULE_TYPE again = Filled_Molecule(4);
    EXPECT_TRUE(Same_Molecule(source, again));
    EXPECT_FALSE(Same_Molecule(copy, source));

    MOLECULAR_CRYSTAL_TYPE x;
    Legacy_Reset_Molecular_Crystal(x, 1, 2);
    x.molecules(2) = source;
    // Copying must go down through the nested arrays too: the molecules of the crystal and the
    // coordinates within them, as well as the free atoms.
    MOLECULAR_CRYSTAL_TYPE y = x;
    y.molecules(2).coord(1, 1) = 42.0f;
    y.free_atoms(1).x[0] = 0.5f;
    EXPECT_EQ(x.molecules(2).coord(1, 1), source.coord(1, 1));
    EXPECT_EQ(x.free_atoms(1).x[0], 0.0f);

    mol_error = true;
    mol_error_msg = "something failed";
    Legacy_Clear_Molecule_Errors();
    EXPECT_FALSE(mol_error);
    // A cleared message is 150 blanks, not an empty string, since the text keeps its fixed length.
    EXPECT_EQ(mol_error_msg.Str(), std::string(150, ' '));
}

// --- Reference frame ------------------------------------------------------------

// Six atoms whose connectivity triples hold several numbers and zeros:
// 1 (0 0 0), 2 (1 0 0), 3 (2 1 0), 4 (3 2 1), 5 (4 3 2), 6 (5 4 1).
MOLECULE_TYPE Six_Atoms(bool conn_set) {
    MOLECULE_TYPE m = Filled_Molecule(6);
    // References count atoms from 1 and 0 means no reference, so renumbering must translate the
    // positive entries and leave the zeros alone.
    const int32_t triples[6][3] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}, {4, 3, 2}, {5, 4, 1}};
    for (int32_t i = 1; i <= 6; ++i)
        for (int r = 1; r <= 3; ++r) m.conn_refs(r, i) = triples[i - 1][r - 1];
    // This flag decides whether renumbering rewrites the references. Without it the triples move
    // along with their atoms but keep their old numbers.
    m.conn_set = conn_set;
    return m;
}

void Expect_Triples(const MOLECULE_TYPE& m, const std::vector<std::array<int32_t, 3>>& want) {
    ASSERT_EQ(m.natoms, static_cast<int32_t>(want.size()));
    for (int32_t i = 1; i <= m.natoms; ++i)
        for (int r = 1; r <= 3; ++r)
            EXPECT_EQ(m.conn_refs(r, i), want[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(r - 1)])
                << "atom " << i << " entry " << r;
}

// The three targets are the old numbers of the atoms that shall become 1, 2 and 3. The other atoms
// follow in their old order, so targets (6, 5, 4) turn 1 2 3 4 5 6 into 6 5 4 1 2 3.
TEST(MoleculeFrame, RenumberingMovesEveryArrayAndFollowsTheConnectivity) {
    struct Case {
        const char* what;
        int32_t t1, t2, t3;
        bool conn_set;
        std::vector<int32_t> order;  // old numbers in their new places
        std::vector<std::array<int32_t, 3>> triples;
    };
    const std::vector<std::array<int32_t, 3>> moved_only = {{3, 2, 1}, {5, 4, 1}, {0, 0, 0},
                                                            {1, 0, 0}, {2, 1, 0}, {4, 3, 2}};
    // For (4, 6, 1) the old atoms 4, 6, 1, 2, 3, 5 become 1 to 6. Old atom 4 with triple 3 2 1
    // comes first, and its references become 5 4 3, because old 3 is now 5, old 2 is 4 and old 1
    // is 3. After a move a reference may thus point to an atom with a higher number.
    const Case cases[] = {
        // the first move of (4, 6, 1) alone: targets that keep moves 2 and 3 still
        {"(4, 1, 2): one move", 4, 1, 2, true, {4, 1, 2, 3, 5, 6},
         {{4, 3, 2}, {0, 0, 0}, {2, 0, 0}, {3, 2, 0}, {1, 4, 3}, {5, 1, 2}}},
        {"(4, 6, 1): two moves", 4, 6, 1, true, {4, 6, 1, 2, 3, 5},
         {{5, 4, 3}, {6, 1, 3}, {0, 0, 0}, {3, 0, 0}, {4, 3, 0}, {1, 5, 4}}},
        {"(4, 6, 1) without connectivity", 4, 6, 1, false, {4, 6, 1, 2, 3, 5}, moved_only},
        {"(2, 1, 3)", 2, 1, 3, true, {2, 1, 3, 4, 5, 6},
         {{2, 0, 0}, {0, 0, 0}, {1, 2, 0}, {3, 1, 2}, {4, 3, 1}, {5, 4, 2}}},
        {"(6, 5, 4)", 6, 5, 4, true, {6, 5, 4, 1, 2, 3},
         {{2, 3, 4}, {3, 6, 5}, {6, 5, 4}, {0, 0, 0}, {4, 0, 0}, {5, 4, 0}}},
        {"defaults", 1, 2, 3, true, {1, 2, 3, 4, 5, 6},
         {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}, {4, 3, 2}, {5, 4, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool with_output : {false, true}) {
            SCOPED_TRACE(with_output ? "into an output" : "in place");
            MOLECULE_TYPE m = Six_Atoms(c.conn_set);
            const MOLECULE_TYPE input = m;
            // The output starts with two other atoms, so a call that does not replace it
            // completely is noticed.
            MOLECULE_TYPE out = Filled_Molecule(2);
            mol_error = true;  // cleared by the call
            mol_error_msg = "old";
            Fix_Reference(m, with_output ? &out : nullptr, c.t1, c.t2, c.t3);
            EXPECT_FALSE(mol_error) << Message();
            EXPECT_TRUE(mol_error_msg.Blank());
            // From here on the same checks run on whichever molecule received the result. With an
            // output given, the input must also have stayed as it was.
            const MOLECULE_TYPE& r = with_output ? out : m;
            if (with_output) {
                EXPECT_TRUE(Same_Molecule(m, input));
            }
            // Compares all data of the atom now at place p with those of its old number, so an
            // array left out of the move is found.
            for (int32_t p = 1; p <= 6; ++p) Expect_Atom(r, p, c.order[static_cast<std::size_t>(p - 1)]);
            if (!c.conn_set) {
                // the triples travel with their atoms, values unchanged
                for (int32_t p = 1; p <= 6; ++p)
                    for (int k = 1; k <= 3; ++k)
                        EXPECT_EQ(r.conn_refs(k, p), input.conn_refs(k, c.order[static_cast<std::size_t>(p - 1)]));
            } else {
                Expect_Triples(r, c.triples);
            }
            // nothing else changes
            MOLECULE_TYPE rest = r;
            // The arrays that belong to atoms are put back from the input. Any difference that
            // remains must then lie in a field of the molecule as a whole, which renumbering may
            // not touch. A new array per atom has to be added to this list.
            rest.lab = input.lab, rest.species = input.species, rest.z = input.z, rest.tags = input.tags;
            rest.coord = input.coord, rest.m_coord = input.m_coord, rest.l_coord = input.l_coord;
            rest.biso = input.biso, rest.m_biso = input.m_biso, rest.l_biso = input.l_biso;
            rest.occ = input.occ, rest.m_occ = input.m_occ, rest.l_occ = input.l_occ;
            rest.aux_count = input.aux_count, rest.aux_list_a = input.aux_list_a;
            rest.aux_list_b = input.aux_list_b, rest.conn_refs = input.conn_refs;
            EXPECT_TRUE(Same_Molecule(rest, input));
        }
    }
    // the default targets work on any coordinate form and give a full copy
    MOLECULE_TYPE z = Six_Atoms(true);
    z.coord_kind = "Z";
    const MOLECULE_TYPE zin = z;
    MOLECULE_TYPE zout;
    Fix_Reference(z, &zout);
    EXPECT_FALSE(mol_error);
    EXPECT_TRUE(Same_Molecule(zout, zin));
}

// A failing call sets the flag and a padded message, leaves the input as it was and empties the
// output if there is one. Callers can thus go on using the input after an error, but not an
// earlier content of the output.
TEST(MoleculeFrame, FailuresLeaveTheInputAndEmptyTheOutput) {
    const std::string same = "The atom defining origin and X axis is the same";
    const std::string plane = "The atom defining the Plane XY is equal to the origin or that define the X axis";
    const std::string range =
        "The atoms defining origin, X axis and Plane XY must lie between 1 and the number of atoms";
    const std::string empty = "Error in Fix_Reference: The optional variable was not dimensioned!";
    const std::string three = "Error in Fix_Orient_Cartesian: the reference frame needs three atoms";
    const std::string degenerate = "Error in Fix_Orient_Cartesian: the reference atoms are coincident or on one line";
    struct Case {
        const char* what;
        std::function<MOLECULE_TYPE()> make;
        // An absent value leaves the choice to the default target of the function.
        std::optional<int32_t> t1, t2, t3;
        bool orient;     // Fix_Orient_Cartesian rather than Fix_Reference
        bool output;     // an output molecule is given
        std::string message;
    };
    const auto six = [] { return Six_Atoms(true); };
    const auto none = [] { return MOLECULE_TYPE{}; };
    // Gives back a function that builds the molecule when its case runs. The points are captured
    // by value, because the parameter is gone by the time of that call.
    const auto atoms = [](std::vector<std::array<float, 3>> p) {
        return [p] {
            MOLECULE_TYPE m = Filled_Molecule(static_cast<int32_t>(p.size()));
            for (std::size_t i = 0; i < p.size(); ++i)
                for (int r = 1; r <= 3; ++r) m.coord(r, static_cast<int32_t>(i + 1)) = p[i][static_cast<std::size_t>(r - 1)];
            return m;
        };
    };
    // Atoms 1 and 2 are at the same point, so the X axis has no length. Targets (2, 1, 4) merely
    // swap these two, which leaves the frame just as undefined.
    const auto coincident = atoms({{1, 2, 3}, {1, 2, 3}, {0, 1, 0}, {4, 4, 4}});
    // The first three atoms are distinct but lie on the line x = y = z. They give an X axis, yet
    // no plane.
    const auto collinear = atoms({{1, 1, 1}, {2, 2, 2}, {-3, -3, -3}, {0, 1, 0}});
    // When several rules are broken, the order of the checks decides the message: (3, 3, 3) is
    // reported for the X axis, not for the plane. Fix_Orient_Cartesian passes on the messages
    // about its targets, and it rejects an empty molecule even without an output, where
    // Fix_Reference with default targets does not.
    const std::vector<Case> cases = {
        {"(3, 3, 3)", six, 3, 3, 3, false, true, same},
        {"(1, 2, 2)", six, 1, 2, 2, false, true, plane},
        {"(2, 1, 2)", six, 2, 1, 2, false, false, plane},
        {"(2, 1, 2) oriented", six, 2, 1, 2, true, true, plane},
        {"origin 0", six, 0, 2, 3, false, true, range},
        {"x axis -1", six, 1, -1, 3, false, false, range},
        {"plane 7 of 6", six, 1, 2, 7, false, true, range},
        {"origin 7 oriented", six, 7, 2, 3, true, false, range},
        {"plane 0 oriented", six, 2, 1, 0, true, true, range},
        {"no atoms, output", none, std::nullopt, std::nullopt, std::nullopt, false, true, empty},
        {"no atoms, oriented", none, std::nullopt, std::nullopt, std::nullopt, true, false, empty},
        {"no atoms, oriented, output", none, std::nullopt, std::nullopt, std::nullopt, true, true, empty},
        {"one atom", atoms({{1, 1, 1}}), std::nullopt, std::nullopt, std::nullopt, true, false, three},
        {"two atoms", atoms({{1, 1, 1}, {2, 1, 1}}), std::nullopt, std::nullopt, std::nullopt, true, true, three},
        {"two atoms swapped", atoms({{1, 1, 1}, {2, 1, 1}}), 2, 1, std::nullopt, true, false, three},
        {"coincident", coincident, std::nullopt, std::nullopt, std::nullopt, true, false, degenerate},
        {"coincident after renumbering", coincident, 2, 1, 4, true, true, degenerate},
        {"collinear", collinear, std::nullopt, std::nullopt, std::nullopt, true, true, degenerate},
        {"collinear in place", collinear, 1, 3, 2, true, false, degenerate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MOLECULE_TYPE m = c.make();
        const MOLECULE_TYPE input = m;
        MOLECULE_TYPE out = Filled_Molecule(3);
        Legacy_Mol_Mat3 axes;
        // A recognisable value in all elements: a failing orientation must not write to the axes,
        // not even in part.
        axes.e.fill(7.0f);
        if (c.orient)
            Fix_Orient_Cartesian(m, c.output ? &out : nullptr, c.t1, c.t2, c.t3, &axes);
        else
            Fix_Reference(m, c.output ? &out : nullptr, c.t1, c.t2, c.t3);
        EXPECT_TRUE(mol_error);
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(mol_error_msg.Length(), 150u);
        // Matters most for orienting in place with targets such as (1, 3, 2): the frame turns out
        // to be degenerate, and by then a renumbering must not have reached the caller's molecule.
        EXPECT_TRUE(Same_Molecule(m, input));
        if (c.output) {
            EXPECT_TRUE(Is_Empty(out));
        }
        for (float v : axes.e) EXPECT_EQ(v, 7.0f);
    }
    // no atoms and no output: no failure for the default targets
    MOLECULE_TYPE m;
    // Succeeds because there is nothing to move. The same empty molecule with an output fails in
    // the table above.
    Fix_Reference(m);
    EXPECT_FALSE(mol_error);
    EXPECT_TRUE(Is_Empty(m));
    // a molecule smaller than the default targets passes where every move is skipped
    MOLECULE_TYPE two = Filled_Molecule(2);
    const MOLECULE_TYPE two_in = two;
    // Target 3 lies beyond the two atoms here and is still accepted, while an explicit plane
    // target of 7 for six atoms is an error.
    Fix_Reference(two);
    EXPECT_FALSE(mol_error);
    EXPECT_TRUE(Same_Molecule(two, two_in));
}

TEST(MoleculeFrame, OrientedCoordinatesAndAxes) {
    struct Case {
        const char* what;
        std::vector<std::array<float, 3>> in;
        int32_t t1, t2, t3;
        std::vector<int32_t> order;
        std::vector<std::array<float, 3>> out;
        std::array<std::array<float, 3>, 3> axes;  // rows
    };
    // In the first case atom 2 at (1, 1, 1) becomes the origin. Atom 4 differs from it by (0, 2,
    // 0), so the new X runs along the old Y and the atom lands at (2, 0, 0). Atom 1 differs by
    // (-1, -1, 0): -1 along the new X, and the rest sets the new Y along the old -X, which gives
    // (-1, 1, 0). Atom 3, off by (4, 4, 4), becomes (4, -4, 4).
    const Case cases[] = {
        {"targets (2, 4, 1)", {{0, 0, 1}, {1, 1, 1}, {5, 5, 5}, {1, 3, 1}}, 2, 4, 1, {2, 4, 1, 3},
         {{0, 0, 0}, {2, 0, 0}, {-1, 1, 0}, {4, -4, 4}}, {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}},
        {"default targets", {{1, 1, 1}, {2, 1, 1}, {1, 2, 1}, {1, 1, 3}}, 1, 2, 3, {1, 2, 3, 4},
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool with_output : {false, true}) {
            MOLECULE_TYPE m = Filled_Molecule(static_cast<int32_t>(c.in.size()));
            m.coord_kind = "F";  // read as Cartesian whatever the code says
            for (std::size_t i = 0; i < c.in.size(); ++i)
                for (int r = 1; r <= 3; ++r)
                    m.coord(r, static_cast<int32_t>(i + 1)) = c.in[i][static_cast<std::size_t>(r - 1)];
            const MOLECULE_TYPE input = m;
            MOLECULE_TYPE out;
            Legacy_Mol_Mat3 axes;
            Fix_Orient_Cartesian(m, with_output ? &out : nullptr, c.t1, c.t2, c.t3, &axes);
            ASSERT_FALSE(mol_error) << Message();
            const MOLECULE_TYPE& r = with_output ? out : m;
            if (with_output) {
                EXPECT_TRUE(Same_Molecule(m, input));
            }
            for (std::size_t p = 0; p < c.out.size(); ++p) {
                const int32_t ip = static_cast<int32_t>(p + 1);
                // Labels show that renumbering took place along with the rotation: place p must
                // hold the atom with the old number order[p].
                EXPECT_EQ(r.lab(ip), input.lab(c.order[p]));
                for (int k = 1; k <= 3; ++k)
                    EXPECT_NEAR(r.coord(k, ip), c.out[p][static_cast<std::size_t>(k - 1)], 1e-6) << p << " " << k;
            }
            // The new axes stand in the columns, given in the old frame. In the first case column
            // 1 is (0, 1, 0), the direction from the origin atom to the X atom. The matrix is not
            // symmetric, so a transposed one fails.
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j)
                    EXPECT_NEAR(axes(i, j), c.axes[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)], 1e-6);
            // The kind keeps its value, and centre, angles, matrix and tensors stay as they were:
            // orienting changes the coordinates and the order of the atoms, not the stored
            // placement.
            EXPECT_EQ(r.coord_kind, "F");
            EXPECT_EQ(r.angles, input.angles);
            EXPECT_EQ(r.centre, input.centre);
            EXPECT_EQ(r.euler_matrix, input.euler_matrix);
            EXPECT_EQ(r.euler_set, input.euler_set);
            EXPECT_EQ(r.tls_t, input.tls_t);
        }
    }
}

// --- Orientation matrix and conversions --------------------------------------------

void Expect_Rows(const Legacy_Mol_Mat3& m, const std::array<std::array<float, 3>, 3>& rows, float tol) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_NEAR(m(i, j), rows[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)], tol)
                << "(" << i << ", " << j << ")";
}

TEST(MoleculeConversions, EulerMatrixKinds) {
    Legacy_Mol_Mat3 m;
    // The middle angle has a different meaning for the two kinds. For "E" it turns about X, whose
    // column stays (1, 0, 0); for "P" below it turns about Y and takes (1, 0, 0) to (0, 0, -1).
    Legacy_Euler_Matrix("E", 0.0f, 90.0f, 0.0f, m);
    Expect_Rows(m, {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}}, 1e-6f);
    Legacy_Euler_Matrix("P", 0.0f, 90.0f, 0.0f, m);
    Expect_Rows(m, {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}, 1e-6f);
    // With all angles zero the kind makes no difference, not even a blank one, and the matrix is
    // the identity. Conversions of a molecule with no angles set rely on this.
    for (const char* kind : {"E", "P", "e", " "}) {
        Legacy_Euler_Matrix(kind, 0.0f, 0.0f, 0.0f, m);
        Expect_Rows(m, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 1e-6f);
    }
    Legacy_Mol_Mat3 p, e;
    Legacy_Euler_Matrix("P", 33.0f, -71.5f, 140.25f, p);
    Legacy_Euler_Matrix("e", 33.0f, -71.5f, 140.25f, e);
    // Lower-case "e" is treated as "P", exactly and not just within a tolerance. Three unequal
    // angles, none of them zero, make all terms of the matrix count.
    EXPECT_EQ(p, e);
}

// A cubic cell with edge 10, given by just its two matrices, which must be inverse to each other.
// A fractional step of 0.1 is then a Cartesian step of 1, so the expected values can be worked out
// by hand.
LEGACY_CELL_TYPE Ten_Cell() {
    LEGACY_CELL_TYPE c;
    for (int i = 1; i <= 3; ++i) {
        c.Cr_Orth_cel(i, i) = 10.0f;
        c.Orth_Cr_cel(i, i) = 0.1f;
    }
    return c;
}

// After the reset the angles are zero and the molecule is not placed. Tests that need crystal
// information set in_crystal and the centre themselves, and get the identity orientation unless
// they set angles too.
MOLECULE_TYPE Positions(std::string_view code, const std::vector<std::array<float, 3>>& p) {
    MOLECULE_TYPE m;
    Legacy_Reset_Molecule(m, static_cast<int32_t>(p.size()));
    m.name = "test";
    m.coord_kind = code;
    m.angle_kind = "P";
    for (std::size_t i = 0; i < p.size(); ++i) {
        m.lab(static_cast<int32_t>(i + 1)) = "A" + std::to_string(i + 1);
        for (int r = 1; r <= 3; ++r) m.coord(r, static_cast<int32_t>(i + 1)) = p[i][static_cast<std::size_t>(r - 1)];
    }
    return m;
}

enum class Op { CF, FC, CS, SC, FS, SF };
// Gives the six conversions one signature so that tables can name them. The two between Cartesian
// and spherical coordinates take no cell, and a null output means conversion in place.
void Convert(Op op, MOLECULE_TYPE& m, const LEGACY_CELL_TYPE& cell, MOLECULE_TYPE* out) {
    switch (op) {
        case Op::CF: Cartesian_to_Fractional(m, cell, out); break;
        case Op::FC: Fractional_to_Cartesian(m, cell, out); break;
        case Op::CS: Cartesian_to_Spherical(m, out); break;
        case Op::SC: Spherical_to_Cartesian(m, out); break;
        case Op::FS: Fractional_to_Spherical(m, cell, out); break;
        case Op::SF: Spherical_to_Fractional(m, cell, out); break;
    }
}

TEST(MoleculeConversions, FailuresOfEveryConversion) {
    const std::vector<std::array<float, 3>> three = {{0.1f, 0.2f, 0.3f}, {0.4f, 0.1f, 0.2f}, {0.3f, 0.3f, 0.1f}};
    // Takes the first atoms of the common list, down to none, so that kind, crystal flag and atom
    // count can be varied independently.
    const auto with = [&](std::string_view code, bool in_crystal, int32_t atoms) {
        MOLECULE_TYPE m = Positions(code, std::vector<std::array<float, 3>>(three.begin(), three.begin() + atoms));
        m.in_crystal = in_crystal;
        return m;
    };
    struct Case {
        Op op;
        MOLECULE_TYPE in;
        std::string message;
    };
    // The kind is checked before the number of atoms: an empty molecule of the wrong kind is
    // reported for its kind. Kinds must be capitals, so "c" and "f" are refused here although the
    // listings accept them. Fractional_to_Cartesian does not insist on crystal information, but
    // without it needs three atoms for a frame. The two composites replace the message of a failed
    // inner step by their own, with (I) or (II) for the step.
    const std::vector<Case> cases = {
        {Op::CF, with("F", true, 3), "Error in Cartesian_to_Fractional: the input molecule is not in Cartesian coordinates"},
        {Op::CF, with("c", true, 3), "Error in Cartesian_to_Fractional: the input molecule is not in Cartesian coordinates"},
        {Op::CF, with("C", true, 0), "Error in Cartesian_to_Fractional: No atoms are defined on molecule variable"},
        {Op::CF, with("S", true, 0), "Error in Cartesian_to_Fractional: the input molecule is not in Cartesian coordinates"},
        {Op::CF, with("C", false, 3), "Error in Cartesian_to_Fractional: the input molecule haven't crystal information"},
        {Op::FC, with("C", true, 3), "Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates"},
        {Op::FC, with("f", true, 3), "Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates"},
        {Op::FC, with("F", false, 0), "Error in Fractional_to_Cartesian: No atoms are defined"},
        {Op::FC, with("Z", false, 0), "Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates"},
        {Op::FC, with("F", false, 2), "Error in Fix_Orient_Cartesian: the reference frame needs three atoms"},
        {Op::CS, with("c", false, 3), "Error in Cartesian_to_Spherical: the input molecule is not in Cartesian coordinates"},
        {Op::CS, with("C", false, 0), "Error in Cartesian_to_Spherical: No atoms are defined"},
        {Op::CS, with(" ", false, 0), "Error in Cartesian_to_Spherical: the input molecule is not in Cartesian coordinates"},
        {Op::SC, with("s", false, 3), "Error in Spherical_to_Cartesian: the input molecule is not in Spherical coordinates"},
        {Op::SC, with("S", false, 0), "Error in Spherical_to_Cartesian: No atoms are defined"},
        {Op::SC, with("C", false, 0), "Error in Spherical_to_Cartesian: the input molecule is not in Spherical coordinates"},
        {Op::FS, with("S", true, 3), "Error in Fractional_to_Spherical: the input molecule is not in Fractional coordinates"},
        {Op::FS, with("F", true, 0), "Error in Fractional_to_Spherical: No atoms are defined"},
        {Op::FS, with("c", true, 0), "Error in Fractional_to_Spherical: the input molecule is not in Fractional coordinates"},
        {Op::FS, with("F", false, 1), "Error in Fractional_to_Spherical: Intermediate procedure fail (I)!"},
        {Op::SF, with("F", true, 3), "Error in Spherical_to_Fractional: the input molecule is not in Spherical coordinates"},
        {Op::SF, with("S", true, 0), "Error in Spherical_to_Fractional: No atoms are defined"},
        {Op::SF, with("z", true, 0), "Error in Spherical_to_Fractional: the input molecule is not in Spherical coordinates"},
        {Op::SF, with("S", false, 3), "Error in Spherical_to_Fractional: Intermediate procedure fail (II)!"},
    };
    // a frame whose first two atoms coincide makes the intermediate step fail too
    MOLECULE_TYPE coincident = Positions("F", {{0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f}, {0.2f, 0.3f, 0.1f}});
    const LEGACY_CELL_TYPE cell = Ten_Cell();
    std::vector<Case> all = cases;
    all.push_back({Op::FS, coincident, "Error in Fractional_to_Spherical: Intermediate procedure fail (I)!"});
    all.push_back({Op::FC, coincident,
                   "Error in Fix_Orient_Cartesian: the reference atoms are coincident or on one line"});
    for (std::size_t k = 0; k < all.size(); ++k) {
        SCOPED_TRACE("case " + std::to_string(k) + ": " + all[k].message);
        for (const bool with_output : {false, true}) {
            MOLECULE_TYPE m = all[k].in;
            MOLECULE_TYPE out = Filled_Molecule(2);
            // Needed in each pass, since the previous one left the flag set. An old message would
            // otherwise survive in a composite conversion, as the last test of this suite shows.
            Legacy_Clear_Molecule_Errors();
            Convert(all[k].op, m, cell, with_output ? &out : nullptr);
            EXPECT_TRUE(mol_error);
            EXPECT_EQ(Message(), all[k].message);
            // Spherical_to_Fractional without crystal information fails in its second step, after
            // the first has already worked. The intermediate Cartesian coordinates must not be
            // left in the input.
            EXPECT_TRUE(Same_Molecule(m, all[k].in));
            if (with_output) {
                // A failure empties the output, so neither its earlier atoms nor an intermediate
                // result can be taken for the answer.
                EXPECT_TRUE(Is_Empty(out));
            }
        }
    }
}

void Expect_Coords(const MOLECULE_TYPE& m, const std::vector<std::array<float, 3>>& want, float tol) {
    // Fatal, because the loop reads as many atoms as are expected, and a molecule left empty by a
    // failure has no coordinates to index.
    ASSERT_EQ(m.natoms, static_cast<int32_t>(want.size()));
    for (std::size_t i = 0; i < want.size(); ++i)
        for (int r = 1; r <= 3; ++r)
            EXPECT_NEAR(m.coord(r, static_cast<int32_t>(i + 1)), want[i][static_cast<std::size_t>(r - 1)], tol)
                << "atom " << i + 1 << " component " << r;
}

TEST(MoleculeConversions, WorkedCases) {
    const LEGACY_CELL_TYPE cell = Ten_Cell();
    // Cartesian to fractional with the identity orientation cached
    MOLECULE_TYPE m = Positions("C", {{1, 0, 0}});
    m.in_crystal = true;
    // The centre is in fractional units and is added after the cell has been applied: 1 * 0.1 +
    // 0.5 = 0.6 in x.
    m.centre = {0.5f, 0.5f, 0.5f};
    MOLECULE_TYPE out;
    // The error state is global, so what an earlier test left behind has to go before the flag can
    // say anything about this call.
    Legacy_Clear_Molecule_Errors();
    Cartesian_to_Fractional(m, cell, &out);
    ASSERT_FALSE(mol_error) << Message();
    EXPECT_EQ(out.coord_kind, "F");
    Expect_Coords(out, {{0.6f, 0.5f, 0.5f}}, 1e-6f);
    // The conversion computes the matrix from the angles and stores it in its result, together
    // with the flag that makes later conversions reuse it.
    EXPECT_TRUE(out.euler_set);
    Expect_Rows(out.euler_matrix, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 0);
    EXPECT_FALSE(m.euler_set);  // the input is left alone
    EXPECT_EQ(m.coord_kind, "C");
    // and back, with the cached matrix
    Fractional_to_Cartesian(out, cell);
    ASSERT_FALSE(mol_error);
    EXPECT_EQ(out.coord_kind, "C");
    Expect_Coords(out, {{1, 0, 0}}, 1e-6f);
    EXPECT_TRUE(out.in_crystal);
    EXPECT_EQ(out.centre, m.centre);

    // a stored matrix is used after the angles change
    MOLECULE_TYPE cached = Positions("C", {{1, 0, 0}});
    cached.in_crystal = true;
    cached.euler_set = true;
    Legacy_Euler_Matrix("P", 0.0f, 0.0f, 0.0f, cached.euler_matrix);
    // The angles now ask for 90 degrees, but the stored matrix is still the identity and wins, so
    // the atom goes to (0.1, 0, 0). Code that changes the angles must also clear euler_set, or the
    // change has no effect on the conversion.
    cached.angles = {0.0f, 90.0f, 0.0f};
    Cartesian_to_Fractional(cached, cell);
    ASSERT_FALSE(mol_error);
    Expect_Coords(cached, {{0.1f, 0, 0}}, 1e-6f);
    EXPECT_EQ(cached.angles[1], 90.0f);
    MOLECULE_TYPE fresh = Positions("C", {{1, 0, 0}});
    fresh.in_crystal = true;
    // The same angles without a stored matrix: (1, 0, 0) is turned to (0, 0, -1) and divided by
    // the edge, which gives -0.1 in z.
    fresh.angles = {0.0f, 90.0f, 0.0f};
    Cartesian_to_Fractional(fresh, cell);
    Expect_Coords(fresh, {{0, 0, -0.1f}}, 1e-6f);
    Expect_Rows(fresh.euler_matrix, {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}, 1e-6f);

    // fractional to Cartesian without crystal information: the frame of atoms 1, 2, 3
    MOLECULE_TYPE f = Positions("F", {{0.1f, 0.1f, 0.1f}, {0.2f, 0.1f, 0.1f}, {0.1f, 0.2f, 0.1f}, {0.1f, 0.1f, 0.3f}});
    mol_error = true;  // the frame step clears the state on this path
    // Atom 1 becomes the origin, atom 2 lies on X and atom 3 in the XY plane. Atom 4 is at (1, 1,
    // 3) in the cell's axes, and less the origin at (1, 1, 1) this leaves (0, 0, 2).
    Fractional_to_Cartesian(f, cell);
    EXPECT_FALSE(mol_error) << Message();
    EXPECT_EQ(f.coord_kind, "C");
    Expect_Coords(f, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}}, 1e-6f);
    // This path takes its orientation from the atoms and not from the angles, so there is no
    // matrix to store.
    EXPECT_FALSE(f.euler_set);

    // spherical coordinates
    const std::vector<std::array<float, 3>> cart = {{0, 0, 0}, {0, 0, 2}, {0, 0, -2}, {0, 1, 0}, {-1, 0, 0}};
    // The order is distance, angle from the Z axis, angle from X in the XY plane, both in degrees.
    // (0, 0, -2) is thus 2, 180, 0 and (-1, 0, 0) is 1, 90, 180. At the origin and on the Z axis,
    // where an angle is undefined, 0 is expected.
    const std::vector<std::array<float, 3>> sph = {{0, 0, 0}, {2, 0, 0}, {2, 180, 0}, {1, 90, 90}, {1, 90, 180}};
    MOLECULE_TYPE s = Positions("C", cart);
    Cartesian_to_Spherical(s);
    ASSERT_FALSE(mol_error);
    EXPECT_EQ(s.coord_kind, "S");
    Expect_Coords(s, sph, 1e-5f);
    // Converts back in place from the computed values, so the points with undefined angles must
    // also return to where they were.
    Spherical_to_Cartesian(s);
    ASSERT_FALSE(mol_error);
    EXPECT_EQ(s.coord_kind, "C");
    Expect_Coords(s, cart, 1e-6f);
}

// A flag left set by an earlier call must not be mistaken for a failure of an inner step: the
// composite still has to deliver its result.
TEST(MoleculeConversions, CompositesStartedWithTheFlagSetStillStore) {
    const LEGACY_CELL_TYPE cell = Ten_Cell();
    struct Case {
        Op op;
        std::string_view code;
        std::vector<std::array<float, 3>> in;
        std::string_view result;
        std::vector<std::array<float, 3>> want;
    };
    // centre (0.5, 0.5, 0.5), identity orientation: Cartesian = 10 (f - centre)
    const Case cases[] = {
        {Op::FS, "F", {{0.5f, 0.5f, 0.7f}, {0.5f, 0.6f, 0.5f}}, "S", {{2, 0, 0}, {1, 90, 90}}},
        {Op::SF, "S", {{2, 0, 0}, {1, 90, 90}}, "F", {{0.5f, 0.5f, 0.7f}, {0.5f, 0.6f, 0.5f}}},
    };
    for (const Case& c : cases) {
        for (const bool with_output : {false, true}) {
            MOLECULE_TYPE m = Positions(c.code, c.in);
            m.in_crystal = true;
            m.centre = {0.5f, 0.5f, 0.5f};
            MOLECULE_TYPE out;
            mol_error = true;
            mol_error_msg = "left by an earlier call";
            Convert(c.op, m, cell, with_output ? &out : nullptr);
            // Flag and message stay as they were, although the conversion succeeds. A caller who
            // wants to judge a composite by the flag has to clear it first.
            // Fractional_to_Cartesian without crystal information behaves differently and clears
            // it itself.
            EXPECT_TRUE(mol_error);
            EXPECT_EQ(Message(), "left by an earlier call");
            const MOLECULE_TYPE& r = with_output ? out : m;
            EXPECT_EQ(r.coord_kind, c.result);
            // The tolerance is wider than for a single conversion, as the rounding of two steps in
            // single precision adds up.
            Expect_Coords(r, c.want, 2e-5f);
            // The matrix computed in the inner step reaches the final result, from whichever side
            // the composite starts.
            EXPECT_TRUE(r.euler_set);
        }
    }
    // Without this the global flag would stay set for tests that run later in the same process.
    Legacy_Clear_Molecule_Errors();
}

}  // namespace
