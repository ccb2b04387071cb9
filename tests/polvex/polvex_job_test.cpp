// Polvex's job file, its stop lines and the pattern file names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "powder/polvex/polvex_integration.h"
#include "powder/polvex/polvex_job.h"
#include "powder/polvex/polvex_messages.h"
#include "powder/polvex/polvex_run.h"
#include "tests/support/temp_dir.h"
#include <cmath>
#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_platform.h"
#include <functional>
#include <sstream>

using namespace vtlo;
using test_support::Temp_Dir;
using test_support::Write_Text;
namespace fs = std::filesystem;

namespace {

// ierr starts at -1, which is neither the 0 of success nor the 1 of failure the tests expect, so a
// reader that never set it would be noticed.
struct Job_Result {
    VTL_TYPE vtl;
    int32_t ierr = -1;
    std::string out;
    std::string job;  // the job file's name
};

// Writes the text to polvex.vtl in the given folder, replacing the job of the case before, and
// reads it back with READ_VTL. The file name is returned because some messages quote it.
Job_Result Read_Job(const Temp_Dir& dir, const std::string& text) {
    const std::string job = dir.file("polvex.vtl");
    Write_Text(job, text);
    Job_Result r;
    r.job = job;
    // ERR_MESS is global and keeps its text between calls, so a message left by an earlier case
    // could pass for this one's.
    ERR_MESS.clear();
    testing::internal::CaptureStdout();
    READ_VTL(r.vtl, r.ierr, job);
    r.out = testing::internal::GetCapturedStdout();
    return r;
}

// Expected when scans are summed with neither align nor a user axis in the job: the sum then needs
// a common axis, and the reader turns align on itself.
const std::string Align_Warning = "     => Warning: Scans will be aligned before the sum\n";

}  // namespace

// Every job here must be accepted with ierr 0. What varies is how values are taken, which bad ones
// fall back to a default or are passed over, and what is printed about it.
TEST(PolvexJob, Keywords) {
    Temp_Dir dir("polvex_job_");
    // The file has to exist, since a calibration file that is not found stops the reading.
    Write_Text(dir.file("cal.eff"), "x\n");
    const std::string cal = dir.file("cal.eff");
    // a job with scans names its instrument
    Write_Text(dir.file("band.instr"), "NAME BAND\nDIST_DET 1000\nWAVE 2.52\nDIM_XZP 640 256 640 256\nGAPS_CA_AN 2.0 2.0\n");
    // Put in front of jobs that list scans, which are refused without an instrument. They also
    // need a rectangle, which is why most of them carry one that their check does not look at.
    const std::string inst = "instrument_file " + dir.file("band.instr") + "\n";
    // An expected output of "" in a check means that the job must be read without any warning.
    struct Case {
        const char* what;
        std::string text;
        std::function<void(const Job_Result&)> check;
    };
    const std::vector<Case> cases = {
        {"four lines and a band", inst + "scans 2\n a.nxs\nb.nxs\nsingle\nrectangle 20 64\n",
         [](const Job_Result& r) {
             EXPECT_EQ(r.vtl.nscans, 2);
             // Blanks before a name are dropped: the second line of the job is written " a.nxs".
             EXPECT_EQ(r.vtl.scans, (std::vector<std::string>{"a.nxs", "b.nxs"}));
             EXPECT_TRUE(r.vtl.single);
             EXPECT_FALSE(r.vtl.sum);
             EXPECT_FALSE(r.vtl.apply_calib);
             // The default, as the job gives no monitor line.
             EXPECT_EQ(r.vtl.monitor, 100000.0f);
             EXPECT_EQ(r.vtl.rect_height, 20);
             EXPECT_EQ(r.vtl.rect_centre, 64);
             EXPECT_EQ(r.out, "");
         }},
        {"sum in capitals, no value", inst + "scans 3\na\nb\nc\nrectangle 4 8\nSuM\n",
         [](const Job_Result& r) {
             // Keywords are matched in any mixture of capitals. Without a number, sum takes the
             // number of scans, here 3, and sets align.
             EXPECT_TRUE(r.vtl.sum);
             EXPECT_EQ(r.vtl.nsum, 3);
             EXPECT_TRUE(r.vtl.align);
             EXPECT_EQ(r.out, Align_Warning);
         }},
        {"sum 0", inst + "scans 2\na\nb\nrectangle 4 8\nsum 0\n",
         [](const Job_Result& r) { EXPECT_EQ(r.vtl.nsum, 2); }},
        {"sum negative", inst + "scans 2\na\nb\nrectangle 4 8\nSum -4\n",
         [](const Job_Result& r) {
             // A count below 0 falls back to both scans. Two lines are printed, first for the
             // value and then for the alignment, and their order is part of the test.
             EXPECT_EQ(r.vtl.nsum, 2);
             EXPECT_EQ(r.out, "     => Warning: sum -4 is below 0: all scans summed\n" + Align_Warning);
         }},
        {"sum no count holds", inst + "scans 2\na\nb\nrectangle 4 8\nsum 1e300\nalign\n",
         [](const Job_Result& r) {
             // 1e300 reads as a number but does not fit a 32-bit count, so it gets its own message
             // and not the one for unreadable text. The align line in the job keeps the alignment
             // warning away.
             EXPECT_EQ(r.vtl.nsum, 2);
             EXPECT_EQ(r.out,
                       "     => Warning: sum 1e300 is beyond the largest whole number, 2147483647: all scans summed\n");
         }},
        {"sum word", inst + "scans 2\na\nb\nrectangle 4 8\nsum all\nalign\n",
         [](const Job_Result& r) {
             EXPECT_EQ(r.vtl.nsum, 2);
             EXPECT_EQ(r.out, "     => Warning: sum all cannot be read as a whole number: all scans summed\n");
         }},
        {"sum 3 with align", inst + "scans 2\na\nb\nrectangle 4 8\nsum 3\nalign\n",
         [](const Job_Result& r) {
             // A count above the number of scans is kept as 3 and not cut down to 2, and nothing
             // is printed.
             EXPECT_EQ(r.vtl.nsum, 3);
             EXPECT_EQ(r.out, "");
         }},
        {"sum with a user axis", "sum\ntth_min 10\ntth_max 20\ndelta_tth 0.1\n",
         [](const Job_Result& r) {
             // The three tth lines already give every scan the same axis, so align stays off and
             // no warning appears.
             EXPECT_TRUE(r.vtl.is_tth_axis);
             EXPECT_FALSE(r.vtl.align);
             EXPECT_EQ(r.out, "");
         }},
        // a word, or a value read in part: the default, said
        {"monitor word resets", "monitor 5000\nmonitor abc\n",
         [](const Job_Result& r) {
             // A bad later line does not leave the earlier 5000 standing; it puts the default
             // back.
             EXPECT_EQ(r.vtl.monitor, 100000.0f);
             EXPECT_EQ(r.out, "     => Warning: monitor abc cannot be read as a real: default 100000.0 used\n");
         }},
        {"monitor read in part", "monitor 5e4x\n",
         [](const Job_Result& r) {
             // The readable start is not used: 5e4x must not become 50000.
             EXPECT_EQ(r.vtl.monitor, 100000.0f);
             EXPECT_EQ(r.out, "     => Warning: monitor 5e4x cannot be read as a real: default 100000.0 used\n");
         }},
        {"monitor without a value", "monitor\n",
         [](const Job_Result& r) {
             EXPECT_EQ(r.vtl.monitor, 100000.0f);
             EXPECT_EQ(r.out, "     => Warning: monitor cannot be read as a real: default 100000.0 used\n");
         }},
        // a keyword glued to its value by a character that is no separator
        // is said as a value that does not read
        {"monitor glued", "monitor 5000\nmonitor;50000\n",
         [](const Job_Result& r) {
             // The semicolon does not end the keyword, so 50000 is not taken, and the earlier 5000
             // is lost to the default as with any bad monitor line.
             EXPECT_EQ(r.vtl.monitor, 100000.0f);
             EXPECT_EQ(r.out, "     => Warning: monitor;50000 is read as an unknown word: a blank or a tab ends a keyword: "
                              "default 100000.0 used\n");
         }},
        {"gamma and sum glued", "gamma/12\nSUM;2\n",
         [](const Job_Result& r) {
             // Unlike monitor, these have no default to go back to, so the line has no effect and
             // reading goes on. The keyword is quoted as typed, SUM in capitals.
             EXPECT_FALSE(r.vtl.is_gamma);
             EXPECT_FALSE(r.vtl.sum);
             EXPECT_EQ(r.out, "     => Warning: gamma/12 is read as an unknown word: a blank or a tab ends a keyword: the "
                              "line is passed over\n     => Warning: SUM;2 is read as an unknown word: a blank or a tab "
                              "ends a keyword: the line is passed over\n");
         }},
        {"words that begin like keywords", "monitors 5\ngamma_2 3\nsummary\n",
         [](const Job_Result& r) {
             // A letter or an underscore after the keyword makes another word, and unknown words
             // are ignored without a warning. Only a keyword cut off by some other character, as
             // in monitor;50000, is reported.
             EXPECT_EQ(r.vtl.monitor, 100000.0f);
             EXPECT_EQ(r.out, "");
         }},
        // a monitor that is not positive: the default, as for a word, and a
        // line that names it
        {"monitor negative", "monitor 5000\nmonitor -5\n",
         [](const Job_Result& r) {
             EXPECT_EQ(r.vtl.monitor, 100000.0f);
             EXPECT_EQ(r.out, "     => Warning: monitor -5 must be positive: default 100000.0 used\n");
         }},
        {"monitor 0", "monitor 0.0 ! none\n",
         [](const Job_Result& r) {
             // The comment after the value is left out of the message, and 0.0 is quoted as
             // written, not as a converted number.
             EXPECT_EQ(r.vtl.monitor, 100000.0f);
             EXPECT_EQ(r.out, "     => Warning: monitor 0.0 must be positive: default 100000.0 used\n");
         }},
        {"monitor NaN", "monitor NaN\n",
         [](const Job_Result& r) {
             // NaN converts as a real, so it needs a test of its own; a comparison such as value
             // <= 0 is false for it and would let it through.
             EXPECT_EQ(r.vtl.monitor, 100000.0f);
             EXPECT_EQ(r.out, "     => Warning: monitor NaN must be finite: default 100000.0 used\n");
         }},
        {"monitor no real holds", "monitor 1e300\n",
         [](const Job_Result& r) {
             // Too large for single precision, though readable in double.
             EXPECT_EQ(r.vtl.monitor, 100000.0f);
             EXPECT_EQ(r.out, "     => Warning: monitor 1e300 is beyond the largest real, 3.4E+38: default 100000.0 used\n");
         }},
        {"monitor small but positive", "monitor 1e-9\n",
         [](const Job_Result& r) {
             // Only the sign matters; there is no lower limit above zero.
             EXPECT_EQ(r.vtl.monitor, 1e-9f);
             EXPECT_EQ(r.out, "");
         }},
        {"a later monitor after a bad one", "monitor -1\nmonitor 2500\n",
         [](const Job_Result& r) { EXPECT_EQ(r.vtl.monitor, 2500.0f); }},
        // a writing range alone, and a step without a range, are taken
        {"tth_min below tth_max", "tth_min 30\ntth_max 50\n",
         [](const Job_Result& r) {
             // Both limits are recorded, but without a step they form no axis for the integration.
             EXPECT_TRUE(r.vtl.is_tth_min && r.vtl.is_tth_max);
             EXPECT_FALSE(r.vtl.is_tth_axis);
         }},
        {"a negative step without a range", "delta_tth -0.1\n",
         [](const Job_Result& r) { EXPECT_FALSE(r.vtl.is_tth_axis); }},
        {"delta_tth word keeps", "delta_tth 0.05\ndelta_tth abc\n",
         [](const Job_Result& r) {
             // Differs from monitor: a bad delta_tth line is dropped and the earlier 0.05 stays in
             // force.
             EXPECT_EQ(r.vtl.delta_tth, 0.05f);
             EXPECT_TRUE(r.vtl.is_delta_tth);
             EXPECT_EQ(r.out, "     => Warning: delta_tth abc cannot be read as a real: the line is passed over\n");
         }},
        {"gamma, tth_min and tth_max words", "gamma x\ntth_min 10deg\ntth_max\n",
         [](const Job_Result& r) {
             // Values with a unit attached, such as 10deg, are refused whole, and none of the
             // flags may be set.
             EXPECT_FALSE(r.vtl.is_gamma || r.vtl.is_tth_min || r.vtl.is_tth_max);
             EXPECT_EQ(r.out, "     => Warning: gamma x cannot be read as a real: the line is passed over\n"
                              "     => Warning: tth_min 10deg cannot be read as a real: the line is passed over\n"
                              "     => Warning: tth_max cannot be read as a real: the line is passed over\n");
         }},
        {"label after a bad monitor", "monitor x\nlabel   my label\n",
         [](const Job_Result& r) { EXPECT_EQ(r.vtl.label, "my label"); }},
        {"comments", "! single\n#sum\n!single\n# rectangle 1\n",
         [](const Job_Result& r) {
             // Both signs open a comment line, with or without a blank after them.
             EXPECT_FALSE(r.vtl.single);
             EXPECT_FALSE(r.vtl.sum);
         }},
        {"mantid without path", "calibration_gen mantid\ncalibration_file " + cal + "\n",
         [](const Job_Result& r) {
             // The mantid kind needs a file and a path inside it. If either is absent the job is
             // still valid, but calibration is off and a warning names what is absent.
             EXPECT_FALSE(r.vtl.apply_calib);
             EXPECT_EQ(r.out, "     => Warning: Calibration path not given, calibration cannot be applied\n");
         }},
        {"mantid without file", "calibration_gen mantid\ncalibration_path /entry/data\n",
         [](const Job_Result& r) {
             EXPECT_EQ(r.out, "     => Warning: Calibration file not given, calibration cannot be applied\n");
         }},
        {"Mantid in capitals", "calibration_gen Mantid\ncalibration_file " + cal + "\ncalibration_path /e/d\n",
         [](const Job_Result& r) {
             // The value, unlike the keyword, is compared with its capitals: Mantid is not mantid,
             // so calibration stays off even though file and path are given, and nothing is
             // printed.
             EXPECT_FALSE(r.vtl.apply_calib);
             EXPECT_EQ(r.out, "");
         }},
        {"mantid with both", "calibration_gen mantid\ncalibration_file " + cal + "\ncalibration_path   /e/d\n",
         [](const Job_Result& r) {
             // The extra blanks before the path do not become part of it.
             EXPECT_TRUE(r.vtl.apply_calib);
             EXPECT_EQ(r.vtl.calibration_path, "/e/d");
         }},
        {"ombrix", "calibration_gen ombrix\ncalibration_file " + cal + "\n",
         [](const Job_Result& r) { EXPECT_TRUE(r.vtl.apply_calib); }},
        {"kestrel", "calibration_gen  kestrel \ncalibration_file " + cal + "\n",
         [](const Job_Result& r) { EXPECT_TRUE(r.vtl.apply_calib); }},
        {"a second scans line replaces", inst + "scans 2\na\nb\nscans 1\nc\nrectangle 4 8\n",
         [](const Job_Result& r) { EXPECT_EQ(r.vtl.scans, std::vector<std::string>{"c"}); }},
        {"no job lines", "", [](const Job_Result& r) { EXPECT_EQ(r.vtl.nscans, 0); }},
        // a keyword given again with other values: the last line stands,
        // said with every line; the same values written otherwise are not
        {"monitor twice", "monitor 1000\ngamma 30\nmonitor 2000 ! more\ngamma 3e1\n",
         [](const Job_Result& r) {
             // The message quotes each line whole, with its comment. gamma 30 and gamma 3e1 differ
             // as text but not in value, so they raise no message.
             EXPECT_EQ(r.vtl.monitor, 2000.0f);
             EXPECT_EQ(r.vtl.gamma, 30.0f);
             EXPECT_EQ(r.out, "     => monitor is given twice in " + r.job +
                                  " with different values (line 1: monitor 1000; line 3: monitor 2000 ! more): line 3, "
                                  "the last, is taken\n");
         }},
        {"label and rectangle twice", "label a\nrectangle 4 8\nlabel b\nrectangle 4 9\n",
         [](const Job_Result& r) {
             // Repeats are found for text as well as numbers, and for a keyword with two values
             // when only one of them changes: 4 8 against 4 9.
             EXPECT_EQ(r.vtl.label, "b");
             EXPECT_EQ(r.vtl.rect_centre, 9);
             EXPECT_EQ(r.out, "     => label is given twice in " + r.job +
                                  " with different values (line 1: label a; line 3: label b): line 3, the last, is "
                                  "taken\n     => rectangle is given twice in " +
                                  r.job +
                                  " with different values (line 2: rectangle 4 8; line 4: rectangle 4 9): line 4, the "
                                  "last, is taken\n");
         }},
        // numbers parted by commas, or a comment after the value
        {"values with commas", "rectangle 20,64\ntth_min 10 ! degrees\ntth_max 20,\ndelta_tth 0.1\n",
         [](const Job_Result& r) {
             // A comma parts two numbers like a blank does, and one after the last value is
             // harmless, so tth_max 20, still completes the axis.
             EXPECT_EQ(r.vtl.rect_centre, 64);
             EXPECT_TRUE(r.vtl.is_tth_axis);
             EXPECT_EQ(r.out, "");
         }},
        // a name with blanks in double or single quotes, without them; tabs
        // as blanks; a byte-order mark at the start passed over
        {"quoted names and tabs",
         "\xEF\xBB\xBF" + inst + "scans\t3\n\"my data/scan F.nxs\" ! first\n\t'b c.nxs'\nd.nxs\tnext\nrectangle\t4\t8\n",
         [](const Job_Result& r) {
             // Quotes keep the blanks inside a name and are removed themselves. An unquoted name
             // ends at the first blank or tab, so next is not part of d.nxs. With the byte-order
             // mark in front, the first keyword must still be recognised.
             EXPECT_EQ(r.vtl.scans, (std::vector<std::string>{"my data/scan F.nxs", "b c.nxs", "d.nxs"}));
             EXPECT_EQ(r.vtl.rect_height, 4);
         }},
    };
    for (const Case& c : cases) {
        Job_Result r = Read_Job(dir, c.text);
        // ERR_MESS is added to the failure text because it says why the reader refused the job.
        EXPECT_EQ(r.ierr, 0) << c.what << ": " << ERR_MESS;
        // The checks run inside lambdas, so without the trace a failed one would not tell which
        // job it belongs to.
        SCOPED_TRACE(c.what);
        c.check(r);
    }
}

// Counterpart to the warnings: these jobs must stop with ierr 1 and one exact message. The line is
// drawn at values the run cannot replace by a default or do without, and at input whose meaning is
// unclear.
TEST(PolvexJob, Failures) {
    Temp_Dir dir("polvex_job_");
    Write_Text(dir.file("band.instr"), "NAME BAND\nDIST_DET 1000\nWAVE 2.52\nDIM_XZP 640 256 640 256\nGAPS_CA_AN 2.0 2.0\n");
    const std::string inst = "instrument_file " + dir.file("band.instr") + "\n";
    // Text and message are std::string because many of them contain the path of the temporary
    // folder.
    struct Case {
        const char* what;
        std::string text, message;
    };
    // Some cases fix the order of the checks: a job lacking both instrument and rectangle is told
    // about the instrument. The axis cases cover both ends, as 10 to 10.04 in steps of 0.1 is only
    // 0.4 of a step and 0 to 100 in steps of 1e-5 is ten million. Limits are compared after the
    // whole job is read, so tth_max may come before tth_min.
    const std::vector<Case> cases = {
        {"no rectangle", inst + "scans 2\na.nxs\nb.nxs\nsingle\n", "read_vtl: no integration area (rectangle) given"},
        {"a scan line naming nothing", inst + "scans 2\na.nxs\n   \nrectangle 4 8\n",
         "read_vtl: error reading scan list: scans 2 in " + dir.file("polvex.vtl") + ": line 4 names no scan"},
        // a line after the list that is no keyword and no comment: a scan
        // added and not counted
        {"a scan not counted", inst + "scans 1\nsF.nxs\n! next\nsG.nxs\nrectangle 4 8\n",
         "read_vtl: scans 1 in " + dir.file("polvex.vtl") +
             " is followed by more lines than it counts: line 5, sG.nxs, is no keyword (count it, or make it a "
             "comment)"},
        {"scans without an instrument", "rectangle 20 64\nsingle\nscans 1\na.nxs\n",
         "read_vtl: no instrument file given"},
        {"scans, no instrument, no rectangle", "scans 1\na.nxs\n", "read_vtl: no instrument file given"},
        {"rectangle of one number", "rectangle 20\n", "read_vtl: error reading integration area"},
        {"rectangle with a word", "rectangle 20 abc\n", "read_vtl: error reading integration area"},
        // a value that reads as a number but cannot be used: named as written
        {"height 0", "rectangle 0 64\n", "read_vtl: rectangle 0 64 must have a height of at least 1"},
        {"height 1e300", "rectangle 1e300 64\n",
         "read_vtl: rectangle 1e300 64 holds 1e300, which is beyond the largest whole number, 2147483647"},
        {"centre a fraction", "rectangle 20 64.5\n", "read_vtl: rectangle 20 64.5 holds 64.5, which must be a whole number"},
        {"a count of 0", "scans 0\n", "read_vtl: scans 0 must be at least 1"},
        {"a count of -1", "scans -1\na\n", "read_vtl: scans -1 must be at least 1"},
        {"a count no count holds", "scans 1e300\na\n", "read_vtl: scans 1e300 is beyond the largest whole number, 2147483647"},
        {"gamma no real holds", "gamma 1e300\n", "read_vtl: gamma 1e300 is beyond the largest real, 3.4E+38"},
        {"gamma NaN", "gamma nan\n", "read_vtl: gamma nan must be finite"},
        {"tth_min inf", "tth_min inf\n", "read_vtl: tth_min inf must be finite"},
        {"delta_tth NaN", "delta_tth NaN\n", "read_vtl: delta_tth NaN must be finite"},
        {"scan list past the end", "scans 3\na\nb\n",
         "read_vtl: error reading scan list: scans 3 in " + dir.file("polvex.vtl") + " is followed by 2 scan lines"},
        {"scan count a word", "scans x\n", "read_vtl: error reading scan list"},
        // one scan named twice, or scans of one name in two folders
        {"a scan twice", inst + "scans 3\na.nxs\nb.nxs\na.nxs\nrectangle 4 8\n",
         "read_vtl: Scans a.nxs and a.nxs have the same file code a"},
        {"one name in two folders", inst + "scans 2\nx/a.nxs\ny/a.nxs\nrectangle 4 8\n",
         "read_vtl: Scans x/a.nxs and y/a.nxs have the same file code a"},
        // the values as written, keyword by keyword
        {"one-point axis", "tth_min 10\ntth_max 10\ndelta_tth 0.1\n",
         "read_vtl: tth_min 10 must be below tth_max 10"},
        {"an axis of less than one step", "tth_min 10\ntth_max 10.04\ndelta_tth 0.1\n",
         "read_vtl: error in the two theta axis"},
        {"an axis of too many points", "tth_min 0\ntth_max 100\ndelta_tth 1e-5\n",
         "read_vtl: error in the two theta axis"},
        {"negative step", "tth_min 10\ntth_max 20\ndelta_tth -0.1\n", "read_vtl: delta_tth -0.1 must be positive"},
        {"zero step", "delta_tth 0 \ntth_min 10\ntth_max 20\n", "read_vtl: delta_tth 0 must be positive"},
        {"inverted axis", "tth_min 50.0\ntth_max 10\ndelta_tth 0.1\n",
         "read_vtl: tth_min 50.0 must be below tth_max 10"},
        {"inverted writing range", "tth_max 10,\ntth_min 50\n", "read_vtl: tth_min 50 must be below tth_max 10"},
        {"label with a slash", "label ../x\n", "read_vtl: label must not contain a folder separator"},
        {"label with a backslash", "label a\\b\n", "read_vtl: label must not contain a folder separator"},
        {"calibration file missing", "calibration_file  " + dir.file("none") + "  \n",
         "read_vtl: calibration file " + dir.file("none") + " not found"},
        {"instrument file missing", "instrument_file " + dir.file("none.instr") + "\n",
         "read_vtl: instrument file " + dir.file("none.instr") + " not found"},
        // a keyword whose value stops the run when it does not read, glued
        // to it by a character that is no separator
        {"rectangle glued", inst + "scans 1\na.nxs\nrectangle;20 64\n",
         "read_vtl: rectangle;20 is read as an unknown word: a blank or a tab ends a keyword"},
        {"scans glued", "scans/2\na.nxs\nb.nxs\n",
         "read_vtl: scans/2 is read as an unknown word: a blank or a tab ends a keyword"},
        {"calibration file glued", "Calibration_File;cal.eff\n",
         "read_vtl: Calibration_File;cal.eff is read as an unknown word: a blank or a tab ends a keyword"},
        // a line gives its keyword exactly its values: more numbers than it
        // takes (a decimal comma above all) or a value left null stops the
        // reading, named with its line
        {"monitor with a decimal comma", "monitor 1000,5\n",
         "read_vtl: monitor 1000,5 on line 1 of " + dir.file("polvex.vtl") +
             " holds more numbers than the one value monitor takes: a decimal is written with a point"},
        {"gamma left null", "single\ngamma=,30\n",
         "read_vtl: gamma=,30 on line 2 of " + dir.file("polvex.vtl") +
             " leaves the value of gamma empty: a comma with nothing before it gives no value"},
        {"delta_tth ended by a slash", "delta_tth /\n",
         "read_vtl: delta_tth / on line 1 of " + dir.file("polvex.vtl") +
             " leaves the value of delta_tth empty: a \"/\" ends the values"},
        {"tth_max of two numbers", "tth_max 100 120\n",
         "read_vtl: tth_max 100 120 on line 1 of " + dir.file("polvex.vtl") +
             " holds more numbers than the one value tth_max takes"},
        {"rectangle of three numbers", "rectangle 20 64 1\n",
         "read_vtl: rectangle 20 64 1 on line 1 of " + dir.file("polvex.vtl") +
             " holds more numbers than the 2 values rectangle takes"},
        {"scans with a decimal comma", "scans 2,5\na\nb\n",
         "read_vtl: scans 2,5 on line 1 of " + dir.file("polvex.vtl") +
             " holds more numbers than the one value scans takes: a decimal is written with a point"},
        {"sum left null", "sum=,2\n",
         "read_vtl: sum=,2 on line 1 of " + dir.file("polvex.vtl") +
             " leaves the value of sum empty: a comma with nothing before it gives no value"},
    };
    for (const Case& c : cases) {
        Job_Result r = Read_Job(dir, c.text);
        EXPECT_EQ(r.ierr, 1) << c.what;
        // ERR_MESS is compared in full, so file name, line number and the value as typed all have
        // to be right.
        EXPECT_EQ(ERR_MESS, c.message) << c.what;
    }
    // no job file at all: an empty job, no error
    VTL_TYPE vtl;
    // Starts at 1 so that the 0 tested below must come from READ_VTL.
    int32_t ierr = 1;
    // The folder exists but the file does not; this is treated like an empty job, unlike a missing
    // instrument or calibration file.
    READ_VTL(vtl, ierr, dir.file("missing.vtl"));
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(vtl.nscans, 0);
}

// Reading a job also loads the instrument file it names and sets global state from it, which
// outlives the call.
TEST(PolvexJob, InstrumentFlags) {
    Temp_Dir dir("polvex_job_");
    // There is no WAVE line, and the file is still accepted.
    Write_Text(dir.file("k3e.instr"), "NAME K3E\nDIST_DET 1000\nDIM_XZP 640 256 640 256\nGAPS_CA_AN 2.0 2.0\n");
    // The job has no scans, so it needs no rectangle either.
    Job_Result r = Read_Job(dir, "instrument_file " + dir.file("k3e.instr") + "\n");
    ASSERT_EQ(r.ierr, 0) << ERR_MESS;
    // The flags follow the NAME line. The second one is tested too, because both are global and
    // one left set by an earlier instrument would select the wrong handling.
    EXPECT_TRUE(IS_K3E);
    EXPECT_FALSE(IS_CALBRIN);
    EXPECT_EQ(Current_Instrm.nz, 256);
}

TEST(PolvexMessages, StopLines) {
    // The time is written in 10 places with 4 decimals. 1.5000 is padded with blanks on the left,
    // while 100000.0000 needs 11 places and is replaced by ten asterisks, so the line keeps its
    // length.
    EXPECT_EQ(Cpu_Time_Line(1.5), " => Total CPU-time:     1.5000 seconds");
    EXPECT_EQ(Cpu_Time_Line(100000.0), " => Total CPU-time: ********** seconds");
    struct Case {
        std::string mess, first;
    };
    // Blanks at the end of the message are cut, but the one after the colon belongs to the fixed
    // text and remains even when the message is empty.
    for (const Case& c : {Case{"No scans were given", " => Polvex stopped!: No scans were given"},
                          Case{"", " => Polvex stopped!: "}, Case{"text   ", " => Polvex stopped!: text"}}) {
        // The writer takes its text from the global ERR_MESS, not from an argument, so it has to
        // be set before the call.
        ERR_MESS = c.mess;
        std::ostringstream out;
        WRITE_ERROR_MESSAGE(out, Cpu_Time());
        EXPECT_EQ(out.str().substr(0, out.str().find('\n')), c.first);
        // The second line is compared only up to the number, 20 characters, because the CPU time
        // changes from run to run.
        EXPECT_EQ(out.str().substr(out.str().find('\n') + 1, 20), " => Total CPU-time: ");
    }
    // Warnings have their own global, and trailing blanks are cut in the same way.
    WARN_MESS = "careful  ";
    std::ostringstream w;
    WRITE_WARNING_MESSAGE(w);
    EXPECT_EQ(w.str(), " => Warning!: careful\n");
    std::ostringstream b;
    WRITE_BANNER(b);
    // 54 characters are one blank, 52 dashes and the line end.
    EXPECT_EQ(b.str().substr(0, 54), " " + std::string(52, '-') + "\n");
    EXPECT_NE(b.str().find("\n              Polvex\n"), std::string::npos);
}

// Names are built as code, second code, label and temperature, joined by underscores, with the
// decimal point of the temperature written as an underscore too.
TEST(PolvexFileNames, Table) {
    // code2 is optional: nullopt leaves the second code out, while a value puts it after the
    // first, as for a pattern summed over several scans.
    struct Case {
        bool with_t;
        float t;
        const char* label;
        const char* code;
        std::optional<std::string_view> code2;
        const char* name;
    };
    // The temperature gets two decimals in a width chosen from its size before rounding. 9.999 is
    // below 10 and gets 4 places, but rounds to 10.00, which needs 5, so asterisks appear; 99.999
    // and 999.999 do the same one place further on. A label of blanks counts as none, and blanks
    // after a label are cut.
    const Case cases[] = {
        {false, 0, "", "012345", std::nullopt, "012345.xys"},
        {true, 1.5f, "abc", "012345", std::nullopt, "012345_abc_T_1_50.xys"},
        {true, 25.0f, "", "012345", std::nullopt, "012345_T_25_00.xys"},
        {true, 298.0f, "", "012345", std::nullopt, "012345_T_298_00.xys"},
        {true, 1200.0f, "", "012345", std::nullopt, "012345_T_1200_00.xys"},
        {false, 0, "", "012345", "012350", "012345_012350.xys"},
        {false, 0, "   ", "012345", std::nullopt, "012345.xys"},
        {true, 9.999f, "", "012345", std::nullopt, "012345_T_****.xys"},
        {true, 99.999f, "", "012345", std::nullopt, "012345_T_*****.xys"},
        {true, 999.999f, "", "012345", std::nullopt, "012345_T_******.xys"},
        {true, 11.0f, "abc  ", "012345", "012346", "012345_012346_abc_T_11_00.xys"},
    };
    for (const Case& c : cases) {
        std::string name;
        GET_PATTERN_FILENAME(c.with_t, c.t, c.label, c.code, name, c.code2);
        EXPECT_EQ(name, c.name);
    }
}

// The product of count and factor has to come back as a 32-bit integer whatever the factor is,
// including negative, infinite and NaN ones.
TEST(PolvexRun, CorrectedCounts) {
    struct Case {
        int32_t count;
        float factor;
        int32_t out;
    };
    // Fractions are cut, not rounded: 3 * 1.5 = 4.5 gives 4 and 3 * 0.9 = 2.7 gives 2. Products of
    // plus or minus 4000000000 stop at the ends of the int32 range instead of overflowing. NaN
    // gives -1, a negative count, which the integration does not use. The lowest value is written
    // as a subtraction because 2147483648 does not fit an int.
    const Case cases[] = {{3, 1.5f, 4},           {3, 0.9f, 2},
                          {5, -1.0f, -5},         {0, -1.0f, 0},
                          {2000000000, 2.0f, 2147483647}, {-2000000000, 2.0f, -2147483647 - 1},
                          {7, std::nanf(""), -1}, {7, INFINITY, 2147483647}};
    // Count and factor are printed on failure, since the cases carry no names.
    for (const Case& c : cases) EXPECT_EQ(Corrected_Count(c.count, c.factor), c.out) << c.count << " " << c.factor;
}
