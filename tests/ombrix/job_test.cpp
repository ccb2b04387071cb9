// Ombrix job file: small job files in a temporary folder, the whole job
// record and the printed warnings compared exactly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/ombrix/ombrix_job.h"
#include "tests/ombrix/ombrix_test_files.h"
#include "tests/support/split_text.h"

using namespace vtlo;
using ombrix_test::Temp_Folder_Guard;
using ombrix_test::write_file;

namespace {

// Every field of the record, one text.
std::string describe(const OMBRIX_VTL_TYPE& v) {
    // Two records are compared through this text, so a new field has to be added here or no test
    // sees it. Reals are printed with the stream's default of six significant digits; smaller
    // differences do not show.
    std::ostringstream o;
    o << "max_iter=" << v.max_iter << " Size=" << v.Size << " nscans=" << v.nscans << " nphases=" << v.nphases
      << " area=" << v.Zmin << "," << v.Zmax << "," << v.Xmin << "," << v.Xmax << " test_box=" << v.test_box[0]
      << "," << v.test_box[1] << "," << v.test_box[2] << " weak_box=" << v.weak_box[0] << "," << v.weak_box[1]
      << "," << v.weak_box[2] << " fex_p=" << v.fex_p << " fex_b=" << v.fex_b << " dmask=" << v.dmask
      << " overlap=" << v.overlap << " Nsigma=" << v.Nsigma << " Signoi=" << v.Signoi << " srang=" << v.srang[0]
      << "," << v.srang[1] << " stl_limit=" << v.stl_limit << " monitor=" << v.monitor << " append=" << v.append
      << " integrate=" << v.integrate << " library_named=" << v.library_named << " test_box_set=" << v.test_box_set
      << " weak_box_set=" << v.weak_box_set << " use_library=" << v.use_library << " user_hkl=" << v.user_hkl
      << " method=[" << v.method << "] filecod=[" << v.filecod << "] instrument_file=[" << v.instrument_file
      << "] library_file=[" << v.library_file << "] scans=";
    // The brackets make blanks at the ends of a name visible and tell an empty list from a list
    // with an empty name.
    for (const auto& s : v.scan_files) o << "[" << s << "]";
    return o.str();
}

// The record of an empty job: the value keywords' defaults as the job's
// table gives them (written there once), the rest as read_vtl leaves it.
OMBRIX_VTL_TYPE defaults() {
    OMBRIX_VTL_TYPE v;
    // Each row of the job's table knows how to store its own values, so a changed default reaches
    // the wanted record without an edit here. The fields set below are not taken from that table.
    for (const Ombrix_Job_Value& row : Ombrix_Job_Values) row.store(v, row.defaults);
    v.max_iter = 5;
    v.nphases = 1;
    v.Zmin = 1;
    // The area defaults to the whole detector: 640 and 256 are the sizes that SetUp gives to
    // instrument_text, and they have to be changed together.
    v.Zmax = 640;
    v.Xmin = 1;
    v.Xmax = 256;
    // The cases that change srang leave this limit alone, so it is expected to stay at 1 whatever
    // range the job asks for.
    v.stl_limit = 1.0f;
    v.use_library = true;
    v.method = "box";
    // The file code and the instrument name follow from the job name run7 that the tests pass and
    // from the first line of Head.
    v.filecod = "run7";
    v.instrument_file = "inst.txt";
    return v;
}

// Everything one reading leaves behind that the tests compare. The phases are not among it:
// read_job drops them.
struct Outcome {
    OMBRIX_VTL_TYPE vtl;
    std::string out;    // standard output of the reading
    std::string error;  // program error, "" when none
};

Outcome read_job(const std::vector<std::string>& args) {
    Outcome r;
    OMBRIX_PHASES phases;
    // The program error is a global. It is cleared before the reading so that an old one is not
    // taken for a result of this job, and again afterwards so that an expected failure does not
    // leak into the next reading.
    Ombrix_Program_Error.clear();
    // The capture has to begin before read_vtl and end right after it, because the warnings go to
    // standard output and are compared character by character.
    testing::internal::CaptureStdout();
    read_vtl(args, r.vtl, phases);
    r.out = testing::internal::GetCapturedStdout();
    // The message is copied before the error is cleared below. An empty text stands for no error,
    // so a flagged error without a message would look like a success.
    r.error = Ombrix_Program_Error.flag ? Ombrix_Program_Error.msg : "";
    Ombrix_Program_Error.clear();
    return r;
}

const std::string Head = "instrument_file inst.txt\ncrystal_file cry.txt\n";

class JobFile : public testing::Test {
protected:
    void SetUp() override {
        // The folder guard is a member, so it is built before SetUp runs and these files, named
        // without a path, are written once it is in place. The first size is the number of columns
        // (Xmax) and the second the number of rows (Zmax).
        write_file("inst.txt", ombrix_test::instrument_text(256, 640));
        write_file("cry.txt", ombrix_test::crystal_text());
    }
    Temp_Folder_Guard folder_;
};

struct Case {
    // The name is used for the trace alone, to tell which case failed.
    const char* name;
    std::string body;                                 // job lines after the instrument and crystal lines
    std::function<void(OMBRIX_VTL_TYPE&)> change;     // from the defaults
    std::string out;                                  // printed warnings
};

// Each printed warning begins with these six blanks, and a case with several warnings repeats them
// for each line.
const std::string W = "      ";

// A line that cannot be used costs a warning, not the run, and the record keeps what it had: the
// default or the values of an earlier good line. A line with several values is taken whole or not
// at all, so "strong 4 15 -1" changes none of the three. There are two exceptions. An unknown
// method goes back to box even after a valid one, and a test_box with a size below 1 is stored but
// leaves test_box_set false.
TEST_F(JobFile, RecordAndWarnings) {
    // Some values traced: "overlap 4" is held squared as 16; "area 0 5000 -3 10" is cut to rows 1
    // to 640 and columns 1 to 10; "srang 0 2" is stored as written, while the warning names the
    // reach 1 / 1.2 = 0.8333. The area warning comes first even when its line is the last, as the
    // case with 1e300 shows, and a note on a keyword given twice follows the warnings about its
    // values. The case user_hkl expects its warning because no user.hkl exists in the folder.
    const std::vector<Case> cases = {
        {"defaults", "", [](OMBRIX_VTL_TYPE&) {}, ""},
        {"area clipped", "area 0 5000 -3 10\n", [](auto& v) { v.Xmax = 10; }, ""},
        {"area capitals indented", "   AREA 30 200 1 256\n", [](auto& v) { v.Zmin = 30; v.Zmax = 200; }, ""},
        {"area one pixel", "area 5 5 7 7\n", [](auto& v) { v.Zmin = v.Zmax = 5; v.Xmin = v.Xmax = 7; }, ""},
        // An area holding no pixel, as written or once cut to the detector,
        // gets the policy of an area that cannot be read.
        {"area rows inverted", "area 300 200 1 256\n", [](auto&) {},
         W + "area 300 200 1 256 holds no pixel of the detector: default 1 640 1 256 used\n"},
        {"area columns inverted", "AREA 1 640 200 100\n", [](auto&) {},
         W + "area 1 640 200 100 holds no pixel of the detector: default 1 640 1 256 used\n"},
        {"area beyond the detector", "area 700 800 1 256\n", [](auto&) {},
         W + "area 700 800 1 256 holds no pixel of the detector: default 1 640 1 256 used\n"},
        {"area unreadable, second never read", "area 10 20 x 40\narea 10 20 30 40\n", [](auto&) {},
         W + "Error reading detector area (area 10 20 x 40 cannot be read as 4 whole numbers). Default value will be "
             "used.\n" +
             W + "area is given twice in run7.vtl with different values (line 3: area 10 20 x 40; line 4: area 10 20 30 "
                 "40): line 3, the first, is taken\n"},
        {"overlap squared", "overlap 4\n", [](auto& v) { v.overlap = 16.0f; }, ""},
        {"overlap unreadable", "overlap four\n", [](auto&) {}, W + "Error reading overlap (overlap four cannot be read as a real). Default value will be used.\n"},
        {"strong", "strong 4 15 3\n", [](auto& v) { v.Nsigma = 4; v.Size = 15; v.Signoi = 3; }, ""},
        // A number no field of its kind holds is a value the run cannot use,
        // named as written, not one it cannot read.
        {"strong size not integer", "strong 4 15.5 3\nstrong 4 20.0 3\n", [](auto&) {},
         W + "strong 4 15.5 3 holds 15.5, which must be a whole number: default 5.0 20 2.0 used\n" + W +
             "strong 4 20.0 3 holds 20.0, which must be written as a whole number: default 5.0 20 2.0 used\n"},
        {"strong size or signoi the test cannot use", "strong 4 15 3\nstrong 4 0 3\nstrong 4 -1 3\nstrong 4 15 -1\n",
         [](auto& v) { v.Nsigma = 4; v.Size = 15; v.Signoi = 3; },
         W + "strong 4 0 3 must have a Size of at least 1: 4.0 15 3.0 used\n" + W +
             "strong 4 -1 3 must have a Size of at least 1: 4.0 15 3.0 used\n" + W +
             "strong 4 15 -1 must have a Signoi not below 0: 4.0 15 3.0 used\n"},
        {"numbers no real holds", "monitor 1e300\ndmask -1e39\nfex_p 1e999\nsrang 0 1e300\nstrong 5 1e300 2\n"
         "overlap 1e20\ntest_box 5 5 1e300\narea 1 1e300 1 256\n",
         [](auto&) {},
         W + "area 1 1e300 1 256 holds 1e300, which is beyond the largest whole number, 2147483647: default 1 640 1 "
             "256 used\n" +
             W + "monitor 1e300 is beyond the largest real, 3.4E+38: default 100000.0 used\n" + W +
             "dmask -1e39 is beyond the largest real, 3.4E+38: default 50.0 used\n" + W +
             "fex_p 1e999 is beyond the largest real, 3.4E+38: default 1.1 used\n" + W +
             "srang 0 1e300 holds 1e300, which is beyond the largest real, 3.4E+38: default 0.0 1.0 used\n" + W +
             "strong 5 1e300 2 holds 1e300, which is beyond the largest whole number, 2147483647: default 5.0 20 2.0 "
             "used\n" +
             W + "overlap 1e20 must be below 1.8E+19 (its square is held): default 3.0 used\n" + W +
             "test_box 5 5 1e300 holds 1e300, which is beyond the largest whole number, 2147483647: the run chooses "
             "the box\n"},
        {"strong Nsigma 0 taken", "strong 0 15 3\n", [](auto& v) { v.Nsigma = 0; v.Size = 15; v.Signoi = 3; }, ""},
        {"strong Nsigma negative", "strong -1 15 3\n", [](auto&) {},
         W + "strong -1 15 3 must have an Nsigma not below 0: default 5.0 20 2.0 used\n"},
        {"strong not finite keeps earlier", "strong 4 15 3\nstrong 4 15 nan\n",
         [](auto& v) { v.Nsigma = 4; v.Size = 15; v.Signoi = 3; },
         W + "strong 4 15 nan must be finite: 4.0 15 3.0 used\n"},
        {"srang one value", "srang 0.1\n", [](auto&) {},
         W + "Error reading srang (srang 0.1 cannot be read as 2 reals). Default value will be used.\n"},
        // The instrument's wavelength 1.2 reaches sin(theta)/lambda 0.8333.
        {"srang within reach", "srang 0.1 0.8\n", [](auto& v) { v.srang = {0.1f, 0.8f}; }, ""},
        {"srang beyond reach listed up to it", "srang 0,2\n", [](auto& v) { v.srang = {0.0f, 2.0f}; },
         W + "srang 0 2 goes beyond 0.8333, the largest sin(theta)/lambda the wavelength 1.2000 reaches: "
             "reflections are listed up to 0.8333\n"},
        {"srang refused, none listed", "srang 0.5 0.0\nsrang 0.3 0.3\nsrang -0.1 0.5\nsrang 0.9 2\nsrang 0 inf\n",
         [](auto&) {},
         W + "srang 0.5 0.0 must give its smallest value below its largest: default 0.0 1.0 used\n" + W +
             "srang 0.3 0.3 must give its smallest value below its largest: default 0.0 1.0 used\n" + W +
             "srang -0.1 0.5 must not be negative: default 0.0 1.0 used\n" + W +
             "srang 0.9 2 starts beyond 0.8333, the largest sin(theta)/lambda the wavelength 1.2000 reaches: "
             "default 0.0 1.0 used\n" +
             W + "srang 0 inf must be finite: default 0.0 1.0 used\n"},
        {"srang refused keeps earlier", "srang 0.1 0.5\nsrang 0.5 0.1\n", [](auto& v) { v.srang = {0.1f, 0.5f}; },
         W + "srang 0.5 0.1 must give its smallest value below its largest: 0.1 0.5 used\n"},
        {"srang last readable", "srang 0.1 0.5\nsrang 0.2\n", [](auto& v) { v.srang = {0.1f, 0.5f}; },
         W + "Error reading srang (srang 0.2 cannot be read as 2 reals). The values of an earlier line, 0.1 0.5, will be "
             "used.\n"},
        {"values with comment", "dmask 30 ! mask\nfex_p 1.3\nfex_b 1.4\nmonitor 5000\n",
         [](auto& v) { v.dmask = 30; v.fex_p = 1.3f; v.fex_b = 1.4f; v.monitor = 5000; }, ""},
        // An expansion factor, a mask distance or an overlap distance not
        // above 0 (the overlap held squared: -3 would act as 3), and a value
        // that is no finite number, are refused; a small factor and a mask
        // distance below 1 (no masking) are taken.
        {"factors and distances taken", "fex_p 0.5\nfex_b 1e-3\ndmask 0.5\noverlap 0.1\n",
         [](auto& v) { v.fex_p = 0.5f; v.fex_b = 1e-3f; v.dmask = 0.5f; v.overlap = 0.1f * 0.1f; }, ""},
        {"factors and distances refused",
         "fex_p 0\nfex_b 1.5\nfex_b -1\ndmask inf\ndmask 0\ndmask -5\noverlap nan\noverlap 0\noverlap -3\n",
         [](auto& v) { v.fex_b = 1.5f; },
         W + "fex_p 0 must be positive: default 1.1 used\n" + W + "fex_b -1 must be positive: 1.5 used\n" + W +
             "dmask inf must be finite: default 50.0 used\n" + W + "dmask 0 must be positive: default 50.0 used\n" +
             W + "dmask -5 must be positive: default 50.0 used\n" + W +
             "overlap nan must be finite: default 3.0 used\n" + W + "overlap 0 must be positive: default 3.0 used\n" +
             W + "overlap -3 must be positive: default 3.0 used\n"},
        {"monitor tiny but positive", "monitor 1e-9\n", [](auto& v) { v.monitor = 1e-9f; }, ""},
        {"monitor not positive", "monitor 0\nmonitor -1\nMonitor NaN\nmonitor Inf\n", [](auto&) {},
         W + "monitor 0 must be positive: default 100000.0 used\n" + W +
             "monitor -1 must be positive: default 100000.0 used\n" + W +
             "monitor NaN must be finite: default 100000.0 used\n" + W +
             "monitor Inf must be finite: default 100000.0 used\n"},
        {"monitor refused keeps earlier", "monitor 5000\nmonitor 0.0 ! a slip\n", [](auto& v) { v.monitor = 5000; },
         W + "monitor 0.0 must be positive: 5000.0 used\n"},
        {"value warnings", "dmask x\nfex_b\nfex_p y\nmonitor z\n", [](auto&) {},
         W + "Error reading dmask (dmask x cannot be read as a real). Default value will be used.\n" + W +
             "Error reading fex_b (fex_b cannot be read as a real). Default value will be used.\n" + W +
             "Error reading fex_p (fex_p y cannot be read as a real). Default value will be used.\n" + W +
             "Error reading monitor (monitor z cannot be read as a real). Default value will be used.\n"},
        // a box with a size below 1 is held unset, and the run says so
        {"test box not set", "test_box 30 0 30\n", [](auto& v) { v.test_box = {30, 0, 30}; },
         W + "test_box 30 0 30 has a size below 1: the run chooses the box\n"},
        {"test box then set", "test_box 30 0 30\ntest_box 30 30 30\n",
         [](auto& v) { v.test_box = {30, 30, 30}; v.test_box_set = true; },
         W + "test_box 30 0 30 has a size below 1: the run chooses the box\n" + W +
             "test_box is given twice in run7.vtl with different values (line 3: test_box 30 0 30; line 4: test_box 30 "
             "30 30): line 4, the last, is taken\n"},
        {"test box set then not", "test_box 30 30 30\ntest_box -1 30 30\n", [](auto& v) { v.test_box = {-1, 30, 30}; },
         W + "test_box -1 30 30 has a size below 1: the run chooses the box\n" + W +
             "test_box is given twice in run7.vtl with different values (line 3: test_box 30 30 30; line 4: test_box -1 "
             "30 30): line 4, the last, is taken\n"},
        {"test box unusable keeps the earlier", "test_box 30 30 30\ntest_box 30 nan 30\n",
         [](auto& v) { v.test_box = {30, 30, 30}; v.test_box_set = true; },
         W + "test_box 30 nan 30 holds nan, which must be a whole number: 30 30 30 used\n"},
        {"test box unreadable keeps", "test_box 5 6 7\ntest_box 5 6\n",
         [](auto& v) { v.test_box = {5, 6, 7}; v.test_box_set = true; },
         W + "Error reading test box (test_box 5 6 cannot be read as 3 whole numbers). The values of an earlier line, 5 6 "
             "7, will be used.\n"},
        {"weak box", "weak_box 4 5 6\nweak_box a\n", [](auto& v) { v.weak_box = {4, 5, 6}; v.weak_box_set = true; },
         W + "Error reading weak box (weak_box a cannot be read as 3 whole numbers). The values of an earlier line, 4 5 "
             "6, will be used.\n"},
        // the value kept is said as it is: the default, or an earlier line's
        {"monitor then a word", "monitor 50000\nmonitor abc\n", [](auto& v) { v.monitor = 50000; },
         W + "Error reading monitor (monitor abc cannot be read as a real). The value of an earlier line, 50000.0, will "
             "be used.\n"},
        {"monitor read in part", "monitor 5e4x\n", [](auto&) {},
         W + "Error reading monitor (monitor 5e4x cannot be read as a real). Default value will be used.\n"},
        {"strong then a word", "strong 4 15 3\nstrong 4 x 3\n",
         [](auto& v) { v.Nsigma = 4; v.Size = 15; v.Signoi = 3; },
         W + "Error reading strong parameters (strong 4 x 3 cannot be read as 3 numbers). The values of an earlier line, "
             "4.0 15 3.0, will be used.\n"},
        {"test box of no size then a word", "test_box 30 0 30\ntest_box x\n",
         [](auto& v) { v.test_box = {30, 0, 30}; },
         W + "test_box 30 0 30 has a size below 1: the run chooses the box\n" + W +
             "Error reading test box (test_box x cannot be read as 3 whole numbers). The values of an earlier line, 30 0 "
             "30, will be used: the run chooses the box.\n"},
        // a keyword glued to its value by a character that is no separator
        // is an unknown word: said as a value that does not read, or as a
        // line passed over
        {"monitor glued", "monitor;50000\n", [](auto&) {},
         W + "Error reading monitor (monitor;50000 is read as an unknown word: a blank or a tab ends a keyword). Default "
             "value will be used.\n"},
        {"srang glued after one", "srang 0.1 0.5\n  SRANG/0.0 0.35\n", [](auto& v) { v.srang = {0.1f, 0.5f}; },
         W + "Error reading srang (SRANG/0.0 is read as an unknown word: a blank or a tab ends a keyword). The values of "
             "an earlier line, 0.1 0.5, will be used.\n"},
        {"switch glued", "nolib.\nappend;\n", [](auto&) {},
         W + "nolib. is read as an unknown word: a blank or a tab ends a keyword: the line is passed over\n" + W +
             "append; is read as an unknown word: a blank or a tab ends a keyword: the line is passed over\n"},
        {"method glued", "method;ellipsoid\n", [](auto&) {},
         W + "method;ellipsoid is read as an unknown word: a blank or a tab ends a keyword: the line is passed over\n"},
        {"words that only begin like keywords", "monitors 5\nmonitor_2 5\nsrang2 1\n", [](auto&) {}, ""},
        // a glued keyword after the scan list ends it, and is said
        {"glued after the scans", "scans 1\ns1.nxs\nfex_p;1.3\n",
         [](auto& v) { v.nscans = 1; v.scan_files = {"s1.nxs"}; },
         W + "Error reading fex_p (fex_p;1.3 is read as an unknown word: a blank or a tab ends a keyword). Default value "
             "will be used.\n"},
        {"method ellipsoid", "method Ellipsoid fit\n", [](auto& v) { v.method = "ellipsoid fit"; }, ""},
        {"method unknown", "method gauss\n", [](auto&) {},
         W + "Unknown integration method (method gauss). Default integration method (box) will be used.\n"},
        {"method empty", "method\n", [](auto&) {},
         W + "Unknown integration method (method). Default integration method (box) will be used.\n"},
        {"method valid then unknown", "method ell\nmethod foo\n", [](auto&) {},
         W + "Unknown integration method (method foo). Default integration method (box) will be used.\n"},
        {"method unknown then valid", "method foo\n  method PROFILE\n", [](auto& v) { v.method = "profile"; },
         W + "Unknown integration method (method foo). Default integration method (box) will be used.\n"},
        {"method cut to 20", "method box with a very long name indeed\n",
         [](auto& v) { v.method = "box with a very long"; }, ""},
        {"library then nolib", "library  my lib.lib \nnolib\n",
         [](auto& v) { v.library_named = true; v.library_file = "my lib.lib"; v.use_library = false; }, ""},
        {"nolib then library", "nolib\nlibrary old.lib\n",
         [](auto& v) { v.library_named = true; v.library_file = "old.lib"; v.use_library = false; }, ""},
        {"switches", "append\n  integrate\n", [](auto& v) { v.append = v.integrate = true; }, ""},
        {"user_hkl without file", "user_hkl\n", [](auto&) {}, W + "Warning! File user.hkl not found.\n"},
        {"comment, hash and tab", "! overlap 5\n#overlap 6\noverlap\t7\n", [](auto& v) { v.overlap = 49; }, ""},
        {"scans names", "scans 3\n\"my scan.nxs\" next\n  s2.nxs ! the second\ndata/s3.nxs\n",
         [](auto& v) { v.nscans = 3; v.scan_files = {"my scan.nxs", "s2.nxs", "data/s3.nxs"}; }, ""},
        // a comment line inside the list is passed over, any other line that
        // is no keyword is a name (a name like a keyword quoted)
        {"list lines are names", "scans 2\n! a comment\n'scans'\n  # another\n'next.nxs'\n",
         [](auto& v) { v.nscans = 2; v.scan_files = {"scans", "next.nxs"}; }, ""},
        // numbers parted by commas, as the docs write them
        {"srang with commas", "srang 0.1,0.35\nstrong 4, 15, 3 ! parted\n",
         [](auto& v) { v.srang = {0.1f, 0.35f}; v.Nsigma = 4; v.Size = 15; v.Signoi = 3; }, ""},
        {"srang comma and blank", "srang 0.0, 0.35\n", [](auto& v) { v.srang = {0.0f, 0.35f}; }, ""},
        // a keyword given again with other values: the last line stands (the
        // first for area), said with every line; the same values written
        // otherwise are not said
        {"monitor twice", "monitor 50000\nfex_p 1.3\nmonitor 70000 ! more\n",
         [](auto& v) { v.monitor = 70000; v.fex_p = 1.3f; },
         W + "monitor is given twice in run7.vtl with different values (line 3: monitor 50000; line 5: monitor 70000 ! "
             "more): line 5, the last, is taken\n"},
        {"srang three times", "srang 0 0.5\nsrang 0.0,0.50\nsrang 0.1 0.5\n", [](auto& v) { v.srang = {0.1f, 0.5f}; },
         W + "srang is given 3 times in run7.vtl with different values (line 3: srang 0 0.5; line 4: srang 0.0,0.50; "
             "line 5: srang 0.1 0.5): line 5, the last, is taken\n"},
        {"the same values twice", "monitor 50000\nmonitor 5e4\nstrong 4 15 3\nstrong 4.0,15,3.0\n",
         [](auto& v) { v.monitor = 50000; v.Nsigma = 4; v.Size = 15; v.Signoi = 3; }, ""},
        {"a value refused is not taken", "monitor 50000\nmonitor 0\n", [](auto& v) { v.monitor = 50000; },
         W + "monitor 0 must be positive: 50000.0 used\n"},
        {"area twice, the first read", "area 30 200 1 256\narea 1 640 1 256\n",
         [](auto& v) { v.Zmin = 30; v.Zmax = 200; },
         W + "area is given twice in run7.vtl with different values (line 3: area 30 200 1 256; line 4: area 1 640 1 "
             "256): line 3, the first, is taken\n"},
        // a comment after the values is none of them
        {"area twice, the same values", "area 30 200 1 256 ! whole\narea 30,200,1,256\n",
         [](auto& v) { v.Zmin = 30; v.Zmax = 200; }, ""},
        {"area twice, a comment after the first", "area 30 200 1 256 ! whole\narea 1 640 1 256\n",
         [](auto& v) { v.Zmin = 30; v.Zmax = 200; },
         W + "area is given twice in run7.vtl with different values (line 3: area 30 200 1 256 ! whole; line 4: area "
             "1 640 1 256): line 3, the first, is taken\n"},
        {"method twice", "method profile\nmethod box\n", [](auto&) {},
         W + "method is given twice in run7.vtl with different values (line 3: method profile; line 4: method box): "
             "line 4, the last, is taken\n"},
        {"library twice", "library a.lib\nlibrary b.lib\n",
         [](auto& v) { v.library_named = true; v.library_file = "b.lib"; },
         W + "library is given twice in run7.vtl with different values (line 3: library a.lib; line 4: library "
             "b.lib): line 4, the last, is taken\n"},
        {"300-character line whole", "scans 1\n" + std::string(296, 'a') + ".nxs\n",
         [](auto& v) { v.nscans = 1; v.scan_files = {std::string(296, 'a') + ".nxs"}; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the job file of the one before, while the instrument and crystal
        // files from SetUp stay for the whole loop.
        write_file("run7.vtl", Head + c.body);
        Outcome r = read_job({"run7"});
        // Even the cases in which each line is refused must end without a program error; what
        // stops the reading is covered by FatalErrors.
        EXPECT_EQ(r.error, "");
        // The wanted record is built anew from the defaults for each case, and change then sets
        // the differences. A field that the reader alters by accident therefore shows up although
        // the case does not mention it.
        OMBRIX_VTL_TYPE want = defaults();
        c.change(want);
        EXPECT_EQ(describe(r.vtl), describe(want));
        // The printed text must match as a whole, order and line ends included, so an empty string
        // here proves that the job was read without a word.
        EXPECT_EQ(r.out, c.out);
    }
}

// A job as people write it reads to the record of the plain job: a tab
// after a keyword ("instrument_file<TAB>F.instr"), a byte-order mark, comment
// lines between the keywords, the scan names in double or single quotes.
TEST_F(JobFile, TabsMarksCommentsAndQuotesReadAsThePlainJob) {
    // This job serves as the yardstick. The variants below are compared with its record, so it
    // holds values that differ from the defaults; with defaults alone a variant whose lines were
    // skipped would still agree.
    const std::string plain =
        "instrument_file inst.txt\ncrystal_file cry.txt\nsrang 0.1 0.4\noverlap 4\nscans 2\ns1.nxs\nmy_s2.nxs\n";
    write_file("run7.vtl", plain);
    const Outcome want = read_job({"run7"});
    // These assertions keep the comparison meaningful: had the plain job itself failed, variants
    // failing in the same way would count as equal.
    ASSERT_EQ(want.error, "");
    ASSERT_EQ(want.vtl.nscans, 2);
    ASSERT_EQ(want.vtl.instrument_file, "inst.txt");
    // The comment case cuts the plain text at 25, the length of its first line with the line end
    // (15 + 1 + 8 + 1), so the inserted comment falls between the instrument and the crystal line.
    // The byte-order mark is the three-byte UTF-8 one, put in front of the first keyword, which
    // has to be recognised all the same. A change to the first line of plain must be followed by a
    // change of that 25.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"instrument_file<TAB>inst.txt",
         "instrument_file\tinst.txt\ncrystal_file cry.txt\nsrang 0.1 0.4\noverlap 4\nscans 2\ns1.nxs\nmy_s2.nxs\n"},
        {"tabs for blanks",
         "instrument_file\tinst.txt\ncrystal_file\t\tcry.txt\nsrang\t0.1\t0.4\n\toverlap\t4\nscans\t2\n\ts1.nxs\t\nmy_s2.nxs\n"},
        {"byte-order mark", "\xEF\xBB\xBF" + plain},
        {"comment lines", "! job\n" + plain.substr(0, 25) + "  # crystal next\n" + plain.substr(25)},
        {"double quotes", "instrument_file \"inst.txt\"\ncrystal_file cry.txt\nsrang 0.1 0.4\noverlap 4\nscans 2\n"
                          "\"s1.nxs\"\n\"my_s2.nxs\" ! second\n"},
        {"single quotes", "instrument_file 'inst.txt'\ncrystal_file cry.txt\nsrang 0.1 0.4\noverlap 4\nscans 2\n"
                          "'s1.nxs'\n  'my_s2.nxs'\n"},
        // every keyword line may be indented, the instrument and crystal files too
        {"indented lines", "  instrument_file inst.txt\n\tcrystal_file cry.txt\n   srang 0.1 0.4\n overlap 4\n  scans 2\n"
                           "  s1.nxs\n  my_s2.nxs\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("run7.vtl", c.text);
        const Outcome r = read_job({"run7"});
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(describe(r.vtl), describe(want.vtl));
        // The printed text is compared as well, so a variant that gives the right record but adds
        // a warning still fails.
        EXPECT_EQ(r.out, want.out);
    }
}

// A keyword followed at once by "=", ":" or "," (or "KEY = value") reads as
// the plain line, for keywords with a default and without: every line of a
// job written each way gives the plain job's record and warnings.
TEST_F(JobFile, KeywordsWithSeparatorsReadAsThePlainJob) {
    // The lines are kept apart so that the separator can be put into one of them at a time; a
    // failure then points to a single keyword. The values are within their ranges, since a refused
    // value would hide whether it had been read.
    const std::vector<std::string> plain = {
        "instrument_file inst.txt", "crystal_file cry.txt", "area 30 200 1 250",   "method ellipsoid",
        "srang 0.1 0.35",           "strong 4 15 3",        "monitor 50000",      "overlap 4",
        "dmask 30",                 "fex_p 1.3",            "fex_b 1.4",          "test_box 5 6 7",
        "weak_box 4 5 6",           "library my.lib",       "scans 2",            "s1.nxs",
        "s2.nxs"};
    // The index picks the line that gets the separator. With the index equal to the number of
    // lines none is picked, which gives the plain job.
    auto job = [&](std::size_t at, const std::string& sep) { return vtlo_test::Text_With_Separator(plain, at, sep); };
    write_file("run7.vtl", job(plain.size(), ""));
    const Outcome want = read_job({"run7"});
    // The plain job must be read well before anything is compared with it. The three values after
    // this come from a real, a pair and the scan list, so a reader that took nothing but defaults
    // would stop here.
    ASSERT_EQ(want.error, "");
    ASSERT_EQ(want.vtl.monitor, 50000.0f);
    ASSERT_EQ(want.vtl.srang[1], 0.35f);
    ASSERT_EQ(want.vtl.nscans, 2);
    for (std::size_t at = 0; at < plain.size(); ++at) {
        // The lines without a blank are the two scan names; they have no keyword that a separator
        // could follow.
        if (plain[at].find(' ') == std::string::npos) continue;
        // With 15 keyword lines and 5 separators the loop reads 75 jobs. The loop variable is a
        // std::string, so each literal is converted before it goes to job.
        for (const std::string sep : {"=", ": ", ", ", ",", " = "}) {
            SCOPED_TRACE(job(at, sep));
            write_file("run7.vtl", job(at, sep));
            const Outcome r = read_job({"run7"});
            EXPECT_EQ(r.error, "");
            EXPECT_EQ(describe(r.vtl), describe(want.vtl));
            EXPECT_EQ(r.out, want.out);
        }
    }
    // in capitals, and the switches with a separator and nothing after it
    write_file("run7.vtl", Head + "MONITOR=50000\nSrang: 0.1, 0.35\nintegrate:\nappend=\n");
    Outcome r = read_job({"run7"});
    EXPECT_EQ(r.vtl.monitor, 50000.0f);
    EXPECT_EQ(r.vtl.srang[0], 0.1f);
    EXPECT_EQ(r.vtl.srang[1], 0.35f);
    EXPECT_TRUE(r.vtl.integrate);
    EXPECT_TRUE(r.vtl.append);
}

TEST_F(JobFile, UserHklWithFile) {
    // With the file present the keyword sets the flag and prints nothing; without it the same line
    // gives the warning expected in RecordAndWarnings.
    write_file("user.hkl", "1 0 0 1 1 10 20 3 40 5 s1.nxs\n");
    write_file("run7.vtl", Head + "user_hkl\n");
    Outcome r = read_job({"run7"});
    EXPECT_TRUE(r.vtl.user_hkl);
    EXPECT_EQ(r.out, "");
    // a folder of that name is no user list
    std::filesystem::remove("user.hkl");
    // The file has to be removed first because the folder takes its name. A test for mere
    // existence would accept the folder, so this checks that the reader looks at what kind of
    // entry it is.
    std::filesystem::create_directory("user.hkl");
    r = read_job({"run7"});
    // The keyword is refused with a warning, and the flag stays false, as if the line were not
    // there.
    EXPECT_FALSE(r.vtl.user_hkl);
    EXPECT_EQ(r.out, "      Warning! File user.hkl is a folder.\n");
}

TEST_F(JobFile, JobName) {
    // The two jobs differ in their area, so Zmin tells which file was opened: 1 for run7.vtl and 5
    // for RUN7.VTL.vtl.
    write_file("run7.vtl", Head + "area 1 2 3 4\n");
    write_file("RUN7.VTL.vtl", Head + "area 5 6 7 8\n");
    // The name is cut at ".vtl" and what follows is dropped, so "run7.vtl.bak" also leads to run7
    // and the job file run7.vtl.
    for (std::string arg : {"run7", "run7.vtl", "run7.vtl.bak"}) {
        Outcome r = read_job({arg});
        EXPECT_EQ(r.vtl.filecod, "run7") << arg;
        EXPECT_EQ(r.vtl.Zmin, 1) << arg;
    }
    // The ending is recognised in lower case only. "RUN7.VTL" is kept as the whole file code and
    // gets ".vtl" added, which is why the second job file carries both endings.
    Outcome r = read_job({"RUN7.VTL"});
    EXPECT_EQ(r.vtl.filecod, "RUN7.VTL");
    EXPECT_EQ(r.vtl.Zmin, 5);
    // Without an argument the reading stops before any file is looked for.
    EXPECT_EQ(read_job({}).error, "get_vtl_filecod: Ombrix requires the name of a VTL file as argument.");
}

TEST_F(JobFile, FatalErrors) {
    // A file name runs to the end of its line, since it may contain blanks. The comment sign does
    // not end it, so the message repeats the whole text and says why the file was not found.
    const std::string not_found = "get_instrument: Instrument file inst.txt ! the D19 file not found (a comment after a file name is part of it)";
    // The empty third argument makes an instrument file without a detector type. The file exists
    // and can be read, so the error has to come from its content.
    write_file("noipsd.txt", ombrix_test::instrument_text(256, 640, ""));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"crystal_file cry.txt\n", "get_instrument: No instrument file specified in the VTL file run7.vtl"},
        {"! instrument_file inst.txt\ncrystal_file cry.txt\n",
         "get_instrument: No instrument file specified in the VTL file run7.vtl"},
        {"instrument_file inst.txt ! the D19 file\ncrystal_file cry.txt\n", not_found},
        {"instrument_file missing.txt\n", "get_instrument: Instrument file missing.txt not found"},
        {"instrument_file .\n", "get_instrument: Instrument file . is a folder"},
        {"instrument_file /dev/null\n", "get_instrument: Instrument file /dev/null is not a regular file"},
        {"instrument_file noipsd.txt\ncrystal_file cry.txt\n",
         "get_instrument: Instrument file noipsd.txt gives no flat (ipsd 2) or cylindrical (ipsd 3) detector "
         "(DET_TYPE)"},
        {Head + "scans\n", "get_scans: Error reading numors"},
        {Head + "scans three\n", "get_scans: Error reading numors"},
        // too few lines, or one that names no scan: the count and the job named
        {Head + "scans 3\ns1.nxs\n\n", "get_scans: Error reading numors: scans 3 in run7.vtl: line 5 names no scan"},
        {Head + "scans 4\ns1.nxs\ns2.nxs\ns3.nxs\n",
         "get_scans: Error reading numors: scans 4 in run7.vtl is followed by 3 scan lines"},
        {Head + "scans 3\ns1.nxs\n! s2.nxs\ns3.nxs\n",
         "get_scans: Error reading numors: scans 3 in run7.vtl is followed by 2 scan lines"},
        {Head + "scans 3\nsF.nxs\nsG.nxs\n",
         "get_scans: Error reading numors: scans 3 in run7.vtl is followed by 2 scan lines"},
        {Head + "scans 2000000000\ns1.nxs\ns2.nxs\ns3.nxs\n",
         "get_scans: Error reading numors: scans 2000000000 in run7.vtl is followed by 3 scan lines"},
        // a list one short whose next line is a keyword: the keyword ends it
        // and is no scan
        {Head + "scans 2\nsF.nxs\nmonitor 50000\n",
         "get_scans: Error reading numors: scans 2 in run7.vtl is followed by 1 scan line"},
        {Head + "scans 2\nsF.nxs\n! a comment\n  APPEND\n",
         "get_scans: Error reading numors: scans 2 in run7.vtl is followed by 1 scan line"},
        {Head + "scans 2\nsF.nxs\nmonitor;50000\n",
         "get_scans: Error reading numors: scans 2 in run7.vtl is followed by 1 scan line"},
        {Head + "scans 1\nscans 1\nsF.nxs\n",
         "get_scans: Error reading numors: scans 1 in run7.vtl is followed by 0 scan lines"},
        // a line after the list that is no keyword and no comment: a scan
        // added and not counted
        {Head + "scans 1\nsF.nxs\nsG.nxs\n",
         "get_scans: scans 1 in run7.vtl is followed by more lines than it counts: line 5, sG.nxs, is no keyword "
         "(count it, or make it a comment)"},
        {Head + "scans 1\nsF.nxs\n\n! the next\n  \"scan G.nxs\"  ! the second\nmonitor 5\n",
         "get_scans: scans 1 in run7.vtl is followed by more lines than it counts: line 7, \"scan G.nxs\"  ! the "
         "second, is no keyword (count it, or make it a comment)"},
        {Head + "SCANS=1\nsF.nxs\nsG.nxs\n",
         "get_scans: scans 1 in run7.vtl is followed by more lines than it counts: line 5, sG.nxs, is no keyword "
         "(count it, or make it a comment)"},
        // a count that names no scan, or that no count holds
        {Head + "scans 0\n", "get_scans: scans 0 must be at least 1"},
        {Head + "scans -1\ns1.nxs\n", "get_scans: scans -1 must be at least 1"},
        {Head + "scans 1e300\ns1.nxs\n", "get_scans: scans 1e300 is beyond the largest whole number, 2147483647"},
        {Head + "scans 1.5\ns1.nxs\n", "get_scans: scans 1.5 must be a whole number"},
        {Head + "scans nan\ns1.nxs\n", "get_scans: scans nan must be a whole number"},
        {Head + "scans 1\ns1.nxs\nscans 1\ns2.nxs\n", "get_scans: More than one scans block in the VTL file"},
        {Head + "scans 2\ndata1/s1.nxs\ndata2/s1.nxs\n",
         "get_scans: Scans data1/s1.nxs and data2/s1.nxs have the same file code s1"},
        // a keyword line gives its keyword exactly its values: more numbers
        // than it takes (a decimal comma above all), or a value left null
        // (a comma after the separator, two commas, a lone "/"), stops the
        // reading with its line, before anything is read of the scans
        {Head + "srang 0,1 0,35\n", "read_vtl: srang 0,1 0,35 on line 3 of run7.vtl holds more numbers than the 2 "
                                    "values srang takes: a decimal is written with a point"},
        {Head + "fex_p 1,5\n", "read_vtl: fex_p 1,5 on line 3 of run7.vtl holds more numbers than the one value fex_p "
                               "takes: a decimal is written with a point"},
        {Head + "strong 2,5 20 2\n", "read_vtl: strong 2,5 20 2 on line 3 of run7.vtl holds more numbers than the 3 "
                                     "values strong takes: a decimal is written with a point"},
        {Head + "monitor 50000,0\n", "read_vtl: monitor 50000,0 on line 3 of run7.vtl holds more numbers than the one "
                                     "value monitor takes: a decimal is written with a point"},
        {Head + "test_box 5 5 5 5\n", "read_vtl: test_box 5 5 5 5 on line 3 of run7.vtl holds more numbers than the 3 "
                                      "values test_box takes"},
        {Head + "  AREA 1,5 100 1 256\n", "read_vtl: AREA 1,5 100 1 256 on line 3 of run7.vtl holds more numbers than "
                                          "the 4 values area takes: a decimal is written with a point"},
        {Head + "monitor 50000\nmonitor=,70000\n", "read_vtl: monitor=,70000 on line 4 of run7.vtl leaves the value of "
                                                   "monitor empty: a comma with nothing before it gives no value"},
        {Head + "monitor 50000\nmonitor /\n", "read_vtl: monitor / on line 4 of run7.vtl leaves the value of monitor "
                                              "empty: a \"/\" ends the values"},
        {Head + "monitor=,50000\n", "read_vtl: monitor=,50000 on line 3 of run7.vtl leaves the value of monitor empty: "
                                    "a comma with nothing before it gives no value"},
        {Head + "overlap,,5.0\n", "read_vtl: overlap,,5.0 on line 3 of run7.vtl leaves the value of overlap empty: a "
                                  "comma with nothing before it gives no value"},
        {Head + "overlap /\n", "read_vtl: overlap / on line 3 of run7.vtl leaves the value of overlap empty: a \"/\" "
                               "ends the values"},
        {Head + "srang 0.1/\n", "read_vtl: srang 0.1/ on line 3 of run7.vtl leaves one of the 2 values srang takes "
                                "empty: a \"/\" ends the values"},
        {Head + "scans 2,5\ns1.nxs\ns2.nxs\n", "get_scans: scans 2,5 on line 3 of run7.vtl holds more numbers than "
                                               "the one value scans takes: a decimal is written with a point"},
    };
    for (const auto& [body, msg] : cases) {
        SCOPED_TRACE(body);
        write_file("run7.vtl", body);
        // The error alone is compared here. Warnings that a job prints before it stops are not
        // looked at.
        EXPECT_EQ(read_job({"run7"}).error, msg);
    }
    // no job file at all, or a folder in its place: said so; an empty one
    // gives no lines, so no instrument
    std::filesystem::remove("run7.vtl");
    EXPECT_EQ(read_job({"run7"}).error, "read_vtl: VTL file run7.vtl not found");
    // Both forms of the argument lead to the same file name, so the message must not show a
    // doubled ending.
    EXPECT_EQ(read_job({"run7.vtl"}).error, "read_vtl: VTL file run7.vtl not found");
    // The folder takes the name of the job file. It has to be removed again below, which works
    // because it is empty, before write_file can create a plain file of that name.
    std::filesystem::create_directory("run7.vtl");
    EXPECT_EQ(read_job({"run7"}).error, "read_vtl: VTL file run7.vtl is a folder");
    std::filesystem::remove("run7.vtl");
    // An empty job file can be opened and read; the error comes one step later, when no instrument
    // line is found.
    write_file("run7.vtl", "");
    EXPECT_EQ(read_job({"run7"}).error, "get_instrument: No instrument file specified in the VTL file run7.vtl");
}

// Where each scan brings its wavelength nothing cuts the lists at a reach:
// a range whose list would pass the bound stops the reading, naming srang,
// before anything is listed; the 5 A cell's list up to 2 is far below it.
// With the instrument's wavelength the same range is cut to the reach.
TEST_F(JobFile, ListBoundWhereScansGiveTheWavelength) {
    // A wavelength of 0 in the instrument file means that it gives none, so the reach that cuts
    // srang in the other tests is not known while the job is read.
    write_file("nowave.txt", ombrix_test::instrument_text(256, 640, "flat ipsd 2", "WAVE 0.0\n"));
    const std::string job = "instrument_file nowave.txt\ncrystal_file cry.txt\n";
    // The number of reflections grows with the cube of the upper limit. The estimate of 12068742
    // for 14 shrinks by 7 * 7 * 7 = 343 to about 35 thousand for 2, far under the bound of
    // 10000000. For 100 it grows about 364-fold to more than four billion, which no 32-bit integer
    // holds, so that message gives a lower limit instead of a count.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {job + "srang 0 2\n", ""},
        {job + "srang 0.5 100\n",
         "read_vtl: srang 0.5 100.0 asks for more than 2147483647 reflections of phase 1, more than the 10000000 a "
         "list may hold where the wavelength comes from each scan: give a smaller largest sin(theta)/lambda"},
        {job + "srang 0 14\n",
         "read_vtl: srang 0.0 14.0 asks for about 12068742 reflections of phase 1, more than the 10000000 a list "
         "may hold where the wavelength comes from each scan: give a smaller largest sin(theta)/lambda"},
        // no list is made for a user's reflections
        {job + "srang 0 100\nuser_hkl\n", ""},
        {Head + "srang 0 100\n", ""},
    };
    // The user's list is there for each case, but it matters only to the job that has the keyword
    // user_hkl; the other jobs show that the mere presence of the file does not lift the bound.
    write_file("user.hkl", "1 0 0 1 1 10 20 3 40 5 s1.nxs\n");
    for (const auto& [body, msg] : cases) {
        SCOPED_TRACE(body);
        write_file("run7.vtl", body);
        // The last job uses Head, whose instrument gives the wavelength 1.2. Its range up to 100
        // is cut to 0.8333 and passes without an error.
        EXPECT_EQ(read_job({"run7"}).error, msg);
    }
}

TEST_F(JobFile, InstrumentOffsetsAndLastFileStands) {
    // This detector has 64 columns and 32 rows, so the area limits checked below show that the
    // sizes come from the second instrument file and not from the first.
    write_file("other.txt", ombrix_test::instrument_text(64, 32, "flat ipsd 2", "DET_OFF 2 3 4\n"));
    write_file("run7.vtl", "instrument_file inst.txt\ninstrument_file other.txt\ncrystal_file cry.txt\n");
    Outcome r = read_job({"run7"});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.vtl.instrument_file, "other.txt");
    EXPECT_EQ(r.vtl.Xmax, 64);
    EXPECT_EQ(r.vtl.Zmax, 32);
    // gaps 1.5 (cathode) and 2.5 (anode)
    EXPECT_FLOAT_EQ(Current_Instrm.det_offsets[0], 3.0f);
    EXPECT_FLOAT_EQ(Current_Instrm.det_offsets[1], 3.0f);
    EXPECT_FLOAT_EQ(Current_Instrm.det_offsets[2], 10.0f);
    // the files named are said, with the one taken; the crystal file is the first line's
    EXPECT_EQ(r.out, W + "instrument_file is given twice in run7.vtl with different values (line 1: instrument_file "
                         "inst.txt; line 2: instrument_file other.txt): line 2, the last, is taken\n");
    write_file("cry2.txt", ombrix_test::crystal_text());
    // The crystal file follows the opposite rule from the instrument file: here the first line is
    // taken, there the last. Both files hold the same text, so the printed line is what tells them
    // apart.
    write_file("run7.vtl", Head + "crystal_file cry2.txt\n");
    r = read_job({"run7"});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.out, W + "crystal_file is given twice in run7.vtl with different values (line 2: crystal_file cry.txt; "
                         "line 3: crystal_file cry2.txt): line 2, the first, is taken\n");
}

// The function finds the first word of a line, lowers it and gives its length. A comment or an
// empty line gives -1 and leaves the word as it was.
TEST(Keyword, WordsAndCapacity) {
    struct K {
        const char* line;
        const char* word;
        int32_t length;
    };
    // A word that no blank ends is taken at the full capacity of 10: "nolib" comes back padded to
    // 10 characters with length 10, and "integrate_all" is cut to "integrate_". A tab does not end
    // a word at this level, so "area", a tab and "1" come back as one word, although whole jobs
    // with tabs read well.
    for (const K& k : std::vector<K>{{"AREA 1 2", "area", 4},
                                     {" area 1", "area", 4},  // every keyword line may be indented
                                     {"!area", "keep", -1},
                                     {"  # area 1", "keep", -1},
                                     {"   ", "keep", -1},
                                     {"", "keep", -1},
                                     {"nolib", "nolib     ", 10},
                                     {"integrate_all", "integrate_", 10},
                                     {"area\t1", "area\t1    ", 10}}) {
        // The word is set anew for each line, so that finding "keep" afterwards proves the
        // function did not touch it.
        std::string word = "keep";
        // None of the cases expects a length of 0, so a call that fails to set it is noticed.
        int32_t length = 0;
        get_keyword(k.line, word, length, 10);
        EXPECT_EQ(word, k.word) << k.line;
        EXPECT_EQ(length, k.length) << k.line;
    }
    // Case is ignored but the whole word has to agree: one letter more, or a tab and further text
    // after it, makes it a different word.
    EXPECT_TRUE(keyword_is("NoLib", "nolib"));
    EXPECT_FALSE(keyword_is("nolibs", "nolib"));
    EXPECT_FALSE(keyword_is("area\t1 2 3 4", "area"));
}

}  // namespace
