// The banner and the parameter summary as golden text.
#include <gtest/gtest.h>

#include <algorithm>

#include "programs/tarvo/tarvo_adapter.h"
#include "programs/tarvo/tarvo_listing.h"
#include "programs/tarvo/tarvo_vtlo_mod.h"

using namespace vtlo;

namespace {

// Pads an expected line with blanks to 132 characters, because many summary lines come out at that
// fixed width and are compared whole. Lines expected without P are compared at their bare length.
std::string P(std::string s) {
    s.resize(132, ' ');
    return s;
}

// Builds the summary for one set of options. Summary_Lines takes no arguments and reads the
// globals, so the state is reset first to keep one case's options out of the next. The change runs
// last and can therefore override even the data folder set here.
std::vector<std::string> Summary_Of(const std::function<void(TARVO_CONFIG_TYPE&)>& change) {
    Reset_Tarvo_State();
    file_code = "run";
    config.data_dir = "/data/k12/";
    change(config);
    return Summary_Lines();
}

// Matches the entire line, trailing blanks included, so the caller must pick the padded or the
// bare form correctly. With the wrong form an EXPECT_FALSE on this would pass without testing
// anything.
bool Has(const std::vector<std::string>& lines, const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
}

}  // namespace

TEST(TarvoListing, Banner) {
    Reset_Tarvo_State();
    det_rows = 32;
    det_cols = 24;
    row_pixel_size = 2.0f;
    col_pixel_size = 1.25f;
    std::vector<std::string> b = Banner_Lines();
    // TarvoLegacy (these tests run against it too) has no NeXus line.
    if (Tarvo_Legacy_Build()) {
        ASSERT_EQ(b.size(), 13u);
        for (const auto& l : b) EXPECT_EQ(l.find("NEXUS"), std::string::npos) << l;
        // Inserting at index 8 shifts the later lines by one, so a single set of indices below
        // serves both builds.
        b.insert(b.begin() + 8, "        This new version is able to read the OXN NEXUS files from k5 and k12        ");
    }
    // Must be an ASSERT: the checks below index up to b[13], which a shorter vector does not have.
    ASSERT_EQ(b.size(), 14u);
    EXPECT_EQ(b[0], "");
    EXPECT_EQ(b[1], std::string(84, '-'));
    // 33 blanks, 14 characters of title and 37 blanks give the same 84 columns as the dashed
    // rules.
    EXPECT_EQ(b[2], std::string(33, ' ') + "PROGRAM: Tarvo" + std::string(37, ' '));
    EXPECT_EQ(b[3], std::string(84, ' '));
    for (int i = 4; i <= 8; ++i) EXPECT_EQ(b[std::size_t(i)].size(), 84u);
    EXPECT_EQ(b[8], "        This new version is able to read the OXN NEXUS files from k5 and k12        ");
    EXPECT_EQ(b[9], std::string(84, '-'));
    EXPECT_EQ(b[10], "");
    EXPECT_EQ(b[11], " Detector dimensions.  Number of pixels:  32 x  24");
    EXPECT_EQ(b[12], "                             Pixel size:  2.000 x  1.250 (mm^2)");
    EXPECT_EQ(b[13], " ");
    // Four digits do not fit the three-column field, so the number is replaced by asterisks
    // instead of widening the line.
    det_rows = 1000;
    // The banner is built anew from the changed global. This fresh vector lacks the line inserted
    // above, hence index 10 for the legacy build.
    EXPECT_EQ(Banner_Lines()[Tarvo_Legacy_Build() ? 10 : 11], " Detector dimensions.  Number of pixels: *** x  24");
}

TEST(TarvoListing, SummaryOfTheDefaults) {
    // The whole vector is compared, so the order of the lines, the blank separators and the
    // padding of each line are fixed too.
    const std::vector<std::string> expected = {
        "",
        " General Parameters:",
        P(" The counts will be scaled to     1000 Counts on the Monitor."),
        P(" The sample temperature will be recorded on the Output File."),
        "",
        " Integration Parameters:",
        P(" Contour the peak at  0.20 of Maximum to find Centroid."),
        P(" The Integration Volume for Weak Reflections is   300. Pixels,"),
        P("  Multiplied by  4. for Strong Reflections."),
        P(" Reflections with Sigbr less than  1.00 are treated as Weak."),
        P(" Reflections with Fill Fractions less than  0.80 are treated as Weak."),
        P(" Reflections whose Calc. and Obs. Centres differ by  0.20 Deg. are Flagged."),
        "",
        " Control and Output parameters:",
        P(" Freeze the Library and treat all Reflections"),
        P(" Print a nudged UB=Matrix after each  100 Reflections."),
        P(" Print Integration Details and Profile."),
        P(" Write integer H K L to run.col file."),
        "",
        " Masking Parameters:",
        P(" Consider just Pixels  2 to 30 Horizontally, Pixels  2 to 30 Vertically,"),
        P("  and Steps  1 to 30."),
        "",
        " Offsets and Wavelength:",
        P(" Sample-Detector Dist.: 488.0.  Offsets: Detx:  0.000 Detz:  0.000 Omega:  0.000"),
        "",
        " Treatment performed with measurement UB-Matrix.",
        "",
        " Treating Data from Directory /data/k12/",
        "",
        P(" No Dead-Time Correction Applied"),
    };
    EXPECT_EQ(Summary_Of([](auto&) {}), expected);
}

TEST(TarvoListing, SummaryBranches) {
    // Time scaling, regulation temperature, filling the library, a positive
    // REF, level 1, two decimals, 4 neighbours shown as 6, a limit of 100,
    // the wavelength, both matrices, a cycle of 51, dead time for k12.
    auto a = Summary_Of([](TARVO_CONFIG_TYPE& c) {
        c.scale_to_time = 1;
        c.regulation_temp = 1;
        c.fill_library = 1;
        c.nudge_ub_every = 50;
        c.print_level = 1;
        c.hkl_format = 1;
        // Neighbours print three to a row. Four of them need a second row, whose two unused places
        // show as zeros.
        c.n_neighbours = 4;
        c.neighbours[0] = {1, 0, 0};
        c.neighbours[1] = {0, 1, 0};
        c.neighbours[2] = {0, 0, 1};
        c.neighbours[3] = {-1, 0.5f, 0};
        // The pixel limits have two columns, so 100 prints as "**" while the untouched vertical
        // limit still shows 30.
        c.i_last = 100;
        c.wavelength = 1.2f;
        c.ub_given = true;
        c.ub = {{{0.1f, 0, 0}, {0, -0.2f, 0}, {0, 0, 0.05f}}};
        c.twin_given = true;
        // The unequal off-diagonal values 0.1 and 0.2 reveal a transposed printout: the first
        // printed row must hold 0.1 in its second place.
        c.ub_twin = {{{0, 0.1f, 0}, {0.2f, 0, 0}, {0, 0, -0.05f}}};
        // An empty folder makes the summary name the instrument and cycle in place of the
        // directory. Cycle 51 is then padded to 051.
        c.data_dir = "";
        c.instrument = "k12";
        c.year_cycle = 51;
        c.dead_time = 1.5e-6f;
        // This offset is expected after Detz, while Detx stays at zero.
        c.hor_offset = -1.5f;
    });
    // Only the presence of each line is tested here, not its position. The brackets in the failure
    // message make trailing blanks visible.
    for (const std::string& l : {
             P(" The counts will be scaled to     1000/1000 Sec."),
             P(" The regulation temperature will be recorded on the Output File."),
             P(" Treat only the Strong Reflections, and Fill the Library."),
             P(" Print a nudged UB=Matrix after each   50 Reflections."),
             P(" Print Integration Details and Modelling Contours."),
             P(" Write floating H K L (2 decimal figures) to run.col file."),
             P(" Consider just Pixels  2 to ** Horizontally, Pixels  2 to 30 Vertically,"),
             P(" Nearest Neighbours:  1.00  0.00  0.00    0.00  1.00  0.00    0.00  0.00  1.00"),
             P("                     -1.00  0.50  0.00    0.00  0.00  0.00    0.00  0.00  0.00"),
             P(" Sample-Detector Dist.: 488.0.  Offsets: Detx:  0.000 Detz: -1.500 Omega:  0.000"),
             P(" Treat with Wavelength :  1.2000"),
             std::string(" Processing UB-Matrix:  0.100000  0.000000  0.000000"),
             std::string("                        0.000000 -0.200000  0.000000"),
             std::string("                        0.000000  0.000000  0.050000"),
             std::string(" UB-Matrix of Twin   :  0.000000  0.100000  0.000000"),
             std::string("                        0.000000  0.000000 -0.050000"),
             std::string(" Treating Data from      k12 Cycle 051"),
             P(" Dead-Time is  0.00000150 Sec."),
         })
        EXPECT_TRUE(Has(a, l)) << "[" << l << "]";
    // A given matrix replaces this line. It is written unpadded, exactly as in the defaults, since
    // Has would not find any other form.
    EXPECT_FALSE(Has(a, " Treatment performed with measurement UB-Matrix."));

    // REF negative, level 2, four decimals, unknown cycle, dead time of an
    // instrument without its correction.
    auto b = Summary_Of([](TARVO_CONFIG_TYPE& c) {
        // The sign selects the wording: a positive value prints as an interval, a negative one
        // gives the line about all reflections.
        c.nudge_ub_every = -1;
        c.print_level = 2;
        c.hkl_format = 2;
        c.data_dir = "";
        // The year cycle keeps its reset value here, which prints as "Unknown Cycle".
        c.instrument = "k21";
        c.dead_time = 1e-6f;
    });
    for (const std::string& l : {
             P(" Print a nudged UB-Matrix after all Reflections are treated."),
             P(" Print Integration and Modelling Contours."),
             P(" Write floating H K L (4 decimal figures) to run.col file."),
             std::string(" Treating Data from      k21 Unknown Cycle"),
             P(" No Dead-Time Correction implemented for k21"),
         })
        EXPECT_TRUE(Has(b, l)) << "[" << l << "]";
    EXPECT_FALSE(Has(b, P(" Treat with Wavelength :  0.0000")));

    // REF 0 gives no line between the library line and the level line; any
    // other level; k5's dead time; a zero wavelength shows nothing.
    auto c = Summary_Of([](TARVO_CONFIG_TYPE& k) {
        k.nudge_ub_every = 0;
        k.print_level = 7;
        k.dead_time = 2e-6f;
        k.wavelength = 0.0f;
        // A format other than 1 or 2 falls back to the integer wording, as the last line checked
        // after the library line shows.
        k.hkl_format = 5;
    });
    auto lib = std::find(c.begin(), c.end(), P(" Freeze the Library and treat all Reflections"));
    // Stops the test if the library line is missing, because the lines after it are read through
    // this iterator.
    ASSERT_NE(lib, c.end());
    // Finding the level line directly after the library line proves that nothing was printed for
    // the zero interval.
    EXPECT_EQ(*(lib + 1), P(" Print Other??"));
    EXPECT_EQ(*(lib + 2), P(" Write integer H K L to run.col file."));
    EXPECT_TRUE(Has(c, P(" Dead-Time is  0.00000200 Sec.")));
    // Searches for the label alone, so a wavelength line with any value would be counted, not just
    // one showing zero.
    EXPECT_EQ(std::count_if(c.begin(), c.end(), [](const std::string& l) { return l.find("Wavelength :") != l.npos; }),
              0);
}
