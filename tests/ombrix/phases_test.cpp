// Ombrix crystal file: every message of the phase reader and of the group
// line, the limits with their warnings, the propagation lists, and the
// printed phase block.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>

#include "foundation/vtlo_globals.h"
#include "programs/ombrix/ombrix_job.h"
#include "programs/ombrix/ombrix_phases.h"
#include "reflections/vtlo_metrics.h"
#include "tests/ombrix/ombrix_test_files.h"

using namespace vtlo;
using ombrix_test::Temp_Folder_Guard;
using ombrix_test::write_file;

namespace {

struct Outcome {
    int32_t nphases = 0;
    OMBRIX_PHASES phases;
    std::string out, error;
};

// Reads the crystal text through the job's crystal_file line.
Outcome read_crystal(const std::string& text, const std::string& job_line = "crystal_file cry.txt") {
    write_file("cry.txt", text);
    write_file("job.vtl", job_line + "\n");
    Outcome r;
    Ombrix_Job_File = Read_File("job.vtl");
    Clear_Error();
    Ombrix_Program_Error.clear();
    testing::internal::CaptureStdout();
    get_phase(r.nphases, r.phases);
    r.out = testing::internal::GetCapturedStdout();
    r.error = Ombrix_Program_Error.flag ? Ombrix_Program_Error.msg : "";
    Ombrix_Program_Error.clear();
    return r;
}

const std::string UB = "ubmat\n0.2 0 0\n0 0.2 0\n0 0 0.2\n";
const std::string GEN = "generator spgr P 1\n";

std::string block(const std::string& inner) { return "phase\n" + UB + GEN + inner + "end_phase\n"; }

class Crystal : public testing::Test {
protected:
    Temp_Folder_Guard folder_;
};

TEST_F(Crystal, FatalMessages) {
    const std::string glued = " is read as an unknown word: a blank or a tab ends a keyword";
    const std::string singular = "ubmat\n1 2 3\n2 4 6\n0 0 1\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"title line only\n", "get_phase: No phase specified in the crystal file cry.txt"},
        // a line that does not read: the file, the phase and the line as
        // written (a comment line between the rows is passed over)
        {"phase\n" + std::string("ubmat\n0.2 0 0\n! comment\n0 0 0.2\n") + "end_phase\n",
         "Error reading an orientation matrix (crystal file cry.txt, phase 1: ubmat end_phase cannot be read as 3 "
         "reals)"},
        {"phase\nubmat\n0.2 0 0\n! comment\n0 0 0.2\n",
         "Error reading an orientation matrix (crystal file cry.txt, phase 1: ubmat has 2 of its 3 rows)"},
        {"phase\nubmat\n0.2 0 0\n0 0.2\n0 0 0.2\nend_phase\n",
         "Error reading an orientation matrix (crystal file cry.txt, phase 1: ubmat 0 0.2 cannot be read as 3 reals)"},
        {"phase\nubmat\n0.2 0 0\n0 0.2 0\n",
         "Error reading an orientation matrix (crystal file cry.txt, phase 1: ubmat has 2 of its 3 rows)"},
        // a number no value of its kind holds is named as one the run cannot use
        {block("") + "phase\nubmat\n0.2 0 0\n1E300 0.2 0\n0 0 0.2\nend_phase\n",
         "Error reading an orientation matrix (crystal file cry.txt, phase 2: ubmat 1E300 0.2 0 holds 1E300, which is "
         "beyond the largest real, 3.4E+38)"},
        {block("kvec 0.5 1e300 0\nqcoeff 1\n"),
         "get_kvector: Error reading k-vector (crystal file cry.txt, phase 1: kvec 0.5 1e300 0 holds 1e300, which is "
         "beyond the largest real, 3.4E+38)"},
        {block("kvec 0.5 0 0\nkvec 0 0.5 0\nqcoeff 1 2.5\n"),
         "get_coeff: Error reading q-coefficient (crystal file cry.txt, phase 1: qcoeff 1 2.5 holds 2.5, which must be "
         "a whole number)"},
        {block("kvec 0.5 0 0\nqcoeff NaN\n"),
         "get_coeff: Error reading q-coefficient (crystal file cry.txt, phase 1: qcoeff NaN must be a whole number)"},
        {block("kvec 0.5 0 0\nqcoeff 1e300\n"),
         "get_coeff: Error reading q-coefficient (crystal file cry.txt, phase 1: qcoeff 1e300 is beyond the largest "
         "whole number, 2147483647)"},
        {"phase\n" + singular + "end_phase\n",
         "MATINV3_R@MATHS: Determinant is zero, singular matrix! (crystal file cry.txt, phase 1: ubmat 1 2 3, 2 4 6, "
         "0 0 1)"},
        // numbers the prediction cannot use: the file, the keyword and the values
        {"phase\nubmat\n0.2 0 0\nnan nan nan\n0 0 0.2\nend_phase\n",
         "Crystal file cry.txt gives a UB matrix that is not finite numbers (phase 1, ubmat nan nan nan)"},
        {block("") + "phase\nubmat\n0.2 0 inf\n0 0.2 0\n0 0 0.2\nend_phase\n",
         "Crystal file cry.txt gives a UB matrix that is not finite numbers (phase 2, ubmat 0.2 0 inf)"},
        {"phase\nubmat\n0.2 0 0\n0 0.2 0\n0 0 0\nend_phase\n",
         "MATINV3_R@MATHS: Determinant is zero, singular matrix! (crystal file cry.txt, phase 1: ubmat 0.2 0 0, 0 0.2 "
         "0, 0 0 0)"},
        {block("kvec nan 0 0\nqcoeff 1\n"),
         "Crystal file cry.txt gives a k-vector that is not finite numbers (phase 1, kvec nan 0 0)"},
        {block("kvec 0.5 -inf 0\nqcoeff 1\n"),
         "Crystal file cry.txt gives a k-vector that is not finite numbers (phase 1, kvec 0.5 -inf 0)"},
        // invertible, but of no volume
        {"phase\nubmat\n100 0 0\n0 100 0\n0 0 100\nend_phase\n",
         "Crystal file cry.txt gives a UB matrix that gives no cell (phase 1, ubmat 100 0 0, 0 100 0, 0 0 100: "
         "cell 0.01 0.01 0.01 90 90 90)"},
        {block("qcoeff 1\n"), "read_phase: Q-coefficients cannot be specified before k-vectors."},
        {block("kvec 0.5 0 0\nqcoeff 1\nkvec 0 0.5 0\n"),
         "read_phase: Q-coefficients cannot be specified before k-vectors."},
        {block("kvec 0.5 0\n"),
         "get_kvector: Error reading k-vector (crystal file cry.txt, phase 1: kvec 0.5 0 cannot be read as 3 reals)"},
        {block("kvec 0.5 0 0\nqcoeff x\n"),
         "get_coeff: Error reading q-coefficient (crystal file cry.txt, phase 1: qcoeff x cannot be read as a whole "
         "number)"},
        {block("kvec 0.5 0 0\n"), "read_phase: Q-coefficients not specified."},
        {"phase\n" + UB + "generator\nend_phase\n", "get_group: error parsing generator."},
        {"phase\n" + UB + "generator hal -p 1\nend_phase\n",
         "get_group: error parsing generator. Keyword HAL unknown"},
        // a generator that belongs to no finite group is refused before the closure
        {"phase\n" + UB + "generator GEN 2x,y,z,+1\nend_phase\n",
         "get_group: Get_OPS_from_Generators@SPACEG: the operator 2x,y,z,+1 is not crystallographic: the "
         "determinant of its rotation part is 2, not 1 or -1"},
        {"phase\n" + UB + "generator hall   \nend_phase\n", "get_group: the generator line gives no group"},
        {block("") + block("") + "phase\n" + UB + "phase\n", "read_phase: More than 3 phases in the crystal file"},
        {"end_phase\n" + block(""), "read_phase: end_phase without phase"},
        {block("") + "end_phase\n", "read_phase: end_phase without phase"},
        {"phase\n" + GEN + "end_phase\n", "read_phase: No UB matrix given for phase 1"},
        {"phase\n" + UB + "phase\n" + UB + "end_phase\n", "read_phase: Phase 1 not closed by end_phase"},
        {block("") + "phase\n" + UB, "read_phase: Phase 2 not closed by end_phase"},
        // a keyword glued to its values by a character that is no separator
        // is an unknown word; where the keyword is then missing, the stop
        // names it
        {block("kvec;0.3 0 0\n"),
         "read_phase: No k-vector given for phase 1 (kvec;0.3" + glued + ")"},
        {block("kvec;0.3 0 0\nqcoeff;1\n"),
         "read_phase: No k-vector given for phase 1 (kvec;0.3" + glued + ")"},
        {block("kvec 0.3 0 0\nqcoeff/1\n"), "read_phase: Q-coefficients not specified. (qcoeff/1" + glued + ")"},
        {"phase\n" + UB + GEN + "end_phase.\n", "read_phase: Phase 1 not closed by end_phase (end_phase." + glued + ")"},
        {"phase;1\n" + UB + GEN + "end_phase\n",
         "get_phase: No phase specified in the crystal file cry.txt (phase;1" + glued + ")"},
        {"phase;1\n" + UB + GEN,
         "get_phase: No phase specified in the crystal file cry.txt (phase;1" + glued + ")"},
        // a line gives its keyword (or a row of ubmat its matrix) exactly its
        // values: more numbers (a decimal comma above all) or a value left
        // null stops the reading, named with its line
        {block("kvec 0,5 0 0\nqcoeff 1\n"),
         "read_phase: kvec 0,5 0 0 on line 7 of cry.txt holds more numbers than the 3 values kvec takes: a decimal "
         "is written with a point"},
        {block("kvec 0.5 0 0 1\nqcoeff 1\n"),
         "read_phase: kvec 0.5 0 0 1 on line 7 of cry.txt holds more numbers than the 3 values kvec takes"},
        {block("KVEC=,0.5 0 0\nqcoeff 1\n"),
         "read_phase: KVEC=,0.5 0 0 on line 7 of cry.txt leaves one of the 3 values kvec takes empty: a comma with "
         "nothing before it gives no value"},
        {"phase\nubmat\n0,2 0 0\n0 0,2 0\n0 0 0,2\n" + GEN + "end_phase\n",
         "read_phase: 0,2 0 0 on line 3 of cry.txt holds more numbers than the 3 values a row of ubmat takes: a "
         "decimal is written with a point"},
        // a fourth row of numbers after the three of ubmat: no keyword
        {"phase\n" + UB + "0 0 0.3\n" + GEN + "end_phase\n",
         "read_phase: ubmat of phase 1 in cry.txt takes 3 rows: line 6, 0 0 0.3, after them is no keyword (remove "
         "it, or make it a comment)"},
        {"phase\n" + UB + "\n! a comment\n  1 2 3 ! a fourth row\n" + GEN + "end_phase\n",
         "read_phase: ubmat of phase 1 in cry.txt takes 3 rows: line 8, 1 2 3 ! a fourth row, after them is no "
         "keyword (remove it, or make it a comment)"},
    };
    for (const auto& [text, msg] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(read_crystal(text).error, msg);
    }
    // invertible, but of a metric beyond single precision (the cell it gives
    // is NaN, of whichever sign the arithmetic leaves)
    const std::string huge = "Crystal file cry.txt gives a UB matrix that gives no cell (phase 1, ubmat 1e+20 0 0, "
                             "0 1e+20 0, 0 0 1e+20: cell ";
    EXPECT_EQ(read_crystal("phase\nubmat\n1e20 0 0\n0 1e20 0\n0 0 1e20\nend_phase\n").error.substr(0, huge.size()),
              huge);
    EXPECT_EQ(read_crystal(block(""), "crystal_file cry.txt ! the crystal").error,
              "get_phase: Crystal file cry.txt ! the crystal not found (a comment after a file name is part of it)");
    // an indented crystal_file line is read, as every keyword line of the job
    const Outcome indented = read_crystal(block(""), "   crystal_file cry.txt");
    EXPECT_EQ(indented.error, "");
    EXPECT_EQ(indented.nphases, 1);
    EXPECT_EQ(read_crystal(block(""), "! crystal_file cry.txt").error,
              "get_phase: No phase specified in the VTL file job.vtl");
    EXPECT_EQ(read_crystal(block(""), "crystal_file .").error, "get_phase: Crystal file . is a folder");
}

TEST_F(Crystal, LimitsAndWarnings) {
    std::string ubs;
    for (int i = 0; i < 7; ++i) ubs += UB;
    std::string kv;
    for (int i = 1; i <= 7; ++i) kv += "kvec 0." + std::to_string(i) + " 0 0\n";
    std::string q;
    for (int i = 1; i <= 13; ++i) q += "qcoeff " + std::string(i == 13 ? "9" : "1") + " 0 0 0 0 0\n";
    // a line beyond a limit is not read, and the notice names it; the
    // limit reached and no line dropped gives none
    Outcome r = read_crystal("phase\n" + ubs + GEN + kv + q + "end_phase\n");
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.out,
              "      Maximum allowed number of twins reached for phase  1: the ubmat of line 26 in cry.txt is not read\n"
              "      Maximum allowed number of independent k-vectors reached for phase  1: the kvec of line 37 in cry.txt "
              "is not read\n"
              "      Maximum allowed number of q-coefficient sets, 12, reached for phase  1: the qcoeff of line 50 in "
              "cry.txt is not read\n");
    const OMBRIX_PHASE_TYPE& ph = r.phases[0];
    EXPECT_EQ(ph.ndom, 6);
    EXPECT_EQ(ph.kinfo.nk, 6);
    EXPECT_EQ(ph.kinfo.nq, 12);
    EXPECT_EQ(ph.nprop, 24);  // twelve sets of (0.1, 0, 0), each with its negative
    std::string six_ubs, six_kv, twelve_q;
    for (int i = 0; i < 6; ++i) six_ubs += UB;
    for (int i = 1; i <= 6; ++i) six_kv += "kvec 0." + std::to_string(i) + " 0 0\n";
    for (int i = 1; i <= 12; ++i) twelve_q += "qcoeff 1 0 0 0 0 0\n";
    const Outcome full = read_crystal("phase\n" + six_ubs + GEN + six_kv + twelve_q + "end_phase\n");
    ASSERT_EQ(full.error, "");
    EXPECT_EQ(full.out, "");
    EXPECT_EQ(full.phases[0].ndom, 6);
    EXPECT_EQ(full.phases[0].kinfo.nq, 12);

    Outcome g = read_crystal("phase\n" + UB + "end_phase\n");
    EXPECT_EQ(g.error, "");
    EXPECT_EQ(g.out, "      Space group not found for phase  1. Default value will be used.\n");
    // a generator glued to its group is named where the default is taken
    Outcome gg = read_crystal("phase\n" + UB + "generator;spgr P 21\nend_phase\n");
    EXPECT_EQ(gg.error, "");
    EXPECT_EQ(gg.out, "      Space group not found for phase  1 (generator;spgr is read as an unknown word: a blank "
                      "or a tab ends a keyword). Default value will be used.\n");
    // a second generator line: the phase takes its group, and says so
    Outcome two = read_crystal("phase\n" + UB + GEN + "generator spgr P -1\nend_phase\n");
    EXPECT_EQ(two.error, "");
    EXPECT_EQ(two.out, "      generator is given twice in cry.txt with different values (line 6: generator spgr P 1; "
                       "line 7: generator spgr P -1): line 7, the last, is taken\n");
    ASSERT_TRUE(two.phases[0].spg);
    EXPECT_EQ(two.phases[0].spg->multip, 2);
    EXPECT_EQ(read_crystal("phase\n" + UB + GEN + "  Generator SPGR  P 1\nend_phase\n").out, "");
    // a fourth line after the rows that is a keyword, or no number, is no row
    EXPECT_EQ(read_crystal("phase\n" + UB + "generator spgr P 1\nend_phase\n").error, "");
    EXPECT_EQ(read_crystal("phase\n" + UB + "cell 5 5 5 90 90 90\nend_phase\n").error, "");
    ASSERT_TRUE(g.phases[0].spg);
    EXPECT_EQ(g.phases[0].spg->multip, 1);

    Outcome three = read_crystal(block("") + "! second\n  PHASE 2\n" + UB + GEN + "  End_Phase\n" + block("") +
                                 "phase\nubmat\nnot read at all\n");
    EXPECT_EQ(three.error, "");
    EXPECT_EQ(three.nphases, 3);
    EXPECT_EQ(three.out, "      Maximum allowed number of phases, 3,reached!: the phase from line 23 of cry.txt is not "
                         "read\n");
    const Outcome five = read_crystal(block("") + block("") + block("") + "! more\n" + block("") + block(""));
    EXPECT_EQ(five.nphases, 3);
    EXPECT_EQ(five.out, "      Maximum allowed number of phases, 3,reached!: 2 phases from line 23 of cry.txt are not "
                        "read\n");
    // exactly three: nothing is dropped, nothing is said
    const Outcome just_three = read_crystal(block("") + block("") + block("") + "! the end\n");
    EXPECT_EQ(just_three.error, "");
    EXPECT_EQ(just_three.nphases, 3);
    EXPECT_EQ(just_three.out, "");
}

// A UB whose cell lacks the metric of the phase's group (lengths within 1 %,
// angles within 0.5 degrees, in the group's own setting) gives one warning
// line and the run goes on; a cell that has it gives none.
TEST_F(Crystal, CellWithoutTheMetricOfItsGroup) {
    struct Case {
        const char* group;
        std::array<float, 6> cell;
        bool warns;
    };
    const float o[6] = {6.05f, 8.10f, 9.95f, 90, 90, 90};  // the shipped example's orthorhombic cell
    const std::vector<Case> cases = {
        {"spgr Fd-3m", {o[0], o[1], o[2], 90, 90, 90}, true},
        {"spgr Fd-3m", {7, 7, 7, 90, 90, 90}, false},
        {"spgr Fd-3m", {7, 7, 7.06f, 90, 90, 90}, false},
        {"spgr Fd-3m", {7, 7, 7.08f, 90, 90, 90}, true},
        {"spgr Fd-3m", {7, 7, 7, 90, 90, 90.6f}, true},
        {"spgr R-3c:H", {o[0], o[1], o[2], 90, 90, 90}, true},
        {"spgr R-3c:H", {5, 5, 13, 90, 90, 120}, false},
        {"spgr R-3c:R", {6, 6, 6, 80, 80, 80.4f}, false},
        {"spgr R-3c:R", {6, 6, 6, 80, 80, 80.6f}, true},
        {"spgr R-3c:R", {5, 5, 13, 90, 90, 120}, true},
        {"spgr P6/mmm", {5, 5, 7, 90, 90, 120}, false},
        {"spgr P6/mmm", {5, 5, 7, 90, 90, 90}, true},
        {"spgr P4/mmm", {5, 5.04f, 7, 90, 90, 90}, false},
        {"spgr P4/mmm", {o[0], o[1], o[2], 90, 90, 90}, true},
        {"spgr P 1 2/m 1", {5, 6, 7, 90, 100, 90}, false},
        {"spgr P 1 1 2/m", {5, 6, 7, 90, 100, 90}, true},
        {"spgr P 21 21 21", {o[0], o[1], o[2], 90, 90, 90}, false},
        {"spgr P 21 21 21", {5, 6, 7, 90, 100, 90}, true},
        {"spgr P -1", {5, 6, 7, 81, 97, 104}, false},
        {"GEN -x+1/2,-y,z+1/2;-x,y+1/2,-z+1/2", {o[0], o[1], o[2], 90, 90, 90}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " " + std::to_string(c.cell[2]) + " " + std::to_string(c.cell[5]));
        CELL_G_TYPE cell;
        SET_CRYSTAL_CELL({c.cell[0], c.cell[1], c.cell[2]}, {c.cell[3], c.cell[4], c.cell[5]}, cell);
        std::ostringstream ub;
        ub.precision(9);
        for (const auto& row : cell.BL_M) ub << std::fixed << row[0] << " " << row[1] << " " << row[2] << "\n";
        const Outcome r = read_crystal("phase\nubmat\n" + ub.str() + "generator " + c.group + "\nend_phase\n");
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.out.find("      Warning! The cell of phase 1 from its UB,") == 0, c.warns) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), c.warns ? 1 : 0);
    }
    const Outcome r = read_crystal(block("") + "phase\nubmat\n0.2 0 0\n0 0.15 0\n0 0 0.1\ngenerator spgr F d -3 m\n"
                                               "end_phase\n");
    EXPECT_EQ(r.out,
              "      Warning! The cell of phase 2 from its UB,  5.0000  6.6667 10.0000  90.000  90.000  90.000, does "
              "not have the metric of its Cubic group F d -3 m (operator z,x,y; lengths within 1 %, angles within 0.5 "
              "degrees)\n");
}

// A UB matrix of a left-handed setting (determinant below 0) is taken as
// given, its signs kept, with one warning line naming the crystal file each;
// a right-handed one gives none.
TEST_F(Crystal, LeftHandedUBWarns) {
    const std::string right = "ubmat\n0.2 0 0\n0 0.2 0\n0 0 0.2\n";
    const std::string left = "ubmat\n0.2 0 0\n0 0.2 0\n0 0 -0.2\n";
    const std::string swapped = "ubmat\n0 0.25 0\n0.2 0 0\n0 0 0.1\n";
    auto line = [](int phase, const std::string& det, const std::string& ub) {
        return "      Warning! Crystal file cry.txt gives a UB matrix of determinant " + det + ", below 0 (phase " +
               std::to_string(phase) + ", ubmat " + ub + "): a left-handed setting, taken as given\n";
    };
    const std::string l1 = line(1, "-0.008", "0.2 0 0, 0 0.2 0, 0 0 -0.2");
    const struct {
        std::string text, out;
        int32_t twins;
    } cases[] = {
        {"phase\n" + right + GEN + "end_phase\n", "", 1},
        {"phase\n" + left + GEN + "end_phase\n", l1, 1},
        {"phase\n" + swapped + GEN + "end_phase\n", line(1, "-0.005", "0 0.25 0, 0.2 0 0, 0 0 0.1"), 1},
        {"phase\n" + right + left + GEN + "end_phase\n", l1, 2},
        {"phase\n" + left + left + GEN + "end_phase\n", l1 + l1, 2},
        {block("") + "phase\n" + left + GEN + "end_phase\n", line(2, "-0.008", "0.2 0 0, 0 0.2 0, 0 0 -0.2"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Outcome r = read_crystal(c.text);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.out, c.out);
        const OMBRIX_PHASE_TYPE& ph = r.phases[static_cast<std::size_t>(r.nphases - 1)];
        EXPECT_EQ(ph.ndom, c.twins);
    }
    const Outcome r = read_crystal("phase\n" + left + GEN + "end_phase\n");
    EXPECT_FLOAT_EQ(r.phases[0].ub[0][2][2], -0.2f);
}

TEST_F(Crystal, PropagationLists) {
    struct P {
        std::string inner;
        std::vector<Vec3> prop;
    };
    const std::vector<P> cases = {
        {"kvec 0.5 0 0\nqcoeff 1\n", {{0.5f, 0, 0}}},
        {"kvec 0.3 0 0\nqcoeff 1\n", {{0.3f, 0, 0}, {-0.3f, -0.f, -0.f}}},
        {"kvec 0.3 0 0\nqcoeff 0\n", {{0, 0, 0}}},
        {"kvec 0.3,0,0 ! first\nkvec 0 0.25 0\nqcoeff 1 0\nqcoeff 1,1\n",
         {{0.3f, 0, 0}, {-0.3f, 0, 0}, {0.3f, 0.25f, 0}, {-0.3f, -0.25f, 0}}},
        // "=", ":" and "," separate a keyword from its values as a blank
        // does; another character glues it into an unknown word
        {"kvec, 0.3 0 0\nqcoeff: 1\n", {{0.3f, 0, 0}, {-0.3f, -0.f, -0.f}}},
        {"kvec=0.3,0,0\nqcoeff,1\n", {{0.3f, 0, 0}, {-0.3f, -0.f, -0.f}}},
        {"kvec = 0.3 0 0\nqcoeff = 1\n", {{0.3f, 0, 0}, {-0.3f, -0.f, -0.f}}},
        // a tab separates a keyword from its values as a blank does
        {"kvec\t0.4 0 0\nqcoeff\t1\n", {{0.4f, 0, 0}, {-0.4f, -0.f, -0.f}}},
    };
    for (const P& c : cases) {
        SCOPED_TRACE(c.inner);
        Outcome r = read_crystal(block(c.inner));
        ASSERT_EQ(r.error, "");
        const OMBRIX_PHASE_TYPE& ph = r.phases[0];
        ASSERT_EQ(ph.nprop, static_cast<int32_t>(c.prop.size()));
        for (std::size_t k = 0; k < c.prop.size(); ++k)
            for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(ph.prop[k][i], c.prop[k][i]) << k;
    }
}

TEST(KvecEquivalence, LatticeLetterOrCentrings) {
    // The centring (1/2, 1/2, 0) with no lattice letter: its reciprocal
    // lattice is that of C, h + k even.
    SPG_TYPE blank;
    blank.d = 4;
    blank.num_lat = 1;
    blank.lat_tr = Rational_Matrix(3, 1);
    blank.lat_tr(1, 1) = RATIONAL{1, 2};
    blank.lat_tr(2, 1) = RATIONAL{1, 2};
    blank.lat_tr(3, 1) = RATIONAL{0, 1};
    SPG_TYPE p;
    p.spg_lat = "P";
    SPG_TYPE x = blank;
    x.spg_lat = "X";
    struct E {
        Vec3 q;
        const SPG_TYPE* g;
        bool equiv;
    };
    for (const E& e : std::vector<E>{{{0.5f, 0, 0}, &blank, false},    // 2q = (1,0,0): h + k odd
                                     {{0.5f, 0.5f, 0}, &blank, true},  // 2q = (1,1,0)
                                     {{0.5f, 0.5f, 0}, &x, true},
                                     {{0, 0, 0}, &blank, true},
                                     {{0.25f, 0.25f, 0}, &blank, false},  // 2q not integral
                                     {{0.25f, 0.25f, 0}, &x, false},
                                     {{0.25f, 0, 0}, &blank, false},
                                     {{0.3f, 0, 0}, &blank, false},
                                     {{0.25f, 0.25f, 0}, &p, false},
                                     {{0.5f, 0.5f, 0.5f}, &p, true},
                                     {{0.5f, 0, 0}, nullptr, true}}) {
        EXPECT_EQ(kvec_equiv_minus(e.q, e.g), e.equiv) << e.q[0] << " " << e.q[1] << " " << e.q[2];
    }
}

TEST_F(Crystal, SatellitesOfAGroupWhoseCentringsNameNoLetter) {
    // P1 with the seven centrings of a cell doubled along each axis (letter
    // X): k is equivalent to -k only when 2k is an even integer vector, so
    // -k is added for (1/2,0,0) and (1/2,1/2,1/2) but not for 0 or (1,0,0).
    const std::string inner = "kvec 0 0 0\nkvec 0.5 0 0\nkvec 0.5 0.5 0.5\nkvec 1 0 0\n"
                              "qcoeff 1 0 0 0\nqcoeff 0 1 0 0\nqcoeff 0 0 1 0\nqcoeff 0 0 0 1\n";
    Outcome r = read_crystal("phase\n" + UB + "generator gen x,y,z;x+1/2,y,z;x,y+1/2,z;x,y,z+1/2\n" + inner +
                             "end_phase\n");
    ASSERT_EQ(r.error, "");
    const OMBRIX_PHASE_TYPE& ph = r.phases[0];
    ASSERT_TRUE(ph.spg);
    EXPECT_EQ(ph.spg->spg_lat, "X");
    const std::vector<Vec3> want = {{0, 0, 0}, {0.5f, 0, 0}, {-0.5f, 0, 0}, {0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f},
                                    {1, 0, 0}};
    ASSERT_EQ(ph.nprop, static_cast<int32_t>(want.size()));
    for (std::size_t k = 0; k < want.size(); ++k)
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(ph.prop[k][i], want[k][i]) << k;
}

TEST_F(Crystal, PrintedBlock) {
    const std::string inner = "kvec 0.1 0 0\nkvec 0 0.2 0\nqcoeff 1 0\nqcoeff 0 1\nqcoeff 1 1\nqcoeff 2 1\nqcoeff 1 2\n";
    Outcome r = read_crystal("phase\n" + UB + "ubmat\n0 0.2 0\n-0.2 0 0\n0 0 0.25\n" + GEN + inner + "end_phase\n");
    ASSERT_EQ(r.error, "");
    std::ostringstream o;
    write_phase_info(o, r.phases, r.nphases);
    const std::string want =
        "      Phase  1:\n"
        "        Space group: " + r.phases[0].spg->spg_symb + "\n"
        "        Crystal cell:  5.0000  5.0000  5.0000 90.0000 90.0000 90.0000\n"
        "        Domain  1:\n"
        "          UB-matrix:    0.200000    0.000000    0.000000\n"
        "                        0.000000    0.200000    0.000000\n"
        "                        0.000000    0.000000    0.200000\n"
        "        Domain  2:\n"
        "          UB-matrix:    0.000000    0.200000    0.000000\n"
        "                       -0.200000    0.000000    0.000000\n"
        "                        0.000000    0.000000    0.250000\n"
        "        Propagation vectors:\n"
        "          K_1:  0.100  0.000  0.000\n"
        "          K_2: -0.100 -0.000 -0.000\n"
        "          K_3:  0.000  0.200  0.000\n"
        "          K_4: -0.000 -0.200 -0.000\n"
        "          K_5:  0.100  0.200  0.000\n"
        "          K_6: -0.100 -0.200 -0.000\n"
        "          K_7:  0.200  0.200  0.000\n"
        "          K_8: -0.200 -0.200 -0.000\n"
        "          K_9:  0.100  0.400  0.000\n"
        "          K_10: -0.100 -0.400 -0.000\n";
    EXPECT_EQ(o.str(), want);
}

// A value that fills its field never runs into the one before it: a
// monoclinic beta of 104 degrees, a UB element of -100.
TEST_F(Crystal, PrintedValuesThatFillTheirFields) {
    Outcome r = read_crystal(block(""));
    ASSERT_EQ(r.error, "");
    OMBRIX_PHASE_TYPE& ph = r.phases[0];
    ph.cell.cell = {5.3f, 6.4f, 7.9f};
    ph.cell.ang = {90.0f, 104.0f, 90.0f};
    ph.ub[0][1] = {-100.0f, -1000.5f, 0.25f};
    std::ostringstream o;
    write_phase_info(o, r.phases, r.nphases);
    std::istringstream lines(o.str());
    std::vector<std::string> got;
    for (std::string l; std::getline(lines, l);) got.push_back(l);
    ASSERT_GE(got.size(), 7u);
    EXPECT_EQ(got[2], "        Crystal cell:  5.3000  6.4000  7.9000 90.0000 104.0000 90.0000");
    EXPECT_EQ(got[5], "                     -100.000000 -1000.500000    0.250000");
}

// A crystal file as people write it reads to the phases of the plain file:
// a tab before or after a keyword ("<TAB>ubmat"), a byte-order mark, comment
// lines inside the phase and between the rows of its UB matrix.
TEST_F(Crystal, TabsMarksAndCommentsReadAsThePlainFile) {
    const std::string plain = "phase 1\n  ubmat\n    0.2 0 0\n    0 0.2 0\n    0 0 0.25\n  generator spgr P 1\n"
                              "  kvec 0.1 0 0\n  qcoeff 1\nend_phase\n";
    auto printed = [](const Outcome& r) {
        std::ostringstream o;
        write_phase_info(o, r.phases, r.nphases);
        return o.str();
    };
    const Outcome want = read_crystal(plain);
    ASSERT_EQ(want.error, "");
    ASSERT_NE(printed(want).find("0.250000"), std::string::npos);
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"<TAB>ubmat", "phase 1\n\tubmat\n    0.2 0 0\n    0 0.2 0\n    0 0 0.25\n  generator spgr P 1\n"
                       "  kvec 0.1 0 0\n  qcoeff 1\nend_phase\n"},
        {"tabs for blanks", "phase\t1\n\tubmat\n\t0.2\t0\t0\n0\t0.2 0\n 0 0\t0.25\n\tgenerator\tspgr\tP\t1\n"
                            "kvec\t0.1 0 0\nqcoeff\t1\nend_phase\t\n"},
        {"byte-order mark", "\xEF\xBB\xBF" + plain},
        {"comments inside the phase and its matrix",
         "phase 1\n  ! the orientation\n  ubmat\n  # rows next\n    0.2 0 0\n   ! second\n    0 0.2 0\n    0 0 0.25\n"
         "  generator spgr P 1\n# the modulation\n  kvec 0.1 0 0\n  qcoeff 1\nend_phase\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = read_crystal(c.text);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.nphases, want.nphases);
        EXPECT_EQ(printed(r), printed(want));
        EXPECT_EQ(r.out, want.out);
    }
}

}  // namespace
