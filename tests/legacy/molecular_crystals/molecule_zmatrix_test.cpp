// Z-matrix conversions: the worked placements of three and four atoms, the
// torsion at 180, the messages of the six operations, references that are
// not earlier atoms, degenerate frames, short Z-matrices, the orientation
// moved into the molecule and an error flag left set by an earlier call.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/geometry/vtlo_geometry_calc.h"
#include "legacy/molecular_crystals/molecule_zmatrix_detail.h"
#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"
#include "tests/legacy/molecular_crystals/molecule_support.h"

using namespace vtlo_legacy;
using namespace molecule_test;

namespace {

// For a Z-matrix the triple is the distance to n1, the angle at n1 towards n2 and the torsion
// about n1-n2 measured from n3, angles in degrees. References count atoms from 1, and 0 stands for
// none.
struct Row {
    float a, b, c;        // coordinates of the atom (a triple for a Z-matrix)
    int32_t n1, n2, n3;   // its references
};

// A molecule of the given code and rows; the other per-atom entries from
// Fill_Atom (labels "Atom<i>").
MOLECULE_TYPE Molecule(const char* code, const std::vector<Row>& rows, bool conn_set = true) {
    // Rows count from 0 and atoms from 1, hence the shift by one in the loop.
    const int32_t n = static_cast<int32_t>(rows.size());
    MOLECULE_TYPE m;
    Legacy_Reset_Molecule(m, n);
    m.coord_kind = code;
    m.conn_set = conn_set;
    for (int32_t i = 1; i <= n; ++i) {
        const Row& r = rows[static_cast<std::size_t>(i - 1)];
        // Fill_Atom also writes the coordinates and the species, so it has to run before the lines
        // that put the row's values in. The other way round it would overwrite them.
        Fill_Atom(m, i, i);
        m.species(i) = "C";
        m.coord(1, i) = r.a;
        m.coord(2, i) = r.b;
        m.coord(3, i) = r.c;
        m.conn_refs(1, i) = r.n1;
        m.conn_refs(2, i) = r.n2;
        m.conn_refs(3, i) = r.n3;
    }
    return m;
}

Legacy_Mol_Vec3 Col(const MOLECULE_TYPE& m, int32_t i) { return {m.coord(1, i), m.coord(2, i), m.coord(3, i)}; }

// The default tolerance suits lengths of a few units held in float. Callers that compare angles in
// degrees pass a wider one.
void Expect_Near(const Legacy_Mol_Vec3& got, const Legacy_Mol_Vec3& want, float tol = 2e-6f) {
    for (std::size_t r = 0; r < 3; ++r) EXPECT_NEAR(got[r], want[r], tol) << "component " << r;
}

LEGACY_CELL_TYPE Cell(Legacy_Cell_Vec3 lengths, Legacy_Cell_Vec3 angles) {
    LEGACY_CELL_TYPE cell;
    Legacy_Set_Crystal_Cell(lengths, angles, cell);
    return cell;
}

// The first three atoms of the worked cases, atom 3 from atom 1 or atom 2.
std::vector<Row> Three(int32_t n1_of_3) {
    // Atom 2's reference and the second reference of atom 3 are left at 0 on purpose: the
    // conversion has to fill them in, and the callers check that it does.
    return {{0, 0, 0, 0, 0, 0}, {1.5f, 0, 0, 0, 0, 0}, {1.5f, 90, 0, n1_of_3, 0, 0}};
}

using Op = std::function<void(MOLECULE_TYPE&, MOLECULE_TYPE*)>;
const LEGACY_CELL_TYPE& Cubic10() {
    // Built once at the first call and kept until the program ends, so the references handed out
    // stay valid in stored operations.
    static const LEGACY_CELL_TYPE cell = Cell({10, 10, 10}, {90, 90, 90});
    return cell;
}

// Gives the six conversions one call shape, with the input first and an output that may be null. A
// null output means that the molecule is converted in place.
struct Named_Op {
    const char* name;
    const char* code;  // the code it takes
    Op run;
};

// The order is part of the contract: the message test pairs its table with this list by index and
// picks single operations as ops[1], ops[2], ops[3] and ops[5].
std::vector<Named_Op> Six_Operations() {
    return {
        {"Zmatrix_to_Cartesian", "Z", [](MOLECULE_TYPE& m, MOLECULE_TYPE* o) { Zmatrix_to_Cartesian(m, o); }},
        {"Cartesian_to_Zmatrix", "C", [](MOLECULE_TYPE& m, MOLECULE_TYPE* o) { Cartesian_to_Zmatrix(m, o); }},
        {"Fractional_to_Zmatrix", "F",
         [](MOLECULE_TYPE& m, MOLECULE_TYPE* o) { Fractional_to_Zmatrix(m, Cubic10(), o); }},
        {"Spherical_to_ZMatrix", "S", [](MOLECULE_TYPE& m, MOLECULE_TYPE* o) { Spherical_to_ZMatrix(m, o); }},
        {"Zmatrix_to_Fractional", "Z",
         [](MOLECULE_TYPE& m, MOLECULE_TYPE* o) { Zmatrix_to_Fractional(m, Cubic10(), o); }},
        {"Zmatrix_to_Spherical", "Z", [](MOLECULE_TYPE& m, MOLECULE_TYPE* o) { Zmatrix_to_Spherical(m, o); }},
    };
}

// Runs op on m in place and with an output: both fail with the message,
// the input stays as it was and the output is left empty.
void Expect_Failure(const Op& op, const MOLECULE_TYPE& m, const std::string& message) {
    for (const bool with_output : {false, true}) {
        SCOPED_TRACE(with_output ? "with an output" : "in place");
        MOLECULE_TYPE input = m;
        // The output starts filled so that finding it empty afterwards proves the operation
        // cleared it. An output that was empty from the start would prove nothing.
        MOLECULE_TYPE output = Filled_Molecule(2);
        // The error flag is global and conversions do not take it down, so without this a flag
        // from the run before would satisfy the check below.
        Legacy_Clear_Molecule_Errors();
        op(input, with_output ? &output : nullptr);
        EXPECT_TRUE(mol_error);
        EXPECT_EQ(Message(), message);
        // The comparison is exact and covers the per-atom arrays, so a conversion that fails in a
        // later step must not leave a half-converted or renumbered input.
        EXPECT_TRUE(Same_Molecule(input, m));
        if (with_output) {
            EXPECT_TRUE(Is_Empty(output));
        }
    }
}

}  // namespace

// Expected places follow from the frame the conversion builds: atom 1 at the origin, atom 2 on the
// positive x axis and atom 3 in the x-y plane with positive y. With length 1.5 and angle 90, atom
// 3 stands over whichever atom it is bound to.
TEST(MoleculeZmatrix, WorkedPlacementsAndMeasures) {
    // Three atoms, atom 3 from atom 1 or from atom 2.
    MOLECULE_TYPE from1 = Molecule("Z", Three(1));
    Legacy_Clear_Molecule_Errors();
    Zmatrix_to_Cartesian(from1);
    ASSERT_FALSE(mol_error) << Message();
    EXPECT_EQ(from1.coord_kind, "C");
    Expect_Near(Col(from1, 1), {0, 0, 0});
    Expect_Near(Col(from1, 2), {1.5f, 0, 0});
    Expect_Near(Col(from1, 3), {0, 1.5f, 0});
    EXPECT_EQ(from1.conn_refs(1, 3), 1);
    // The row held 0 here. With atom 1 as the first reference, the remaining earlier atom 2
    // becomes the second.
    EXPECT_EQ(from1.conn_refs(2, 3), 2);

    MOLECULE_TYPE from2 = Molecule("Z", Three(2));
    Zmatrix_to_Cartesian(from2);
    ASSERT_FALSE(mol_error) << Message();
    Expect_Near(Col(from2, 3), {1.5f, 1.5f, 0});
    EXPECT_EQ((std::array<int32_t, 3>{from2.conn_refs(1, 3), from2.conn_refs(2, 3), from2.conn_refs(3, 3)}),
              (std::array<int32_t, 3>{2, 1, 0}));
    // The stored torsion of atom 3 and N1 = 0 give the same.
    std::vector<Row> odd = Three(0);
    // Atom 3 has no torsion, so 77 must have no effect. A first reference of 0 counts as atom 2:
    // the result is (1.5, 1.5, 0) as for from2, not (0, 1.5, 0) as for from1.
    odd[2].c = 77;
    MOLECULE_TYPE from0 = Molecule("Z", odd);
    Zmatrix_to_Cartesian(from0);
    Expect_Near(Col(from0, 3), {1.5f, 1.5f, 0});

    // A fourth atom at torsions 90, -90 and 180, and measured back.
    struct Case {
        float tau;
        Legacy_Mol_Vec3 where;
    };
    // The angle of 90 at atom 1 keeps atom 4 in the plane x = 0, and the torsion turns it about
    // the x axis starting from atom 3's side. Torsion 0 would lie along +y, so 90 gives +z, -90
    // gives -z and 180 gives -y.
    for (const Case& c : {Case{90, {0, 0, 1.5f}}, Case{-90, {0, 0, -1.5f}}, Case{180, {0, -1.5f, 0}}}) {
        SCOPED_TRACE("torsion " + std::to_string(c.tau));
        std::vector<Row> rows = Three(1);
        rows.push_back({1.5f, 90, c.tau, 1, 2, 3});
        MOLECULE_TYPE m = Molecule("Z", rows);
        Legacy_Clear_Molecule_Errors();
        Zmatrix_to_Cartesian(m);
        ASSERT_FALSE(mol_error) << Message();
        Expect_Near(Col(m, 4), c.where);
        Legacy_Mol_Vec3 triple{};
        // This is the inverse for one atom: the position first, then its three references in the
        // order of conn_refs. Swapping two of them would measure another angle and torsion.
        ASSERT_TRUE(Zmatrix_From_Position(triple, Col(m, 4), Col(m, 1), Col(m, 2), Col(m, 3)));
        EXPECT_NEAR(triple[0], 1.5f, 2e-6f);
        EXPECT_NEAR(triple[1], 90.0f, 1e-4f);
        EXPECT_NEAR(triple[2], c.tau, 1e-4f);
        // and the whole molecule back to the Z-matrix it came from
        MOLECULE_TYPE z;
        Cartesian_to_Zmatrix(m, &z);
        ASSERT_FALSE(mol_error) << Message();
        for (int32_t i = 1; i <= 4; ++i) {
            const Row& r = rows[static_cast<std::size_t>(i - 1)];
            // Entries without a meaning come back as 0: the whole triple of atom 1, angle and
            // torsion of atom 2, and the torsion of atom 3. The tolerance is wider because the
            // same check covers degrees.
            Expect_Near(Col(z, i), {i == 1 ? 0.0f : r.a, i <= 2 ? 0.0f : r.b, i <= 3 ? 0.0f : r.c}, 1e-4f);
        }
    }
    // Trans positions measure -180 through Legacy_Torsion_Angle; the
    // Z-matrix holds 180. Torsions within 0.001 of -180 fold to 180.
    EXPECT_EQ(Legacy_Torsion_Angle({0, -1.5f, 0}, {0, 0, 0}, {1.5f, 0, 0}, {0, 1.5f, 0}), -180.0f);
    // The pairs stand on both sides of the limit: -179.9992 is 0.0008 from -180 and becomes 180,
    // while -179.99 is 0.01 away and stays. Values outside the fold must come back bit for bit,
    // hence the exact comparison.
    for (const auto& [tau, folded] : std::vector<std::pair<float, float>>{
             {-180.0f, 180.0f}, {-179.9995f, 180.0f}, {-179.9992f, 180.0f}, {-179.99f, -179.99f}, {180.0f, 180.0f},
             {-90.0f, -90.0f}, {0.0f, 0.0f}})
        EXPECT_EQ(molecule_detail::Fold_Zmatrix_Torsion(tau), folded) << tau;
}

TEST(MoleculeZmatrix, MessagesOfTheSixOperations) {
    // One pair for each entry of Six_Operations, in the same order: the message for a wrong code,
    // then the one for no atoms. The wording varies between operations and is compared in full, so
    // a tidier text in one of them would fail here.
    const std::vector<std::pair<std::string, std::string>> wrong_and_empty = {
        {"Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix",
         "Error in Zmatrix_to_Cartesian: Not atoms are defined"},
        {"Error in Cartesian_to_Zmatrix: the input molecule is not in Cartesian coordinates",
         "Error in Cartesian_to_Zmatrix: Not atoms are defined"},
        {"Error in Fractional_to_Zmatrix: the input molecule is not in Fractional coordinates",
         "Error in Fractional_to_Zmatrix: No atoms are defined"},
        {"Error in Spherical_to_ZMatrix: the input molecule is not in Spherical coordinates",
         "Error in Spherical_to_ZMatrix: No atoms are defined"},
        {"Error in Zmatrix_to_Fractional: the input molecule is not in Zmatrix coordinates",
         "Error in Zmatrix_to_Fractional: No atoms found"},
        {"Error in Zmatrix_to_Spherical: the input molecule is not in Zmatrix coordinates",
         "Error in Zmatrix_to_Spherical: No atoms are defined"},
    };
    const std::vector<Named_Op> ops = Six_Operations();
    for (std::size_t k = 0; k < ops.size(); ++k) {
        SCOPED_TRACE(ops[k].name);
        // Wrong code (lower case, another form, blank), also without atoms:
        // the code is checked first.
        const std::string code = ops[k].code;
        // Turns the capital into its small letter, for example 'Z' into 'z'. The small letter must
        // be refused, so the codes are case-sensitive.
        const std::string lower(1, static_cast<char>(code[0] - 'A' + 'a'));
        // The other form is C unless the operation itself takes C, in which case it is F. That way
        // the list never contains the code that would be accepted.
        for (const std::string& wrong : {lower, std::string(code == "C" ? "F" : "C"), std::string()}) {
            MOLECULE_TYPE m = Filled_Molecule(3);
            m.coord_kind = wrong;
            Expect_Failure(ops[k].run, m, wrong_and_empty[k].first);
            // This molecule is wrong in two ways, with a bad code and no atoms. Getting the first
            // message of the pair shows which check runs first.
            MOLECULE_TYPE none;
            none.coord_kind = wrong;
            Expect_Failure(ops[k].run, none, wrong_and_empty[k].first);
        }
        // With the right code the lack of atoms is the one thing left to refuse, so the second
        // message of the pair appears.
        MOLECULE_TYPE none;
        none.coord_kind = code;
        Expect_Failure(ops[k].run, none, wrong_and_empty[k].second);
    }

    // The own checks of Cartesian_to_Zmatrix and the intermediate steps.
    const std::vector<Row> line4 = {{0, 0, 0, 0, 0, 0}, {1.4f, 0, 0, 1, 0, 0}, {1.4f, 1.4f, 0, 2, 1, 0},
                                    {2.8f, 1.4f, 0.2f, 3, 2, 1}};
    Expect_Failure(ops[1].run, Molecule("C", {{0, 0, 0, 0, 0, 0}, {1.4f, 0, 0, 1, 0, 0}}),
                   "Error in Cartesian_to_Zmatrix: You need at least three atoms");
    // With conn_set false the operation has to find the connectivity itself. Atom 4 moved to x =
    // 40 is more than 38 from the others, so it cannot be joined to them.
    MOLECULE_TYPE far = Molecule("C", line4, false);
    far.coord(1, 4) = 40;
    Expect_Failure(ops[1].run, far, "Error in Cartesian_to_Zmatrix: the connectivity is wrong");
    MOLECULE_TYPE placed = Molecule("C", line4);
    placed.in_crystal = true;
    // All four atoms move together, so the shape stays the same and just the place of atom 1 is at
    // fault. Its squared distance from the origin becomes 0.01.
    for (int32_t i = 1; i <= 4; ++i) placed.coord(1, i) += 0.1f;
    Expect_Failure(ops[1].run, placed,
                   "Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be provided");
    // The same displaced molecule in spherical form passes the step to Cartesian and then fails in
    // the step to the Z-matrix, which is what (II) reports. This message spells the name with a
    // small m, unlike the operation's other two.
    MOLECULE_TYPE spherical = placed;
    Cartesian_to_Spherical(spherical);
    Expect_Failure(ops[3].run, spherical, "Error in Spherical_to_Zmatrix: Intermediate procedure fail (II)!");
    MOLECULE_TYPE fractional = Molecule("F", {{0, 0, 0, 0, 0, 0}, {0.1f, 0, 0, 0, 0, 0}});
    Expect_Failure(ops[2].run, fractional, "Error in Fractional_to_Zmatrix: Intermediate procedure fail (I)!");
    // Three atoms give the same message as two, so the failure is not about the number of atoms.
    // Neither molecule has in_crystal set, and the first step already fails.
    Expect_Failure(ops[2].run, Molecule("F", {{0, 0, 0, 0, 0, 0}, {0.1f, 0, 0, 0, 0, 0}, {0.2f, 0, 0, 0, 0, 0}}),
                   "Error in Fractional_to_Zmatrix: Intermediate procedure fail (I)!");
    // The reference is refused inside the step to Cartesian, but Zmatrix_to_Spherical replaces
    // that message with its own. Zmatrix_to_Fractional lets the inner message stand, as its own
    // test shows.
    MOLECULE_TYPE broken = Molecule("Z", line4);
    broken.conn_refs(1, 4) = 0;
    Expect_Failure(ops[5].run, broken, "Error in Zmatrix_to_Spherical: Intermediate procedure fail (I)!");
}

// Covers how Cartesian_to_Zmatrix handles crystal data: which first atom it accepts, what it
// stores as orientation and centre, and how it treats the error state of the geometry module.
TEST(MoleculeZmatrix, AtomOneNearTheOriginAndTheOrientationKept) {
    // Atom 1 at squared length 4e-6 from the origin passes without a cell.
    const std::vector<Row> rows = {{0.002f, 0, 0, 0, 0, 0}, {1.4f, 0, 0, 1, 0, 0}, {1.4f, 1.4f, 0, 2, 1, 0}};
    MOLECULE_TYPE m = Molecule("C", rows);
    m.in_crystal = true;
    // The input describes its orientation with kind E. The result must hold kind P and a set
    // matrix, so the orientation is computed anew and not copied over.
    m.angle_kind = "E";
    m.angles = {10, 20, 30};
    MOLECULE_TYPE z;
    Legacy_Clear_Molecule_Errors();
    Cartesian_to_Zmatrix(m, &z);
    ASSERT_FALSE(mol_error) << Message();
    EXPECT_EQ(z.coord_kind, "Z");
    EXPECT_EQ(z.angle_kind, "P");
    EXPECT_TRUE(z.euler_set);
    EXPECT_EQ(m.coord_kind, "C");  // the input is left Cartesian

    // A frame turned about z only: theta 0, phi 0, and chi = arccos(Q11)
    // without its sign, while the stored matrix keeps the turn by -30.
    const float c = std::cos(30.0f * 3.14159265f / 180.0f), s = std::sin(30.0f * 3.14159265f / 180.0f);
    // Atom 2 lies along the x axis turned by -30 degrees, at about (1.212, -0.7, 0), and atom 3
    // along the y axis turned likewise, at about (0.7, 1.212, 0). The two arms are perpendicular,
    // so they give the molecule's own x and y directions directly.
    MOLECULE_TYPE turned = Molecule("C", {{0, 0, 0, 0, 0, 0},
                                          {1.4f * c, -1.4f * s, 0, 1, 0, 0},
                                          {1.4f * s, 1.4f * c, 0, 1, 2, 0}});
    turned.in_crystal = true;
    turned.angle_kind = "P";
    Cartesian_to_Zmatrix(turned, &z);
    ASSERT_FALSE(mol_error) << Message();
    EXPECT_FLOAT_EQ(z.angles[0], 0.0f);
    EXPECT_FLOAT_EQ(z.angles[1], 0.0f);
    EXPECT_NEAR(z.angles[2], 30.0f, 1e-3f);
    // The columns of the matrix are the molecule's axes in the starting frame: column 1 is (c, -s,
    // 0) towards atom 2 and column 2 starts with s towards atom 3. A transposed matrix would swap
    // the signs of the two s entries and fail.
    EXPECT_NEAR(z.euler_matrix(1, 1), c, 1e-6f);
    EXPECT_NEAR(z.euler_matrix(2, 1), -s, 1e-6f);
    EXPECT_NEAR(z.euler_matrix(1, 2), s, 1e-6f);
    EXPECT_NEAR(z.euler_matrix(3, 3), 1.0f, 1e-6f);
    // With a cell the centre moves to atom 1's fractional position.
    MOLECULE_TYPE shifted = turned;
    // Lifting all the atoms by 2 along z puts atom 1 away from the origin, so this call needs the
    // cell that the one before could do without.
    for (int32_t i = 1; i <= 3; ++i) shifted.coord(3, i) = 2.0f;
    shifted.centre = {0.25f, 0.5f, 0.75f};
    Cartesian_to_Zmatrix(shifted, &z, &Cubic10());
    ASSERT_FALSE(mol_error) << Message();
    EXPECT_NEAR(z.centre[0], 0.25f, 1e-6f);
    EXPECT_NEAR(z.centre[1], 0.5f, 1e-6f);
    // The lift of 2 in a cell edge of 10 is 0.2 as a fraction, and 0.75 + 0.2 = 0.95. The turn is
    // about z, so it does not change this shift, and the other two components stay.
    EXPECT_NEAR(z.centre[2], 0.95f, 1e-6f);

    // An orientation matrix that is no rotation: refused, nothing stored,
    // the geometry module's flag as its own routine left it.
    MOLECULE_TYPE scaled = turned;
    // With euler_set true the stored matrix is the one that counts. Twice the identity has
    // perpendicular columns, but of length 2, so its transpose is not its inverse.
    scaled.euler_set = true;
    scaled.euler_matrix = vtlo::Col_Mat3<float>::Rows({{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}});
    Expect_Failure([](MOLECULE_TYPE& mm, MOLECULE_TYPE* o) { Cartesian_to_Zmatrix(mm, o); }, scaled,
                   "Error in Cartesian_to_Zmatrix: the orientation matrix is not orthogonal");
    EXPECT_TRUE(Geom_Calc_Error);
    // A geometry flag set before a successful conversion stays as it was.
    Geom_Calc_Set_Error("an earlier geometry failure");
    // Clears the molecule module's error and leaves the geometry module's alone. The two states
    // are separate, and the checks below rely on that.
    Legacy_Clear_Molecule_Errors();
    Cartesian_to_Zmatrix(turned, &z);
    EXPECT_FALSE(mol_error) << Message();
    EXPECT_TRUE(Geom_Calc_Error);
    EXPECT_EQ(std::string(Geom_Calc_Message.Trimmed()), "an earlier geometry failure");
    // The geometry error is global, so it is taken down here before it can reach the tests that
    // run later.
    Reset_Geom_Calc_Error();
}

TEST(MoleculeZmatrix, ReferencesThatAreNoEarlierAtoms) {
    // Atom 5 refers to 4, 1, 2, so references may come in any order as long as each is an earlier
    // atom.
    const std::vector<Row> base = {{0, 0, 0, 0, 0, 0}, {1.5f, 0, 0, 1, 0, 0}, {1.5f, 90, 0, 1, 2, 0},
                                   {1.5f, 90, 90, 1, 2, 3}, {1.5f, 100, 30, 4, 1, 2}};
    MOLECULE_TYPE cart = Molecule("Z", base);
    Legacy_Clear_Molecule_Errors();
    Zmatrix_to_Cartesian(cart);
    ASSERT_FALSE(mol_error) << Message();
    // The field which is the row of conn_refs, 1 to 3, and value is what replaces the good
    // reference there.
    struct Case {
        int32_t atom, which, value;
    };
    // The cases cover no reference (0), a negative one, the atom itself (4 in atom 4, 5 in atom
    // 5), a later atom that exists (5 in atom 4) and a number beyond the five atoms (9).
    const std::vector<Case> cases = {{4, 3, 0}, {4, 1, 0}, {4, 2, -1}, {4, 1, 4}, {4, 3, 5}, {5, 2, 9}, {5, 1, 5}};
    const Op to_c = [](MOLECULE_TYPE& m, MOLECULE_TYPE* o) { Zmatrix_to_Cartesian(m, o); };
    const Op to_z = [](MOLECULE_TYPE& m, MOLECULE_TYPE* o) { Cartesian_to_Zmatrix(m, o); };
    for (const Case& c : cases) {
        SCOPED_TRACE("atom " + std::to_string(c.atom) + " reference " + std::to_string(c.which) + " = " +
                     std::to_string(c.value));
        MOLECULE_TYPE z = Molecule("Z", base);
        z.conn_refs(c.which, c.atom) = c.value;
        const std::string label = "Atom" + std::to_string(c.atom);
        Expect_Failure(to_c, z, "Error in Zmatrix_to_Cartesian: the connectivity is wrong for atom: " + label);
        // Starts from the converted copy, so the coordinates are good and the changed reference is
        // the one fault. It must be reported, not quietly replaced by a newly found one.
        MOLECULE_TYPE m = cart;
        m.conn_refs(c.which, c.atom) = c.value;
        Expect_Failure(to_z, m, "Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: " + label);
    }
    // The label goes in whole, at once after the text.
    MOLECULE_TYPE named = Molecule("Z", base);
    named.conn_refs(1, 4) = 0;
    // The label begins with two blanks, which must survive: with the one that ends the text, three
    // blanks stand before O1 in the expected message.
    named.lab(4) = "  O1";
    Legacy_Clear_Molecule_Errors();
    Zmatrix_to_Cartesian(named);
    EXPECT_EQ(Message(), "Error in Zmatrix_to_Cartesian: the connectivity is wrong for atom:   O1");
}

TEST(MoleculeZmatrix, DegenerateFramesAndShortZmatrices) {
    const Op to_c = [](MOLECULE_TYPE& m, MOLECULE_TYPE* o) { Zmatrix_to_Cartesian(m, o); };
    const Op to_z = [](MOLECULE_TYPE& m, MOLECULE_TYPE* o) { Cartesian_to_Zmatrix(m, o); };
    // Atoms 1 to 3 are placed straight on the axes, so coinciding or lined-up references first
    // show when atom 4 needs a frame from them. Measuring in the other direction already needs an
    // arm for atom 3's angle, so there the label can be Atom3.
    const std::string z_msg = "Error in Zmatrix_to_Cartesian: degenerate reference atoms for atom: ";
    const std::string c_msg = "Error in Cartesian_to_Zmatrix: degenerate reference atoms for atom: ";
    // Atom 2 on atom 1; atom 3 on the line of atoms 1 and 2 (angle 180).
    Expect_Failure(to_c,
                   Molecule("Z", {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0}, {1.5f, 90, 0, 1, 2, 0},
                                  {1.5f, 90, 90, 1, 2, 3}}),
                   z_msg + "Atom4");
    // The angle of 180 at atom 1 puts atom 3 at (-1.5, 0, 0), in line with atoms 1 and 2. Atom 3
    // itself is accepted, but the three span no plane from which atom 4's torsion could be
    // counted.
    Expect_Failure(to_c,
                   Molecule("Z", {{0, 0, 0, 0, 0, 0}, {1.5f, 0, 0, 1, 0, 0}, {1.5f, 180, 0, 1, 2, 0},
                                  {1.5f, 90, 90, 1, 2, 3}}),
                   z_msg + "Atom4");
    // References twice the same atom.
    Expect_Failure(to_c,
                   Molecule("Z", {{0, 0, 0, 0, 0, 0}, {1.5f, 0, 0, 1, 0, 0}, {1.5f, 90, 0, 1, 2, 0},
                                  {1.5f, 90, 90, 1, 2, 2}}),
                   z_msg + "Atom4");
    // Cartesian: atoms 1 and 2 together (atom 3's angle has no arm), atoms
    // 1, 2, 3 on one line under atom 4, atom 4 on its first reference.
    Expect_Failure(to_z,
                   Molecule("C", {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0}, {1, 1, 0, 1, 2, 0}, {1, 2, 1, 1, 2, 3}}),
                   c_msg + "Atom3");
    // Atom 3 can still be measured, with an angle of 180 at atom 2. The torsion of atom 4 is what
    // has no plane to start from.
    Expect_Failure(to_z,
                   Molecule("C", {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 1, 0, 0}, {2, 0, 0, 2, 1, 0}, {1, 2, 1, 3, 2, 1}}),
                   c_msg + "Atom4");
    // Here the references 3, 2 and 1 form a good frame. Atom 4 stands on atom 3, so the distance
    // is 0 and the angle has no arm.
    Expect_Failure(to_z,
                   Molecule("C", {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 1, 0, 0}, {1, 1, 0, 2, 1, 0}, {1, 1, 0, 3, 2, 1}}),
                   c_msg + "Atom4");
    // With crystal information the three first atoms need a plane.
    MOLECULE_TYPE in_line =
        Molecule("C", {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 1, 0, 0}, {2, 0, 0, 2, 1, 0}, {2, 1, 0, 3, 2, 1}});
    // The references of atom 4 are in line as well, so without this flag the report would name
    // Atom4, as in the similar case above. Atom3 shows that the orientation is worked out before
    // the atoms are measured.
    in_line.in_crystal = true;
    Expect_Failure(to_z, in_line, c_msg + "Atom3");

    // One and two atoms convert only what they have.
    MOLECULE_TYPE one = Molecule("Z", {{3, 4, 5, 7, 8, 9}});
    Legacy_Clear_Molecule_Errors();
    Zmatrix_to_Cartesian(one);
    EXPECT_FALSE(mol_error);
    Expect_Near(Col(one, 1), {0, 0, 0});
    // None of the row's values survive: the triple 3, 4, 5 becomes the origin, and the references
    // 7, 8, 9 are cleared instead of being refused as invalid.
    EXPECT_EQ(one.conn_refs(1, 1), 0);
    // The 60 and 70 mean nothing for a second atom and are ignored. It goes to (2.5, 0, 0), which
    // in spherical form is radius 2.5, 90 degrees from the z axis and 0 about it.
    MOLECULE_TYPE two = Molecule("Z", {{0, 0, 0, 0, 0, 0}, {2.5f, 60, 70, 0, 0, 0}});
    MOLECULE_TYPE out;
    Zmatrix_to_Spherical(two, &out);
    EXPECT_FALSE(mol_error) << Message();
    EXPECT_EQ(out.coord_kind, "S");
    Expect_Near(Col(out, 2), {2.5f, 90, 0});
    // Atom 2 can refer to atom 1 alone, so the 0 in its row is filled in.
    EXPECT_EQ(out.conn_refs(1, 2), 1);
}

// The conversion goes through Cartesian coordinates, and each of its two steps can fail. In both
// cases the message of the step itself reaches the caller and the input is unchanged.
TEST(MoleculeZmatrix, ZmatrixToFractionalNeedsTheCrystal) {
    const std::vector<Row> rows = {{0, 0, 0, 0, 0, 0}, {1.5f, 0, 0, 1, 0, 0}, {1.5f, 90, 0, 1, 2, 0},
                                   {1.5f, 90, 90, 1, 2, 3}};
    // Without crystal information the message of the second step stands and
    // the molecule stays a Z-matrix.
    Expect_Failure([](MOLECULE_TYPE& m, MOLECULE_TYPE* o) { Zmatrix_to_Fractional(m, Cubic10(), o); },
                   Molecule("Z", rows), "Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
    MOLECULE_TYPE bad = Molecule("Z", rows);
    // Atom 7 does not exist among four atoms. This stops the first step, so the lack of crystal
    // information is never reached.
    bad.conn_refs(2, 4) = 7;
    Expect_Failure([](MOLECULE_TYPE& m, MOLECULE_TYPE* o) { Zmatrix_to_Fractional(m, Cubic10(), o); }, bad,
                   "Error in Zmatrix_to_Cartesian: the connectivity is wrong for atom: Atom4");
    // With it: Cr_Orth_cel 10 times the identity, centre (0.5, 0.5, 0.5),
    // no turn.
    MOLECULE_TYPE placed = Molecule("Z", rows);
    placed.in_crystal = true;
    placed.angle_kind = "P";
    // The Cartesian result is divided by the edge of 10 and then shifted by this centre.
    placed.centre = {0.5f, 0.5f, 0.5f};
    Legacy_Clear_Molecule_Errors();
    Zmatrix_to_Fractional(placed, Cubic10());
    ASSERT_FALSE(mol_error) << Message();
    EXPECT_EQ(placed.coord_kind, "F");
    Expect_Near(Col(placed, 1), {0.5f, 0.5f, 0.5f});
    // Atom 2 lies at (1.5, 0, 0), so its first component is 0.5 + 1.5 / 10 = 0.65. Atoms 3 and 4
    // lie 1.5 along y and z and show the same value in their own component.
    Expect_Near(Col(placed, 2), {0.65f, 0.5f, 0.5f});
    Expect_Near(Col(placed, 3), {0.5f, 0.65f, 0.5f});
    Expect_Near(Col(placed, 4), {0.5f, 0.5f, 0.65f});
}

// The conversions must judge their inner steps by what those steps did, not by reading the global
// flag, because a flag left from earlier work would make a good step look failed.
TEST(MoleculeZmatrix, AnErrorFlagLeftSetDoesNotFailWorkThatSucceeds) {
    // All the references are 0 and conn_set is passed as false below, so the way to a Z-matrix
    // includes finding the connectivity.
    const std::vector<Row> rows = {{0, 0, 0, 0, 0, 0}, {1.4f, 0, 0, 0, 0, 0}, {1.4f, 1.4f, 0, 0, 0, 0},
                                   {2.8f, 1.4f, 0.3f, 0, 0, 0}};
    const LEGACY_CELL_TYPE& cell = Cubic10();
    struct Case {
        const char* name;
        MOLECULE_TYPE input;
        std::function<void(MOLECULE_TYPE&, MOLECULE_TYPE*)> op;
        const char* result;
    };
    MOLECULE_TYPE cart = Molecule("C", rows, false);
    MOLECULE_TYPE zmat;
    Legacy_Clear_Molecule_Errors();
    // Finding the connectivity also marks the input, so cart comes out of this call with conn_set
    // true. That is why the copies made from it below set the flag back.
    Cartesian_to_Zmatrix(cart, &zmat);
    ASSERT_FALSE(mol_error) << Message();
    MOLECULE_TYPE frac = cart;
    frac.conn_set = false;
    // Has to be set before Cartesian_to_Fractional, which refuses a molecule without crystal
    // information.
    frac.in_crystal = true;
    frac.angle_kind = "P";
    Cartesian_to_Fractional(frac, cell);
    MOLECULE_TYPE sph = cart;
    sph.conn_set = false;
    Cartesian_to_Spherical(sph);
    MOLECULE_TYPE zplaced = zmat;
    zplaced.in_crystal = true;
    std::vector<Case> cases;
    // Builds a new molecule instead of using cart, whose connectivity was already found above. The
    // step would have nothing to do there.
    cases.push_back({"Cartesian_to_Zmatrix with Connectivity", Molecule("C", rows, false),
                     [](MOLECULE_TYPE& m, MOLECULE_TYPE* o) { Cartesian_to_Zmatrix(m, o); }, "Z"});
    cases.push_back({"Fractional_to_Zmatrix", frac,
                     [&](MOLECULE_TYPE& m, MOLECULE_TYPE* o) { Fractional_to_Zmatrix(m, cell, o); }, "Z"});
    cases.push_back({"Spherical_to_ZMatrix", sph,
                     [](MOLECULE_TYPE& m, MOLECULE_TYPE* o) { Spherical_to_ZMatrix(m, o); }, "Z"});
    cases.push_back({"Zmatrix_to_Spherical", zmat,
                     [](MOLECULE_TYPE& m, MOLECULE_TYPE* o) { Zmatrix_to_Spherical(m, o); }, "S"});
    cases.push_back({"Zmatrix_to_Fractional", zplaced,
                     [&](MOLECULE_TYPE& m, MOLECULE_TYPE* o) { Zmatrix_to_Fractional(m, cell, o); }, "F"});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool with_output : {false, true}) {
            // Each run works on its own copy, because the in-place run replaces the coordinates
            // and could spoil the input for the run with an output.
            MOLECULE_TYPE in = c.input;
            MOLECULE_TYPE out;
            Legacy_Clear_Molecule_Errors();
            // The stale error goes in after the clearing and just before the call, so the
            // operation starts with the flag up.
            mol_error = true;
            mol_error_msg = "earlier failure";
            c.op(in, with_output ? &out : nullptr);
            // Both choices are objects of the same type, so this binds to one of them without a
            // copy.
            const MOLECULE_TYPE& result = with_output ? out : in;
            EXPECT_EQ(result.coord_kind, c.result);
            EXPECT_EQ(result.natoms, 4);
            // Success does not lower the flag, so it says nothing about the last call unless the
            // caller cleared it first.
            EXPECT_TRUE(mol_error);  // only ever set
        }
    }
    Legacy_Clear_Molecule_Errors();
    // With an output, the connectivity step still renumbers the input and
    // sets its conn_set; its coordinates stay Cartesian.
    MOLECULE_TYPE tri = Molecule("C", {{0, 0, 0, 0, 0, 0}, {4, 0, 0, 0, 0, 0}, {2, 1, 0, 0, 0, 0}}, false);
    MOLECULE_TYPE out;
    Cartesian_to_Zmatrix(tri, &out);
    ASSERT_FALSE(mol_error) << Message();
    EXPECT_TRUE(tri.conn_set);
    EXPECT_EQ(tri.coord_kind, "C");
    // The first and second atoms given lie 4 apart, while the third is about 2.24 from each of
    // them. It is the link between the two, so it moves to place 2 and the former second atom to
    // place 3.
    EXPECT_EQ(tri.lab(2), "Atom3");
    // The coordinates move together with the label: x = 2 belongs to the atom given third.
    EXPECT_EQ(tri.coord(1, 2), 2.0f);
    EXPECT_EQ(out.lab(2), "Atom3");
    // After the renumbering the last atom hangs on atom 2, the link, and so its first reference is
    // an earlier atom as the Z-matrix requires.
    EXPECT_EQ(out.conn_refs(1, 3), 2);
}
