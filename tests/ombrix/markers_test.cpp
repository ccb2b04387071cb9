// Ombrix user.hkl reading and marker files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "programs/ombrix/ombrix_markers.h"
#include "tests/ombrix/ombrix_test_files.h"

using namespace vtlo;
using ombrix_test::Temp_Folder_Guard;
using ombrix_test::write_file;

namespace {

// A file that cannot be opened reads as an empty string, so a marker file that was not written
// shows up as a mismatch with the expected text.
std::string read_text(const std::string& name) {
    std::ifstream f(name);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct Read {
    OMBRIX_REFLIST list;
    std::string out;
};

// Captures standard output around the reader, so that its warnings can be compared as text beside
// the records. gtest allows one stdout capture at a time, so the capture has to end here before
// the next call.
Read read_for(const std::string& scan) {
    Read r;
    testing::internal::CaptureStdout();
    read_user_hkl(scan, r.list);
    r.out = testing::internal::GetCapturedStdout();
    return r;
}

TEST(UserHkl, LinesOfTheScan) {
    Temp_Folder_Guard folder;
    // Three records belong to s1.nxs: the first line, the whole 4 5 6 line and the 4 5 6 record
    // split over two lines. S1.nxs does not match because case counts, the x draws the warning,
    // and the closing nine values without a name give neither a record nor a message.
    write_file("user.hkl",
               "1 2 3 1 1 10.5 20.0 3.0 90 0 s1.nxs\n"
               "1 2 3 1 1 10.5 20.0 3.0 90 0 S1.nxs\n"
               "0.5 0 0 2 3 1 2 3 30 60 data/s2.nxs extra values\n"
               "1 2 3 1 x 10.5 20.0 3.0 90 0 s1.nxs\n"
               "4 5 6 1 1 10.5 20.0 3.0 90 0 s1.nxs\n"
               "4 5 6 1 1\n  10.5 20.0 3.0 90 0 s1.nxs\n"
               "7,8,9,2,1,0,0,0,45,45,'my scan.nxs'\n"
               "1 1 1 1 1 1 1 1 1\n");
    Read s1 = read_for("s1.nxs   ");
    ASSERT_EQ(s1.list.size(), 3u);
    EXPECT_EQ(s1.out, "    Warning! user.hkl line 4 cannot be read: skipped\n");
    const TYPE_OMBRIX_REFLECTION& a = s1.list[0];
    EXPECT_EQ(a.refl_hkl, (std::array<float, 3>{1, 2, 3}));
    // Positions are stored one higher than they are written in the file: 10.5, 20.0, 3.0 become
    // 11.5, 21.0, 4.0.
    EXPECT_FLOAT_EQ(a.z_calc, 11.5f);
    EXPECT_FLOAT_EQ(a.x_calc, 21.0f);
    EXPECT_FLOAT_EQ(a.frame_calc, 4.0f);
    EXPECT_EQ(a.pred_centre, (std::array<float, 3>{11.5f, 21.0f, 4.0f}));
    EXPECT_FLOAT_EQ(a.lorentz, 1.0f);
    EXPECT_EQ(a.phase_index, 1);
    EXPECT_EQ(a.domain_index, 1);
    EXPECT_EQ(a.omega_calc, 0.0f);
    EXPECT_EQ(a.gamma_det, 0.0f);
    EXPECT_FALSE(a.is_strong);
    EXPECT_EQ(s1.list[1].refl_hkl, s1.list[2].refl_hkl);  // the same line twice: two records

    Read s2 = read_for("data/s2.nxs");
    ASSERT_EQ(s2.list.size(), 1u);
    EXPECT_EQ(s2.list[0].phase_index, 3);
    EXPECT_EQ(s2.list[0].domain_index, 2);
    // The angles 30 and 60 give sin 30 x cos 60 = 0.25; the 90 and 0 of the s1 lines give 1.
    EXPECT_NEAR(s2.list[0].lorentz, 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(s2.list[0].gamma_calc, 30.0f);
    EXPECT_FLOAT_EQ(s2.list[0].nu_calc, 60.0f);

    EXPECT_EQ(read_for("my scan.nxs").list.size(), 1u);
    EXPECT_TRUE(read_for("s3.nxs").list.empty());
}

TEST(Markers, HeaderWindowsAndEmptyList) {
    Temp_Folder_Guard folder;
    std::filesystem::create_directory("Markers");
    const std::string header =
        std::string("#") + "       H" + "       K" + "       L" + "         Z" + "         X" + "     Frame" +
        "   Box_Ini" + "   Box_end" + "     Phase" + "    Domain";
    EXPECT_EQ(marker_header(), header);

    OMBRIX_REFLIST list(3);
    list[0].refl_hkl = {1, -2, 3};
    list[0].z_calc = 11.5f;
    list[0].x_calc = 21.0f;
    list[0].frame_calc = 1.4f;
    list[0].phase_index = 1;
    list[0].domain_index = 2;
    list[1] = list[0];
    list[1].frame_calc = 1.5f;
    list[1].refl_hkl = {0.5f, 0, -0.25f};
    list[2] = list[0];
    list[2].frame_calc = -0.5f;  // halves away from zero: -1
    ASSERT_TRUE(write_markers(list, "../up/s1"));
    // Positions come out one lower than stored. Frames 1.4, 1.5 and -0.5 round to 1, 2 and -1 and
    // are written as 0, 1 and -2; the two box columns are that number minus and plus 5.
    EXPECT_EQ(read_text("Markers/s1.mrk"),
              header + "\n" +
                  "    1.000  -2.000   3.000    10.500    20.000         0        -5         5         1         2\n"
                  "    0.500   0.000  -0.250    10.500    20.000         1        -4         6         1         2\n"
                  "    1.000  -2.000   3.000    10.500    20.000        -2        -7         3         1         2\n");
    EXPECT_FALSE(std::filesystem::exists("up"));
    ASSERT_TRUE(write_markers({}, "empty"));
    EXPECT_EQ(read_text("Markers/empty.mrk"), header + "\n");

    // With the folder gone the write has to fail, so write_markers must not create it. The global
    // error is cleared before and after, to keep its text out of other checks.
    std::filesystem::remove_all("Markers");
    Ombrix_Program_Error.clear();
    EXPECT_FALSE(write_markers(list, "s1"));
    EXPECT_EQ(Ombrix_Program_Error.msg, "write_markers: cannot write the file Markers/s1.mrk: No such file or directory"
                                        "; none of the results of this run was put in place");
    Ombrix_Program_Error.clear();
}

}  // namespace
