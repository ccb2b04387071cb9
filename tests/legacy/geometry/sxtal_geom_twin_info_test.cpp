// The twin-law listing of the older diffractometer module and the final
// matrices it completes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/geometry/vtlo_diffractometer_geometry.h"
#include "legacy/geometry/vtlo_geometry_calc.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/runtime/vtlo_units.h"

#include <unistd.h>

using namespace vtlo_legacy;

namespace {

// Parses the lines in memory, with no unit, into a twin law. EXPECT_TRUE is not fatal, so a failed
// read is reported but the record is still returned and the test goes on with it.
TWIN_LAW_TYPE Law(const std::vector<std::string>& text) {
    FILE_LIST_TYPE list;
    list.lines = text;
    list.line_count = static_cast<int32_t>(text.size());
    TWIN_LAW_TYPE twin;
    bool done = false;
    Read_Twin_Law_Input(twin, done, std::nullopt, &list);
    EXPECT_TRUE(done);
    return twin;
}

// The listing's lines, and the error state the call left.
std::vector<std::string> List(TWIN_LAW_TYPE& twin, const LEGACY_CELL_TYPE* cell, bool& error) {
    // The process id in the name keeps test processes that run at the same time from writing to
    // the same listing.
    const auto path = std::filesystem::temp_directory_path() / ("twin_info_" + std::to_string(::getpid()) + ".lis");
    int32_t unit = 0;
    EXPECT_TRUE(vtlo::Open_Free_Unit(path.string(), vtlo::Unit_Action::Overwrite, unit).ok());
    // The flag is module state that successful work does not clear, so it is reset before the
    // call, copied out, and reset again to keep one listing's failure out of the next. The message
    // text is left in place, and TypeThreeWithAndWithoutCell reads it afterwards.
    Sxtal_Geom_Error = false;
    Write_Twin_Law_Info(twin, unit, cell);
    error = Sxtal_Geom_Error;
    Sxtal_Geom_Error = false;
    // Closed before the file is read back, so that everything written is in it.
    vtlo::Close_Unit(unit);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove(path);
    return lines;
}

// These four lines put the name at lines[4], the type at lines[5] and the explanation from
// lines[6] on; the tests below index by that.
const std::vector<std::string> Header = {"", "    INFORMATION GIVEN IN THE TWIN-LAW COMMANDS",
                                         "    ------------------------------------------", ""};

// The matrix counts from 1 and the nested array from 0, hence the shift by one. Expected values
// are given row by row.
void Expect_Mat(const Sxtal_Mat3& m, const std::array<std::array<float, 3>, 3>& rows, float tol = 1e-5f) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_NEAR(m(i, j), rows[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)], tol);
}

TEST(SxtalTwinInfo, TypeOneListingLineByLine) {
    TWIN_LAW_TYPE twin = Law({"TWIN_nam Spinel law", "TWIN_typ 1", "TWIN_mat 0 1 0 1 0 0 0 0 -1"});
    bool error = true;
    const auto lines = List(twin, nullptr, error);
    EXPECT_FALSE(error);
    std::vector<std::string> want = Header;
    want.push_back(" => Name of the twin-law:  Spinel law");
    want.push_back(" => Type of the twin-law:  TWIN_typ=1 ");
    for (const char* t : {"         The domains contributing to an observation have indices",
                          "         obtained from the input (h,k,l) by multiplying the vector",
                          "         (hkl) by the matrix P, so (hkl)n = P (hkl) {n=1, ndomains}",
                          "         The domains contributing to each observation are those that",
                          "         give integer indices (hkl)n after applying the matrix P.",
                          "         The new indices are (hkl)n."}) {
        std::string s = t;
        // The explanation is padded with blanks to a fixed width, and getline keeps trailing
        // blanks, so they count in the comparison. The width depends on the type: 70 here, 71, 76
        // and 81 for types 2, 3 and 4.
        s.resize(70, ' ');
        want.push_back(s);
    }
    want.push_back(" => Number of matrices describing the twin-law:   1");
    want.push_back(" => Input matrix for domain Number:   1");
    want.push_back("                      0.00000   1.00000   0.00000");
    want.push_back("                      1.00000   0.00000   0.00000");
    want.push_back("                      0.00000   0.00000  -1.00000");
    want.push_back(" => Final direct and inverse matrices acting on (hkl): ");
    want.push_back(" => Matrices for domain Number:   1");
    // This matrix is its own inverse, but the inverse holds negative zeros that print as -0.00000.
    // A text comparison tells them from 0.00000, so a change in how the inverse is computed can
    // fail here with equal numbers.
    want.push_back("            0.00000   1.00000   0.00000       -0.00000   1.00000   0.00000");
    want.push_back("            1.00000   0.00000   0.00000        1.00000  -0.00000   0.00000");
    want.push_back("            0.00000   0.00000  -1.00000        0.00000   0.00000  -1.00000");
    // Fatal on purpose: the loop below indexes lines by the length of want.
    ASSERT_EQ(lines.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(lines[k], want[k]) << "line " << k + 1;
}

TEST(SxtalTwinInfo, TypeTwoFinalMatrices) {
    TWIN_LAW_TYPE twin = Law({"TWIN_typ 2", "TWIN_mat 2 0 0 0 1 0 0 0 1", "TWIN_mat 0 1 0 2 0 0 0 0 3"});
    bool error = true;
    const auto lines = List(twin, nullptr, error);
    EXPECT_FALSE(error);
    EXPECT_EQ(lines[4], " => Name of the twin-law:  No-name");
    EXPECT_EQ(lines[5], " => Type of the twin-law:  TWIN_typ=2 ");
    EXPECT_EQ(lines[6].size(), 71u);
    // The call replaces the input matrices in the record. Each is multiplied by the inverse of the
    // first, so domain 1 becomes M1 M1^-1, the identity.
    Expect_Mat(twin.Dom_Matrix[0], {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    // M2 M1^-1
    Expect_Mat(twin.Dom_Matrix[1], {{{0, 1, 0}, {1, 0, 0}, {0, 0, 3}}});
    // The swap of the first two indices undoes itself, and the 3 on the diagonal turns into 1/3.
    Expect_Mat(twin.Dom_Inverse[1], {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1.0f / 3}}});
}

TEST(SxtalTwinInfo, TypeThreeWithAndWithoutCell) {
    LEGACY_CELL_TYPE cell;
    // Three different edges at right angles, so each ratio of edges shows up as its own number in
    // the final matrices.
    Legacy_Set_Crystal_Cell({4, 5, 6}, {90, 90, 90}, cell);
    TWIN_LAW_TYPE twin = Law({"TWIN_typ 3", "TWIN_mat 1 0 0 0 1 0 0 0 1", "TWIN_mat 0 -1 0 1 0 0 0 0 1",
                              "TWIN_mat 0 0 0 1 0 0 0 0 1"});
    // Copy for checking that the call without a cell leaves the matrices alone; the second call
    // below needs the input values still in twin.
    const TWIN_LAW_TYPE kept = twin;
    bool error = false;
    auto lines = List(twin, nullptr, error);
    EXPECT_TRUE(error);
    EXPECT_EQ(Sxtal_Geom_Message.Trimmed(), " => Error: fow TWIN_typ=3, cell must be given!");
    // The last line is row 3 of the third input matrix: the input section is written in full
    // before the missing cell stops the listing.
    EXPECT_EQ(lines.back(), "                      0.00000   0.00000   1.00000");
    EXPECT_EQ(twin.Dom_Matrix, kept.Dom_Matrix);
    EXPECT_EQ(lines[10].size(), 76u);

    lines = List(twin, &cell, error);
    EXPECT_FALSE(error);
    Expect_Mat(twin.Dom_Matrix[0], {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    // With a = 4 and b = 5, the row (0 -1 0) gives -4/5 = -0.8 along b, and the row (1 0 0) gives
    // 5/4 = 1.25 along a.
    Expect_Mat(twin.Dom_Matrix[1], {{{0, -0.8f, 0}, {1.25f, 0, 0}, {0, 0, 1}}});
    // The upper block has determinant 0.8 * 1.25 = 1, so its inverse only swaps the signs of the
    // two entries.
    Expect_Mat(twin.Dom_Inverse[1], {{{0, 0.8f, 0}, {-1.25f, 0, 0}, {0, 0, 1}}});
    // A zero row: zeros stored and listed, never NaN.
    EXPECT_EQ(twin.Dom_Matrix[2], Sxtal_Mat3{});
    // Only the first row of the third input matrix is zero, yet the whole matrix and its inverse
    // come out zero.
    EXPECT_EQ(twin.Dom_Inverse[2], Sxtal_Mat3{});
    EXPECT_EQ(lines.back(), "            0.00000   0.00000   0.00000        0.00000   0.00000   0.00000");
}

TEST(SxtalTwinInfo, TypeFourAndEmptyLaws) {
    TWIN_LAW_TYPE twin = Law({"TWIN_typ 4", "TWIN_rot 0 0 1 90"});
    bool error = true;
    auto lines = List(twin, nullptr, error);
    EXPECT_FALSE(error);
    // One rotation makes two domains, since domain 1 is the identity. Only domain 2 is listed, and
    // type 4 ends with its rotation matrix, without a section of final matrices.
    const std::vector<std::string> tail = {
        std::string(10, ' '),
        " => Number of matrices describing the twin-law:   2",
        "",
        " => Input axis and angle for domain Number:   2",
        "            [uvw]=[   0.00000   0.00000   1.00000]   ang=  90.00000",
        "    Rotation matrix: ",
        "                      0.00000  -1.00000   0.00000",
        "                      1.00000   0.00000   0.00000",
        "                      0.00000   0.00000   1.00000"};
    // Without this check the unsigned difference of the sizes below would wrap on a short listing.
    ASSERT_GE(lines.size(), tail.size());
    for (std::size_t k = 0; k < tail.size(); ++k) EXPECT_EQ(lines[lines.size() - tail.size() + k], tail[k]) << k;
    EXPECT_EQ(lines[6].size(), 81u);

    twin = Law({"TWIN_typ 4"});
    lines = List(twin, nullptr, error);
    EXPECT_EQ(lines.back(), " => Number of matrices describing the twin-law:   1");

    twin = Law({"TWIN_mat 1 0 0 0 1 0 0 0 1"});
    lines = List(twin, nullptr, error);
    // Four header lines, the name, the count, and four lines for the matrix (its title and three
    // rows) make 10.
    EXPECT_EQ(lines.size(), Header.size() + 1 + 1 + 4);  // no type lines, no final section

    twin = Law({"TWIN_typ 1"});
    lines = List(twin, nullptr, error);
    EXPECT_EQ(lines[lines.size() - 2], " => Number of matrices describing the twin-law:   0");
    // With no domains the heading of the final section is still written, with nothing under it.
    EXPECT_EQ(lines.back(), " => Final direct and inverse matrices acting on (hkl): ");
}

}  // namespace
