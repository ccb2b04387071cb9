// The calibration readers: ombrix and kestrel text files and HDF5 datasets,
// every fixture written here.
#include <hdf5.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "instruments/vtlo_oxn_instrm_data.h"
#include "powder/polvex/polvex_calibration.h"
#include "tests/support/temp_dir.h"

using namespace vtlo;
using test_support::Temp_Dir;
using test_support::Write_Text;
namespace fs = std::filesystem;

namespace {

// The factor written for pixel (z, x) of the test files: exact in a float.
float Ombrix_Factor(int z, int x) { return 0.5f + float((x * 37 + z * 11) % 997) / 1024.0f; }

// An ombrix file of nx by nz pixels; lines[k] (0-based among the data lines)
// may be replaced, and drop removes the last data lines.
std::string Ombrix_Text(int nx, int nz, int drop = 0, const std::function<void(std::vector<std::string>&)>& edit = {}) {
    // Pixels run with z fastest, so pixel (x, z) is entry (x - 1) * nz + z - 1. With nz 2, entry 1
    // is x 1, z 2.
    std::vector<std::string> lines;
    for (int x = 1; x <= nx; ++x)
        for (int z = 1; z <= nz; ++z) {
            char buf[64];
            // Nine decimals may round the tenth digit of a multiple of 1/1024, but the error is
            // far below the spacing of floats of this size, so the factor reads back exactly.
            std::snprintf(buf, sizeof buf, "%5d %5d %12.9f", x, z, double(Ombrix_Factor(z, x)));
            lines.emplace_back(buf);
        }
    // Edits come before the cut, so an edit sees the full list whatever drop is.
    if (edit) edit(lines);
    // drop must not exceed the number of data lines, or the unsigned difference wraps round.
    lines.resize(lines.size() - std::size_t(drop));
    // Three lines stand before the data, with the counts after a word on the second. Data entry k
    // is therefore line k + 4 of the file.
    std::string t = "Instrument: D19 test\nDetector " + std::to_string(nx) + " " + std::to_string(nz) +
                    "\n   ix    iz   factor\n";
    for (auto& l : lines) t += l + "\n";
    return t;
}

}  // namespace

TEST(CalibrationOmbrix, FullFileOfTheDetector) {
    Temp_Dir dir("polvex_calib_");
    const std::string f = dir.file("vana.eff");
    // one line after the last wanted one is never read
    Write_Text(f, Ombrix_Text(864, 128) + "not a line of data\n");
    // A start value that is neither 0 nor 1 shows that the reader sets the flag.
    int32_t ierr = -7;
    // Blanks at the end of the name are dropped before the file is opened.
    READ_CALIBRATION_OMBRIX(f + "   ", ierr);
    ASSERT_EQ(ierr, 0) << ERR_MESS;
    // Rows are z and columns are x, the reverse of the order on the data lines.
    ASSERT_EQ(EFFICIENCY_INV.rows(), 128);
    ASSERT_EQ(EFFICIENCY_INV.cols(), 864);
    // Mismatches are counted, so a fault gives one failure and not up to 110592.
    int bad = 0;
    for (int z = 1; z <= 128; ++z)
        for (int x = 1; x <= 864; ++x) bad += EFFICIENCY_INV(z, x) != Ombrix_Factor(z, x);
    EXPECT_EQ(bad, 0);
}

TEST(CalibrationOmbrix, RepeatedPixelReplacesAndUnnamedKeepsOne) {
    Temp_Dir dir("polvex_calib_");
    const std::string f = dir.file("rep.eff");
    // nx 3, nz 2: data line 2 (pixel x 1, z 2) names pixel x 1, z 1 again
    Write_Text(f, Ombrix_Text(3, 2, 0, [](std::vector<std::string>& l) { l[1] = "1 1 2.5"; }));
    int32_t ierr = 1;
    READ_CALIBRATION_OMBRIX(f, ierr);
    ASSERT_EQ(ierr, 0) << ERR_MESS;
    EXPECT_EQ(EFFICIENCY_INV(1, 1), 2.5f);
    // The pixel whose line was replaced keeps the neutral factor 1.
    EXPECT_EQ(EFFICIENCY_INV(2, 1), 1.0f);
    EXPECT_EQ(EFFICIENCY_INV(2, 3), Ombrix_Factor(2, 3));
}

TEST(CalibrationOmbrix, EmptyExtents) {
    Temp_Dir dir("polvex_calib_");
    const std::string f = dir.file("empty.eff");
    // A zero or negative count is no error; it gives an empty matrix.
    for (const char* dims : {"0 128", "864 0", "-3 -4"}) {
        Write_Text(f, std::string("inst\nword ") + dims + "\nhead\n");
        // Filled beforehand, so that a reader leaving the old matrix in place would be noticed.
        EFFICIENCY_INV = Matrix<float>(2, 2, 3.0f);
        int32_t ierr = 1;
        READ_CALIBRATION_OMBRIX(f, ierr);
        EXPECT_EQ(ierr, 0) << dims;
        EXPECT_EQ(EFFICIENCY_INV.rows() * EFFICIENCY_INV.cols(), 0) << dims;
    }
}

TEST(CalibrationOmbrix, Failures) {
    Temp_Dir dir("polvex_calib_");
    const std::string f = dir.file("bad.eff");
    // The number reported is a line of the file, counted from 1 with the three heading lines
    // included.
    const std::string at = "read_calibration_ombrix: error reading file " + f + " at line ";
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"short by one line", Ombrix_Text(864, 128, 1), at + "110595"},
        {"pixel x out of range", Ombrix_Text(4, 3, 0, [](auto& l) { l[5] = "5 1 1.0"; }), at + "9"},
        {"pixel z out of range", Ombrix_Text(4, 3, 0, [](auto& l) { l[0] = "1 0 1.0"; }), at + "4"},
        {"value not a number", Ombrix_Text(4, 3, 0, [](auto& l) { l[2] = "1 3 abc"; }), at + "6"},
        {"bad counts", "inst\nword 4 x\nhead\n", at + "2"},
        {"no third line", "inst\nword 4 3\n", at + "3"},
        {"empty file", "", at + "1"},
        {"huge counts, few lines", "inst\nword 2000000000 2000000000\nhead\n1 1 1.0\n", at + "5"},
        {"huge counts, bad pixel", "inst\nword 2000000000 2000000000\nhead\n0 1 1.0\n", at + "4"},
    };
    for (const Case& c : cases) {
        Write_Text(f, c.text);
        // The message is global. Clearing it keeps a text left by the previous case from passing
        // for this one.
        ERR_MESS.clear();
        int32_t ierr = 0;
        READ_CALIBRATION_OMBRIX(f, ierr);
        EXPECT_EQ(ierr, 1) << c.what;
        EXPECT_EQ(ERR_MESS, c.message) << c.what;
    }
    int32_t ierr = 0;
    READ_CALIBRATION_OMBRIX(dir.file("none.eff") + "  ", ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(ERR_MESS, "read_calibration_ombrix: file " + dir.file("none.eff") + " not found");
    // a folder is no calibration file
    READ_CALIBRATION_OMBRIX(dir.path.string(), ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(ERR_MESS, "read_calibration_ombrix: file " + dir.path.string() + " not found");
}

namespace {

// Factor of row r, column c in the kestrel test files (exact in a float).
float K3E_Factor(int r, int c) { return float(c * 1000 + r); }

// A kestrel file of K3E: active[k] is the text of active-pixel line k + 1
// (default "0 127 0 127" for lines not given), factors as K3E_Factor.
std::string K3E_Text(const std::vector<std::string>& active = {}, int drop = 0) {
    // The layout is 2 heading lines, 64 active-pixel lines, one more heading and 22 lines for each
    // of 128 columns.
    std::vector<std::string> lines = {"kestrel calibration", "active pixels"};
    // Each line serves two columns, the odd one first. An odd column's row is the number plus 1,
    // so 3 124 keeps rows 4 to 125. An even column runs backwards: 255 minus the number, so 135
    // 250 keeps rows 5 to 120. The default keeps both columns whole.
    for (int k = 0; k < 64; ++k)
        lines.push_back(k < int(active.size()) ? active[std::size_t(k)] : "0 127 127 255 * full columns");
    lines.push_back("factors");
    for (int c = 1; c <= 128; ++c) {
        std::vector<int> rows;
        // The order snakes through the detector: odd columns go from row 1 to 128, even ones from
        // 128 back to 1.
        for (int n = 0; n < 128; ++n) rows.push_back(c % 2 == 1 ? n + 1 : 128 - n);
        for (int read = 0; read < 22; ++read) {
            std::ostringstream o;
            // 21 lines of 6 give 126 values, and the last line holds the remaining 2.
            const int count = read == 21 ? 2 : 6;
            for (int i = 0; i < count; ++i) o << " " << K3E_Factor(rows[std::size_t(read * 6 + i)], c);
            lines.push_back(o.str());
        }
    }
    lines.resize(lines.size() - std::size_t(drop));
    std::string t;
    for (auto& l : lines) t += l + "\n";
    return t;
}

}  // namespace

TEST(CalibrationKestrel, CompleteFileAndMasking) {
    Temp_Dir dir("polvex_calib_");
    const std::string f = dir.file("k3e.cal");
    const std::string text = K3E_Text({"0 127 135 250", "3 124 127 255 * columns 3 and 4"});
    // 2 + 64 + 1 + 128 * 22 = 2883. This checks the fixture itself before the reader is judged
    // with it.
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2883);
    Write_Text(f, text);
    // The match ignores case and accepts k3e inside a longer name.
    for (const char* inst : {"K3E", "k3e", "xk3e"}) {
        Current_Instrm.name = inst;
        // Emptied on each pass, so the values checked come from this read and not from the
        // previous name.
        EFFICIENCY_INV = Matrix<float>();
        int32_t ierr = 1;
        READ_CALIBRATION_KESTREL(f + " ", ierr);
        ASSERT_EQ(ierr, 0) << inst << ": " << ERR_MESS;
        ASSERT_EQ(EFFICIENCY_INV.rows(), 128);
        ASSERT_EQ(EFFICIENCY_INV.cols(), 128);
        // column 1 whole; column 2 rows 5..120 only; column 3 rows 4..125
        for (int r = 1; r <= 128; ++r) {
            EXPECT_EQ(EFFICIENCY_INV(r, 1), K3E_Factor(r, 1));
            // The file has factors for the masked rows as well; -1 takes their place.
            EXPECT_EQ(EFFICIENCY_INV(r, 2), r >= 5 && r <= 120 ? K3E_Factor(r, 2) : -1.0f) << r;
            EXPECT_EQ(EFFICIENCY_INV(r, 3), r >= 4 && r <= 125 ? K3E_Factor(r, 3) : -1.0f) << r;
            EXPECT_EQ(EFFICIENCY_INV(r, 4), K3E_Factor(r, 4));
        }
    }
    // an even column's block starts in row 128 and ends in row 1
    Current_Instrm.name = "K3E";
    // Written again without masks, since row 128 of column 2 was masked above and would hold -1.
    Write_Text(f, K3E_Text());
    int32_t ierr = 1;
    READ_CALIBRATION_KESTREL(f, ierr);
    ASSERT_EQ(ierr, 0);
    std::istringstream in(K3E_Text());
    std::string line;
    // 67 lines come before the factors and 22 belong to column 1, so the next one opens column 2.
    for (int i = 0; i < 67 + 22 + 1; ++i) std::getline(in, line);  // first read of column 2
    std::istringstream first(line);
    float v = 0;
    first >> v;
    EXPECT_EQ(v, EFFICIENCY_INV(128, 2));
    for (int i = 0; i < 21; ++i) std::getline(in, line);  // last read of column 2
    std::istringstream last(line);
    // The closing line holds rows 2 and 1. Reading twice into v keeps the second.
    last >> v >> v;
    EXPECT_EQ(v, EFFICIENCY_INV(1, 2));
}

TEST(CalibrationKestrel, FactorLinesLongerAndShorter) {
    Temp_Dir dir("polvex_calib_");
    const std::string f = dir.file("k3e.cal");
    // the first read of column 1 spread over two lines, the second with extras
    std::string text = K3E_Text();
    const std::string head = "factors\n";
    std::size_t p = text.find(head) + head.size();
    std::size_t e = text.find('\n', p);
    std::string first = text.substr(p, e - p);  // " 1001 1002 ... 1006"
    // The text starts with a blank and 1001 1002, so the first blank from position 8 on is at 10.
    // Two values stay on the first line and four move to the next.
    std::size_t split = first.find(' ', 8);
    std::string spread = first.substr(0, split) + "\n" + first.substr(split);
    text.replace(p, e - p, spread);
    // The first search finds the end of the front half and the second the end of the back half;
    // one further on starts the second read.
    std::size_t p2 = text.find('\n', text.find('\n', p) + 1) + 1;  // after the spread read
    std::size_t e2 = text.find('\n', p2);
    // Every read begins on a fresh line, so values beyond the sixth are thrown away. If they were
    // kept, the rows from 13 on would be wrong.
    text.insert(e2, " 99 98 97");
    Current_Instrm.name = "K3E";
    Write_Text(f, text);
    int32_t ierr = 1;
    READ_CALIBRATION_KESTREL(f, ierr);
    ASSERT_EQ(ierr, 0) << ERR_MESS;
    for (int r = 1; r <= 128; ++r) EXPECT_EQ(EFFICIENCY_INV(r, 1), K3E_Factor(r, 1)) << r;
}

TEST(CalibrationKestrel, Failures) {
    Temp_Dir dir("polvex_calib_");
    const std::string f = dir.file("k3e.cal");
    const std::string read_error = "read_calibration_kestrel: error reading file " + f;
    struct Case {
        const char* what;
        const char* instrument;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"range out of bounds", "K3E", K3E_Text({"0 127 127 255", "5 120 5 120"}),
         "read_calibration_kestrel: active pixel range out of bounds at line 2"},
        {"last below 0", "K3E", K3E_Text({"0 -2 127 255"}),
         "read_calibration_kestrel: active pixel range out of bounds at line 1"},
        {"line starting with a star", "K3E", K3E_Text({"* 0 127 0 127"}), read_error},
        {"three integers", "K3E", K3E_Text({"0 127 0 * 127"}), read_error},
        {"not a number", "K3E", K3E_Text({"0 127 0 1x7"}), read_error},
        {"short by one line", "K3E", K3E_Text({}, 1), read_error},
        {"not K3E", "D19", K3E_Text(), "read_calibration_kestrel: calibration for instrument d19 not implemented"},
        {"k3e after the eighth character", "abcdefghk3e",
         K3E_Text(), "read_calibration_kestrel: calibration for instrument abcdefghk3 not implemented"},
    };
    for (const Case& c : cases) {
        Current_Instrm.name = c.instrument;
        Write_Text(f, c.text);
        // The marker 7 shows below whether the matrix was touched.
        EFFICIENCY_INV = Matrix<float>(3, 3, 7.0f);
        int32_t ierr = 0;
        READ_CALIBRATION_KESTREL(f, ierr);
        EXPECT_EQ(ierr, 1) << c.what;
        EXPECT_EQ(ERR_MESS, c.message) << c.what;
        // no kestrel file is opened for another instrument
        if (std::string(c.instrument) != "K3E") {
            EXPECT_EQ(EFFICIENCY_INV(3, 3), 7.0f) << c.what;
        }
    }
    int32_t ierr = 0;
    // The instrument name is still the unsupported one of the last case, yet the message is about
    // the file: its existence is tested first.
    READ_CALIBRATION_KESTREL(dir.file("none.cal"), ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(ERR_MESS, "read_calibration_kestrel: file " + dir.file("none.cal") + " not found");
}

namespace {

// Does nothing and prints nothing; it serves as a recognisable function address.
herr_t Test_Handler(hid_t, void*) { return 0; }
// Only its address matters, as the data pointer handed over with the handler.
int handler_marker = 0;

// Writes a dataset of the given type and dimensions at path (groups made on
// the way); values are v(i) = i * 0.25 + 1 in storage order.
void Write_Dataset(hid_t file, const std::string& path, hid_t type, const std::vector<hsize_t>& dims) {
    hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
    // The group entry does not exist when the first dataset is made, and without this property
    // creating entry/f32 would fail.
    H5Pset_create_intermediate_group(lcpl, 1);
    hid_t space = H5Screate_simple(int(dims.size()), dims.data(), nullptr);
    hid_t dset = H5Dcreate2(file, path.c_str(), type, space, lcpl, H5P_DEFAULT, H5P_DEFAULT);
    hsize_t n = 1;
    for (hsize_t d : dims) n *= d;
    std::vector<double> v(n);
    // Steps of 0.25 are exact in float and double, so comparisons need no tolerance. HDF5 converts
    // to the type of the dataset, and 1.25 becomes 1 in the integer one.
    for (hsize_t i = 0; i < n; ++i) v[i] = double(i) * 0.25 + 1.0;
    H5Dwrite(dset, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    // Handles left open here would enter the object count that the test compares later.
    H5Dclose(dset);
    H5Sclose(space);
    H5Pclose(lcpl);
}

}  // namespace

TEST(CalibrationMantid, DatasetsAndFailures) {
    Temp_Dir dir("polvex_calib_");
    const std::string f = dir.file("cal.h5");
    {
        hid_t file = H5Fcreate(f.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        ASSERT_GE(file, 0);
        Write_Dataset(file, "entry/f32", H5T_IEEE_F32LE, {128, 128});
        // Big-endian doubles make the reader go through HDF5's type conversion instead of taking
        // the bytes as they are.
        Write_Dataset(file, "entry/f64", H5T_IEEE_F64BE, {3, 5});
        Write_Dataset(file, "entry/i16", H5T_STD_I16LE, {4, 2});
        Write_Dataset(file, "entry/cube", H5T_IEEE_F32LE, {2, 3, 4});
        Write_Dataset(file, "entry/line", H5T_IEEE_F32LE, {6});
        H5Fclose(file);
    }
    Write_Text(dir.file("text.h5"), "not an HDF5 file\n");

    // the caller's own handler and an object of its own, both kept
    hid_t mine = H5Fcreate(dir.file("mine.h5").c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    ASSERT_GE(mine, 0);
    ASSERT_GE(H5Eset_auto2(H5E_DEFAULT, Test_Handler, &handler_marker), 0);
    // Counted after the test's own file is open, so the reader has to come back to exactly this
    // number.
    const ssize_t objects = H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_ALL);
    // Run after good and bad reads alike: the reader may silence HDF5 errors and open objects, but
    // on every way out the caller's handler is back, no handle is left over and the caller's file
    // is still open.
    auto check_hdf5_state = [&](const std::string& what) {
        H5E_auto2_t func = nullptr;
        void* data = nullptr;
        EXPECT_GE(H5Eget_auto2(H5E_DEFAULT, &func, &data), 0);
        EXPECT_EQ(func, &Test_Handler) << what;
        EXPECT_EQ(data, &handler_marker) << what;
        EXPECT_EQ(H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_ALL), objects) << what;
        EXPECT_GT(H5Iis_valid(mine), 0) << what;
    };

    struct Good {
        const char* path;
        int rows, cols;
    };
    // This reader wants the name in small letters; K3E is among the failures below.
    Current_Instrm.name = "k3e";
    // A leading slash and trailing blanks in the path are accepted, as are blanks after the file
    // name.
    for (const Good& g : {Good{"entry/f32", 128, 128}, Good{"/entry/f64  ", 3, 5}, Good{"entry/i16", 4, 2}}) {
        int32_t ierr = 1;
        READ_CALIBRATION_MANTID(f + "  ", g.path, ierr);
        ASSERT_EQ(ierr, 0) << g.path << ": " << ERR_MESS;
        ASSERT_EQ(EFFICIENCY_INV.rows(), g.rows) << g.path;
        ASSERT_EQ(EFFICIENCY_INV.cols(), g.cols) << g.path;
        const bool integer = std::string(g.path) == "entry/i16";
        for (int a = 1; a <= g.rows; ++a)
            for (int b = 1; b <= g.cols; ++b) {
                // The first dimension of the dataset becomes the rows and the second varies
                // fastest. In the 3 by 5 set, element (2, 1) is number 5 and holds 5 * 0.25 + 1 =
                // 2.25.
                const double v = double((a - 1) * g.cols + (b - 1)) * 0.25 + 1.0;
                ASSERT_EQ(EFFICIENCY_INV(a, b), integer ? float(int(v)) : float(v)) << g.path << a << b;
            }
        check_hdf5_state(g.path);
    }

    struct Bad {
        const char* what;
        std::string file, path, instrument, message;
    };
    const std::string m = "read_calibration_mantid: ";
    // The path is tested before the instrument: a bad path with D19 reports the path, and a good
    // path with D19 reports the instrument. A dataset must have exactly two dimensions.
    const std::vector<Bad> cases = {
        {"missing file", dir.file("none.h5"), "entry/f32", "k3e", m + "file " + dir.file("none.h5") + " not found"},
        {"not HDF5", dir.file("text.h5"), "entry/f32", "k3e",
         m + "error opening nexus file: " + dir.file("text.h5") + ": it is no HDF5 file"},
        {"group", f, "entry", "k3e", m + "wrong path."},
        {"no object", f, "entry/none", "k3e", m + "wrong path."},
        {"three dimensions", f, "entry/cube", "k3e", m + "error reading calibration data."},
        {"one dimension", f, "entry/line", "k3e", m + "error reading calibration data."},
        {"wrong path before instrument", f, "nothing", "D19", m + "wrong path."},
        {"other instrument", f, "entry/f32", "D19", m + "calibration cannot be applied, only implemented for k3e."},
        {"K3E in capitals", f, "entry/f32", "K3E", m + "calibration cannot be applied, only implemented for k3e."},
    };
    for (const Bad& c : cases) {
        Current_Instrm.name = c.instrument;
        // Its size of 2 by 2 differs from the datasets, so the row count shows whether a failed
        // read replaced the matrix.
        EFFICIENCY_INV = Matrix<float>(2, 2, 9.0f);
        int32_t ierr = 0;
        READ_CALIBRATION_MANTID(c.file, c.path, ierr);
        EXPECT_EQ(ierr, 1) << c.what;
        EXPECT_EQ(ERR_MESS, c.message) << c.what;
        EXPECT_EQ(EFFICIENCY_INV.rows(), 2) << c.what;  // nothing allocated
        check_hdf5_state(c.what);
    }
    // The handler outlives this test, so HDF5's usual printing to stderr is put back for whatever
    // runs next in the process.
    H5Eset_auto2(H5E_DEFAULT, reinterpret_cast<H5E_auto2_t>(H5Eprint2), stderr);
    H5Fclose(mine);
}
