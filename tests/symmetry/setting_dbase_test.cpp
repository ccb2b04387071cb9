// Magnetic groups from the magnetic database (Set_SpaceGroup_DBase, kind
// "shubn"): look-up and messages, description, parent, table symbols, the
// setting texts, KeepDB, and, from copies of the shipped file with a few
// groups changed, the centre texts, the count check and the UNI warning.
// Every group of the shipped file is compared with spglib in
// tests/python/symmetry/test_dbase_groups.py.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_magnetic_database.h"
#include "symmetry/vtlo_magnetic_spg_table.h"

using namespace vtlo;
namespace fs = std::filesystem;

namespace {

const std::string Shipped = std::string(VTLO_SOURCE_DIR) + "/data/magnetic_data.txt";

// The database is looked for through VANTELO_DB; unset, the shipped file is
// found in the suite's data folder.
void Use_Folder(const std::string& dir) {
    unsetenv("MERIDEX");
    if (dir.empty())
        unsetenv("VANTELO_DB");
    else
        setenv("VANTELO_DB", dir.c_str(), 1);
}

std::unique_ptr<SPG_TYPE> Shub(const std::string& str, std::optional<std::string_view> setting = std::nullopt,
                               std::optional<bool> keep = std::nullopt,
                               std::optional<std::string_view> parent = std::nullopt,
                               std::optional<bool> to_standard = std::nullopt,
                               std::optional<std::string_view> notation = std::nullopt) {
    std::unique_ptr<SPG_TYPE> g;
    Set_SpaceGroup_DBase(str, "shubn", g, notation, setting, keep, parent, std::nullopt, to_standard);
    return g;
}

std::string Padded(std::string s, std::size_t n) {
    s.resize(std::max(n, s.size()), ' ');
    return s;
}

// A copy of the shipped file in a folder of its own, with some groups'
// general position changed.
class Changed_Copy {
public:
    explicit Changed_Copy(const std::string& name) {
        dir_ = fs::temp_directory_path() / ("vtlo_s2_mdb_" + name + "_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ifstream in(Shipped);
        for (std::string l; std::getline(in, l);) lines_.push_back(l);
    }
    ~Changed_Copy() { fs::remove_all(dir_); }
    std::string Dir() const { return dir_.string(); }

    // Line index of the header of the group with BNS number bns.
    std::size_t Header(const std::string& bns) const {
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            std::istringstream s(lines_[i]);
            std::string a, b, c;
            s >> a >> b >> c;
            if (c == "\"" + bns + "\"") return i;
        }
        ADD_FAILURE() << "no group " << bns;
        return 0;
    }
    // Line index of the first site's "P multiplicity letter" line.
    std::size_t Site1(const std::string& bns) const {
        std::size_t i = Header(bns) + 1;
        if (std::stoi(lines_[i]) == 4) ++i;
        const int nops = std::stoi(lines_[i + 1]);
        i += 2 + static_cast<std::size_t>(std::max(nops, 1));
        return i + 3;  // lattice count, vectors, site count
    }
    std::string& Line(std::size_t i) { return lines_[i]; }
    void Insert(std::size_t i, const std::string& l) { lines_.insert(lines_.begin() + static_cast<long>(i), l); }
    void Save() const {
        std::ofstream out(dir_ / "magnetic_data.txt");
        for (const auto& l : lines_) out << l << '\n';
    }

private:
    fs::path dir_;
    std::vector<std::string> lines_;
};

// Position line: translation numerators, denominator, coordinate matrix,
// moment matrix.
std::string Position(const std::string& trn, const std::string& xyz, const std::string& mom) {
    return trn + " " + xyz + " " + mom;
}

const char* const Minus_I = "-1 0 0 0 -1 0 0 0 -1";
const char* const Plus_I = "1 0 0 0 1 0 0 0 1";

}  // namespace

TEST(DbaseMagnetic, LookupMessages) {
    Use_Folder("");
    struct Case {
        const char* str;
        const char* msg;
    };
    const Case cases[] = {
        {"0", " => The number of the Shubnikov group:    0 is illegal!"},
        {"1652", " => The number of the Shubnikov group: 1652 is illegal!"},
        {"-5", " => The number of the Shubnikov group:   -5 is illegal!"},
        {"12345", " => The number of the Shubnikov group: **** is illegal!"},
        {"14.75", " => The BNS/UNI/OG symbol: 14.75 is illegal! "},
        {" P-1", " => The BNS/UNI/OG symbol:  P-1 is illegal! "},
        {"p-1", " => The BNS/UNI/OG symbol: p-1 is illegal! "},
        // a number with more after it is no number (it was read as 12, 14)
        {"12 abc", " => The BNS/UNI/OG symbol: 12 abc is illegal! "},
        {"14,3", " => The BNS/UNI/OG symbol: 14,3 is illegal! "},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SPG_TYPE> g = Shub(c.str);
        EXPECT_EQ(Lib_Error.ierr, 1) << c.str;
        EXPECT_EQ(Lib_Error.msg, c.msg) << c.str;
        EXPECT_FALSE(Lib_Error.flag);
        ASSERT_TRUE(g) << c.str;
        EXPECT_EQ(g->multip, 0) << c.str;
        EXPECT_EQ(g->numshu, 0) << c.str;
        EXPECT_FALSE(mdb_loaded()) << c.str;
    }
}

TEST(DbaseMagnetic, DesignationsAndDescription) {
    Use_Folder("");
    // Number (also ended by "/"), BNS, OG and UNI symbols; an OG symbol that
    // is the BNS symbol of an earlier group finds that one.
    struct Case {
        const char* str;
        int32_t numshu;
    };
    const Case cases[] = {{"1", 1},      {" 12 ", 12},   {"14/", 14},         {"P-1", 4},    {"P2_1/c", 82},
                          {"P_2s-1", 7}, {"C_a2", 24},   {"C2.1'_a[P2]", 24}, {"P_C2", 13},  {"1651", 1651}};
    for (const Case& c : cases) {
        std::unique_ptr<SPG_TYPE> g = Shub(c.str);
        ASSERT_EQ(Lib_Error.ierr, 0) << c.str << ": " << Lib_Error.msg;
        EXPECT_EQ(g->numshu, c.numshu) << c.str;
        EXPECT_EQ(g->init_label, c.str);
    }

    std::unique_ptr<SPG_TYPE> g = Shub("1");
    EXPECT_EQ(g->crystalsys, "Triclinic");
    EXPECT_EQ(g->spg_lat, "P");
    EXPECT_EQ(g->bns_num, Padded("1.1", 12));
    EXPECT_EQ(g->bns_symb, Padded("P1", 14));
    EXPECT_EQ(g->d, 4);
    EXPECT_EQ(g->numspg, 0);
    EXPECT_TRUE(g->magnetic);
    EXPECT_TRUE(g->standard_setting);
    EXPECT_EQ(g->setting, "a,b,c;0,0,0");
    EXPECT_EQ(g->mat_from_std, "a,b,c;0,0,0");
    EXPECT_EQ(g->mat2std_shu, "a,b,c;0,0,0");
    EXPECT_EQ(g->symb_op, std::vector<std::string>{"x,y,z,+1"});

    g = Shub("1651");
    EXPECT_EQ(g->crystalsys, "Cubic");
    EXPECT_EQ(g->multip, 96);

    // The table's symbols: record r of the built-in table in uni_num, right
    // aligned in 4 of its 7 characters.
    g = Shub("13");
    EXPECT_EQ(g->uni_num, "  23   ");
    EXPECT_EQ(g->hall, Padded(std::string(Magnetic_Spg_Table(23).mhall()), 20));
    EXPECT_EQ(g->uni, Padded(std::string(Magnetic_Spg_Table(23).uni()), 27));
    int32_t last = 0;
    for (int32_t s = 1; s <= 1651; ++s)
        if (BNS_to_OG(s) == 1651) last = s;
    g = Shub(std::to_string(last));
    EXPECT_EQ(g->uni_num, "1651   ");

    // Lattice letters: a type-4 group keeps the anti-translation letter.
    g = Shub("P_C2");
    EXPECT_EQ(g->spg_lat, "P");
    EXPECT_EQ(g->shu_lat[0], "P");
    EXPECT_EQ(g->shu_lat[1], "C");
    EXPECT_EQ(g->mag_pg, Point_Group_Of_Symbol("P_C2", 4));
}

TEST(DbaseMagnetic, ParentGroup) {
    Use_Folder("");
    std::unique_ptr<SPG_TYPE> g = Shub("82", std::nullopt, std::nullopt, "  P2_1/c 14  a,b,c;0,0,0  ");
    EXPECT_EQ(g->parent_spg, "P2_1/c");
    EXPECT_EQ(g->parent_num, 14);
    EXPECT_EQ(g->tfrom_parent, "a,b,c;0,0,0");
    g = Shub("82", std::nullopt, std::nullopt, "P2_1/c a,b,c;0,0,0");
    EXPECT_EQ(g->parent_spg, "P2_1/c");
    EXPECT_EQ(g->parent_num, 0);
    EXPECT_EQ(g->tfrom_parent, "a,b,c;0,0,0 ");

    // Without ParentInfo: from the BNS symbol (primes removed, the final 1'
    // of a grey group cut), or for type 4 from the OG symbol; the blanks are
    // packed to the end.
    struct Case {
        const char* str;
        const char* parent;
        int32_t num;
    };
    const Case cases[] = {{"P-11'", "P-1", 2}, {"P2'/m'", "P2/m ", 10}, {"P_S-1", "P-1   ", 2}, {"P_C2", "C2  ", 5}};
    for (const Case& c : cases) {
        g = Shub(c.str);
        ASSERT_EQ(Lib_Error.ierr, 0) << c.str;
        EXPECT_EQ(g->parent_spg, c.parent) << c.str;
        EXPECT_EQ(g->parent_num, c.num) << c.str;
        EXPECT_EQ(g->tfrom_parent, "       ") << c.str;
    }
}

TEST(DbaseMagnetic, OperatorsCentresAndTypes) {
    Use_Folder("");
    // Grey group: the database operators, then their products with 1'.
    std::unique_ptr<SPG_TYPE> g = Shub("P-11'");
    ASSERT_EQ(g->multip, 4);
    EXPECT_EQ(g->symb_op, (std::vector<std::string>{"x,y,z,+1", "-x,-y,-z,+1", "x,y,z,-1", "-x,-y,-z,-1"}));
    EXPECT_EQ(g->centred, 2);
    EXPECT_EQ(g->numops, 1);
    EXPECT_EQ(g->num_alat, 0);
    EXPECT_EQ(g->centre, "Centrosymmetric with centre at origin");

    // -1' at the origin: the 53-character text.
    g = Shub("P-1'");
    EXPECT_EQ(g->centred, 1);
    EXPECT_EQ(g->anticentred, 2);
    EXPECT_EQ(g->centre, "Non-centrosymmetric, Anti-centric with -1' at origin ");
    EXPECT_EQ(g->numops, 2);

    // Type 4 with a centre: the anti-translation in alat_tr, anticentred back
    // to 1.
    g = Shub("P_S-1");
    EXPECT_EQ(g->mag_type, 4);
    EXPECT_EQ(g->centred, 2);
    EXPECT_EQ(g->anticentred, 1);
    EXPECT_EQ(g->num_alat, 1);
    ASSERT_EQ(g->alat_tr.cols(), 1);
    EXPECT_EQ(Rational_String(g->alat_tr(3, 1)).substr(0, 3), "1/2");

    // A centred group: the copies shifted by the centring vector, reduced.
    g = Shub("C2");
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(g->num_lat, 1);
    EXPECT_EQ(g->multip, 4);
    EXPECT_EQ(g->symb_op[2], "x+1/2,y+1/2,z,+1");
    EXPECT_EQ(g->op[0].mat.same_fields(Rational_Matrix::identity(4)), true);
}

TEST(DbaseMagnetic, SettingsAndKeepDB) {
    Use_Folder("");
    // "::" splits the designation; the text after it is applied.
    std::unique_ptr<SPG_TYPE> g = Shub("P-1 :: a,b,c;1/4,0,0");
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(g->init_label, "P-1 :: a,b,c;1/4,0,0");
    EXPECT_EQ(g->mat_from_std, "a,b,c;1/4,0,0 ");
    EXPECT_EQ(g->setting, "a,b,c;1/4,0,0");
    EXPECT_EQ(g->mat2std, "a,b,c;-1/4,0,0");
    EXPECT_EQ(g->mat2std_shu, "       ");
    EXPECT_EQ(g->symb_op[1], "-x+1/2,-y,-z,+1");
    EXPECT_EQ(g->centred, 0);

    // Setting, blank or not; "::" wins over it.
    g = Shub("4", "   ");
    EXPECT_EQ(g->setting, "a,b,c;0,0,0");
    EXPECT_EQ(g->symb_op[1], "-x,-y,-z,+1");
    g = Shub("4", "2a,b,c;0,0,0");
    EXPECT_EQ(g->multip, 4);
    EXPECT_EQ(g->mat_from_std, "2a,b,c;0,0,0");
    g = Shub("4::a,b,c;1/4,0,0", "2a,b,c;0,0,0");
    EXPECT_EQ(g->multip, 2);
    EXPECT_EQ(g->setting, "a,b,c;1/4,0,0");

    // ToStandard: Setting leads to the standard setting, its inverse is
    // applied (also over a "::" text), and Setting is kept as passed.
    g = Shub("4::a,b,c;1/4,0,0", "a/2,b,c;1/8,0,0  ", std::nullopt, std::nullopt, true);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(g->mat2std_shu, "a/2,b,c;1/8,0,0  ");
    EXPECT_EQ(g->mat_from_std, "2a,b,c;-1/4,0,0");
    EXPECT_EQ(g->multip, 4);
    EXPECT_EQ(g->mat2std, "a/2,b,c;1/8,0,0");
    // ToStandard without Setting is ignored.
    g = Shub("4::a,b,c;1/4,0,0", std::nullopt, std::nullopt, std::nullopt, true);
    EXPECT_EQ(g->setting, "a,b,c;1/4,0,0");
    EXPECT_EQ(g->mat2std_shu, "       ");

    // The notation of the symbols; time items always.
    g = Shub("4", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "x1x2x3_more");
    EXPECT_EQ(g->symb_op[1], "-x1,-x2,-x3,+1");

    // A failed transformation: the group stays in its database setting with
    // the setting texts, the symbols are not written.
    g = Shub("4 :: -a,b,c;0,0,0");
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, "The determinant of the transformation matrix should be positive");
    EXPECT_EQ(g->setting, "-a,b,c;0,0,0 ");
    EXPECT_EQ(g->mat_from_std, "-a,b,c;0,0,0 ");
    EXPECT_EQ(g->symb_op, (std::vector<std::string>{"", ""}));
    EXPECT_FALSE(mdb_loaded());
    g = Shub("4 ::");
    EXPECT_EQ(Lib_Error.ierr, 1);

    // KeepDB: its presence counts, not its value.
    g = Shub("4", std::nullopt, false);
    EXPECT_TRUE(mdb_loaded());
    g = Shub("4", std::nullopt, true);
    EXPECT_TRUE(mdb_loaded());
    g = Shub("0", std::nullopt, false);
    EXPECT_TRUE(mdb_loaded());
    g = Shub("4");
    EXPECT_FALSE(mdb_loaded());
    Deallocate_Magnetic_DBase();
}

TEST(DbaseMagnetic, ArgumentsAndKinds) {
    Use_Folder("");
    std::unique_ptr<SPG_TYPE> g = std::make_unique<SPG_TYPE>();
    Set_SpaceGroup_DBase("   ", "shubn", g);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, "Set_SpaceGroup_DBase@GSPACEGROUPS: Argument not valid to set Space Group!");
    EXPECT_FALSE(g);
    for (const char* mode : {"xyz", "shub", ""}) {
        g = std::make_unique<SPG_TYPE>();
        Set_SpaceGroup_DBase("4", mode, g);
        EXPECT_EQ(Lib_Error.msg, "Set_SpaceGroup_DBase@GSPACEGROUPS: Argument not valid to set Space Group!")
            << mode;
        EXPECT_FALSE(g) << mode;
    }
    Set_SpaceGroup_DBase("4", "Shubnikov", g);
    ASSERT_TRUE(g);
    EXPECT_EQ(Group_Kind_Name(*g), "spg_type");
    EXPECT_EQ(g->numshu, 4);
    // The superspace kind, here without a database folder.
    setenv("VANTELO_DB", "/nonexistent/vtlo/ssg", 1);
    Set_SpaceGroup_DBase("1", "SUPERspace", g);
    ASSERT_TRUE(g);
    EXPECT_EQ(Group_Kind_Name(*g), "superspacegroup_type");
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(g->multip, 0);
    unsetenv("VANTELO_DB");
}

TEST(DbaseMagnetic, ChangedDatabaseCopy) {
    Changed_Copy db("changed");
    // P-1 (2.4): the inversion at (1/2,0,1/2), centre (1/4,0,1/4).
    db.Line(db.Site1("2.4") + 2) = Position("1 0 1 2", Minus_I, Plus_I);
    // P-1' (2.6): the primed inversion at (1/2,0,1/2).
    db.Line(db.Site1("2.6") + 2) = Position("1 0 1 2", Minus_I, Minus_I);
    // P2 (3.1): a multiplicity the positions do not fill.
    {
        std::string& l = db.Line(db.Site1("3.1"));
        l = "2 3" + l.substr(3);
    }
    // P2/m (10.42): a fifth position (odd count with a centre).
    {
        const std::size_t s = db.Site1("10.42");
        std::string& l = db.Line(s);
        l = "5 5" + l.substr(3);
        db.Insert(s + 5, db.Line(s + 1));
    }
    // P2.1' (3.2): another UNI symbol in the database than in the table.
    {
        std::string& l = db.Line(db.Header("3.2"));
        const std::size_t p = l.find("\"P2.1'\"");
        ASSERT_NE(p, std::string::npos) << l;
        l.replace(p, 7, "\"P2.1X\"");
    }
    db.Save();
    Use_Folder(db.Dir());

    std::unique_ptr<SPG_TYPE> g = Shub("4");
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(g->centred, 0);
    EXPECT_EQ(g->centre, Padded("Centrosymmetric (-1 not @the origin), centre at: [ 1/4 0 1/4 ]", 110));
    EXPECT_EQ(g->centre.size(), 110u);
    EXPECT_EQ(g->numops, 1);
    EXPECT_TRUE(Rational_Equal(g->centre_coord[0], RATIONAL{1, 4}));
    EXPECT_TRUE(Rational_Equal(g->centre_coord[2], RATIONAL{1, 4}));
    // Positions keep the denominators of the file.
    EXPECT_EQ(g->op[1].mat(1, 4).denominator, 2);

    g = Shub("6");
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(g->centred, 1);
    EXPECT_EQ(g->anticentred, 0);
    EXPECT_EQ(g->centre, Padded("Non-centrosymmetric, Anti-centric with -1' @ : [ 1/4 0 1/4 ]", 95));
    EXPECT_EQ(g->centre.size(), 95u);

    g = Shub("8");
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg,
              "Set_SpaceGroup_DBase@GSPACEGROUPS: the operator counts of magnetic group 8 do not agree: 2 positions "
              "and 0 centring vectors for multiplicity 3");
    EXPECT_FALSE(mdb_loaded());

    g = Shub("49");
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(g->multip, 5);
    EXPECT_EQ(g->centred, 2);
    EXPECT_EQ(g->numops, 2);

    testing::internal::CaptureStdout();
    g = Shub("9");
    g = Shub("P2.1X");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g->numshu, 9);
    EXPECT_EQ(out, " Warning! two different values of UNI symbol: P2.1'  <=>  P2.1X\n"
                   " Warning! two different values of UNI symbol: P2.1'  <=>  P2.1X\n");
    Use_Folder("");
}
