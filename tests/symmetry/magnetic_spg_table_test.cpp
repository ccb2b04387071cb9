// The built-in magnetic space-group table: the records the table's users rely
// on, field by field, the whole-table properties of the layout, the BNS-order
// index and the two key searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_magnetic_spg_table.h"

using namespace vtlo;

namespace {

// One expected record. fields[f] is compared with the field All_Fields[f] names, so the seven
// strings must keep that order: BNS number and symbol, OG number and symbol, UNI, magnetic Hall
// symbol, generators.
struct Expected_Record {
    int n;
    std::array<std::string_view, 7> fields;
};

// The records named by the table's documentation, exactly.
const Expected_Record Edge_Records[] = {
    {1, {"1.1", "P1", "1.1.1", "P1", "P1.1", "P 1", "x,y,z,1"}},
    {3, {"1.3", "P_S1", "1.3.3", "P_2s1", "P1.1'_c[P1]", "P 1 1'c", "x,y,z+1/2,-1"}},
    {13, {"5.17", "C_a2", "3.6.13", "P_C2", "C2.1'_a[P2]", "C 2y 1'a",
          "x+1/2,y+1/2,z,1;-x,y,-z,1;x+1/2,y,z,-1"}},
    {51, {"10.44", "P2'/m", "10.3.51", "P2'/m", "P2'/m", "P 2y' -1'", "-x,y,-z,-1;x,-y,z,1"}},
    {153, {"19.30", "P_I2_12_12_1", "24.4.153", "I_P2_12_12_1", "P2_12_12_1.1'_I[I2_12_12_1]",
           "P 2ac 2ab 1'I",
           "x+1/2,-y+1/2,-z,1;-x,y+1/2,-z+1/2,1;-x+1/2,-y,z+1/2,1;x+1/2,y+1/2,z+1/2,-1"}},
    {235, {"43.228", "F_Sdd2", "34.5.235", "P_Inn2", "Fdd2.1'_I[Pnn2]", "F 2 -2d 1'n",
           "x+1/2,y+1/2,z,1;x+1/2,y,z+1/2,1;-x+1/4,y+1/4,z+1/4,1;x+1/4,-y+1/4,z+1/4,1;-x,-y,z,1;"
           "x+1/2,y+1/2,z+1/2,-1"}},
    {1242, {"146.12", "R_I3", "146.3.1242", "R_R3", "R3.1'_c[R3]", "R 3 1'I",
            "x+2/3,y+1/3,z+1/3,1;-y,x-y,z,1;x,y,z+1/2,-1"}},
    {1402, {"181.178", "P_c6_422", "180.7.1402", "P_2c6_2'22", "P6_422.1'_c[P6_222]",
            "P 64 2c 1'c (0 0 -1)", "x-y,x,z+2/3,1;-x,-x+y,-z+2/3,1;-y,-x,-z+1/3,1;x,y,z+1/2,-1"}},
    {1651, {"230.149", "Ia'-3'd'", "230.5.1651", "Ia'-3'd'", "Ia'-3'd'", "I 4bd 2c 3 -1'",
            "x+1/2,y+1/2,z+1/2,1;x,y+1/2,-z,-1;-z,-x,-y,-1;y+1/4,x+1/4,z+1/4,-1"}},
};

// The order is that of the columns in the record text. The tests depend on it: joining the padded
// fields must rebuild the record, position 5 is the one column that may contain blanks, and
// position f also indexes Mag_Field_Width.
constexpr Mag_Field All_Fields[7] = {Mag_Field::bns_num, Mag_Field::bns_symb, Mag_Field::og_num,
                                     Mag_Field::og_symb,  Mag_Field::uni,      Mag_Field::mhall,
                                     Mag_Field::generators};

}  // namespace

TEST(MagneticSpgTable, EdgeRecordsFieldByField) {
    for (const Expected_Record& e : Edge_Records) {
        const MAGNETIC_SPG_RECORD r = Magnetic_Spg_Table(e.n);
        for (int f = 0; f < 7; ++f) {
            EXPECT_EQ(r.field(All_Fields[f]), e.fields[f]) << "record " << e.n << " field " << f;
        }
    }
}

TEST(MagneticSpgTable, RecordLayoutAndPadding) {
    // Fields are at their positions, blank-padded, and the record is their
    // concatenation.
    const MAGNETIC_SPG_RECORD r = Magnetic_Spg_Table(13);
    // Fatal on purpose, because substr(44, 27) below throws on a text shorter than 44 characters.
    ASSERT_EQ(r.text().size(), Magnetic_Spg_Rec_Len);
    EXPECT_EQ(r.text().substr(0, 7), "5.17   ");
    // UNI starts at 7 + 12 + 11 + 14 = 44, the widths of the four columns before it, and is 27
    // wide: 11 characters of symbol and 16 blanks.
    EXPECT_EQ(r.text().substr(44, 27), std::string("C2.1'_a[P2]").append(16, ' '));
    EXPECT_EQ(r.padded(Mag_Field::mhall), "C 2y 1'a            ");
    std::string joined;
    for (Mag_Field f : All_Fields) joined += r.padded(f);
    EXPECT_EQ(joined, r.text());
    // Bad indices give an empty record.
    for (int n : {0, -1, 1652}) {
        // The searches return 0 for no match, and the dump tool passes that result straight to
        // Magnetic_Spg_Table, so index 0 has to give an empty record whose accessors still work.
        // 1652 is one past the last record.
        EXPECT_TRUE(Magnetic_Spg_Table(n).empty());
        EXPECT_EQ(Magnetic_Spg_Table(n).uni(), "");
    }
}

TEST(MagneticSpgTable, FieldWidthsValuesAndUniqueness) {
    // Each width is the longest value of its column, and these values fill it.
    const std::array<std::string_view, 6> full = {"230.149", "P_c2_12_12_1", "123.10.1008", "I_P2_1'2_1'2_1",
                                                  "P2_12_12_1.1'_I[I2_12_12_1]", "P 32 2c 1'c (0 0 -1)"};
    std::array<std::size_t, 7> longest{};
    // The sets hold views, not copies, and outlive each r. This works only while field() returns
    // views that stay valid after the record object is gone.
    std::array<std::set<std::string_view>, 7> seen;
    std::vector<int> full_generators;
    for (int n = 1; n <= Num_Magnetic_Groups; ++n) {
        const MAGNETIC_SPG_RECORD r = Magnetic_Spg_Table(n);
        ASSERT_EQ(r.text().size(), Magnetic_Spg_Rec_Len);
        for (int f = 0; f < 7; ++f) {
            const std::string_view v = r.field(All_Fields[f]);
            // Fatal, because front() on an empty view is undefined.
            ASSERT_FALSE(v.empty()) << n << " " << f;
            EXPECT_NE(v.front(), ' ') << n << " " << f;
            // A magnetic Hall symbol separates its parts with single blanks, as in "P 2ac 2ab
            // 1'c", so only a double blank is an error there. The other columns may hold no blank
            // at all.
            if (f == 5) {
                EXPECT_EQ(v.find("  "), std::string_view::npos) << v;
            } else {
                EXPECT_EQ(v.find(' '), std::string_view::npos) << n << " " << v;
            }
            longest[f] = std::max(longest[f], v.size());
            // insert() reports false for a value already present. Uniqueness in a column is what
            // lets a search by that value lead to one record.
            EXPECT_TRUE(seen[f].insert(v).second) << "repeated value " << v << " in record " << n;
        }
        // 104 is the width of the generators column. Together with the six widths filled by the
        // strings above it makes 7 + 12 + 11 + 14 + 27 + 20 + 104 = 195, the record length.
        if (r.generators().size() == 104) full_generators.push_back(n);
    }
    for (int f = 0; f < 7; ++f) EXPECT_EQ(longest[f], static_cast<std::size_t>(Mag_Field_Width[f])) << f;
    // Stops at six columns, since the widest generators value is checked by its record number
    // below.
    for (int f = 0; f < 6; ++f) EXPECT_TRUE(seen[f].count(full[f])) << full[f];
    EXPECT_EQ(full_generators, std::vector<int>{235});
}

TEST(MagneticSpgTable, NumbersTypesAndSerialRanges) {
    // og_num's third part is the index; the types count 230/230/674/517 (from
    // K: 1 type I, 2 type II, and the symbol forms of types III and IV); the
    // BNS serials run 1..7, 1..91, 1..562, 1..570, 1..272, 1..149 by family.
    std::array<int, 5> types{};
    // Highest serial met in each family, indexed like family_last.
    std::array<int, 6> max_serial{};
    // Last space-group number G of each family. The scan below stops at the first bound not below
    // G: 146 passes 2, 15, 74 and 142 and stops at 194, family 4.
    const int family_last[6] = {2, 15, 74, 142, 194, 230};
    for (int n = 1; n <= Num_Magnetic_Groups; ++n) {
        const MAGNETIC_SPG_RECORD r = Magnetic_Spg_Table(n);
        const std::string og(r.og_num());
        const std::string bns(r.bns_num());
        ASSERT_EQ(og.substr(og.rfind('.') + 1), std::to_string(n));
        // stoi stops at the second dot, so "24.4.153" gives K = 4.
        const int k = std::stoi(og.substr(og.find('.') + 1));
        const std::string_view s = r.bns_symb();
        int type;
        // Must be tested before K, or record 3 (P_S1, K = 3) would be counted as type III. An
        // underscore in second place marks the lattice subscript; in "P2_1" it stands third, so
        // screw axes are not caught.
        if (s.size() > 2 && s[1] == '_') {
            type = 4;
        } else if (k == 1) {
            type = 1;
        } else if (k == 2) {
            type = 2;
        } else {
            type = 3;
        }
        if (type == 2) {
            EXPECT_EQ(s.substr(s.size() - 2), "1'") << n;
        }
        if (type == 1) {
            EXPECT_EQ(s.find('\''), std::string_view::npos) << n;
        }
        // Only type IV symbols may differ between the two notations, as P_S1 and P_2s1 do in
        // record 3.
        if (type != 4) {
            EXPECT_EQ(r.og_symb(), s) << n;
        }
        ++types[type];
        const int g = std::stoi(bns.substr(0, bns.find('.')));
        const int ser = std::stoi(bns.substr(bns.find('.') + 1));
        int fam = 0;
        while (g > family_last[fam]) ++fam;
        // Serials run on through the groups of a family instead of restarting at each group, so
        // the maximum is kept by family and not by G.
        max_serial[fam] = std::max(max_serial[fam], ser);
    }
    EXPECT_EQ(types[1], 230);
    EXPECT_EQ(types[2], 230);
    EXPECT_EQ(types[3], 674);
    EXPECT_EQ(types[4], 517);
    // The maxima add up to 1651, as do the four type counts above.
    EXPECT_EQ(max_serial, (std::array<int, 6>{7, 91, 562, 570, 272, 149}));
}

TEST(MagneticSpgTable, GeneratorSyntax) {
    // X,Y,Z,T parts; no integer or negative constant, no leading "+",
    // denominators 2, 3, 4, 6 in lowest terms; one to six generators.
    for (int n = 1; n <= Num_Magnetic_Groups; ++n) {
        const std::string g(Magnetic_Spg_Table(n).generators());
        // A trailing separator would make the loop below read one more, empty, operator.
        ASSERT_NE(g.back(), ';') << n;
        int count = 0;
        std::size_t start = 0;
        // The bound is inclusive, but the last operator sets end to g.size() and so start to
        // g.size() + 1, which ends the loop.
        while (start <= g.size()) {
            std::size_t end = g.find(';', start);
            if (end == std::string::npos) end = g.size();
            const std::string op = g.substr(start, end - start);
            ++count;
            std::vector<std::string> parts;
            std::size_t a = 0;
            while (true) {
                const std::size_t b = op.find(',', a);
                parts.push_back(op.substr(a, b == std::string::npos ? std::string::npos : b - a));
                if (b == std::string::npos) break;
                a = b + 1;
            }
            ASSERT_EQ(parts.size(), 4u) << n << " " << op;
            EXPECT_TRUE(parts[3] == "1" || parts[3] == "-1") << op;
            for (int i = 0; i < 3; ++i) {
                const std::string& p = parts[i];
                ASSERT_FALSE(p.empty()) << op;
                EXPECT_NE(p[0], '+') << op;
                // variables first, each once and in order, then at most one "+p/q"
                std::size_t k = 0;
                int last = -1;
                while (k < p.size() && p[k] != '/' && !(p[k] >= '0' && p[k] <= '9')) {
                    // A plus before a digit begins the constant: "x+1/2" stops at k = 1 and leaves
                    // "+1/2", while "-x+y" is read through to the end.
                    if (p[k] == '+' && k + 1 < p.size() && p[k + 1] >= '0' && p[k + 1] <= '9') break;
                    if (p[k] == '+' || p[k] == '-') ++k;
                    ASSERT_LT(k, p.size()) << op;
                    // Maps x, y, z to 0, 1, 2. A negative constant fails here: in "x-1/2" the
                    // minus is skipped as a sign and '1' is not a variable.
                    const int v = p[k] - 'x';
                    ASSERT_TRUE(v >= 0 && v <= 2) << op;
                    // A strict increase rejects both a repeated variable and a wrong order such as
                    // "y-x".
                    EXPECT_GT(v, last) << op;
                    last = v;
                    ++k;
                }
                EXPECT_GE(last, 0) << op;
                if (k < p.size()) {
                    const std::string c = p.substr(k);
                    static const std::set<std::string> allowed = {"+1/2", "+1/3", "+2/3", "+1/4", "+3/4",
                                                                  "+1/6", "+5/6"};
                    // The whole remainder must match, so "+2/4", or a second term after the
                    // constant, is rejected as well.
                    EXPECT_TRUE(allowed.count(c)) << n << " " << op;
                }
            }
            start = end + 1;
        }
        EXPECT_GE(count, 1) << n;
        EXPECT_LE(count, 6) << n;
    }
}

TEST(MagneticSpgTable, BnsToOgIndex) {
    // A permutation listing the records in ascending (G, S).
    std::vector<int> seen(Num_Magnetic_Groups + 1, 0);
    std::pair<int, int> prev{0, 0};
    int fixed = 0;
    for (int s = 1; s <= Num_Magnetic_Groups; ++s) {
        const int n = BNS_to_OG(s);
        // Both bounds are fatal because n indexes seen just below.
        ASSERT_GE(n, 1);
        ASSERT_LE(n, Num_Magnetic_Groups);
        ++seen[n];
        const std::string b(Magnetic_Spg_Table(n).bns_num());
        // Compared as numbers, because as text "10.44" would sort before "5.17".
        const std::pair<int, int> gs{std::stoi(b.substr(0, b.find('.'))), std::stoi(b.substr(b.find('.') + 1))};
        EXPECT_LT(prev, gs) << s;
        prev = gs;
        if (n == s) ++fixed;
    }
    // Slot 0 is skipped, as records count from 1. With 1651 slots all equal to 1, no record is
    // missing or listed twice.
    EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), 1), Num_Magnetic_Groups);
    EXPECT_EQ(fixed, 338);
    for (int s = 1; s <= 12; ++s) EXPECT_EQ(BNS_to_OG(s), s);
    // Serials 98/99, 660/661, 1230/1231 and 1502/1503 lie on either side of a family boundary, and
    // the first of each new family maps to itself. Serial 24 maps to record 13, BNS 5.17, which
    // the table places under OG group 3 as 3.6.13.
    const std::pair<int, int> telling[] = {{13, 23},     {14, 15},     {18, 14},     {19, 24},     {24, 13},
                                           {98, 84},     {99, 99},     {660, 562},   {661, 661},   {1230, 1142},
                                           {1231, 1231}, {1338, 1333}, {1339, 1339}, {1502, 1474}, {1503, 1503},
                                           {1651, 1651}};
    for (const auto& [s, n] : telling) EXPECT_EQ(BNS_to_OG(s), n) << s;
    // the first twenty entries of the database-to-table map, and record 23 is "3.6" "P_C2"
    const int first20[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 23, 15, 16, 17, 18, 14, 24, 19};
    for (int s = 1; s <= 20; ++s) EXPECT_EQ(BNS_to_OG(s), first20[s - 1]) << s;
    EXPECT_EQ(Magnetic_Spg_Table(23).bns_num(), "3.6");
    EXPECT_EQ(Magnetic_Spg_Table(23).bns_symb(), "P_C2");
    EXPECT_EQ(Magnetic_Spg_Table(15).bns_symb(), "P2_1");
}

TEST(MagneticSpgTable, BnsSymbolSearch) {
    // Lib_Error is shared state. Clearing it first means the checks at the end see only what these
    // searches do.
    Clear_Error();
    struct Case {
        std::string_view key;
        int32_t n;
        std::string_view mhall;
    };
    const Case cases[] = {
        {"P_c2_12_12_1", 118, "P 2ac 2ab 1'c"},
        {"P_c2_12_12_1      ", 118, "P 2ac 2ab 1'c"},
        {"p_c2_12_12_1", 0, ""},
        {" P_c2_12_12_1", 0, ""},
        {"", 0, ""},
        {"P_c2_12_12_1X", 0, ""},
    };
    // The cases fix the matching rule: trailing blanks in the key are ignored, while a leading
    // blank, a change of case or an extra character gives 0 and an empty Hall symbol.
    for (const Case& c : cases) {
        EXPECT_EQ(Search_Magnetic_BNS_Symbol(c.key), c.n) << "[" << c.key << "]";
        EXPECT_EQ(Magnetic_Hall_From_BNS(c.key), c.mhall) << "[" << c.key << "]";
    }
    // Pm'm2': its Hall symbol and generators, the example of the group
    // relation between the two
    const int32_t n = Search_Magnetic_BNS_Symbol("Pm'm2'");
    ASSERT_NE(n, 0);
    EXPECT_EQ(Magnetic_Spg_Table(n).mhall(), "P 2' -2'");
    // The Hall symbol's 2' is the third operator and its -2' the first. Their product is the
    // second, x,-y,z, with time reversal (-1)(-1) = 1.
    EXPECT_EQ(Magnetic_Spg_Table(n).generators(), "-x,y,z,-1;x,-y,z,1;-x,-y,z,-1");
    // An unsuccessful search is an ordinary result and must not raise the library error.
    EXPECT_FALSE(Lib_Error.flag);
    EXPECT_EQ(Lib_Error.ierr, 0);
}

TEST(MagneticSpgTable, UniSearch) {
    Clear_Error();
    const std::string_view g153 =
        "x+1/2,-y+1/2,-z,1;-x,y+1/2,-z+1/2,1;-x+1/2,-y,z+1/2,1;x+1/2,y+1/2,z+1/2,-1";
    struct Case {
        std::string_view text;
        int32_t n;
    };
    const Case cases[] = {
        {"UNI P2_12_12_1.1'_I[I2_12_12_1]", 153},
        {"UNI    P2_12_12_1.1'_I[I2_12_12_1]   ", 153},
        {"P2_12_12_1.1'_I[I2_12_12_1] UNI", 153},
        {"P2_12_12_1.1'_I[I2_12_12_1]   UNI whatever", 153},
        {"P2_12_12_1.1'_I[I2_12_12_1]", 153},
        {"UNI p2_12_12_1.1'_i[i2_12_12_1]", 0},
        {" P2_12_12_1.1'_I[I2_12_12_1] UNI", 0},
        {"UNI", 0},
        {"UNI nothing", 0},
    };
    // The symbol may follow the word UNI or stand before it, and text after a trailing UNI is
    // ignored. Case still matters, and so does a blank before a leading symbol.
    for (const Case& c : cases) {
        EXPECT_EQ(Search_Magnetic_UNI_Symbol(c.text), c.n) << "[" << c.text << "]";
        EXPECT_EQ(Magnetic_Generators_From_UNI(c.text), c.n ? g153 : "") << "[" << c.text << "]";
    }
    EXPECT_EQ(Magnetic_UNI_Key("UNI  Pc.1'_A[Am]"), "Pc.1'_A[Am]");
    // The key keeps the blank before a trailing UNI, whereas blanks after a leading UNI are
    // dropped. The search therefore has to tolerate trailing blanks.
    EXPECT_EQ(Magnetic_UNI_Key("Pc.1'_A[Am] UNI"), "Pc.1'_A[Am] ");
    EXPECT_FALSE(Lib_Error.flag);
}

TEST(MagneticSpgTable, QuotedSymbolsStandInTheirRecords) {
    // Every UNI and magnetic Hall form quoted as an example, with the BNS
    // symbol of the record it belongs to.
    struct Case {
        std::string_view bns;
        Mag_Field f;
        std::string_view value;
    };
    const Case cases[] = {
        {"P_S1", Mag_Field::uni, "P1.1'_c[P1]"},
        {"P_Ac", Mag_Field::uni, "Pc.1'_A[Am]"},
        {"P_C4/mmm", Mag_Field::uni, "P4/mmm.1'_C[rP4/mmm]"},
        {"C_a2", Mag_Field::uni, "C2.1'_a[P2]"},
        {"F_Sdd2", Mag_Field::uni, "Fdd2.1'_I[Pnn2]"},
        {"P_c6_422", Mag_Field::uni, "P6_422.1'_c[P6_222]"},
        {"P1", Mag_Field::uni, "P1.1"},
        {"P11'", Mag_Field::uni, "P1.1'"},
        {"Pm'm2'", Mag_Field::mhall, "P 2' -2'"},
        {"P11'", Mag_Field::mhall, "P 1'"},
        {"P-11'", Mag_Field::mhall, "-P 1'"},
        {"P-1'", Mag_Field::mhall, "P -1'"},
        {"P-3'", Mag_Field::mhall, "P -3'"},
        {"R-3'", Mag_Field::mhall, "R -3'"},
        {"P_S-1", Mag_Field::mhall, "-P 1 1'c"},
        {"P3_1121'", Mag_Field::mhall, "P 31 2c 1' (0 0 1)"},
        {"I_c2_12_12_1", Mag_Field::mhall, "I 2ac 2ab 1'c"},
        {"P2'/m", Mag_Field::mhall, "P 2y' -1'"},
        {"R_I3", Mag_Field::mhall, "R 3 1'I"},
        {"P_c3_212", Mag_Field::mhall, "P 32 2c 1'c (0 0 -1)"},
        {"P321", Mag_Field::mhall, "P 3 2\""},
        {"P2_11'", Mag_Field::uni, "P2_1.1'"},
        {"P2_1'", Mag_Field::uni, "P2_1'"},
    };
    for (const Case& c : cases) {
        const int32_t n = Search_Magnetic_BNS_Symbol(c.bns);
        // Fatal, because index 0 would give an empty record and a misleading mismatch in the
        // field.
        ASSERT_NE(n, 0) << c.bns;
        EXPECT_EQ(Magnetic_Spg_Table(n).field(c.f), c.value) << c.bns;
    }
    EXPECT_EQ(Search_Magnetic_BNS_Symbol("I_c2_12_12_1"), 139);
    EXPECT_EQ(Search_Magnetic_BNS_Symbol("P321"), 1255);
    // exactly 68 parents carry "r", all tetragonal P_C or I_c
    int turned = 0;
    for (int n = 1; n <= Num_Magnetic_Groups; ++n) {
        const MAGNETIC_SPG_RECORD r = Magnetic_Spg_Table(n);
        // Looks for the "r" directly after the bracket that opens the parent symbol, as in
        // "P4/mmm.1'_C[rP4/mmm]".
        if (r.uni().find("[r") == std::string_view::npos) continue;
        ++turned;
        // stoi stops at the dot, leaving G. The tetragonal groups are 75 to 142.
        const int g = std::stoi(std::string(r.bns_num()));
        EXPECT_TRUE(g >= 75 && g <= 142) << r.bns_symb();
        EXPECT_TRUE(r.bns_symb().substr(0, 3) == "P_C" || r.bns_symb().substr(0, 3) == "I_c") << r.bns_symb();
    }
    EXPECT_EQ(turned, 68);
}

TEST(MagneticSpgTable, RepeatedFillsLeaveTheTableUnchanged) {
    // The other tests look up records without calling this fill, so it may run here on a table
    // already in use. Filling again must change neither the text nor the flag.
    Set_Magnetic_Spg_Table();
    EXPECT_TRUE(Magnetic_Spg_Table_Filled.load());
    std::string before;
    for (int n = 1; n <= Num_Magnetic_Groups; ++n) before += Magnetic_Spg_Table(n).text();
    for (int i = 0; i < 3; ++i) Set_Magnetic_Spg_Table();
    std::string after;
    for (int n = 1; n <= Num_Magnetic_Groups; ++n) after += Magnetic_Spg_Table(n).text();
    // 1651 records of 195 characters. Without this check two equally empty dumps would compare
    // equal.
    EXPECT_EQ(before.size(), 321945u);
    EXPECT_EQ(before, after);
    EXPECT_TRUE(Magnetic_Spg_Table_Filled.load());
}
