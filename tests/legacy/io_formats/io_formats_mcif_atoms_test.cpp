// Atoms of magnetic CIF files: site rows, moments, moment constraints, atom
// types and form-factor positions, built from scanned rows under a small
// group (1 and -1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "legacy/element_tables/vtlo_element_tables.h"
#include "legacy/io_formats/io_formats_mcif.h"
#include "legacy/io_formats/vtlo_io_formats.h"

using namespace vtlo_legacy;
using io_formats_detail::MCIF_SCAN_STATE;

namespace {

using Rows = std::vector<std::string>;

// Drops the blank padding of a fixed-length string, so the tests compare against plain literals.
// Where the padded width itself matters they use View() instead.
std::string T(const vtlo::Fixed_String& s) { return std::string(s.Trimmed()); }

// Translations stay at their defaults, so operator 2 takes x to -x through the origin. A site at 0
// 0 0 maps onto itself and has multiplicity 1, while a general one has 2. The group multiplicity
// of 2 is the divisor in the expected occupancies.
MAGNETIC_SPACE_GROUP_TYPE P_Bar1() {
    MAGNETIC_SPACE_GROUP_TYPE g;
    g.multiplicity = 2;
    g.sym_op.Allocate(2);
    g.msym_op.Allocate(2);
    for (int i = 1; i <= 3; ++i) {
        g.sym_op(1).rot(i, i) = 1;
        g.sym_op(2).rot(i, i) = -1;
        g.msym_op(1).rot(i, i) = 1;
        // A moment is an axial vector: its rotation is det(R) t R, here (-1)(+1)(-1) = +1 on the
        // diagonal. Inversion without time reversal therefore leaves moments unchanged.
        g.msym_op(2).rot(i, i) = 1;
    }
    g.msym_op(1).phas = g.msym_op(2).phas = 1;
    return g;
}

// Rows appended to this header must give label, type symbol, x, y, z and U in that order, one word
// for each column.
const Rows Site_Header = {"loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
                          "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_U_iso_or_equiv"};

// Runs the scan and the atom build on construction and keeps both results for the checks. The
// group is always P_Bar1(), because the loops passed in describe atoms and no operators.
struct Built {
    MCIF_SCAN_STATE scan;
    MAGNETIC_SPACE_GROUP_TYPE group = P_Bar1();
    ATOM_LIST_TYPE atoms;
    bool ok = false;
    // Takes one loop per part and joins them into a single list of lines. The scan must run first,
    // since the build reads only what it left in scan.
    explicit Built(const std::vector<Rows>& parts) {
        Rows lines;
        for (const Rows& p : parts) {
            lines.insert(lines.end(), p.begin(), p.end());
            // The blank line keeps the last row of one loop apart from the next loop_.
            lines.push_back("");
        }
        // The error flag and message are global. Without this reset, a failure provoked by an
        // earlier test would break the comparison of ok with io_formats_error below.
        Clear_Format_Error();
        // The scan needs a group to write to, but its result is dropped and the build gets the
        // fixed group instead.
        MAGNETIC_SPACE_GROUP_TYPE scanned;
        EXPECT_TRUE(io_formats_detail::Mcif_Scan(lines, scan, scanned)) << io_formats_message.Trimmed();
        ok = io_formats_detail::Mcif_Build_Atoms(scan, group, atoms);
        // A build reports failure twice, by its return value and by the global flag, and the two
        // must agree for every input used here.
        EXPECT_EQ(ok, !io_formats_error);
    }
    // Atoms are numbered from 1, in the order of the site rows.
    const ATOM_TYPE& Atom(int32_t i) const { return atoms.atoms(i); }
};

// Position of a symbol in the magnetic form-factor table (0 when absent).
int32_t Table_Position(const std::string& label) {
    // Fills the form-factor table, which must happen before it is searched.
    Legacy_Set_Scattering_Tables();
    // The table counts from 1, which leaves 0 free to mean absent.
    for (std::size_t k = 1; k <= Mag_Form_J0.Size(); ++k)
        if (T(Mag_Form_J0(k).Label) == label) return static_cast<int32_t>(k);
    return 0;
}

}  // namespace

TEST(McifAtoms, SiteRowsWithTypeAndU) {
    Rows loop = Site_Header;
    // The digit in brackets applies to the last decimals: 0.0100(5) is 0.0100 with s.u. 0.0005. B
    // is 8 pi squared times U, so biso is 78.95683 x 0.01 = 0.7896 and its s.u. about 0.0395.
    loop.push_back("Fe1 Fe3+ 0.25 0 0.5 0.0100(5)");
    loop.push_back("Fe2 Fe3+ 0 0 0 0.02");
    // The type symbol is in lower case on purpose: it must still give the element Mn and the key
    // MMN2.
    loop.push_back("Mn1 mn2+ 0.1(1) 0.2(2) 0.3(3) ?");
    const Built b({loop});
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(b.atoms.num_atoms, 3);
    const ATOM_TYPE& fe = b.Atom(1);
    EXPECT_EQ(T(fe.label), "Fe1");
    EXPECT_EQ(T(fe.chem_symb), "Fe");
    // the type symbol is found in the form-factor table under its own key
    const int32_t mfe3 = Table_Position("MFE3");
    // Stops if the key is absent, as a position of 0 would also match an atom whose form factor
    // was never found.
    ASSERT_GT(mfe3, 0);
    EXPECT_EQ(T(fe.sfac_symb), "MFE3");
    EXPECT_EQ(fe.ind[0], mfe3);
    EXPECT_FLOAT_EQ(fe.x[0], 0.25f);
    EXPECT_FLOAT_EQ(fe.x[2], 0.5f);
    EXPECT_FLOAT_EQ(fe.u_equiv, 0.01f);
    EXPECT_FLOAT_EQ(fe.biso, 78.95683f * 0.01f);
    EXPECT_NEAR(fe.biso_std, 78.95683f * 0.0005f, 1e-6);
    EXPECT_EQ(T(fe.u_type), "u_ij");
    // Inversion takes x = 0.25 to -0.25, which is 0.75 in the cell and so a second position.
    EXPECT_EQ(fe.mult, 2);
    EXPECT_FLOAT_EQ(fe.occ, 1.0f);  // general position: 2 x 1 / 2
    EXPECT_FLOAT_EQ(b.Atom(2).occ, 0.5f);  // on the centre: 1 x 1 / 2
    EXPECT_EQ(b.Atom(2).mult, 1);
    EXPECT_FLOAT_EQ(fe.moment, 0.0f);
    const ATOM_TYPE& mn = b.Atom(3);
    EXPECT_EQ(T(mn.chem_symb), "Mn");
    EXPECT_NEAR(mn.x_std[1], 0.2f, 1e-6);
    EXPECT_FLOAT_EQ(mn.u_equiv, 0.0f);  // "?" reads as 0
    EXPECT_EQ(T(mn.sfac_symb), "MMN2");
}

TEST(McifAtoms, SpeciesDisplacementOccupancyMultiplicityWyckoff) {
    // With no type symbol column the element has to come from the label: O2 loses its digit and
    // gives O.
    const Rows plain = {"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                        "_atom_site_fract_z", "O2 0.1 0.2 0.3", "Fe 0 0 0", "X 0 0 0"};
    const Built p({plain});
    ASSERT_EQ(p.atoms.num_atoms, 3);
    // View() keeps the padding, which shows the fixed widths: two characters for the element, four
    // for the scattering symbol.
    EXPECT_EQ(p.Atom(1).chem_symb.View(), "O ");
    EXPECT_EQ(p.Atom(1).sfac_symb.View(), "O   ");
    EXPECT_EQ(p.Atom(1).ind[0], 0);
    EXPECT_FLOAT_EQ(p.Atom(1).occ, 1.0f);
    EXPECT_EQ(T(p.Atom(2).chem_symb), "Fe");
    EXPECT_EQ(p.Atom(3).chem_symb.View(), "X ");
    EXPECT_EQ(T(p.Atom(1).wyck), ".");
    EXPECT_FLOAT_EQ(p.Atom(1).biso, 0.0f);

    // B column, occupancy, multiplicity (an integer, else the orbit counts)
    // and Wyckoff letter, with an unknown column among them
    const Rows full = {"loop_",
                       "_atom_site_label",
                       "_atom_site_fract_x",
                       "_atom_site_fract_y",
                       "_atom_site_fract_z",
                       "_atom_site_adp_type",
                       "_atom_site_B_iso_or_equiv",
                       "_atom_site_occupancy",
                       "_atom_site_symmetry_multiplicity",
                       "_atom_site_Wyckoff_label",
                       "Co1 0.1 0.2 0.3 Biso 0.8(1) 0.5(1) 4 i",
                       "Co2 0.1 0.2 0.3 Biso 0.8 1 ? i",
                       "Co3 0 0 0 Biso 0.8 1 2.5 a",
                       "Co4 0 0 0 Biso 0.8 1 . .",
                       "Co5 0 0 0 Biso 0.8 1 -5 a",
                       "Co6 0 0 0 Biso 0.8 1 0 a"};
    const Built f({full});
    ASSERT_EQ(f.atoms.num_atoms, 6);
    const ATOM_TYPE& a = f.Atom(1);
    EXPECT_FLOAT_EQ(a.biso, 0.8f);
    EXPECT_NEAR(a.biso_std, 0.1f, 1e-6);
    // The conversion runs the other way when B is the column given: U = 0.8 / 78.95683, about
    // 0.0101.
    EXPECT_FLOAT_EQ(a.u_equiv, 0.8f / 78.95683f);
    EXPECT_EQ(a.mult, 4);
    // The multiplicity of 4 is taken as written, although the orbit under this group has 2
    // positions. The result is 4 x 0.5 / 2 = 1.0.
    EXPECT_FLOAT_EQ(a.occ, 4 * 0.5f / 2);
    EXPECT_NEAR(a.occ_std, 4 * 0.1f / 2, 1e-6);  // the s.u. takes the occupancy's scale
    EXPECT_EQ(T(a.wyck), "i");
    EXPECT_EQ(f.Atom(2).mult, 2);  // "?": the orbit
    EXPECT_EQ(f.Atom(3).mult, 1);  // 2.5: the orbit
    EXPECT_FLOAT_EQ(f.Atom(3).occ, 0.5f);
    EXPECT_EQ(f.Atom(4).mult, 1);
    EXPECT_EQ(T(f.Atom(4).wyck), ".");
    for (int32_t k : {5, 6}) {  // -5 and 0: the orbit, never a negative occupancy
        EXPECT_EQ(f.Atom(k).mult, 1) << k;
        EXPECT_FLOAT_EQ(f.Atom(k).occ, 0.5f) << k;
    }
}

TEST(McifAtoms, Moments) {
    Rows loop = Site_Header;
    // Fe1 occurs twice, and the two long labels differ only after their first 20 characters, so
    // matching on a shortened label would confuse them.
    loop.insert(loop.end(), {"Fe1 Fe 0 0 0 0.01", "Fe1 Fe 0.5 0.5 0.5 0.01", "Fe_site_with_a_long_label_30ch Fe 0.1 0 0 0",
                             "Mn1 Mn 0.2 0 0 0", "Fe_site_with_a_long_label_other Fe 0.3 0 0 0"});
    // The second Fe1 row must replace the first. Fe_site is only the beginning of longer labels
    // and Nobody names no site; both rows are passed over without an error.
    const Rows moments = {"loop_",
                          "_atom_site_moment.label",
                          "_atom_site_moment.crystalaxis_x",
                          "_atom_site_moment.crystalaxis_y",
                          "_atom_site_moment.crystalaxis_z",
                          "Fe1 1 2 3",
                          "Fe1 0.5(1) -1.5 2.0(2)",
                          "Fe_site_with_a_long_label_30ch 0 0 4.1",
                          "Fe_site 9 9 9",
                          "Nobody 1 1 1"};
    const Built b({loop, moments});
    ASSERT_TRUE(b.ok);
    for (int32_t i : {1, 2}) {
        const ATOM_TYPE& a = b.Atom(i);
        EXPECT_FLOAT_EQ(a.m_xyz[0], 0.5f);
        EXPECT_FLOAT_EQ(a.m_xyz[1], -1.5f);
        EXPECT_FLOAT_EQ(a.m_xyz[2], 2.0f);
        EXPECT_NEAR(a.m_xyz_std[0], 0.1f, 1e-6);
        EXPECT_NEAR(a.m_xyz_std[2], 0.2f, 1e-6);
        // Without a modulus column the moment is set to 99.0, not worked out from the components,
        // whose root sum of squares would be about 2.55.
        EXPECT_FLOAT_EQ(a.moment, 99.0f);
    }
    EXPECT_FLOAT_EQ(b.Atom(3).m_xyz[2], 4.1f);  // labels compared whole
    EXPECT_FLOAT_EQ(b.Atom(3).m_xyz[0], 0.0f);
    EXPECT_FLOAT_EQ(b.Atom(4).moment, 0.0f);
    // a label that shares its first 20 characters with another gets nothing
    EXPECT_EQ(b.Atom(5).m_xyz, (std::array<float, 3>{0, 0, 0}));
    EXPECT_FLOAT_EQ(b.Atom(5).moment, 0.0f);

    // the spherical modulus is the moment
    const Rows spherical = {"loop_",
                            "_atom_site_moment.label",
                            "_atom_site_moment.crystalaxis_x",
                            "_atom_site_moment.crystalaxis_y",
                            "_atom_site_moment.crystalaxis_z",
                            "_atom_site_moment.spherical_modulus",
                            "_atom_site_moment.symmform",
                            "Mn1 3 0 4 5.0 mx,0,mz"};
    const Built s({loop, spherical});
    ASSERT_TRUE(s.ok);
    EXPECT_FLOAT_EQ(s.Atom(4).moment, 5.0f);
    EXPECT_FLOAT_EQ(s.Atom(4).m_xyz[2], 4.0f);
}

TEST(McifAtoms, MomentRowWordCountFails) {
    Rows loop = Site_Header;
    loop.push_back("Fe1 Fe 0 0 0 0.01");
    // The number of words must equal the number of columns declared, not merely lie between 4 and
    // 6. The first case has four words for five columns, the second three for four, the third five
    // for four.
    for (const auto& [extra, row, number] :
         std::vector<std::tuple<Rows, std::string, std::string>>{
             {{"_atom_site_moment.spherical_modulus"}, "Fe1 1 2 3", "   1"},
             {{}, "Fe1 1 2", "   1"},
             {{}, "Fe1 1 2 3 4", "   1"}}) {
        SCOPED_TRACE(row);
        Rows moments = {"loop_", "_atom_site_moment_label", "_atom_site_moment_crystalaxis_x",
                        "_atom_site_moment_crystalaxis_y", "_atom_site_moment_crystalaxis_z"};
        moments.insert(moments.end(), extra.begin(), extra.end());
        moments.push_back(row + "   ");
        const Built b({loop, moments});
        EXPECT_FALSE(b.ok);
        EXPECT_EQ(T(io_formats_message), " Error reading magnetic moment #" + number +
                                             " -> 4-6 items expected in this line: 'Label mx my mz', read: " + row);
        // Sites are stored before the moment rows are read, so a bad moment row does not remove
        // them.
        EXPECT_EQ(b.atoms.num_atoms, 1);  // the atoms stay
    }
    // the row number of a later row
    Rows moments = {"loop_", "_atom_site_moment_label", "_atom_site_moment_crystalaxis_x",
                    "_atom_site_moment_crystalaxis_y", "_atom_site_moment_crystalaxis_z", "Fe1 1 2 3", "Fe1 4 5"};
    const Built b({loop, moments});
    // The number counts rows within the moment loop, right-aligned in four characters.
    EXPECT_EQ(T(io_formats_message),
              " Error reading magnetic moment #   2 -> 4-6 items expected in this line: 'Label mx my mz', read: Fe1 4 5");
    EXPECT_FLOAT_EQ(b.Atom(1).m_xyz[1], 2.0f);  // earlier rows kept
}

TEST(McifAtoms, ConstraintsAndAtomTypes) {
    Rows loop = Site_Header;
    loop.insert(loop.end(), {"Fe1 Fe 0 0 0 0.01", "Fe2 Fe 0.5 0 0 0.01", "Fe3 Fe 0 0.5 0 0.01", "Fe3 Fe 0 0 0.5 0",
                             "O1 O 0.1 0.1 0.1 0"});
    const Rows moments = {"loop_",        "_atom_site_moment_label", "_atom_site_moment_crystalaxis_x",
                          "_atom_site_moment_crystalaxis_y", "_atom_site_moment_crystalaxis_z",
                          "Fe1 1 2 3",    "Fe2 1 2 3",     "Fe3 1 2 3"};
    // Three spellings of a constraint: commas alone, blanks alone, and a quoted text with both
    // after leading blanks.
    const Rows constraints = {"loop_", "_magnetic_atom_site_moment_symmetry_constraints_label",
                              "_atom_site_magnetic_moment_symmetry_constraints_mxmymz", "Fe1 mx,mx,0", "Fe2 mx my 0",
                              "  Fe3 'mx, -my, 2mz'"};
    // Constraints must act after the moments are stored, since they are evaluated on mx, my, mz of
    // the atom; in the other order the moment rows would overwrite them.
    const Built b({loop, moments, constraints});
    ASSERT_TRUE(b.ok);
    // From the moment 1 2 3, the form mx,mx,0 gives 1 1 0.
    EXPECT_EQ(b.Atom(1).m_xyz, (std::array<float, 3>{1, 1, 0}));
    EXPECT_EQ(T(b.Atom(1).info), "Fe1 mx,mx,0");
    EXPECT_FLOAT_EQ(b.Atom(1).moment, 99.0f);
    EXPECT_EQ(b.Atom(2).m_xyz, (std::array<float, 3>{1, 2, 0}));
    // The form mx, -my, 2mz turns 1 2 3 into 1, -2 and 2 x 3 = 6.
    EXPECT_EQ(b.Atom(3).m_xyz, (std::array<float, 3>{1, -2, 6}));
    EXPECT_EQ(b.Atom(4).m_xyz, (std::array<float, 3>{1, 2, 3}));  // only the first atom of a label
    EXPECT_EQ(T(b.Atom(4).info), "None");

    // The first column selects atoms by element and the second supplies the scattering symbol. Xx
    // matches no atom and is ignored.
    const Rows types = {"loop_", "_atom_type_symbol", "_atom_type_symbol_a", "_atom_type_symbol_b",
                        "_atom_type_symbol_c", "Fe Fe3+ . .", "O . . .", "Xx Yy . ."};
    const Built t({loop, types});
    ASSERT_TRUE(t.ok);
    for (int32_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(T(t.Atom(i).sfac_symb), "MFE3") << i;
        // No moment loop is passed here, so the 99.0 comes with the form factor found through the
        // atom type row.
        EXPECT_FLOAT_EQ(t.Atom(i).moment, 99.0f) << i;
    }
    // The dot is stored as it stands; it matches no form factor, so the index and the moment
    // remain 0.
    EXPECT_EQ(T(t.Atom(5).sfac_symb), ".");
    EXPECT_FLOAT_EQ(t.Atom(5).moment, 0.0f);
    EXPECT_EQ(t.Atom(5).ind[0], 0);
}

TEST(McifAtoms, NoSiteLoopReadsNothingElse) {
    // The row has three words for four columns, which fails when a site loop is present.
    const Rows moments = {"loop_", "_atom_site_moment_label", "_atom_site_moment_crystalaxis_x",
                          "_atom_site_moment_crystalaxis_y", "_atom_site_moment_crystalaxis_z", "Fe1 1 2"};
    const Built b({moments});
    EXPECT_TRUE(b.ok);  // the bad moment row is not read
    EXPECT_EQ(b.atoms.num_atoms, 0);
}

TEST(McifAtoms, ManyAtomsEachFindTheirRows) {
    // Rows in the reverse order of the sites, every label twice in the site
    // loop: moments reach both atoms of a label, a constraint the first.
    const int n = 2000;
    Rows loop = Site_Header;
    // Labels run from A0 to A999 and then repeat, so atoms i + 1 and i + 1001 share one.
    for (int i = 0; i < n; ++i) loop.push_back("A" + std::to_string(i % (n / 2)) + " Fe 0 0 0 0");
    Rows moments = {"loop_", "_atom_site_moment.label", "_atom_site_moment.crystalaxis_x",
                    "_atom_site_moment.crystalaxis_y", "_atom_site_moment.crystalaxis_z"};
    Rows constraints = {"loop_", "_magnetic_atom_site_moment_symmetry_constraints_label",
                        "_atom_site_magnetic_moment_symmetry_constraints_mxmymz"};
    for (int i = n / 2 - 1; i >= 0; --i) {
        moments.push_back("A" + std::to_string(i) + " " + std::to_string(i) + " 1 2");
        constraints.push_back("A" + std::to_string(i) + " mx,mx,0");
    }
    const Built b({loop, moments, constraints});
    ASSERT_TRUE(b.ok);
    for (int i = 0; i < n; ++i) {
        const ATOM_TYPE& a = b.Atom(i + 1);
        const float m = static_cast<float>(i % (n / 2));
        // For A5 the moment row is 5 1 2. Atom 6 also gets the constraint mx,mx,0 and ends as 5 5
        // 0, while atom 1006 keeps 5 1 2. Whole numbers this small are exact in float, so plain
        // equality holds.
        const std::array<float, 3> expected = i < n / 2 ? std::array<float, 3>{m, m, 0} : std::array<float, 3>{m, 1, 2};
        ASSERT_EQ(a.m_xyz, expected) << i;
    }
}
