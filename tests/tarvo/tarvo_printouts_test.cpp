// The listings of a reflection (frames of a box, count map, omega plot), the
// ellipse file and the edge cases of the two-theta flattening. The values of
// the ellipse sections and of the flattening are compared with numpy in
// tests/python/tarvo/test_tarvo_reflection_numpy.py.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "programs/tarvo/tarvo_numor.h"
#include "programs/tarvo/tarvo_printouts.h"
#include "programs/tarvo/tarvo_vtlo_mod.h"
#include "tests/tarvo/tarvo_test_support.h"

using namespace vtlo;
using tarvo_test::Lines;
using tarvo_test::Slurp;
using tarvo_test::Work_Folder;

namespace {

void Detector(int rows, int cols) {
    Reset_Tarvo_State();
    config.npix_1 = det_rows = rows;
    config.npix_2 = det_cols = cols;
    config.pix_size_1 = row_pixel_size = 2.0f;
    config.pix_size_2 = col_pixel_size = 2.0f;
    Allocate_Pixel_Arrays();
}

// Opens "run.ans" as the listing; its lines after closing.
void Open_Ans() { output_files[".ans"] = std::make_unique<Tarvo_File>("run.ans", std::fopen("run.ans", "w")); }
std::vector<std::string> Ans_Lines() {
    Close_Output_File(".ans");
    return Lines(Slurp("run.ans"));
}

const std::string Plot_Head = " Omega scan of frames in integration . = Background Box, * = Peak Ellipsoid";

}  // namespace

TEST(TarvoPrintouts, FrameListing) {
    // Counts in I3, the highest row first, then the classes in I1; a count
    // that is no number prints asterisks, 2.5 rounds away from zero. Where a
    // count of the box would fill its three columns (100 or more, -10 or
    // less) and run into the one before it, every count takes the columns
    // the widest needs after a blank: the grid keeps its columns.
    struct Case {
        float big, low;  // the counts of columns 4 and 5 of the first row
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {99, -9, {"    10 20 30 40*** 44444", "     1  3 -3 99 -9 01234"}},
        {1000, -100, {"      10   20   30   40***** 44444", "       1    3   -3 1000 -100 01234"}},
        {100, -3, {"     10  20  30  40**** 44444", "      1   3  -3 100  -3 01234"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.big);
        Work_Folder w("print_frame");
        Detector(8, 8);
        const float row1[5] = {1, 2.5f, -3, k.big, k.low};
        for (int c = 1; c <= 5; ++c) {
            work_counts(1, c, 1) = row1[c - 1];
            work_counts(2, c, 1) = float(10 * c);
            voxel_class(1, c, 1) = c - 1;
            voxel_class(2, c, 1) = 4;
        }
        work_counts(2, 5, 1) = std::nanf("");
        Open_Ans();
        Print_Frame({1, 1, 1}, {2, 5, 1}, voxel_class);
        std::vector<std::string> want = {
            "", "", "", "  Frame     1  rows run down page from   9  to   8   columns from    8 To   12 across page."};
        want.insert(want.end(), k.rows.begin(), k.rows.end());
        EXPECT_EQ(Ans_Lines(), want);
    }
}

TEST(TarvoPrintouts, CountMap) {
    Work_Folder w("print_map");
    Detector(3, 2);
    config.k_first = 2;
    config.k_last = 3;  // window frames 1 and 2
    work_counts(1, 1, 1) = 10;
    work_counts(1, 1, 2) = -8;  // |x| summed: 18, the largest
    work_counts(2, 2, 1) = 9;   // 9 * 9 / 18 = 4.5 -> 5
    work_counts(3, 1, 1) = 1;   // 0.5 -> 1
    work_counts(3, 2, 3) = 1000;  // frame 3 is outside the window
    output_files[".dbg"] = std::make_unique<Tarvo_File>("debug.inf", std::fopen("debug.inf", "w"));
    Print_Count_Map(Output_File(".dbg"));
    work_counts.fill(0.0f);
    Print_Count_Map(Output_File(".dbg"));  // all zero: zeros
    Close_Output_File(".dbg");
    const std::vector<std::string> want = {"  90", "  05", "  10", "", "  901", "  050",
                                           "  00", "  00", "  00", "", "  000", "  000"};
    EXPECT_EQ(Lines(Slurp("debug.inf")), want);

    // 32 x 32 and a detector wider than a 128-character line.
    for (int cols : {32, 200}) {
        Detector(32, cols);
        work_counts(1, cols, 1) = 5;
        output_files[".dbg"] = std::make_unique<Tarvo_File>("debug.inf", std::fopen("debug.inf", "w"));
        Print_Count_Map(Output_File(".dbg"));
        Close_Output_File(".dbg");
        const auto lines = Lines(Slurp("debug.inf"));
        ASSERT_EQ(lines.size(), std::size_t(32 + 1 + cols));
        EXPECT_EQ(lines[0], "  " + std::string(std::size_t(cols - 1), '0') + "9");
        EXPECT_EQ(lines[32], "");
        EXPECT_EQ(lines[std::size_t(32 + cols)], "  9" + std::string(31, '0'));
    }
}

TEST(TarvoPrintouts, OmegaPlot) {
    Work_Folder w("print_omega");
    Detector(4, 4);
    config.k_first = 3;
    frame_omega[2] = 10.5f;
    frame_omega[3] = 10.75f;
    frame_omega[4] = 11.0f;
    auto plot = [](std::initializer_list<std::pair<int, char>> marks) {
        std::string s(55, ' ');
        for (auto [p, c] : marks) s[std::size_t(p - 1)] = c;
        return s;
    };
    struct Case {
        std::vector<float> P, sigma, B;
        std::vector<std::string> lines;  // after the three head lines
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        // All positive: zero column 1, the largest value at column 51.
        {{10, 50, 0}, {1, 2, 0}, {20, 100, 0},
         {"   3   10.50         10 " + plot({{1, '!'}, {11, '.'}, {5, 'I'}, {7, 'I'}, {6, '*'}}),
          "   4   10.75         50 " + plot({{1, '!'}, {51, '.'}, {25, 'I'}, {27, 'I'}, {26, '*'}})}},
        // All zero: everything in column 1, "*" over "!".
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0},
         {"   3   10.50          0 " + plot({{1, '*'}}), "   4   10.75          0 " + plot({{1, '*'}})}},
        // A negative box count moves the zero column; sigma 2 draws bars of
        // two; a sigma that is no number draws none; a peak that is no
        // number prints asterisks and no "*".
        {{0, 25, 0}, {2, nan, 0}, {-25, 25, 0},
         {"   3   10.50          0 " + plot({{1, '.'}, {24, 'I'}, {25, '-'}, {27, '-'}, {28, 'I'}, {26, '*'}}),
          "   4   10.75         25 " + plot({{26, '!'}, {51, '*'}})}},
        {{0, nan, 0}, {0, 0, 0}, {0, 0, 0},
         {"   3   10.50          0 " + plot({{1, '*'}}), "   4   10.75 ********** " + plot({{1, '!'}, {1, '.'}})}},
    };
    for (const Case& c : cases) {
        Open_Ans();
        Print_Omega_Scan(c.P, c.sigma, c.B, {4, 4, 2}, {1, 1, 1});
        std::vector<std::string> want = {"", Plot_Head, " Step  Omega"};
        want.insert(want.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(Ans_Lines(), want);
    }
}

TEST(TarvoPrintouts, EllipseFileRecords) {
    Work_Folder w("ellipse");
    Detector(32, 32);
    config.k_first = 1;
    config.k_last = 30;
    std::filesystem::create_directories("Ellipsoids");
    const std::string head =
        "     h       k       l   frame          x          y     eval_1     eval_2     xvec_1     zvec_1"
        "     xvec_2     zvec_2 type";
    // No tilt into the frame axis: the same centre in every frame; with
    // Q = s^2 along the frames, t = 1.13, 4.33, 9.65 reach frames 5 - 3 .. 5 + 3.
    const Tarvo_Mat3 M = {{{0.5f, 0, 0}, {0, 0.25f, 0}, {0, 0, 1}}};
    Write_Ellipses_2D(123, 1, -2, 3.5f, M, 16.5f, 12.25f, 5, 1.2f, 9, 30);
    auto lines = Lines(Slurp("Ellipsoids/000123_2d.elp"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], head);
    std::vector<std::string> kinds;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].substr(0, 24), "  1.00   -2.00    3.50  ");
        EXPECT_EQ(lines[i].substr(31, 21), "    16.500     12.250") << lines[i];
        kinds.push_back(std::to_string(std::stoi(lines[i].substr(24, 6))) + lines[i].substr(lines[i].size() - 4));
    }
    // Frame 2 (printed 1) is reached by the background ellipsoid alone.
    const std::vector<std::string> want = {"1Back", "2Peak", "2Back", "3Core", "3Peak", "3Back", "4Core", "4Peak",
                                           "4Back", "5Core", "5Peak", "5Back", "6Peak", "6Back", "7Back"};
    EXPECT_EQ(kinds, want);
    // The centre frame's core: eigenvalues of diag(0.25, 0.5) / 1.2^(2/3),
    // larger first.
    EXPECT_EQ(lines[7].substr(53, 21), "   0.44277    0.22139");

    // Header only: the ellipsoid outside the frames, a singular or indefinite
    // in-frame block, and an ellipsoid that does not close along the frames.
    struct Case {
        Tarvo_Mat3 M;
        float f0;
    };
    const Case header_only[] = {
        {M, 40.0f},
        {{{{1, 1, 0}, {1, 1, 0}, {0, 0, 1}}}, 5.0f},
        {{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, 5.0f},
        {{{{1, 0, 1}, {0, 1, 0}, {1, 0, 1}}}, 5.0f},  // Qmin(1) = 0
    };
    for (const Case& c : header_only) {
        Write_Ellipses_2D(123, 1, -2, 3.5f, c.M, 16.5f, 12.25f, c.f0, 1, 8, 27);
        EXPECT_EQ(Slurp("Ellipsoids/000123_2d.elp"), head + "\n");  // the file replaced
    }
}

TEST(TarvoPrintouts, EllipseFileCannotBeWritten) {
    // A file that cannot be made or written whole stops the run in the form
    // of every failed write: the file, the system's reason, and that none of
    // the results was put in place.
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        void (*make)();
        const char* reason;
    };
    const Case cases[] = {
        {"no folder Ellipsoids", [] {}, "No such file or directory"},
        {"the file's name a folder", [] { fs::create_directories("Ellipsoids/000007_2d.elp"); }, "Is a directory"},
        {"a disk that takes no byte",
         [] {
             fs::create_directory("Ellipsoids");
             fs::create_symlink("/dev/full", "Ellipsoids/000007_2d.elp");
         },
         "No space left on device"},
    };
    const Tarvo_Mat3 M = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (const Case& c : cases) {
        Work_Folder w("ellipse_fail");
        Detector(32, 32);
        c.make();
        testing::internal::CaptureStdout();
        int status = -1;
        try {
            Write_Ellipses_2D(7, 1, 1, 1, M, 5, 5, 5, 1, 8, 27);
        } catch (const Tarvo_Exit& e) {
            status = e.status;
        }
        EXPECT_EQ(status, 1) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string(" => Error writing Ellipsoids/000007_2d.elp: ") + c.reason +
                      "; none of the results of this run was put in place\n")
            << c.what;
    }
}

TEST(TarvoFlattening, EdgeCases) {
    Work_Folder w("flatten");
    Detector(16, 16);
    config.i_first = config.j_first = 2;
    config.i_last = config.j_last = 9;
    config.k_first = 1;
    config.k_last = 6;
    config.sample_det_dist = 488.0f;
    // Counts that rise along the columns; the mask marks one window voxel.
    auto fill = [] {
        for (int f = 1; f <= 6; ++f)
            for (int r = 1; r <= 8; ++r)
                for (int c = 1; c <= 8; ++c) work_counts(r, c, f) = float(10 * c + r);
    };
    voxel_class.fill(0);
    voxel_class(3, 4, 2) = 4;
    struct Case {
        const char* what;
        float gamma0, nu0, coupling, step;
        bool changed;
    };
    const Case cases[] = {
        {"gamma0 = nu0 = 0", 0, 0, 0, 0.1f, false},
        {"a normal window", 30, 0, 0, 0.1f, true},
        // 200 mm pixels at 488 mm: about 23.5 degrees a column, far above 40
        // degrees over the window.
        {"too wide", 30, 0, 0, 0.1f, false},
        {"nan angle", std::nanf(""), 0, 0, 0.1f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        col_pixel_size = std::string(c.what) == "too wide" ? 200.0f : 2.0f;
        fill();
        Flatten_Two_Theta_Background(voxel_class, c.gamma0, c.nu0, 5.5f, 5.5f, 3.5f, c.coupling, c.step);
        bool changed = false;
        for (int f = 1; f <= 6; ++f)
            for (int r = 1; r <= 8; ++r)
                for (int col = 1; col <= 8; ++col) changed |= work_counts(r, col, f) != float(10 * col + r);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(work_counts(3, 4, 2), 43.0f);  // masked: never changed
    }
}
