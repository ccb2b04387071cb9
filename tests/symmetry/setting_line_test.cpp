// Groups from keyword lines (Set_SpaceGroup_From_Line): the keyword, the
// argument, the setting after "::", the dispatch to Set_SpaceGroup or
// Set_SpaceGroup_DBase, and the echo lines, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "tests/support/ssg_groups_fixture.h"

using namespace vtlo;

namespace {

struct Result {
    std::unique_ptr<SPG_TYPE> g;
    std::string out;
};

Result From_Line(const std::string& line, bool request) {
    Result r;
    testing::internal::CaptureStdout();
    if (request)
        Set_SpaceGroup_From_Line(line, r.g, false);
    else
        Set_SpaceGroup_From_Line(line, r.g);
    r.out = testing::internal::GetCapturedStdout();
    return r;
}

std::string Echo(const std::string& a) { return "   Strs: " + a + "\n"; }

}  // namespace

TEST(SettingFromLine, Table) {
    unsetenv("MERIDEX");
    unsetenv("VANTELO_DB");
    const std::string ssg = Ssg_Groups_Folder().Dir();
    struct Case {
        std::string line;
        bool request;
        std::string out;        // the echo lines
        int32_t ierr;
        std::string msg;        // when ierr is 1
        std::string kind;       // "spg_type" or "superspacegroup_type", "" no group
        int32_t number;         // numspg, or numshu of a magnetic database group (numspg 0)
        int32_t multip;
        std::string setting;    // the group's setting text
    };
    const std::string bad_shub = " => The BNS/UNI/OG symbol: 14.75 is illegal! ";
    const Case cases[] = {
        // The Part's examples.
        {"SPGR P 21/c", false, Echo("SPGR P 21/c") + Echo("P 21/c"), 0, "", "spg_type", 14, 4, ""},
        {"spgr 14", false, Echo("spgr 14") + Echo("14"), 0, "", "spg_type", 14, 4, ""},
        {"SHUB 14.75 :: a,b,c;0,0,0", true, Echo("SHUB 14.75 :: a,b,c;0,0,0"), 1, bad_shub, "spg_type", 0, 0, ""},
        {"SHUB 14.75 :: a,b,c;0,0,0", false, Echo("SHUB 14.75 :: a,b,c;0,0,0"), 1, bad_shub, "spg_type", 0, 0, ""},
        // A line beginning with a blank, an unknown keyword and UNI are handed on whole.
        {" 14", false, Echo(" 14") + Echo(" 14"), 0, "", "spg_type", 14, 4, ""},
        {"UNI P2_1/c.1", false, Echo("UNI P2_1/c.1") + Echo("UNI P2_1/c.1"), 0, "", "spg_type", 14, 4, ""},
        // SHUB with "::" goes to the database; the setting only on request.
        {"SHUB P2_1/c :: a,b,c;1/4,0,0", true, Echo("SHUB P2_1/c :: a,b,c;1/4,0,0"), 0, "", "spg_type", 82, 4,
         "a,b,c;1/4,0,0"},
        {"SHUB P2_1/c :: a,b,c;1/4,0,0", false, Echo("SHUB P2_1/c :: a,b,c;1/4,0,0"), 0, "", "spg_type", 82, 4,
         "a,b,c;0,0,0"},
        {"shub 82 ::   2a,b,c;0,0,0   shub", true, Echo("shub 82 ::   2a,b,c;0,0,0   shub"), 0, "", "spg_type", 82,
         8, "2a,b,c;0,0,0"},
        // Without "::" a SHUB line takes the symbol path, with its suffix,
        // which no reading of a symbol takes whole (the number was read and
        // the suffix passed over: space group 14, not magnetic group 14).
        {"SHUB 14", false,
         Echo("SHUB 14") + Echo("14  shub") +
             " ERROR: Set_SpaceGroup@GSPACEGROUPS: Neither a space-group symbol nor a Hall symbol: 14  shub\n",
         1, "Set_SpaceGroup@GSPACEGROUPS: Neither a space-group symbol nor a Hall symbol: 14  shub", "", 0, 0, ""},
        // Texts that name a group only with their blanks removed, and one
        // that names none, as Ombrix's users write them.
        {"SPGR P212121", false, Echo("SPGR P212121") + Echo("P212121"), 0, "", "spg_type", 19, 4, ""},
        {"SPGR P2(1)2(1)2(1)", false,
         Echo("SPGR P2(1)2(1)2(1)") + Echo("P2(1)2(1)2(1)") +
             " ERROR: Set_SpaceGroup@GSPACEGROUPS: Neither a space-group symbol nor a Hall symbol: P2(1)2(1)2(1)\n",
         1, "Set_SpaceGroup@GSPACEGROUPS: Neither a space-group symbol nor a Hall symbol: P2(1)2(1)2(1)", "", 0, 0,
         ""},
        // A failed Set_SpaceGroup keeps its error; no transformation runs.
        {"SPGR q 9 :: a,b,c;0,0,0", true, "", 1, "", "", 0, 0, ""},
        // Superspace lines: a setting written with "d" is taken on request
        // only, one written with "a1" always; with an integer designation
        // both need the request.
        {"SSG 2.1.1.1 :: a,b,c,d;0,0,0,1/4", true, Echo("SSG 2.1.1.1 :: a,b,c,d;0,0,0,1/4"), 0, "",
         "superspacegroup_type", 1, 2, "a,b,c,d;0,0,0,1/4"},
        {"SSG 2.1.1.1 :: a,b,c,d;0,0,0,1/4", false, Echo("SSG 2.1.1.1 :: a,b,c,d;0,0,0,1/4"), 0, "",
         "superspacegroup_type", 1, 2, "a,b,c,d;0,0,0,0"},
        {"SUPER 2.1.1.1 :: a1,a2,a3,a4;0,0,0,1/4", false, Echo("SUPER 2.1.1.1 :: a1,a2,a3,a4;0,0,0,1/4"), 0, "",
         "superspacegroup_type", 1, 2, "a1,a2,a3,a4;0,0,0,1/4"},
        {"SSPG 1 :: a1,a2,a3,a4;0,0,0,1/4", false, Echo("SSPG 1 :: a1,a2,a3,a4;0,0,0,1/4"), 0, "",
         "superspacegroup_type", 1, 2, "a,b,c,d;0,0,0,0"},
        {"SSPG 1 :: a1,a2,a3,a4;0,0,0,1/4", true, Echo("SSPG 1 :: a1,a2,a3,a4;0,0,0,1/4"), 0, "",
         "superspacegroup_type", 1, 2, "a1,a2,a3,a4;0,0,0,1/4"},
    };
    setenv("VANTELO_DB", ssg.c_str(), 1);
    for (const Case& c : cases) {
        // The database groups of the magnetic kind come from the shipped file.
        if (c.kind != "superspacegroup_type")
            unsetenv("VANTELO_DB");
        else
            setenv("VANTELO_DB", ssg.c_str(), 1);
        Result r = From_Line(c.line, c.request);
        const std::string what = c.line + (c.request ? " (request)" : "");
        EXPECT_EQ(Lib_Error.ierr, c.ierr) << what << ": " << Lib_Error.msg;
        if (c.ierr != 0 && !c.msg.empty()) {
            EXPECT_EQ(Lib_Error.msg, c.msg) << what;
        }
        if (!c.out.empty()) {
            EXPECT_EQ(r.out, c.out) << what;
        }
        if (c.kind.empty()) {
            EXPECT_FALSE(r.g) << what;
            continue;
        }
        ASSERT_TRUE(r.g) << what;
        EXPECT_EQ(Group_Kind_Name(*r.g), c.kind) << what;
        EXPECT_EQ(r.g->numspg != 0 ? r.g->numspg : r.g->numshu, c.number) << what;
        EXPECT_EQ(r.g->multip, c.multip) << what;
        if (!c.setting.empty()) {
            EXPECT_EQ(r.g->setting, c.setting) << what;
        }
    }
    unsetenv("VANTELO_DB");
}

TEST(SettingFromLine, SymbolPathSettingAndFailure) {
    unsetenv("MERIDEX");
    unsetenv("VANTELO_DB");
    // The symbol path applies the setting after "::" on request.
    Result r = From_Line("SPGR P -1 :: a,b,c;1/4,1/4,1/4", true);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(r.out, Echo("SPGR P -1 :: a,b,c;1/4,1/4,1/4") + Echo("P -1"));
    EXPECT_EQ(r.g->centred, 0);
    EXPECT_EQ(r.g->setting, "a,b,c;1/4,1/4,1/4");
    // Without the request the text after "::" is dropped.
    r = From_Line("SPGR P -1 :: a,b,c;1/4,1/4,1/4", false);
    EXPECT_EQ(r.g->centred, 2);

    // The failure of Set_SpaceGroup is printed and stays; the setting step
    // does not run on the failed group.
    r = From_Line("SPGR q 9 :: a,b,c;0,0,0", true);
    EXPECT_EQ(Lib_Error.ierr, 1);
    const std::string msg = Lib_Error.msg;
    EXPECT_FALSE(msg.empty());
    EXPECT_EQ(r.out, Echo("SPGR q 9 :: a,b,c;0,0,0") + Echo("q 9") + " ERROR: " + msg + "\n");
    std::unique_ptr<SPG_TYPE> direct;
    Set_SpaceGroup("q 9 ", direct);
    EXPECT_EQ(Lib_Error.msg, msg);
    EXPECT_EQ(static_cast<bool>(direct), static_cast<bool>(r.g));

    // A line beginning with "::" has an empty designation.
    r = From_Line(":: a,b,c;0,0,0", true);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(r.out.rfind(Echo(":: a,b,c;0,0,0") + Echo(""), 0), 0u) << r.out;
}
