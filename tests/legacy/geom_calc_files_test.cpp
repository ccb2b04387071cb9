// Files that the older structure-geometry module names itself, in the
// working folder: the default soft-restraints file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "vtlo_geometry_calc.h"
#include "vtlo_legacy_space_groups.h"
#include "vtlo_units.h"

using namespace vtlo_legacy;

namespace {

// A missing file gives an empty string, so a comparison with the expected heading fails instead of
// throwing.
std::string First_Line(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::string line;
    std::getline(in, line);
    return line;
}

// Runs each test inside a folder of its own.
class GeomCalcFiles : public ::testing::Test {
protected:
    // The process id and the test name keep test programs running side by side apart. The old
    // working folder is saved before the change, and leftovers of an earlier run are deleted so
    // that no stale file can satisfy a test.
    void SetUp() override {
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() / ("geom_calc_files_" + std::to_string(getpid()) + "_" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // Leaves the folder before deleting it, as the process would otherwise stand in a folder
        // that no longer exists.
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

// A cubic cell of edge 4 with the second atom at x = 0.5, so the atoms are 0.5 * 4 = 2 apart,
// inside the limit of 2.5 used below. The first atom keeps its default position.
Structure Two_Atoms() {
    Structure s;
    Legacy_Set_SpaceGroup("P 1", s.spg);
    Legacy_Set_Crystal_Cell({4.0f, 4.0f, 4.0f}, {90.0f, 90.0f, 90.0f}, s.cell, "AC");
    Legacy_Allocate_Atom_List(2, s.atoms);
    s.atoms.atoms(1).label = "Fe1";
    s.atoms.atoms(2).label = "O1";
    s.atoms.atoms(2).x = {0.5f, 0.0f, 0.0f};
    return s;
}

TEST_F(GeomCalcFiles, RestraintFileNames) {
    Structure s = Two_Atoms();
    const int32_t unit = vtlo::Free_Unit();
    // no name, or a blank one: the default name in the working folder
    for (const std::optional<std::string_view> name : {std::optional<std::string_view>(), std::optional<std::string_view>("   ")}) {
        // Without this, the second pass could succeed on the file written by the first.
        std::filesystem::remove("VTLO_Restraints.tmdx");
        List_Distances_Restraints(2.5f, 0.0f, s.cell, s.spg, s.atoms, std::nullopt, unit, std::nullopt, name);
        EXPECT_FALSE(Geom_Calc_Error);
        // The unit number belongs to the caller, but the function must close the file itself, or
        // the next call could not use the number again.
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
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("old text"), std::string::npos);
    // The image of O1 at x = -0.5 is also 2 away from Fe1. It is listed with a suffix that tells
    // it from the atom in the cell.
    EXPECT_NE(text.find("DFIX   2.00000  0.00000  Fe1  O1_1.455\n"), std::string::npos);
}

}  // namespace
