// The twin-law reader of the older diffractometer module: keyword lines from
// lines in memory and from a unit, its failures and its edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "legacy/geometry/vtlo_diffractometer_geometry.h"
#include "legacy/geometry/vtlo_geometry_calc.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/runtime/vtlo_units.h"

#include <unistd.h>

using namespace vtlo_legacy;

namespace {

FILE_LIST_TYPE Lines(const std::vector<std::string>& text) {
    FILE_LIST_TYPE list;
    list.lines = text;
    list.line_count = static_cast<int32_t>(text.size());
    return list;
}

// What one read left behind, copied out of the module's error state so that later reads cannot
// change it.
struct Read_Result {
    TWIN_LAW_TYPE twin;
    bool done = false;
    bool error = false;
    std::string message;
};

Read_Result Read(const std::vector<std::string>& text) {
    Read_Result r;
    // A count no read produces. If it is still -5 afterwards, the reader gave up before storing
    // its own count.
    r.twin.N_Domains = -5;  // what the record held before
    Sxtal_Geom_Error = false;
    Sxtal_Geom_Message.Clear();
    const FILE_LIST_TYPE list = Lines(text);
    Read_Twin_Law_Input(r.twin, r.done, std::nullopt, &list);
    // Copied before the flag is cleared again; the reader sets the flag on failure, and a stale
    // one would look like a failure of the next read.
    r.error = Sxtal_Geom_Error;
    r.message = std::string(Sxtal_Geom_Message.Trimmed());
    Sxtal_Geom_Error = false;
    return r;
}

void Expect_Near(const Sxtal_Mat3& a, const Sxtal_Mat3& b, float tol = 2e-6f) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(a(i, j), b(i, j), tol) << i << "," << j;
}

const Sxtal_Mat3 Id = Sxtal_Mat3::Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});

TEST(SxtalTwinRead, OutcomeTable) {
    // A bad line stops the read with the count still -5, while a missing type is found only after
    // the count is stored, hence 2 in that row. The type is stored before it is judged, so the
    // illegal 7 remains in the record. Keywords are case sensitive: the lower case matrix line
    // adds no domain. In the TWIN_end row the illegal type 9 that follows is not reached.
    const struct {
        const char* name;
        std::vector<std::string> lines;
        bool done, error;
        int32_t kind, domains;
        const char* message;
    } rows[] = {
        {"empty", {}, true, false, 0, 0, ""},
        {"comments and lower case", {"! a", "   # b", "twin_mat 1 0 0 0 1 0 0 0 1", ""}, true, false, 0, 0, ""},
        {"one matrix, no type", {"TWIN_mat 0 1 0 1 0 0 0 0 1"}, true, false, 0, 1, ""},
        {"two matrices, no type", {"TWIN_mat 0 1 0 1 0 0 0 0 1", "TWIN_mat 1 0 0 0 1 0 0 0 1"}, false, true, 0, 2,
         " => Error: The type of twin is unknown! TWIN_typ not given!"},
        {"type 4 alone", {"TWIN_typ 4"}, true, false, 4, 1, ""},
        {"type 4, two rotations", {"TWIN_typ 4", "TWIN_rot 0 0 1 90", "  TWIN_rot 1 1 0 180"}, true, false, 4, 3, ""},
        {"type 4 after two domains", {"TWIN_mat 1 0 0 0 1 0 0 0 1", "TWIN_mat 1 0 0 0 1 0 0 0 1", "TWIN_typ 4",
                                      "TWIN_rot 0 0 1 60"}, true, false, 4, 2, ""},
        {"TWIN_end stops", {"TWIN_typ 1", "TWIN_mat 1 0 0 0 1 0 0 0 1", "TWIN_end", "TWIN_typ 9"}, true, false, 1, 1, ""},
        {"rotation short of its angle", {"TWIN_typ 4", "TWIN_rot 0 0 1"}, false, true, 4, -5,
         " => Error reading the TWIN law file, item: TWIN_rot"},
        {"bad type text", {"TWIN_typ four"}, false, true, 0, -5, " => Error reading the TWIN law file, item: TWIN_typ"},
        {"illegal type", {"TWIN_typ 7"}, false, true, 7, -5, " => Illegal TWIN_typ: It should be 1, 2, 3 or 4!"},
        {"bad uma", {"TWIN_typ 4", "TWIN_uma 10 x 30"}, false, true, 4, -5,
         " => Error reading the TWIN law file, item: TWIN_uma"},
        {"short matrix", {"TWIN_typ 1", "TWIN_mat 1 0 0 0 1 0 0 0"}, false, true, 1, -5,
         " => Error reading the TWIN law file, item: TWIN_mat"},
    };
    for (const auto& row : rows) {
        const Read_Result r = Read(row.lines);
        EXPECT_EQ(r.done, row.done) << row.name;
        EXPECT_EQ(r.error, row.error) << row.name;
        EXPECT_EQ(r.message, row.message) << row.name;
        EXPECT_EQ(r.twin.Twin_Kind, row.kind) << row.name;
        EXPECT_EQ(r.twin.N_Domains, row.domains) << row.name;
    }
}

TEST(SxtalTwinRead, NamesAndMatrices) {
    Read_Result r = Read({});
    // The name field is 80 characters wide: 9 for " No-name " and 71 blanks.
    EXPECT_EQ(r.twin.Law_Name.Str(), " No-name " + std::string(71, ' '));
    for (const auto& m : r.twin.Dom_Matrix) EXPECT_EQ(m, Id);
    // The keyword is the eight characters TWIN_nam and the name is whatever follows, so the extra
    // "e" becomes part of it. Blanks before the keyword are dropped, those after it are kept.
    EXPECT_EQ(Read({"TWIN_name spinel"}).twin.Law_Name.Trimmed(), "e spinel");
    EXPECT_EQ(Read({"   TWIN_nam  Law A"}).twin.Law_Name.Trimmed(), "  Law A");

    r = Read({"TWIN_typ 4", "TWIN_rot 0 0 1 90", "TWIN_rot 1 1 0 180"});
    EXPECT_EQ(r.twin.Dom_Matrix[0], Id);
    Expect_Near(r.twin.Dom_Matrix[1], Sxtal_Mat3::Rows({{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}));
    // A half turn about [1 1 0] swaps x and y and reverses z.
    Expect_Near(r.twin.Dom_Matrix[2], Sxtal_Mat3::Rows({{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}));
    // The axis is stored as given, not scaled to unit length.
    EXPECT_EQ(r.twin.Dom_Axis[2], (Sxtal_Vec3{1, 1, 0}));
    EXPECT_EQ(r.twin.Dom_Angle[2], 180.0f);
    // The inverse of a rotation is its transpose. The comparison is exact, so an inverse computed
    // in another way could fail by rounding.
    for (int k = 1; k <= 2; ++k)
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) EXPECT_EQ(r.twin.Dom_Inverse[k](i, j), r.twin.Dom_Matrix[k](j, i));

    // A later type 4 restarts the count: its rotation lands in domain 2.
    r = Read({"TWIN_mat 2 0 0 0 2 0 0 0 2", "TWIN_mat 3 0 0 0 3 0 0 0 3", "TWIN_typ 4", "TWIN_rot 0 0 1 60"});
    // Only the count goes back, to 1; domain 1 keeps the matrix read earlier, and the rotation
    // overwrites the second one. Its first element is cos 60 = 0.5.
    EXPECT_EQ(r.twin.Dom_Matrix[0](1, 1), 2.0f);
    EXPECT_NEAR(r.twin.Dom_Matrix[1](1, 1), 0.5f, 1e-6f);

    // A singular matrix has the zero inverse; a "/" leaves the rest as it was.
    r = Read({"TWIN_typ 1", "TWIN_mat 1 0 0 0 0 0 0 0 1", "TWIN_mat 0 1 0 1 0 0 /"});
    EXPECT_EQ(r.twin.Dom_Inverse[0], Sxtal_Mat3{});
    // The three values after the slash are 0 0 1 because each matrix starts as the identity.
    EXPECT_EQ(r.twin.Dom_Matrix[1], Sxtal_Mat3::Rows({{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}}));
    EXPECT_TRUE(r.done);
}

TEST(SxtalTwinRead, UmaAxisAndAngleRebuildTheMatrix) {
    // The half turn {0, 180, 0} is the awkward case: its matrix is symmetric, so the axis cannot
    // come from differences of opposite elements.
    const std::vector<std::array<float, 3>> angles = {{30, 0, 0}, {0, 180, 0}, {0, 0, 90}, {10, 20, 30}, {-40, 75, 160}};
    std::vector<std::string> lines = {"TWIN_typ 4"};
    for (const auto& a : angles)
        lines.push_back("TWIN_uma " + std::to_string(a[0]) + " " + std::to_string(a[1]) + " " + std::to_string(a[2]));
    lines.push_back("TWIN_uma 5 6 /");  // a1 and a2 read, a3 kept from the line before
    const Read_Result r = Read(lines);
    ASSERT_TRUE(r.done);
    // Five angle lines, the line with the slash and the identity as domain 1 make 7.
    ASSERT_EQ(r.twin.N_Domains, static_cast<int32_t>(angles.size()) + 2);
    for (int32_t n = 2; n <= r.twin.N_Domains; ++n) {
        const auto k = static_cast<std::size_t>(n - 1);
        // Going from matrix to axis and angle and back adds rounding, so the tolerance is ten
        // times the default.
        Expect_Near(Legacy_Rot_Matrix_Axis(r.twin.Dom_Axis[k], r.twin.Dom_Angle[k]), r.twin.Dom_Matrix[k], 2e-5f);
    }
    // Index 6 is domain 7, the line with the slash; its third angle is the 160 of the last entry
    // in angles.
    Expect_Near(r.twin.Dom_Matrix[angles.size() + 1], Get_Rotation_Matrix_XYZ({5, 6, 160}));
}

TEST(SxtalTwinRead, FortyNineDomainsRefused) {
    // 48 matrices fill the record exactly; the 49th is refused and, as with a bad line, no count
    // is stored.
    std::vector<std::string> lines = {"TWIN_typ 1"};
    for (int k = 0; k < 48; ++k) lines.push_back("TWIN_mat 1 0 0 0 1 0 0 0 1");
    Read_Result r = Read(lines);
    EXPECT_TRUE(r.done);
    EXPECT_EQ(r.twin.N_Domains, 48);
    lines.push_back("TWIN_mat 1 0 0 0 1 0 0 0 1");
    r = Read(lines);
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.message, " => Error: more than 48 domains in the twin law");
    EXPECT_EQ(r.twin.N_Domains, -5);
}

TEST(SxtalTwinRead, FromAUnitAndFromNothing) {
    const auto path = std::filesystem::temp_directory_path() / ("twin_" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(path);
        out << "! law\n  TWIN_typ 4\nTWIN_rot 0 0 1 90\nTWIN_end\nafter the law\n";
    }
    int32_t unit = 0;
    ASSERT_TRUE(vtlo::Open_Free_Unit(path.string(), vtlo::Unit_Action::Read, unit).ok());
    TWIN_LAW_TYPE twin;
    bool done = false;
    // Type 7 would make the read fail, so success below shows that the unit wins when both sources
    // are given.
    const FILE_LIST_TYPE ignored = Lines({"TWIN_typ 7"});
    Sxtal_Geom_Error = false;
    Read_Twin_Law_Input(twin, done, unit, &ignored);
    EXPECT_TRUE(done);
    EXPECT_FALSE(Sxtal_Geom_Error);
    EXPECT_EQ(twin.N_Domains, 2);
    std::string next;
    ASSERT_TRUE(vtlo::Read_Line(unit, next).ok());
    // The reader stops right after TWIN_end, which leaves the unit at the next line for whoever
    // reads on.
    EXPECT_EQ(next, "after the law");
    vtlo::Close_Unit(unit);
    std::filesystem::remove(path);

    // Neither a unit nor a list counts as empty input: the read succeeds and the count of 2 from
    // the read above is replaced by 0.
    Read_Twin_Law_Input(twin, done);
    EXPECT_TRUE(done);
    EXPECT_EQ(twin.N_Domains, 0);
}

}  // namespace
