// Listings of space groups, special positions and magnetic space groups,
// line by line on small records made here.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;

namespace {

// getline drops the newline, so a blank record comes back as an empty string and a final newline
// adds no extra line. A file that cannot be opened gives the same empty vector as an empty file,
// which is why Listing checks the opening of the unit itself.
std::vector<std::string> Read_Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string s; std::getline(in, s);) out.push_back(s);
    return out;
}

// Runs a listing into a file and returns its lines.
template <class F>
std::vector<std::string> Listing(const std::string& name, F write) {
    test_support::Temp_Dir dir("vtlo_ls_list_" + name + "_");
    const std::string path = dir.file("list.txt");
    int32_t unit = 0;
    // An EXPECT and not an ASSERT, since gtest's ASSERT macros return without a value and cannot
    // stand in a function that returns one.
    EXPECT_TRUE(vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Overwrite, unit).ok());
    write(unit);
    // The unit is closed before the file is read back, so that no record is still waiting in a
    // buffer.
    vtlo::Close_Unit(unit);
    return Read_Lines(path);
}

// Takes the full operator list with the reduced set first; numops gives the size of that set and
// is not derived from ops. The centring holds the non-null vectors: num_lat counts one more and
// column 1 of lat_tr is left for the null one, so a single vector gives num_lat 2 and sits in
// column 2.
SPACE_GROUP_TYPE Group(const std::vector<std::string>& ops, const std::vector<Legacy_Tr>& centring, int32_t numops) {
    SPACE_GROUP_TYPE g;
    g.num_lat = static_cast<int32_t>(centring.size()) + 1;
    g.lat_tr.Allocate(3, g.num_lat);
    for (std::size_t c = 0; c < centring.size(); ++c)
        for (int i = 1; i <= 3; ++i) g.lat_tr(i, static_cast<int32_t>(c) + 2) = centring[c][static_cast<std::size_t>(i - 1)];
    g.multip = static_cast<int32_t>(ops.size());
    g.numops = numops;
    g.symop.Allocate(g.multip);
    g.symb_op.Allocate(g.multip);
    for (int32_t k = 1; k <= g.multip; ++k) {
        // The text is kept in two forms, as rotation and translation in symop and as written in
        // symb_op. The listing prints symb_op, as the wide case further down shows by changing
        // that text alone.
        Legacy_Read_Xsym(ops[static_cast<std::size_t>(k - 1)], 1, g.symop(k).rot, &g.symop(k).tr);
        g.symb_op(k) = ops[static_cast<std::size_t>(k - 1)];
    }
    return g;
}

// Centring vectors go two to a record of 100 characters, and a record is begun even when no vector
// is left for it: none gives one blank record, one gives a half-filled record, two give a full
// record and then a blank one.
std::string Blank100() { return std::string(100, ' '); }

// text padded with blanks so that what follows starts at column col.
std::string At(std::string text, std::size_t col) {
    // Columns count from 1, so the text is made col - 1 long: a multiplicity set with At(..., 15)
    // takes 14 characters and the letter after it lands in column 15. A longer text is cut.
    text.resize(col - 1, ' ');
    return text;
}

}  // namespace

TEST(Listings, PrimitiveGroupInFull) {
    // The identity alone is the reduced set, hence 1 reduced operator against a general
    // multiplicity of 2 in the expected lines.
    SPACE_GROUP_TYPE g = Group({"x,y,z", "-x,-y,-z"}, {}, 1);
    g.numspg = 2;
    g.spg_symb = "P -1";
    g.hall = "-P 1";
    g.generalized_hall = "P";  // one character: no line
    g.info = "1";              // the same
    g.setting = "Tabulated Setting";
    g.crystalsys = "Triclinic";
    g.laue = "-1";
    g.pg = "-1";
    g.spg_lat = "P";
    g.lattice_symbol = "aP";
    g.centre = "Centric (-1 at origin)";
    g.centred = 2;
    g.num_gen = 0;
    // Column 2 holds the upper limits. The lower limits in column 1 keep their initial 0, which
    // gives 0 <= x <= 0.5 in the listing.
    for (int i = 1; i <= 3; ++i) g.asym_unit(i, 2) = i == 1 ? 0.5f : 1.0f;
    // The last argument is false and the full operator list still comes out, while
    // ReducedOperatorsTwoToALine leaves the argument out and gets the reduced list. Its presence
    // selects the list, not its value.
    const auto lines = Listing("p1", [&](int32_t u) { Legacy_Write_SpaceGroup(g, u, false); });
    const std::vector<std::string> expect = {
        "",
        "",
        "        Information on Space Group: ",
        "        --------------------------- ",
        "",
        " =>   Number of Space group:   2",
        " =>  Hermann-Mauguin Symbol: P -1",
        " =>             Hall Symbol: -P 1",
        " =>            Setting Type: Tabulated Setting",
        " =>          Crystal System: Triclinic",
        " =>              Laue Class: -1",
        " =>             Point Group: -1",
        " =>         Bravais Lattice: P",
        " =>          Lattice Symbol: aP",
        " =>  Reduced Number of S.O.:   1",
        " =>    General multiplicity:   2",
        " =>          Centrosymmetry: Centric (-1 at origin)",
        " =>  Generators (exc. -1&L):   0",
        " =>         Asymmetric unit:  0.000 <= x <=  0.500",
        "                              0.000 <= y <=  1.000",
        "                              0.000 <= z <=  1.000",
        " => Centring vectors:  0",
        Blank100(),
        "",
        " => List of all Symmetry Operators and Symmetry Symbols",
        "",
        At(" => SYMM(  1): x,y,z", 50) + "Symbol: 1",
        At(" => SYMM(  2): -x,-y,-z", 50) + "Symbol: -1 0,0,0",
    };
    // The vectors are compared whole, so a line written for one of the one-character fields would
    // fail here as well as a wrong text.
    EXPECT_EQ(lines, expect);
}

TEST(Listings, CentredGroupWithPositions) {
    // I-centred, inversion off the origin, five orbits.
    SPACE_GROUP_TYPE g = Group({"x,y,z", "-x+1/2,-y,-z+1/2", "x+1/2,y+1/2,z+1/2", "-x,-y+1/2,-z"}, {{0.5f, 0.5f, 0.5f}}, 1);
    g.spg_symb = "I -1";
    g.generalized_hall = "-I 1(1/4,0,1/4)";
    g.info = "bca";
    g.spg_lat = "I";
    g.centred = 0;
    // The point that the second operator carries onto itself: -1/4 + 1/2 = 1/4 along x and z, and
    // 0 along y. Operators three and four are the first two with 1/2,1/2,1/2 added, modulo whole
    // cells.
    g.centre_coord = {0.25f, 0, 0.25f};
    g.wyckoff.num_orbit = 5;
    const int32_t sizes[5] = {1, 1, 2, 4, 1};
    for (int k = 0; k < 5; ++k) {
        ORBIT_TYPE& o = g.wyckoff.orbit[static_cast<std::size_t>(k)];
        o.norb = sizes[k];
        // The multiplicity counts the centring copies and norb does not, so with one centring
        // vector it is twice norb: the fourth orbit stores 4 positions and is listed with 8.
        o.multp = 2 * sizes[k];
        for (int32_t j = 1; j <= o.norb; ++j)
            o.str_orbit(static_cast<std::size_t>(j)) = std::to_string(k + 1) + "/8,0," + std::to_string(j) + "/4";
    }
    const auto lines = Listing("i1", [&](int32_t u) { Legacy_Write_SpaceGroup(g, u, true); });
    // Matches whole lines, trailing blanks included, and gives the first index or -1. The results
    // used as an index below are therefore checked with ASSERT_GE first.
    auto find = [&](const std::string& s) {
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (lines[k] == s) return static_cast<int>(k);
        return -1;
    };
    EXPECT_GE(find(" => Generalized Hall Symbol: -I 1(1/4,0,1/4)"), 0);
    EXPECT_GE(find(" =>    Table Setting Choice: bca"), 0);
    EXPECT_GE(find(" =>               Centre at: (1/4,0,1/4)"), 0);
    const int c = find(" => Centring vectors:  1");
    ASSERT_GE(c, 0);
    // The record is padded to 100 characters even with a single vector in it.
    EXPECT_EQ(lines[static_cast<std::size_t>(c + 1)],
              (" => Latt( 1): (1/2,1/2,1/2)" + std::string(100, ' ')).substr(0, 100));
    const int w = find(" => Special Wyckoff Positions for I -1");
    // At least 1 and not 0, because the line before the heading is read next.
    ASSERT_GE(w, 1);
    EXPECT_EQ(lines[static_cast<std::size_t>(w - 1)], "");
    EXPECT_EQ(lines[static_cast<std::size_t>(w + 1)],
              "     Multp     Site        Representative Coordinates (centring translations excluded)");
    // The orbit stored last first, with letter e; four positions on two lines.
    auto pos = [](const std::string& a, const std::string& b, const std::string& c3) {
        // Three positions share a line, in fields of 20, 20 and 40 characters; unused fields stay
        // blank, so the line keeps its full width. A fourth position goes to a new line that
        // starts with 29 blanks in place of multiplicity and letter.
        std::string l = a;
        l.resize(20, ' ');
        std::string m = b;
        m.resize(20, ' ');
        std::string n = c3;
        n.resize(40, ' ');
        return l + m + n;
    };
    // Letters follow the stored order, a for the first orbit to e for the fifth, and the listing
    // runs backwards through them. Five orbits give six lines of positions, since the fourth takes
    // two, and five one-blank separators.
    const std::vector<std::string> expect = {
        At(At("      2", 15) + "e", 30) + pos("5/8,0,1/4", "", ""),
        " ",
        At(At("      8", 15) + "d", 30) + pos("4/8,0,1/4", "4/8,0,2/4", "4/8,0,3/4"),
        std::string(29, ' ') + pos("4/8,0,4/4", "", ""),
        " ",
        At(At("      4", 15) + "c", 30) + pos("3/8,0,1/4", "3/8,0,2/4", ""),
        " ",
        At(At("      2", 15) + "b", 30) + pos("2/8,0,1/4", "", ""),
        " ",
        At(At("      2", 15) + "a", 30) + pos("1/8,0,1/4", "", ""),
        " ",
    };
    // The size is settled before the loop indexes lines, and it also shows that nothing follows
    // the last separator.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(w + 2) + expect.size());
    for (std::size_t k = 0; k < expect.size(); ++k) EXPECT_EQ(lines[static_cast<std::size_t>(w + 2) + k], expect[k]) << k;

    // Sorted by the number of positions: the largest orbit first, letter e.
    const auto sorted = Listing("wy", [&](int32_t u) { Legacy_Write_Wyckoff(g.wyckoff, "I -1", u, true); });
    // Three heading lines come first, so index 3 is the first orbit. The letters are given after
    // sorting: the orbit of multiplicity 8 is e here, while it was d in stored order.
    ASSERT_GE(sorted.size(), 4u);
    EXPECT_EQ(sorted[3].substr(0, 29), At(At("      8", 15) + "e", 30));
    EXPECT_EQ(sorted[3].substr(29, 9), "4/8,0,1/4");
    // With num_orbit at 0 nothing is written, not even the headings.
    WYCKOFF_TYPE none;
    EXPECT_TRUE(Listing("none", [&](int32_t u) { Legacy_Write_Wyckoff(none, "P 1", u); }).empty());
}

TEST(Listings, ReducedOperatorsTwoToALine) {
    SPACE_GROUP_TYPE z = Group({"x,y,z", "-x,-y,z", "x+1/2,y,z", "-x+1/2,-y,z"}, {{0.5f, 0, 0}}, 2);
    z.spg_lat = "Z";
    const auto lines = Listing("z", [&](int32_t u) { Legacy_Write_SpaceGroup(z, u); });
    // The last five lines are the centring record, a blank, the heading, one line with both
    // reduced operators, and the empty record that follows a filled pair. The centring heading is
    // then the sixth from the end.
    std::vector<std::string> tail(lines.end() - 5, lines.end());
    const std::vector<std::string> expect = {
        (" => Latt( 1): (1/2,0,0)" + std::string(100, ' ')).substr(0, 100),
        "",
        " => List of S.O. without inversion and lattice centring translations",
        At(" => SYMM(  1): x,y,z", 51) + " => SYMM(  2): -x,-y,z",
        "",
    };
    EXPECT_EQ(tail, expect);
    EXPECT_EQ(lines[lines.size() - 6], " => Non-conventional Centring vectors:  2");

    // With no operators the heading still appears, followed by the empty record alone.
    SPACE_GROUP_TYPE empty = Group({}, {}, 0);
    const auto e = Listing("e", [&](int32_t u) { Legacy_Write_SpaceGroup(empty, u); });
    EXPECT_EQ(e[e.size() - 2], " => List of S.O. without inversion and lattice centring translations");
    EXPECT_EQ(e.back(), "");

    // Past 382 operators the page says it is full.
    std::vector<std::string> many(400, "x,y,z");
    SPACE_GROUP_TYPE big = Group(many, {}, 400);
    const auto b = Listing("big", [&](int32_t u) { Legacy_Write_SpaceGroup(big, u); });
    EXPECT_EQ(b.back(), "   <= Maximum number of lines exhausted!");
    // Two operators to a line make this the 191st and last operator line; operators 383 to 400 are
    // not printed.
    EXPECT_EQ(b[b.size() - 2], At(" => SYMM(381): x,y,z", 51) + " => SYMM(382): x,y,z");
    // A text wider than its field is cut at the field's end.
    SPACE_GROUP_TYPE wide = Group({"x,y,z", "x+1/2,y+1/2,z+1/2"}, {}, 2);
    // The field is 50 wide and " => SYMM(  1): " takes 15 of it, so 35 of the 45 letters remain.
    // The second operator adds 15 + 17 characters without padding, which makes the 82 checked
    // below.
    wide.symb_op(1) = std::string(45, 'x');
    const auto wl = Listing("wide", [&](int32_t u) { Legacy_Write_SpaceGroup(wide, u); });
    const std::string& two = wl[wl.size() - 2];
    ASSERT_EQ(two.size(), 82u);
    EXPECT_EQ(two.substr(0, 50), " => SYMM(  1): " + std::string(35, 'x'));
    EXPECT_EQ(two.substr(50), " => SYMM(  2): x+1/2,y+1/2,z+1/2");
    EXPECT_EQ(wl.back(), "");
}

TEST(Listings, MagneticGroups) {
    MAGNETIC_SPACE_GROUP_TYPE g;
    // This comes before the assignments because it resets numbers and symbols, and would wipe
    // those set earlier.
    Legacy_Init_Magnetic_SpaceGroup(g);
    g.shubnikov_number = 7;
    g.bns_number = "2.7";
    g.bns_symbol = "P_S-1";
    g.magnetic_type = 4;
    g.parent_number = 2;
    g.crystal_system = "Triclinic";
    g.lattice_type = "P";
    g.lattice_symbol = "P_S";
    // Counts the null vector, so the listing shows 0 centring vectors. The anti-translations
    // contain no null vector and their number is printed as it stands.
    g.num_lattice = 1;
    g.lattice_trans.Allocate(3, 1);
    g.num_anti_lattice = 2;
    g.anti_lattice_trans.Allocate(3, 2);
    g.anti_lattice_trans(1, 1) = 0.5f;
    g.anti_lattice_trans(3, 2) = 0.5f;
    g.centred = 2;
    g.centre_text = "Centrosymmetric, -1@the origin ";
    g.num_ops = 2;
    g.multiplicity = 4;
    const char* ops[4] = {"x,y,z", "-x,-y,-z", "x+1/2,y,z", "-x+1/2,-y,-z"};
    const float phase[4] = {1, 1, -1, -1};
    g.sym_op.Allocate(4);
    g.msym_op.Allocate(4);
    g.symop_symbol.Allocate(4);
    for (int32_t k = 1; k <= 4; ++k) {
        Legacy_Read_Xsym(ops[k - 1], 1, g.sym_op(k).rot, &g.sym_op(k).tr);
        g.symop_symbol(k) = ops[k - 1];
        g.msym_op(k).phas = phase[k - 1];
        // A moment is an axial vector, so its matrix is the rotation times the determinant times
        // the time reversal sign. The even operators are inversions with determinant -1: for
        // operator 2 the factor is -1 and -1 * -1 gives mx, for operator 4 it is +1 and leaves
        // -mx. The rotations are diagonal, so three elements are enough.
        const int32_t e = (k % 2 == 0 ? -1 : 1) * static_cast<int32_t>(phase[k - 1]);
        for (int i = 1; i <= 3; ++i) g.msym_op(k).rot(i, i) = e * g.sym_op(k).rot(i, i);
    }
    const auto lines = Listing("mag", [&](int32_t u) { Legacy_Write_Magnetic_SpaceGroup(g, u, true); });
    // Crystal system, lattice type and lattice symbol are printed at their full field width,
    // trailing blanks included, and the centre text fills 80 characters. The other texts are
    // trimmed, so blanks matter in this comparison.
    const std::vector<std::string> expect = {
        "",
        "",
        "        Information on Magnetic Space Group: ",
        "        ------------------------------------ ",
        "",
        " =>              Shubnikov Number:    7",
        " =>                    BNS Number: 2.7",
        " =>                     OG Number: ",
        " =>                    BNS Symbol: P_S-1",
        " =>                     OG Symbol: ",
        " =>        Type of Magnetic group:   4",
        " =>           Parent group number:   2",
        " =>           Parent group Symbol: ",
        " =>   Magnetic point group Symbol: ",
        " =>    Transformation   to parent: ",
        " =>    Transformation from parent: ",
        " =>    Transformation to standard: ",
        " =>  Transformation from standard: ",
        " =>                Crystal system: Triclinic   ",
        " =>                  Lattice type: P  ",
        " =>           Lattice type Symbol: P_S ",
        " =>    Number of centring vectors:   0",
        " =>   Number of anti-translations:   2",
        " => Number of reduced set of S.O.:   2",
        " =>         General Multiplicitiy:   4",
        " =>                       Centred:   2",
        At(" =>                Centrosymmetry: Centrosymmetric, -1@the origin", 35 + 80 + 1),
        " =>        Generators (exc. -1&L):   0",
        "",
        " => Anti-Centring vectors:  2",
        At(At(" => aLatt( 1): (1/2,0,0)", 51) + " => aLatt( 2): (0,0,1/2)", 101),
        Blank100(),
        "",
        " => List of all Symmetry Operators and Symmetry Symbols",
        "",
        At(" => SYMM(  1): x,y,z mx,my,mz +1", 60) + "Symbol: 1",
        At(" => SYMM(  2): -x,-y,-z mx,my,mz +1", 60) + "Symbol: -1 0,0,0",
        At(" => SYMM(  3): x+1/2,y,z -mx,-my,-mz -1", 60) + "Symbol: t' (1/2,0,0)",
        At(" => SYMM(  4): -x+1/2,-y,-z -mx,-my,-mz -1", 60) + "Symbol: -1' 1/4,0,0",
    };
    ASSERT_EQ(lines.size(), expect.size());
    for (std::size_t k = 0; k < expect.size(); ++k) EXPECT_EQ(lines[k], expect[k]) << k;

    // Type 2 carries the paramagnetic note; the reduced set has its own heading.
    g.magnetic_type = 2;
    // Without the last argument the list stops at num_ops, here 2 of the 4 operators, and nothing
    // is written after the second one.
    const auto reduced = Listing("mag2", [&](int32_t u) { Legacy_Write_Magnetic_SpaceGroup(g, u); });
    auto has = [&](const std::string& s) {
        for (const auto& l : reduced)
            if (l == s) return true;
        return false;
    };
    EXPECT_TRUE(has(" =>  This is a Paramagnetic Space Group: the number of cosets should be doubled with "
                    "TimeReversal = +1"));
    EXPECT_TRUE(has(" => Reduced set (no centring) of Symmetry Operators and Symmetry Symbols"));
    EXPECT_EQ(reduced.back(), At(" => SYMM(  2): -x,-y,-z mx,my,mz +1", 60) + "Symbol: -1 0,0,0");
}
