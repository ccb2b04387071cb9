// Reading one pattern by mode: the reader each mode reaches, the texts set
// around it, the name split, the extension rules, the deviation switch and the
// failures, on small files of each format written here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/legacy/diffraction_patterns/pattern_files.h"

using namespace vtlo_legacy;
using namespace pattern_test;

namespace {

// Fixture for the tests below. Pattern_Files supplies the scratch folder and the error checks; Put
// writes a file there and returns the full path that goes to Read_Pattern_File.
struct Read_By_Mode : Pattern_Files {
    // The text as a file of the given name in the scratch folder; its path.
    std::string Put(const std::string& text, const std::string& name) {
        // The name may carry a folder part, as in "sub/run.dat"; that folder has to be created
        // before the call. Rows of the mode table reuse names such as "p.dat", so each call has to
        // replace the earlier text.
        const std::string path = dir.file(name);
        test_support::Write_Text(path, text);
        return path;
    }
};

// Pairs of an integer field and a real field without a point.
std::string Pairs(const std::vector<int>& div, const std::vector<long>& y, std::size_t iw, std::size_t fw) {
    // Each group takes iw + fw columns: 2 and 8 for the K2E file, 2 and 6 for the K2C file. The
    // loop runs over y, so div needs at least as many entries.
    std::vector<std::string> g;
    for (std::size_t i = 0; i < y.size(); ++i) g.push_back(Int_Field(div[i], iw) + Int_Field(y[i], fw));
    return Grouped(g, 10);
}
// Real fields of eight columns, with one decimal unless the caller asks for another number.
std::string Eights(const std::vector<double>& v, int decimals = 1) {
    std::vector<std::string> g;
    for (double x : v) g.push_back(Real_Field(x, 8, decimals));
    return Grouped(g, 10);
}
// Each value is computed from its index, not by repeated addition, so rounding does not build up.
// A step of 0 gives n equal values, as the second line of an Nls_Blocks block needs.
std::vector<double> Ramp(int n, double first, double step) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(first + step * i);
    return v;
}

// One small file per reader, each with a first intensity of its own.
const std::string Cif_File =
    "data_p\n_pd_block_id sample_0001\n_diffrn_radiation_probe x-ray\n_pd_proc_number_of_points 3\n"
    "loop_\n_pd_proc_point_id\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n"
    "_pd_calc_intensity_total\n_pd_proc_intensity_bkg_calc\n\n"
    "1 10.000 1234(35) 1200.5 30.2\n2 10.020 1300(40) 1300 31\n3 10.040 1100 1000 32\n";

// Three title lines, one fixed-column line, the number of points in four columns, then the pairs.
// The number 12 has to agree with the twelve intensities 31 to 42; the mode table expects 12
// points, the first of them 31.
std::string K2E_File() {
    // The blanks are part of the layout: the fields end at columns 13, 31, 85, 94, 103 and 112.
    // Changing a width or a gap moves every field behind it.
    const std::string line4 = Field("50000", 13) + std::string(10, ' ') + Field("10000", 8) + std::string(45, ' ') +
                              Field("0.100", 9) + Field("300000", 9) + Field("999", 9) + Field("295.5", 9) + "\n";
    return "first line\nTitle part\nsecond part\n" + line4 + Int_Field(12, 4) + "\n" +
           Pairs(std::vector<int>(12, 1), {31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42}, 2, 8) + "END\n";
}

// Fixed-column header lines followed by two blocks of ten pairs and a closing line. The mode table
// expects ten points starting at 101, the first value of the first block.
std::string K2C_File() {
    std::string text = "K2C title\n" + std::string(16, ' ') + Field("2000", 8) + "\n" + Field("20000", 8) + "\n" +
                       Field("1", 8) + Field("0", 8) + "\n";
    // The block number goes into the hundreds: block 1 holds 101 to 110 and block 2 holds 201 to
    // 210, so a first intensity of 201 would show that the wrong block was taken.
    for (int m = 1; m <= 2; ++m) {
        std::vector<long> y;
        for (int k = 1; k <= 10; ++k) y.push_back(100 * m + k);
        text += Pairs(std::vector<int>(10, 1), y, 2, 6);
    }
    // Ten pairs with the intensity -1000 close the data after the two blocks.
    return text + Pairs(std::vector<int>(10, 1), std::vector<long>(10, -1000), 2, 6);
}

// Three blocks, each a line of ten intensities and a line of ten values 2.0. That makes 30
// intensities, while the row's header "10.0 0.5 27.0" spans (27.0 - 10.0) / 0.5 + 1 = 35 points.
// The row expects 35, so the number follows the header and not the values supplied.
std::string Nls_Blocks() {
    std::string blocks;
    for (int k = 0; k < 3; ++k) blocks += Eights(Ramp(10, 100 + 10 * k, 1)) + Eights(Ramp(10, 2, 0));
    return blocks;
}

// The numbers agree with each other: five points from 10.0 in steps of 0.1 end at 10.4, and five
// intensities follow. The "!" line stands between the titles and the numbers, so the reader has to
// get past it.
std::string G41_File() {
    return "G41 title\nsecond\nthird\n  ! comment\n5 1.5 2.5 0 5000 2500\n10.0 0.1\n10.4\n 17 20 30 40 50\n\n";
}

// Each group is eight columns wide: two blanks where the Pairs files have their integer, then the
// intensity in six. The BANK line announces five points in one record, which matches the single
// line of data.
std::string Gsas_File() {
    std::vector<long> y = {100, 103, 106, 109, 112};
    std::vector<std::string> g;
    for (long v : y) g.push_back(std::string(2, ' ') + Int_Field(v, 6));
    return "GSAS title\ncomment\nBANK 1 5 1 CONST 1000 5 0 0\n" + Grouped(g, 10);
}

// Three time-of-flight banks whose first intensities are 1, 50 and 9.
std::string Gsas_Tof_File() {
    // Integer counterpart of Eights: n whole numbers in fields of eight columns, starting at
    // first.
    auto eights = [](int n, long first, long step) {
        std::vector<std::string> g;
        for (int i = 0; i < n; ++i) g.push_back(Int_Field(first + step * i, 8));
        return Grouped(g, 10);
    };
    // Bank 2 holds 25 values, which fill three lines of ten at most, as its BANK line says. A
    // reader asked for bank 3 therefore has to pass several data lines, and the different first
    // intensities tell which bank it stopped at.
    return "title\nBANK 1 10 1 CONST 1000 10 0 0 STD\n" + eights(10, 1, 1) + "BANK 2 25 3 CONST 2000 4 0 0 STD\n" +
           eights(25, 50, 1) + "BANK 3 10 1 CONST 3000 10 0 0 STD\n" + eights(10, 9, 0);
}

// Range, step and number agree: 10.0 to 10.04 in steps of 0.02 is three points, and three rows
// follow [Scan points].
const std::string Csv_File =
    "[Measurement conditions]\nTitle 1,sample A\nData angle range,10.0,10.04\nScan step size,0.02\n"
    "No. of points,3\n[Scan points]\nAngle,Intensity\n10.0,61\n10.02,62\n10.04,63\n";

// The data line holds one abscissa in nine columns and a blank, then five intensities of eleven
// columns each, as X++<Y..Y> announces. FIRSTX, LASTX and DELTAX give the same five points as
// NPOINTS.
std::string Jcp_File() {
    std::string line = Field("10.000", 9) + " ";
    for (const char* v : {"71.0", "72.0", "73.0", "74.0", "75.0"}) line += Field(v, 11);
    return "title line\n## FIRSTX=10.0\n## LASTX= 10.08\n## DELTAX=0.02\n## NPOINTS=5\n## XYDATA= X++<Y..Y>\n" + line +
           "\n## END=\n";
}

// No number of points is written here; it follows from the range, (10.06 - 10.0) / 0.02 + 1 = 4,
// and matches the four intensities.
const std::string Udf_File =
    "udf title\nDataAngleRange,10.0,10.06,/\nScanStepSize,0.02,/\nRawScan\n      81       82       83       84\n";

// Only the two end positions and the list of intensities are given. Five values from 10 to 11 mean
// a step of 0.25, and the row expects the constant-step flag to be set.
const std::string Xrdml_File =
    "<xrdMeasurement>\n  <usedWavelength>\n    <kAlpha1 unit=\"Angstrom\">1.5406</kAlpha1>\n"
    "    <kAlpha2 unit=\"Angstrom\">1.5444</kAlpha2>\n    <kBeta unit=\"Angstrom\">1.3922</kBeta>\n"
    "    <ratioKAlpha2KAlpha1>0.5</ratioKAlpha2KAlpha1>\n  </usedWavelength>\n<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10</startPosition>\n"
    "<endPosition>11</endPosition>\n</positions>\n      <intensities unit=\"counts\">91 92 93 94 95</intensities>\n"
    "</xrdMeasurement>\n";

// Two pairs in fields of 6 and 10 columns, for the range 0.0 to 1.0 in steps of 1.0. The mode
// table expects a first intensity of 20 where the file stores 10, so the reader scales the values
// and does not merely copy them.
std::string Time_Variable_File() {
    return "TV title\nl2\nl3\nl4\n0.0 1.0 1.0\n" + Int_Field(1, 6) + Int_Field(10, 10) + Int_Field(3, 6) +
           Int_Field(10, 10) + "\n";
}

// The step is worked out so that n points end at last, which needs n of at least 2. std::to_string
// keeps six decimals: last = 200 with n = 11 gives exactly 19, but last = 90 with n = 12 gives the
// rounded 7.272727. The intensities run from 21 to 20 + n on one line.
std::string Free_File(double last, int n) {
    std::string s = "A title line\n  10.0  " + std::to_string((last - 10.0) / (n - 1)) + "  " + std::to_string(last) + "\n";
    for (int i = 1; i <= n; ++i) s += " " + std::to_string(20 + i);
    return s + "\n";
}

// What tells one reader's result from another's: the number of points and the first intensity.
struct Expected {
    int32_t n;
    float y1;
};

// The arrays count from 1 and may be larger than Npoints, hence the comparison by "at least". The
// size is asserted before Y(1) is read. A failed ASSERT leaves only this helper; the calling test
// goes on with its other checks.
void Expect_Points(const DIFFRACTION_PATTERN_TYPE& p, const Expected& e) {
    ASSERT_EQ(p.Npoints, e.n);
    ASSERT_GE(p.Y.Size(), e.n);
    EXPECT_FLOAT_EQ(p.Y(1), e.y1);
}

}  // namespace

// Each row writes its file, reads it into a fresh record prefilled with marker values, and
// compares the outcome. A marker that survives shows that neither the reader nor the mode touched
// that field.
TEST_F(Read_By_Mode, EachModeReachesItsReaderAndSetsItsTexts) {
    const std::string xy = "title\n10.0 105 2.0\n11.0 110 3.0\n";
    // One case of the table. Where a field may be nullptr or -1, that value skips the check; it
    // does not state that the field is empty.
    struct Row {
        const char* mode;  // nullptr: no mode
        std::string name, text;
        Expected points;
        const char* kind;      // nullptr: as the reader leaves it
        const char* variable;  // nullptr: as the reader leaves it
        const char* x_label;   // nullptr: as the reader leaves it
        const char* y_label;
        const char* instrument;
        int constant_step;  // -1: as the reader leaves it
    };
    const char* const I = "Intensity (arb. units)";
    const char* const T = "2theta(degrees)";
    // Modes that share a reader share a file text, so the same points must come back under each
    // name. Lower and mixed case reach the same reader as capitals, but the instrument text
    // repeats the mode as the caller spelled it: "k2e" gives "  3  - k2e".
    const Row rows[] = {
        {"CIF", "p.cif", Cif_File, {3, 1234}, "x-ray", "2theta", T, I, "  XY  - CIF", 0},
        {"K2E", "p.dat", K2E_File(), {12, 31}, "neutrons_cw", "2theta", T, I, "  3  - K2E", 1},
        {"k2e", "p.dat", K2E_File(), {12, 31}, "neutrons_cw", "2theta", T, I, "  3  - k2e", 1},
        {"K24", "p.dat", K2E_File(), {12, 31}, "neutrons_cw", "2theta", T, I, "  3  - K24", 1},
        {"NLS", "p.dat", "! NLS run\n10.0 0.5 27.0\n" + Nls_Blocks(), {35, 100}, "xrays_cw", "2theta", T, I, "  4  - NLS", 1},
        {"G41", "p.dat", G41_File(), {5, 17}, "neutrons_cw", "2theta", T, I, "  5  - G41", 1},
        {"K2C", "p.dat", K2C_File(), {10, 101}, "neutrons_cw", "2theta", T, I, "  6  - K2C", 1},
        {"K3E", "p.dat", K2C_File(), {10, 101}, "neutrons_cw", "2theta", T, I, "  6  - K3E", 1},
        {"3T2", "p.dat", K2C_File(), {10, 101}, "neutrons_cw", "2theta", T, I, "  6  - 3T2", 1},
        {"G42", "p.dat", K2C_File(), {10, 101}, "neutrons_cw", "2theta", T, I, "  6  - G42", 1},
        {"K2COLD", "p.dat", "10.0 0.5\n12.0\n" + Pairs({1, 1, 1, 1, 1}, {11, 2, 3, 4, 5}, 2, 6), {5, 11},
         "neutrons_cw", "2theta", T, I, "  1  - K2COLD", 1},
        {"K3EOLD", "p.dat", "10.0 0.5\n12.0\n" + Pairs({1, 1, 1, 1, 1}, {11, 2, 3, 4, 5}, 2, 6), {5, 11},
         "neutrons_cw", "2theta", T, I, "  1  - K3EOLD", 1},
        {"OLDK2C", "p.dat", "10.0 0.5\n12.0\n" + Pairs({1, 1, 1, 1, 1}, {11, 2, 3, 4, 5}, 2, 6), {5, 11},
         "neutrons_cw", "2theta", T, I, "  1  - OLDK2C", 1},
        {"OldK3E", "p.dat", "10.0 0.5\n12.0\n" + Pairs({1, 1, 1, 1, 1}, {11, 2, 3, 4, 5}, 2, 6), {5, 11},
         "neutrons_cw", "2theta", T, I, "  1  - OldK3E", 1},
        {"DMC", "p.dat", "DMC title\nfree line\n5.0 0.1 6.9\n" + Eights(Ramp(20, 10, 2)), {20, 10}, "neutrons_cw",
         "2theta", T, I, "  8  - DMC", 1},
        {"HRPT", "p.dat", "DMC title\nfree line\n5.0 0.1 6.9\n" + Eights(Ramp(20, 10, 2)), {20, 10}, "neutrons_cw",
         "2theta", T, I, "  8  - HRPT", 1},
        {"SOCABIM", "p.uxd", "_2THETA=10.0\n_STEPSIZE=0.02\n_COUNTS\n51 52 53\n", {3, 51}, "xrays_cw", "2theta", T, I,
         "  9  - SOCABIM", 1},
        {"XYSIGMA", "p.dat", xy, {2, 105}, "unknown", "2theta", "pre x", "pre y", " 10  - XYSIGMA", -1},
        {"GSAS", "p.gsa", Gsas_File(), {5, 100}, "constant_wavelength", "2theta", T, I, " 12  - GSAS", -1},
        {"GSASTOF", "p.gsa", Gsas_Tof_File(), {10, 1}, "neutrons_tof", "TOF", "TOF(micro-seconds)", I,
         " 12  - GSASTOF", -1},
        {"gsastof3", "p.gsa", Gsas_Tof_File(), {10, 9}, "neutrons_tof", "TOF", "TOF(micro-seconds)", I,
         " 12  - gsastof3", -1},
        // One bank character only: "12" asks for bank 1.
        {"GSASTOF12", "p.gsa", Gsas_Tof_File(), {10, 1}, "neutrons_tof", "TOF", "TOF(micro-seconds)", I,
         " 12  - GSASTOF12", -1},
        {"PANALYTICAL", "p.csv", Csv_File, {3, 61}, "xrays_cw", "2theta", T, I, " 13  - PANALYTICAL", -1},
        {"panalytical", "p.Udf", Udf_File, {4, 81}, "xrays_cw", "2theta", T, I, " 13  - panalytical", -1},
        {"PANALYTICAL", "p.jcp", Jcp_File(), {5, 71}, "xrays_cw", "2theta", T, I, " 13  - PANALYTICAL", -1},
        {"PANALYTICAL", "p.XrDmL", Xrdml_File, {5, 91}, "xrays_cw", "2theta", T, I, " 13  - PANALYTICAL", 1},
        // Six characters of the extension count: ".XRDMLX" reads as ".XRDML".
        {"PANALYTICAL", "p.xrdmlx", Xrdml_File, {5, 91}, "xrays_cw", "2theta", T, I, " 13  - PANALYTICAL", 1},
        {"TIMEVARIABLE", "p.dat", Time_Variable_File(), {2, 20}, "xrays_cw", "2theta", T, I, " 11  - TIMEVARIABLE",
         -1},
        // Compared on its first twelve characters, shown as far as 20 allow.
        {"TIMEVARIABLEABC", "p.dat", Time_Variable_File(), {2, 20}, "xrays_cw", "2theta", T, I,
         " 11  - TIMEVARIABLEA", -1},
        // Labels the record holds stay (only blank ones are filled).
        {nullptr, "p.dat", Free_File(90.0, 12), {12, 21}, "unknown", "2theta", "pre x", "pre y", "  0  - Free format", 1},
        {"ANYTHING", "p.dat", Free_File(90.0, 12), {12, 21}, "unknown", "2theta", "pre x", "pre y", "  0  - Free format", 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.mode ? r.mode : "(no mode)") + " " + r.name);
        const std::string path = Put(r.text, r.name);
        DIFFRACTION_PATTERN_TYPE p;
        // This marker has to give way in each row, by the reader or by the mode. The two label
        // markers below stay for XYSIGMA and for the free format.
        p.Pattern_Kind = "pre kind";
        p.X_Label = "pre x";
        p.Y_Label = "pre y";
        // Starts as false so that the check for true further down proves that the read set it.
        p.Sigma_Is_Variance = false;
        // The flag starts opposite to the expected value, so a reader that forgets to set it
        // fails. Rows with -1 start from true and are not checked.
        const bool step_before = r.constant_step != 1;
        p.Constant_Step = step_before;
        // A null pointer must not reach std::string_view, whose constructor would measure the
        // string behind it. Leaving the argument out also covers the call without a mode.
        if (r.mode) {
            Read_Pattern_File(path, p, std::string_view(r.mode));
        } else {
            Read_Pattern_File(path, p);
        }
        Expect_No_Error();
        Expect_Points(p, r.points);
        if (r.kind) { EXPECT_EQ(p.Pattern_Kind.Trimmed(), r.kind); }
        if (r.variable) { EXPECT_EQ(p.Scattering_Variable.Trimmed(), r.variable); }
        if (r.x_label) { EXPECT_EQ(p.X_Label.Trimmed(), r.x_label); }
        EXPECT_EQ(p.Y_Label.Trimmed(), r.y_label);
        // Compared at the full 20 characters. The number and dash take seven, leaving 13 for the
        // mode, which is why TIMEVARIABLEABC ends at its first "C" and shows as TIMEVARIABLEA.
        EXPECT_EQ(p.Instrument_Text.Str(), vtlo::Fixed_String(20, r.instrument).Str());
        if (r.constant_step >= 0) { EXPECT_EQ(p.Constant_Step, r.constant_step == 1); }
        EXPECT_TRUE(p.Sigma_Is_Variance);  // every reader leaves variances
        EXPECT_EQ(p.File_Name.Trimmed(), r.name);
        EXPECT_EQ(p.File_Folder.Trimmed(), dir.file(""));
        EXPECT_EQ(vtlo::Unit_Of_File(path), -1);  // closed
    }
}

TEST_F(Read_By_Mode, PanalyticalWithAnotherExtensionCallsNoReader) {
    // ".csvx" has five characters, all within the six that count, so it differs from ".csv".
    // ".xrdmlx" in the table above passes only because its seventh character is dropped.
    for (const char* name : {"p.txt", "p.csvx", "noext"}) {
        SCOPED_TRACE(name);
        const std::string path = Put(Csv_File, name);
        DIFFRACTION_PATTERN_TYPE p;
        // Two points are allocated beforehand, so an unchanged Npoints shows that no reader ran,
        // although the file holds valid data of three points.
        Legacy_Allocate_Diffraction_Pattern(p, 2);
        p.Sigma(1) = 4.0f;
        p.Sigma_Is_Variance = false;
        Read_Pattern_File(path, p, "PANALYTICAL");
        Expect_No_Error();
        EXPECT_EQ(p.Npoints, 2);
        // The texts of the mode are set even though nothing was read.
        EXPECT_EQ(p.Pattern_Kind.Trimmed(), "xrays_cw");
        EXPECT_EQ(p.Instrument_Text.Trimmed(), " 13  - PANALYTICAL");
        EXPECT_FALSE(p.Sigma_Is_Variance);  // the record is as it was
        EXPECT_EQ(vtlo::Unit_Of_File(path), -1);
        // Deviations already: the switch does not root them again.
        Read_Pattern_File(path, p, "PANALYTICAL", nullptr, true);
        // A square root would have turned 4.0 into 2.0. The switch acts only on a record whose
        // flag says it holds variances.
        EXPECT_EQ(p.Sigma(1), 4.0f);
    }
    // The extension comes from the base name, not from a folder holding a ".".
    std::filesystem::create_directory(dir.file("d.xrdml"));
    // Searching the whole path for the "." would find ".xrdml/plain", whose first six characters
    // match, and the five intensities would be read. Zero points show that only "plain" was
    // searched.
    const std::string path = Put(Xrdml_File, "d.xrdml/plain");
    DIFFRACTION_PATTERN_TYPE p;
    Read_Pattern_File(path, p, "PANALYTICAL");
    Expect_No_Error();
    EXPECT_EQ(p.Npoints, 0);
}

TEST_F(Read_By_Mode, NamesSplitAtEitherSeparator) {
    // A backslash is an ordinary character of a Linux file name: the file
    // "sub\run.dat" of the scratch folder splits at it.
    const std::string back = Put(Free_File(90.0, 12), "sub\\run.dat");
    DIFFRACTION_PATTERN_TYPE p;
    Read_Pattern_File(back, p);
    Expect_No_Error();
    EXPECT_EQ(p.File_Name.Trimmed(), "run.dat");
    EXPECT_EQ(p.File_Folder.Trimmed(), dir.file("sub\\"));
    // The folder "sub" can stand beside the file "sub\run.dat", because on Linux these are two
    // unrelated names.
    std::filesystem::create_directory(dir.file("sub"));
    const std::string slash = Put(Free_File(90.0, 12), "sub/run.dat");
    DIFFRACTION_PATTERN_TYPE q;
    Read_Pattern_File(slash + "   ", q);  // trailing blanks ignored
    Expect_No_Error();
    EXPECT_EQ(q.File_Name.Trimmed(), "run.dat");
    EXPECT_EQ(q.File_Folder.Trimmed(), dir.file("sub/"));
    // A bare name, from the working folder.
    const std::string here = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(dir.file("").c_str()), 0);
    DIFFRACTION_PATTERN_TYPE r;
    Read_Pattern_File("sub\\run.dat", r);
    // Copied here and checked only after the working folder is restored.
    const bool error = Pattern_Error;
    ASSERT_EQ(chdir(here.c_str()), 0);
    EXPECT_FALSE(error);
    EXPECT_EQ(r.File_Folder.Trimmed(), "sub\\");
    DIFFRACTION_PATTERN_TYPE s;
    ASSERT_EQ(chdir(dir.file("sub").c_str()), 0);
    Read_Pattern_File("run.dat", s);
    ASSERT_EQ(chdir(here.c_str()), 0);
    EXPECT_EQ(s.File_Name.Trimmed(), "run.dat");
    // A name without a separator gets "./"; otherwise the folder is the text up to and including
    // the last separator.
    EXPECT_EQ(s.File_Folder.Trimmed(), "./");
    EXPECT_EQ(s.Npoints, 12);
}

TEST_F(Read_By_Mode, XYSigmaPairDistributionByLowerCaseExtension) {
    // Five rows of r, G(r), dr and dG(r) under three "#" lines; r runs from 0.5 to 2.5 and G(r)
    // from -6 to -2.
    std::string gr = "# PDF file\n# title= Nickel\n#L r(A)  G(r)  dr  dG(r)\n";
    for (int i = 1; i <= 5; ++i)
        gr += Real_Field(0.5 * i, 8, 3) + Real_Field(i - 7.0, 9, 3) + "  0.010" + Real_Field(0.1 * i, 8, 3) + "\n";
    struct Case {
        const char* name;
        bool pair_distribution;
    } cases[] = {{"ni.gr", true}, {"ni.gr2", true}, {"ni.GR", false}, {"ni.g", false}};
    // The extension has to begin with ".gr" in lower case: ".gr2" qualifies, ".GR" and ".g" do
    // not. The mode itself is accepted in lower case, so only the extension is case-sensitive.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DIFFRACTION_PATTERN_TYPE p;
        p.Pattern_Kind = "kept";
        p.Instrument_Text = "kept";
        vtlo::Fixed_String header(300);
        Read_Pattern_File(Put(gr, c.name), p, "xysigma", &header);
        if (c.pair_distribution) {
            Expect_No_Error();
            ASSERT_EQ(p.Npoints, 5);
            EXPECT_EQ(p.Scattering_Variable.Trimmed(), "Distance");
            EXPECT_EQ(p.Pattern_Kind.Trimmed(), "kept");
            EXPECT_EQ(p.Instrument_Text.Trimmed(), "kept");
            EXPECT_FALSE(header.Blank());  // the header text went along
        } else {
            // Only the texts of the ordinary XYSIGMA mode are checked here; whether that reader
            // accepts these lines is left open.
            EXPECT_EQ(p.Pattern_Kind.Trimmed(), "unknown");
            EXPECT_EQ(p.Instrument_Text.Trimmed(), " 10  - xysigma");
        }
    }
    // A blank scattering variable is told from the last abscissa.
    for (const auto& [last, variable] : {std::pair{"200.0", "TOF"}, std::pair{"180.0", "2theta"}}) {
        // A fresh record for each value, since the guess is made only while the variable is blank.
        // 180.0 still counts as 2theta and 200.0 as TOF, so the change lies above 180.
        DIFFRACTION_PATTERN_TYPE p;
        Read_Pattern_File(Put(std::string("title\n10.0 105 2.0\n") + last + " 110 3.0\n", "xy.dat"), p, "XYSIGMA");
        Expect_No_Error();
        EXPECT_EQ(p.Scattering_Variable.Trimmed(), variable) << last;
    }
}

TEST_F(Read_By_Mode, DeviationSwitchAndVarianceFlag) {
    const std::string path = Put("title\n10.0 105 2.0\n11.0 110 3.0\n", "xy.dat");
    DIFFRACTION_PATTERN_TYPE p;
    Read_Pattern_File(path, p, "XYSIGMA", nullptr, false);  // its presence counts, not its value
    Expect_No_Error();
    EXPECT_FLOAT_EQ(p.Sigma(1), 2.0f);
    EXPECT_FLOAT_EQ(p.Sigma(2), 3.0f);
    EXPECT_FALSE(p.Sigma_Is_Variance);
    // The same record read again without it says it holds variances.
    Read_Pattern_File(path, p, "XYSIGMA");
    // The file gives deviations 2.0 and 3.0, which come back squared as 4.0 and 9.0. The flag was
    // left false by the first read, so this one has to set it again.
    EXPECT_FLOAT_EQ(p.Sigma(1), 4.0f);
    EXPECT_FLOAT_EQ(p.Sigma(2), 9.0f);
    EXPECT_TRUE(p.Sigma_Is_Variance);
}

TEST_F(Read_By_Mode, FreeFormatLabelsFromTheLastAbscissa) {
    for (const auto& [last, label, variable] :
         {std::tuple{200.0, "TOF(micro-seconds)", "TOF"}, std::tuple{180.0, "2theta(degrees)", "2theta"}}) {
        DIFFRACTION_PATTERN_TYPE p;
        Read_Pattern_File(Put(Free_File(last, 11), "f.dat"), p);
        Expect_No_Error();
        // With 11 points the steps are 19 and 17, free of rounding, so the last abscissa is
        // exactly the value on which the choice of label rests.
        EXPECT_FLOAT_EQ(p.X(p.Npoints), static_cast<float>(last));
        EXPECT_EQ(p.X_Label.Trimmed(), label);
        EXPECT_EQ(p.Scattering_Variable.Trimmed(), variable);
        EXPECT_EQ(p.Y_Label.Trimmed(), "Intensity (arb. units)");
    }
    // A label of the file stays; the variable left blank becomes 2theta only
    // when the reader leaves it so (it sets one itself).
    DIFFRACTION_PATTERN_TYPE q;
    // Twelve points from 1.0 to 12.0 with twelve intensities. The last abscissa lies far below
    // 180, so a label guessed from it would be 2theta(degrees); the Legend_X text has to win.
    Read_Pattern_File(Put("A title\n! Legend_X Q(1/A)\n 1.0 1.0 12.0\n 5 6 7 8 9 10 11 12 13 14 15 16\n", "g.dat"), q);
    Expect_No_Error();
    EXPECT_EQ(q.X_Label.Trimmed(), "Q(1/A)");
    EXPECT_FALSE(q.Scattering_Variable.Blank());
}

TEST_F(Read_By_Mode, Failures) {
    // A missing file: the record untouched.
    DIFFRACTION_PATTERN_TYPE p;
    p.File_Name = "before";
    p.File_Folder = "folder";
    p.Pattern_Kind = "kind";
    const std::string missing = dir.file("none.dat");
    // The deviation switch is given too, to show that it does nothing when the file is missing.
    // The trailing blanks must not appear in the message.
    Read_Pattern_File(missing + "  ", p, "K2E", nullptr, true);
    Expect_Error((" The file " + missing + " doesn't exist").c_str());
    EXPECT_EQ(p.File_Name.Trimmed(), "before");
    EXPECT_EQ(p.File_Folder.Trimmed(), "folder");
    EXPECT_EQ(p.Pattern_Kind.Trimmed(), "kind");
    EXPECT_TRUE(p.Sigma_Is_Variance);

    // A failing fall-back reader: its message, the texts as they were.
    const std::string empty = Put("", "empty.dat");
    DIFFRACTION_PATTERN_TYPE q;
    q.Pattern_Kind = "kind";
    q.Instrument_Text = "instr";
    q.X_Label = "xl";
    q.Y_Label = "yl";
    // An unknown mode goes to the free-format reader, which fails on an empty file. Unlike a
    // failure under a known mode, this leaves all four texts alone.
    Read_Pattern_File(empty, q, "WHATEVER");
    EXPECT_TRUE(Pattern_Error);
    EXPECT_FALSE(Pattern_Error_Text.Blank());
    EXPECT_EQ(q.Pattern_Kind.Trimmed(), "kind");
    EXPECT_EQ(q.Instrument_Text.Trimmed(), "instr");
    EXPECT_EQ(q.X_Label.Trimmed(), "xl");
    EXPECT_EQ(q.Y_Label.Trimmed(), "yl");
    // The file has to be closed after a failed read as well.
    EXPECT_EQ(vtlo::Unit_Of_File(empty), -1);

    // A failing reader of a row: its message stays and the row's texts are set.
    DIFFRACTION_PATTERN_TYPE r;
    Read_Pattern_File(empty, r, "K2E");
    Expect_Error(" Error in  Intensity file, check your instr parameter!");
    EXPECT_EQ(r.Pattern_Kind.Trimmed(), "neutrons_cw");
    EXPECT_EQ(r.Instrument_Text.Trimmed(), "  3  - K2E");
    EXPECT_EQ(vtlo::Unit_Of_File(empty), -1);

    // An error of an earlier call is cleared on entry.
    DIFFRACTION_PATTERN_TYPE s;
    // Has to follow the failed K2E read directly: that call left the error state set, and only a
    // read that clears it on entry can pass the next check.
    Read_Pattern_File(Put(K2E_File(), "k.dat"), s, "K24");
    Expect_No_Error();
}
