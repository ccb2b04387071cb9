// The older multi-pattern reader: the banks of ISIS profile files, file
// names and folders, modes and failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/legacy/diffraction_patterns/pattern_files.h"

using namespace vtlo_legacy;
using namespace pattern_test;

namespace {

using Multi = Pattern_Files;

// Expected when the BANK lines outnumber npats, when there are none, or when npats is 0 or above
// the array's five elements.
const char* const Wrong_Number = " Error in Intensity file, wrong number of patterns !";
const char* const Bad_Data = " Error reading an ISIS profile DATA file";

// Four points at 1000..1030 with the given intensities and deviations.
std::string Bank_Data(const std::vector<double>& y, const std::vector<double>& s) {
    // 1000 + 10 * i stays an integer, so the abscissae are written as 1000, 1010 and so on. The
    // other two columns get six decimals, so a deviation of 0.0001 still reaches the reader as
    // 0.000100.
    std::string t;
    for (std::size_t i = 0; i < y.size(); ++i)
        t += "  " + std::to_string(1000 + 10 * i) + "  " + std::to_string(y[i]) + "  " + std::to_string(s[i]) + "\n";
    return t;
}
const std::string Four = Bank_Data({1, 2, 3, 4}, {0.1, 0.2, 0.3, 0.4});

// npats goes in as the room offered and comes out as the reader left it, so a test can check both
// the patterns and the count.
struct Multi_Read {
    std::vector<DIFFRACTION_PATTERN_TYPE> pats;
    int32_t npats;
};

// The array has five elements whatever npats says, so npats 6 asks for more than there is.
// Sigma_Is_Variance starts as false, so a true found afterwards was set by the reader. An empty
// mode stands for a call without one.
Multi_Read Read(const std::string& path, int32_t npats = 5, std::optional<std::string_view> mode = "ISIS") {
    Multi_Read r{std::vector<DIFFRACTION_PATTERN_TYPE>(5), npats};
    for (auto& p : r.pats) p.Sigma_Is_Variance = false;
    Read_Pattern_File_Multi(path, r.pats, r.npats, mode);
    return r;
}

TEST_F(Multi, NormalModeBanks) {
    const std::string path = dir.file("run.dat");
    // The ! line in the header and the # line inside bank 2 must be skipped without counting as
    // points: both banks are expected to hold four.
    test_support::Write_Text(path, "ISIS title line\n! header\nBANK 1 4\n" + Four + "BANK 2 4\n# comment\n" + Four);
    Multi_Read r = Read(path);
    Expect_No_Error();
    ASSERT_EQ(r.npats, 2);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const auto& p = r.pats[k];
        EXPECT_EQ(p.Title.Trimmed(), "ISIS title line");
        ASSERT_EQ(p.Npoints, 4);
        EXPECT_EQ(p.X_Min, 1000.0f);
        EXPECT_EQ(p.X_Max, 1030.0f);
        EXPECT_EQ(p.Step, 10.0f);
        // Without a fac_y line the normal mode scales by 1000, so the intensity 2 becomes 2000.
        EXPECT_EQ(p.Y(2), 2000.0f);
        // The deviation is squared and scaled by the factor squared: 0.2 * 0.2 * 1000 * 1000 =
        // 40000.
        EXPECT_FLOAT_EQ(p.Sigma(2), 40000.0f);
        EXPECT_EQ(p.Y_Min, 1000.0f);
        EXPECT_FALSE(p.Constant_Step);
        EXPECT_TRUE(p.Sigma_Is_Variance);
        EXPECT_EQ(p.Pattern_Kind, "neutrons_tof");
        EXPECT_EQ(p.Scattering_Variable, "TOF");
        EXPECT_EQ(p.X_Label, "TOF (micro-seconds)");
        EXPECT_EQ(p.Y_Label, "Intensity (arb. units)");
        EXPECT_EQ(p.Instrument_Text, " 14  - ISIS");
    }
    // Three banks into room for five: npats becomes 3.
    test_support::Write_Text(path, "t\nBANK 1\n" + Four + "BANK 2\n" + Four + "BANK 3\n" + Four);
    Multi_Read three = Read(path, 5);
    Expect_No_Error();
    EXPECT_EQ(three.npats, 3);
    EXPECT_EQ(three.pats[2].Npoints, 4);
    // Elements beyond the banks get the texts and file names only.
    EXPECT_EQ(r.pats[4].Instrument_Text, " 14  - ISIS");
    // r still holds the first read, with two banks, so its fifth element belongs to no bank. It
    // has no arrays and keeps the false flag that Read gave it.
    EXPECT_EQ(r.pats[4].File_Name, "run.dat");
    EXPECT_FALSE(r.pats[4].Y.Allocated());
    EXPECT_FALSE(r.pats[4].Sigma_Is_Variance);
}

TEST_F(Multi, RalfModeFactorAndDeviations) {
    const std::string ralf = dir.file("ralf.dat");
    test_support::Write_Text(ralf, "title\nBANK 1 RALF\n" + Four);
    // The mode is accepted in lower case, and Instrument_Text below repeats it as it was given.
    Multi_Read r = Read(ralf, 1, "isis");
    Expect_No_Error();
    const auto& p = r.pats[0];
    // A RALF bank loses its last point: four lines give three points, and X_Max falls back from
    // 1030 to 1020.
    ASSERT_EQ(p.Npoints, 3);
    EXPECT_EQ(p.X_Max, 1020.0f);
    EXPECT_EQ(p.Step, 10.0f);  // the mean of the intervals kept
    EXPECT_EQ(p.Y(1), 100.0f);
    // RALF data are scaled by 100 instead of 1000, so the variance is 0.04 * 100 * 100 = 400.
    EXPECT_FLOAT_EQ(p.Sigma(2), 40000.0f / 100.0f);
    EXPECT_EQ(p.Instrument_Text, " 14  - isis");

    struct Case {
        const char* name;
        std::string text;
        float y2, sigma2;
    };
    // The factor replaces a scaled variance below 0.1: 0.0001 squared times 1000 squared is 0.01,
    // so 1000 is stored. With all deviations zero the size of the scaled intensity serves instead,
    // 2000 for -2000. With fac_y 2 the variance is 0.04 * 4 = 0.16, which is large enough to stay.
    const Case cases[] = {
        {"fac_y 1", "title\n fac_y 1\nBANK 1\n" + Four, 2.0f, 1.0f},  // variance 0.04 below 0.1: the factor
        {"deviation 0.0001", "title\nBANK 1\n" + Bank_Data({1, 2, 3, 4}, {0.1, 0.0001, 0.3, 0.4}), 2000.0f, 1000.0f},
        {"all deviations 0", "title\nBANK 1\n" + Bank_Data({1, -2, 3, 4}, {0, 0, 0, 0}), -2000.0f, 2000.0f},
        {"later fac_y wins", "title\nfac_y 5\nfac_y 2\nBANK 1\n" + Four, 4.0f, 0.16f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("case.dat");
        test_support::Write_Text(path, c.text);
        Multi_Read m = Read(path, 1);
        Expect_No_Error();
        ASSERT_EQ(m.pats[0].Npoints, 4);
        EXPECT_FLOAT_EQ(m.pats[0].Y(2), c.y2);
        EXPECT_FLOAT_EQ(m.pats[0].Sigma(2), c.sigma2);
    }
}

TEST_F(Multi, BankEndsAndBlankLines) {
    // Two banks each closed by an end-of-data line, with lines after it.
    const std::string end = "  0.0 0.0 0.0\n! after the end\n";
    const std::string path = dir.file("ends.dat");
    // The line of zeros closes a bank and is not a point itself. What follows it is passed over up
    // to the next BANK line, so both banks keep four points.
    test_support::Write_Text(path, "title\nBANK 1\n" + Four + end + "BANK 2\n" + Four + end);
    Multi_Read r = Read(path);
    Expect_No_Error();
    ASSERT_EQ(r.npats, 2);
    EXPECT_EQ(r.pats[0].Npoints, 4);
    EXPECT_EQ(r.pats[1].Npoints, 4);
    EXPECT_EQ(r.pats[1].X_Max, 1030.0f);

    // A blank line ends a RALF bank and is a read error in the normal mode.
    const std::string ralf = dir.file("blank_ralf.dat");
    // Four points come before the blank line and the last of them is dropped, which leaves three.
    // The four lines after it must not be counted.
    test_support::Write_Text(ralf, "title\nBANK 1 RALF\n" + Four + "\n" + Four);
    Multi_Read b = Read(ralf, 1);
    Expect_No_Error();
    EXPECT_EQ(b.pats[0].Npoints, 3);
    const std::string normal = dir.file("blank_normal.dat");
    test_support::Write_Text(normal, "title\nBANK 1\n" + Four + "\n");
    // The returned patterns are ignored, as the check is on the error the read leaves behind.
    Read(normal, 1);
    Expect_Error(Bad_Data);
    // One point: step 0.
    const std::string one = dir.file("one.dat");
    test_support::Write_Text(one, "title\nBANK 1\n1000 5 1\n");
    Multi_Read o = Read(one, 1);
    Expect_No_Error();
    EXPECT_EQ(o.pats[0].Npoints, 1);
    // A single point has no interval to average, so the step must come out as 0 and not as a
    // division by zero.
    EXPECT_EQ(o.pats[0].Step, 0.0f);
    // Two RALF points: one point left, step 0.
    const std::string two = dir.file("two.dat");
    test_support::Write_Text(two, "title\nBANK 1 RALF\n1000 5 1\n1010 7 1\n");
    Multi_Read t = Read(two, 1);
    Expect_No_Error();
    ASSERT_EQ(t.pats[0].Npoints, 1);
    EXPECT_EQ(t.pats[0].Step, 0.0f);
    // The point at 1010 is the one dropped; 5 * 100 = 500 at 1000 remains.
    EXPECT_EQ(t.pats[0].Y(1), 500.0f);
    EXPECT_EQ(t.pats[0].X_Max, 1000.0f);
}

TEST_F(Multi, NamesFoldersAndModes) {
    std::string folder, name;
    // Trailing blanks are cut from the name, and a path without a separator gives the folder "./".
    Split_Pattern_Path("run.dat  ", folder, name);
    EXPECT_EQ(folder, "./");
    EXPECT_EQ(name, "run.dat");
    // Either slash separates, the last one of both kinds decides the cut, and it stays at the end
    // of the folder.
    Split_Pattern_Path("a/b\\c/run.dat", folder, name);
    EXPECT_EQ(folder, "a/b\\c/");
    Split_Pattern_Path("a/b\\run.dat", folder, name);
    EXPECT_EQ(folder, "a/b\\");
    EXPECT_EQ(name, "run.dat");

    // On a POSIX system the backslash is an ordinary character of the file name, so the file can
    // be opened under this path while the split still cuts there.
    const std::string path = dir.file("back\\slash.dat");
    test_support::Write_Text(path, "title\nBANK 1\n" + Four);
    // These modes, and no mode at all, pass without an error but read no bank: npats stays 3 and
    // no intensities are allocated, although the file holds a good ISIS bank.
    for (std::optional<std::string_view> mode : {std::optional<std::string_view>("XYSIGMA"),
                                                 std::optional<std::string_view>("gsas"),
                                                 std::optional<std::string_view>()}) {
        Multi_Read r = Read(path, 3, mode);
        Expect_No_Error();
        EXPECT_EQ(r.npats, 3);
        EXPECT_EQ(r.pats[0].File_Folder.Trimmed(), dir.path.string() + "/back\\");
        EXPECT_EQ(r.pats[0].File_Name.Trimmed(), "slash.dat");
        EXPECT_FALSE(r.pats[0].Y.Allocated());
    }
    Multi_Read bad = Read(path, 3, "CIF");
    Expect_Error("Invalid Mode");
    // The names are filled in before the mode is refused, in the later elements too.
    EXPECT_EQ(bad.pats[2].File_Name.Trimmed(), "slash.dat");

    Multi_Read none = Read(dir.file("missing.dat"), 3);
    Expect_Error((" The file " + dir.file("missing.dat") + " doesn't exist").c_str());
    // A missing file is refused earlier still, before the names are set.
    EXPECT_TRUE(none.pats[0].File_Name.Blank());
}

TEST_F(Multi, Failures) {
    struct Case {
        const char* name;
        std::string text;
        int32_t npats_in, npats_out;
        const char* message;
        bool allocated;
    };
    const std::string three = "t\nBANK 1\n" + Four + "BANK 2\n" + Four + "BANK 3\n" + Four;
    // A wrong count leaves npats as it was passed and allocates nothing. In the Bad_Data cases
    // npats is already the number of BANK lines starting in the first column, and the first bank
    // has its arrays: the banks are counted and allocated before their lines are parsed.
    const Case cases[] = {
        {"three banks, npats 2", three, 2, 2, Wrong_Number, false},
        {"npats 0", three, 0, 0, Wrong_Number, false},
        {"npats above the array", three, 6, 6, Wrong_Number, false},
        {"no BANK line", "t\n" + Four, 3, 3, Wrong_Number, false},
        {"indented BANK lines are no banks", "t\nBANK 1\n" + Four + "  BANK 2\n" + Four, 3, 1, Bad_Data, true},
        {"a bank without points", "t\nBANK 1\nBANK 2\n" + Four, 3, 2, Bad_Data, true},
        {"a RALF bank of one point", "t\nBANK 1 RALF\n1000 1 1\n", 3, 1, Bad_Data, true},
        {"fac_y without a number", "t\nfac_y\nBANK 1\n" + Four, 3, 1, Bad_Data, true},
        {"two numbers on a line", "t\nBANK 1\n1000 5\n", 3, 1, Bad_Data, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("f.dat");
        test_support::Write_Text(path, c.text);
        Multi_Read r = Read(path, c.npats_in);
        Expect_Error(c.message);
        EXPECT_EQ(r.npats, c.npats_out);
        EXPECT_EQ(r.pats[0].Y.Allocated(), c.allocated);
        // The texts are set even when the read fails.
        EXPECT_EQ(r.pats[0].Instrument_Text, " 14  - ISIS");
        EXPECT_EQ(r.pats[1].Monitor, 0.0f);
    }
    // The banks before a bad line are complete; the failing bank holds the
    // points before it, scaled.
    const std::string path = dir.file("g.dat");
    // Bank 2 has one good point, 3 * 1000 = 3000, before the line that cannot be read. Its Npoints
    // is 2 because that line was counted too.
    test_support::Write_Text(path, "t\nBANK 1\n" + Four + "BANK 2\n1000 3 1\nbad line\n");
    Multi_Read r = Read(path);
    Expect_Error(Bad_Data);
    EXPECT_EQ(r.npats, 2);
    EXPECT_EQ(r.pats[0].Npoints, 4);
    EXPECT_EQ(r.pats[0].X_Max, 1030.0f);
    EXPECT_EQ(r.pats[1].Y(1), 3000.0f);
    EXPECT_EQ(r.pats[1].Npoints, 2);  // its line count
}

}  // namespace
