// Files that the older structure-geometry module names itself, in the
// working folder: the default soft-restraints file and the debug file of the
// setting change on unit 93.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/geometry/vtlo_geometry_calc.h"
#include "legacy/runtime/vtlo_units.h"

using namespace vtlo_legacy;

namespace {

// Checks the files the module opens under names of its own, and that each is closed again after
// use. Those names are relative, so the fixture gives each test a temporary working folder and
// restores the old one afterwards. Two_Atoms feeds the restraints listing and Doubled feeds the
// change of setting. Unit 93 is shared by the whole process, so a test that occupies it must close
// it again.
std::string First_Line(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::string line;
    std::getline(in, line);
    return line;
}

// Runs each test inside a folder of its own.
class GeomCalcFiles : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        // The process id and test name keep parallel runs apart; a folder left over from an
        // aborted run is removed before use.
        dir_ = std::filesystem::temp_directory_path() / ("geom_calc_files_" + std::to_string(getpid()) + "_" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // The folder is left before it is deleted, so the process never stands in a removed
        // directory.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path old_, dir_;
};

struct Structure {
    SPACE_GROUP_TYPE spg;
    LEGACY_CELL_TYPE cell;
    ATOM_LIST_TYPE atoms;
};

Structure Two_Atoms() {
    Structure s;
    Legacy_Set_SpaceGroup("P 1", s.spg);
    Legacy_Set_Crystal_Cell({4.0f, 4.0f, 4.0f}, {90.0f, 90.0f, 90.0f}, s.cell, "AC");
    Legacy_Allocate_Atom_List(2, s.atoms);
    s.atoms.atoms(1).label = "Fe1";
    s.atoms.atoms(2).label = "O1";
    // Half of the 4.0 edge puts O1 2.0 from Fe1, within the 2.5 limit the test uses.
    s.atoms.atoms(2).x = {0.5f, 0.0f, 0.0f};
    return s;
}

TEST_F(GeomCalcFiles, RestraintFileNames) {
    Structure s = Two_Atoms();
    const int32_t unit = vtlo::Free_Unit();
    // no name, or a blank one: the default name in the working folder
    for (const std::optional<std::string_view> name : {std::optional<std::string_view>(), std::optional<std::string_view>("   ")}) {
        // Removing the file makes the second pass prove that it was written anew.
        std::filesystem::remove("VTLO_Restraints.tmdx");
        List_Distances_Restraints(2.5f, 0.0f, s.cell, s.spg, s.atoms, std::nullopt, unit, std::nullopt, name);
        EXPECT_FALSE(Geom_Calc_Error);
        // The caller only supplies a free unit number; the routine opens and closes it.
        EXPECT_FALSE(vtlo::Unit_Connected(unit));
        EXPECT_EQ(First_Line("VTLO_Restraints.tmdx"),
                  " FILE with lines for soft distance and angle constraints (restraints).");
    }
    // a name is used as given, less its trailing blanks; an existing file is replaced
    { std::ofstream("mine.tmdx") << "old text\n"; }
    List_Distances_Restraints(2.5f, 0.0f, s.cell, s.spg, s.atoms, std::nullopt, unit, std::nullopt,
                              std::string_view("mine.tmdx  "));
    EXPECT_FALSE(Geom_Calc_Error);
    EXPECT_EQ(First_Line("mine.tmdx"), " FILE with lines for soft distance and angle constraints (restraints).");
    std::ifstream in("mine.tmdx");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("old text"), std::string::npos);
    // O1 at 0.5 and its image at -0.5 are both 2.0 from Fe1. In 1.455 the 1 is the operator and
    // 455 the translation, where 5 means none, so this is one cell back along a.
    EXPECT_NE(text.find("DFIX   2.00000  0.00000  Fe1  O1_1.455\n"), std::string::npos);
}

// One atom of P 1 at the origin, carried into the cell doubled along a.
struct Setting {
    NS_SPACE_GROUP_TYPE spg;
    ATOM_EQUIV_LIST_TYPE equiv;
    Geom_Mat3 mat;
};

Setting Doubled() {
    Setting s;
    SPACE_GROUP_TYPE p1;
    Legacy_Set_SpaceGroup("P 1", p1);
    // Only the diagonal is set, which relies on a new Geom_Mat3 being zero elsewhere.
    for (int i = 1; i <= 3; ++i) s.mat(i, i) = i == 1 ? 2.0f : 1.0f;
    Setting_Change_NonConv(s.mat, {0.0f, 0.0f, 0.0f}, p1, s.spg);
    s.equiv.num_atoms = 1;
    s.equiv.atoms.Allocate(1);
    ATOM_EQUIV_TYPE& a = s.equiv.atoms(1);
    a.mult = 1;
    a.labels.Allocate(1);
    a.labels(1) = "Fe1_1";
    a.positions.Allocate(3, 1);
    return s;
}

TEST_F(GeomCalcFiles, DebugFileReplacedAndClosed) {
    { std::ofstream("morvane_debug.lis") << "old text\n"; }
    Setting s = Doubled();
    ATOM_LIST_TYPE out;
    Reset_Geom_Calc_Error();
    // The last argument switches the debug file on; the missing kind is passed as nullopt.
    Change_Setting_SG(s.spg, s.equiv, s.mat, {0.0f, 0.0f, 0.0f}, out, std::nullopt, true);
    EXPECT_FALSE(Geom_Calc_Error);
    EXPECT_FALSE(vtlo::Unit_Connected(93));
    ASSERT_EQ(out.num_atoms, 1);
    EXPECT_EQ(out.atoms(1).label.Trimmed(), "Fe1");
    // The doubled cell holds the atom twice, and the label loses its "_1" suffix.
    EXPECT_EQ(out.atoms(1).mult, 2);
    std::ifstream in("morvane_debug.lis");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "  Debugging MORVANE calculations  ");
    EXPECT_EQ(lines[3], "   1  Atom: Fe1                  at (  0.0000  0.0000  0.0000) trasform to (  0.0000  0.0000  0.0000)");
    // One old a translation is half of the new a, hence 0.5 for the second copy.
    EXPECT_EQ(lines[4], "   2  Atom: Fe1                  at (  0.0000  0.0000  0.0000) trasform to (  0.5000  0.0000  0.0000)");
}

TEST_F(GeomCalcFiles, DebugUnitInUseIsNotTakenOver) {
    // Occupies the unit the debug file needs, so the call has to fail without disturbing this
    // connection.
    ASSERT_TRUE(vtlo::Open_Unit(93, "mine.txt", vtlo::Unit_Action::Overwrite).ok());
    Setting s = Doubled();
    ATOM_LIST_TYPE out;
    Reset_Geom_Calc_Error();
    Change_Setting_SG(s.spg, s.equiv, s.mat, {0.0f, 0.0f, 0.0f}, out, std::nullopt, true);
    EXPECT_TRUE(Geom_Calc_Error);
    EXPECT_EQ(Geom_Calc_Message.Trimmed(), " => The debug file could not be written: morvane_debug.lis");
    // The refusal leaves the atom list empty instead of partly filled.
    EXPECT_EQ(out.num_atoms, 0);
    EXPECT_EQ(vtlo::Unit_File_Name(93), "mine.txt");
    EXPECT_FALSE(std::filesystem::exists("morvane_debug.lis"));
    vtlo::Close_Unit(93);
    // without the switch no file is made and the unit is not needed
    ASSERT_TRUE(vtlo::Open_Unit(93, "mine.txt", vtlo::Unit_Action::Overwrite).ok());
    Reset_Geom_Calc_Error();
    Change_Setting_SG(s.spg, s.equiv, s.mat, {0.0f, 0.0f, 0.0f}, out);
    EXPECT_FALSE(Geom_Calc_Error);
    EXPECT_EQ(out.num_atoms, 1);
    EXPECT_FALSE(std::filesystem::exists("morvane_debug.lis"));
    vtlo::Close_Unit(93);
}

}  // namespace
