// The scan record, its initialiser, the data-ordering rule and an
// instrument's reading of its ordering and frame, the file code,
// the classification routine and the failures that come before any HDF5 read.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "HDF5/nexus_mod.h"

using namespace vtlo;

namespace {

// Drives the NeXus module with small tables of cases and compares the record, the error flag and
// the message it leaves. Filled makes a record with stale values, and Expect_Reset then shows that
// an initialisation or a refused read cleared them; Scan makes records whose angle rows feed the
// classifier. The read tests write their own files in the temporary folder, with the process id in
// the name, and put them through both READ_NEXUS and read_nexus. err_nexus, ERR_NEXUS_MESS and
// HDF5's error handler outlive a single read, so checks must follow their own read directly and
// the last test puts a handler back.
void Expect_Reset(const NEXUS_TYPE& n) {
    EXPECT_EQ(n.manip, 0);
    EXPECT_EQ(n.nmotors, 0);
    EXPECT_EQ(n.npixels, 0);
    EXPECT_EQ(n.numor, 0);
    EXPECT_EQ(n.wave, 0.0f);
    EXPECT_EQ(n.scan_step, 0.0f);
    EXPECT_EQ(n.fcoupling, 0.0f);
    EXPECT_EQ(n.hkl, (std::array<float, 3>{}));
    EXPECT_EQ(n.ub[2][2], 0.0f);
    // The reset value of geometry is a real code and not blank; Filled sets "NB", so a value left
    // behind would show here.
    EXPECT_EQ(n.geometry, "4C");
    for (const std::string* t : {&n.data_ordering, &n.end_time, &n.experiment_id, &n.filcod, &n.filename,
                                 &n.instrument_name, &n.scan_type, &n.source, &n.user, &n.local_contact})
        EXPECT_TRUE(t->empty());
    for (bool b : {n.is_canne, n.is_chi, n.is_gamma, n.is_mode, n.is_monitor, n.is_nu, n.is_omega, n.is_phi,
                   n.is_psi, n.is_timef, n.is_total_counts, n.is_tth, n.is_ub, n.is_virtual})
        EXPECT_FALSE(b);
}

NEXUS_TYPE Filled() {
    NEXUS_TYPE n;
    // Sizes are given so that the arrays exist: a later initialisation without sizes then has
    // something to release, which the allocated() checks look for.
    INITIALIZE_NEXUS(n, {3, 3, 3});
    n.manip = 2;
    n.nmotors = 1;
    n.npixels = 9;
    n.numor = 7;
    n.wave = 1.5f;
    n.scan_step = 0.1f;
    n.fcoupling = 0.5f;
    n.hkl = {1, 2, 3};
    n.ub[2][2] = 2;
    n.geometry = "NB";
    n.filename = "x.nxs";
    n.scan_type = "omega";
    n.is_ub = n.is_virtual = n.is_tth = true;
    return n;
}

}  // namespace

// Each case starts from a filled record, so zeros and empty arrays afterwards come from the
// initialiser and not from a fresh object.
TEST(NexusRecord, InitializeWithAndWithoutSizes) {
    struct Case {
        bool sizes;
        std::array<int32_t, 3> s;
        std::array<int32_t, 3> dims;     // nz, nx, nframes afterwards
        // Element counts expected: monitor holds one value per frame, angles eight per frame,
        // counts nz*nx*nframes.
        std::size_t per_frame, angles, counts;
    };
    // Sizes 2, 3, 4 give 4 monitor values, 8*4 = 32 angles and 2*3*4 = 24 counts. Sizes 0, 5, -1
    // stay in the record as given, while the arrays take a negative extent as 0 and end up
    // allocated but empty.
    const Case cases[] = {
        {false, {0, 0, 0}, {0, 0, 0}, 0, 0, 0},
        {true, {2, 3, 4}, {2, 3, 4}, 4, 32, 24},
        {true, {0, 5, -1}, {0, 5, -1}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        NEXUS_TYPE n = Filled();
        if (c.sizes)
            INITIALIZE_NEXUS(n, c.s);
        else
            INITIALIZE_NEXUS(n);
        // The digits of the sizes label a failure: 234 for the second case, 49 for sizes 0, 5, -1.
        SCOPED_TRACE(c.s[0] * 100 + c.s[1] * 10 + c.s[2]);
        Expect_Reset(n);
        EXPECT_EQ(n.nz, c.dims[0]);
        EXPECT_EQ(n.nx, c.dims[1]);
        EXPECT_EQ(n.nframes, c.dims[2]);
        for (const Nexus_Array<float>* a : {&n.monitor, &n.timef, &n.total_counts, &n.angles}) {
            // Allocation follows whether sizes were passed, not whether there are elements: the
            // third case has size 0 and must still count as allocated.
            EXPECT_EQ(a->allocated(), c.sizes);
            for (float v : *a) EXPECT_EQ(v, 0.0f);
        }
        EXPECT_EQ(n.counts.allocated(), c.sizes);
        EXPECT_EQ(n.monitor.size(), c.per_frame);
        EXPECT_EQ(n.angles.size(), c.angles);
        EXPECT_EQ(n.counts.size(), c.counts);
        for (int32_t v : n.counts) EXPECT_EQ(v, 0);
        if (c.sizes) {
            EXPECT_EQ(n.angles.extent(1), 8);
            // The record keeps the raw size, the extent is clamped: nframes stays -1 where
            // extent(3) is 0.
            EXPECT_EQ(n.counts.extent(1), std::max(0, c.s[0]));
            EXPECT_EQ(n.counts.extent(3), std::max(0, c.s[2]));
        }
    }
}

TEST(NexusRecord, CountsIndexFirstFastest) {
    // The extents 3, 4, 5 all differ, so a swapped axis would land elsewhere. Element (2, 3, 4) is
    // at 1 + 3*(2 + 4*3) = 43 from the start.
    NEXUS_TYPE n;
    INITIALIZE_NEXUS(n, {3, 4, 5});
    n.counts(2, 3, 4) = 77;
    // (z, x, f) lies at (z-1) + nz*((x-1) + nx*(f-1)): frames are contiguous blocks
    EXPECT_EQ(n.counts.data()[1 + 3 * (2 + 4 * 3)], 77);
    // The eight angles of a frame lie side by side: row 5 of frame 2 is at 4 + 8 = 12.
    n.angles(5, 2) = 9.0f;
    EXPECT_EQ(n.angles.data()[4 + 8 * 1], 9.0f);
}

// The rule looks for words anywhere in the text, in any sequence, and falls back to bottom, right
// and col for those it misses. It heeds letter case: "Top Left Row Major" matches nothing and
// gives the same as an empty text, so callers must lower the case first. In the NUL check the
// explicit length 8 keeps "row", which a plain C string would lose.
TEST(NexusRecord, DataOrdering) {
    const std::pair<const char*, const char*> cases[] = {
        {"bottom-left column major", "bottomleftcolmajor"},
        {"Top Left Row Major", "bottomrightcolmajor"},
        {"", "bottomrightcolmajor"},
        {"row-major, top left", "topleftrowmajor"},
        {"toprightrow", "toprightrowmajor"},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(SET_DATA_ORDERING(in), out) << in;
    // the 30-character buffer of the reader may hold NULs
    EXPECT_EQ(SET_DATA_ORDERING(std::string("top\0\0row", 8)), "toprightrowmajor");
}

// An instrument's data ordering and laboratory frame, read in any letter
// case: which axes of the stored counts run against the detector's (rows
// downwards, columns towards lower gamma).
TEST(NexusRecord, CountsOrientation) {
    struct Case {
        const char *ordering, *frame;
        // The first three are read from the texts, the last two follow from them: rows is true
        // when top and z_down differ, cols when left and z_down are equal.
        bool top, left, z_down, rows, cols;
    };
    // For "top-left" with "z-up", top differs from z_down, so rows is true; left differs from
    // z_down, so cols is false. Turning the frame to "z-down" flips both. An unknown or empty
    // ordering counts as bottom right, an empty frame as up, and "down" alone is enough for
    // z_down. Row or column major has no part in the result.
    const Case cases[] = {
        {"bottom-left col-major", "z-up", false, true, false, false, false},
        {"Bottom-Left Col-Major", "Z-UP", false, true, false, false, false},
        {"BOTTOM-LEFT", "z-down", false, true, true, true, true},
        {"top-left", "z-up", true, true, false, true, false},
        {"TopLeftRowMajor", "Z-Down", true, true, true, false, true},
        {"top-right row-major", "z-up", true, false, false, true, true},
        {"TOP-RIGHT ROW-MAJOR", "Z-DOWN", true, false, true, false, false},
        {"unknown", "z-up", false, false, false, false, true},
        {"UNKNOWN", "z-down", false, false, true, true, false},
        {"", "", false, false, false, false, true},
        {"Top Row-Major", "z-up", true, false, false, true, true},
        {"bottom-right", "down", false, false, true, true, false},
    };
    for (const Case& c : cases) {
        const COUNTS_ORIENTATION o = Counts_Orientation(c.ordering, c.frame);
        EXPECT_EQ(o.top, c.top) << c.ordering << " " << c.frame;
        EXPECT_EQ(o.left, c.left) << c.ordering << " " << c.frame;
        EXPECT_EQ(o.z_down, c.z_down) << c.ordering << " " << c.frame;
        EXPECT_EQ(o.rows, c.rows) << c.ordering << " " << c.frame;
        EXPECT_EQ(o.cols, c.cols) << c.ordering << " " << c.frame;
        // The frame's own reader must agree with the combined one, whatever the ordering.
        EXPECT_EQ(Instrm_Z_Down(c.frame), c.z_down) << c.frame;
    }
}

TEST(NexusRecord, FileCode) {
    // The name starts after the last slash of either kind and ends before its last dot, so "a.b.c"
    // keeps "a.b". A name that is just an extension, or a path ending in a slash, gives an empty
    // code.
    const std::pair<const char*, const char*> cases[] = {
        {"scans\\run.7.nxs", "run.7"},
        {"data/s1.nxs", "s1"},
        {"/abs/folder\\mixed/a.b.c", "a.b"},
        {"noext", "noext"},
        {"dir/noext", "noext"},
        {".nxs", ""},
        {"dir/.nxs", ""},
        {"scan.nxs   ", "scan"},
        {"folder/", ""},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(Nexus_File_Code(in), out) << in;
}

namespace {

// A record of nf frames whose angle row r runs linearly from a to b.
NEXUS_TYPE Scan(int nf, std::initializer_list<std::tuple<int, float, float>> rows) {
    NEXUS_TYPE n;
    // One pixel per frame is enough, since classification looks at angles; rows not listed keep
    // the zeros of the initialiser.
    INITIALIZE_NEXUS(n, {1, 1, nf});
    // Frame 1 gets a and frame nf gets b: for 10 to 15 in 11 frames, frame 3 holds 10 + 5*2/10 =
    // 11. A single frame takes a, as nf - 1 would divide by zero.
    for (auto [r, a, b] : rows)
        for (int f = 1; f <= nf; ++f) n.angles(r, f) = nf > 1 ? a + (b - a) * float(f - 1) / float(nf - 1) : a;
    return n;
}

}  // namespace

TEST(NexusClassify, SetScanType) {
    struct Case {
        const char* what;
        NEXUS_TYPE n;
        // Flags by angle row, shifted by one: entry 0 is row 1 (phi), then chi, omega, gamma, psi,
        // canne, nu and 2theta.
        std::array<int32_t, 8> moving;
        int32_t nmotors, manip;
        const char* type;
        float start, width, step, coupling;
    };
    // Width is last angle minus first, and step is width over nframes - 1: omega 10 to 15 in 11
    // frames gives 5 and 0.5; one frame gives step 0. Coupling is the scan's width over gamma's:
    // omega 2 against gamma 4 gives 0.5. Gamma with 2theta is named canne and read from row 6
    // though that row is not flagged, so 2 against 20 gives 0.1. Other pairs and three motors are
    // counted but get no type.
    Case cases[] = {
        {"none", Scan(5, {{3, 10, 10}}), {}, 0, 0, "", 0, 0, 0, 0},
        {"omega", Scan(11, {{3, 10, 15}}), {0, 0, 1}, 1, 2, "omega", 10, 5, 0.5f, 0},
        {"omega down", Scan(5, {{3, 20, 18}}), {0, 0, 1}, 1, 2, "omega", 20, -2, -0.5f, 0},
        {"phi", Scan(3, {{1, 0, 4}}), {1}, 1, 4, "phi", 0, 4, 2, 0},
        {"chi", Scan(3, {{2, 0, 4}}), {0, 1}, 1, 3, "chi", 0, 4, 2, 0},
        {"gamma", Scan(3, {{4, 0, 4}}), {0, 0, 0, 1}, 1, 1, "gamma", 0, 4, 2, 0},
        {"2theta", Scan(3, {{8, 0, 4}}), {0, 0, 0, 0, 0, 0, 0, 1}, 1, 1, "2theta", 0, 4, 2, 0},
        {"psi", Scan(3, {{5, 0, 4}}), {0, 0, 0, 0, 1}, 1, 0, "psi", 0, 4, 2, 0},
        {"canne", Scan(3, {{6, 0, 4}}), {0, 0, 0, 0, 0, 1}, 1, 0, "canne", 0, 4, 2, 0},
        {"nu", Scan(3, {{7, 0, 4}}), {0, 0, 0, 0, 0, 0, 1}, 1, 0, "nu", 0, 4, 2, 0},
        {"one frame", Scan(1, {{3, 10, 10}}), {0, 0, 1}, 1, 2, "omega", 10, 0, 0, 0},
        {"omega+gamma", Scan(5, {{3, 10, 12}, {4, 20, 24}}), {0, 0, 1, 1}, 2, 2, "omega", 10, 2, 0.5f, 0.5f},
        {"omega+2theta", Scan(5, {{3, 10, 12}, {8, 20, 24}}), {0, 0, 1, 0, 0, 0, 0, 1}, 2, 2, "omega", 10, 2, 0.5f, 0},
        {"gamma+2theta", Scan(5, {{4, 20, 40}, {6, 5, 5}, {8, 40, 80}}), {0, 0, 0, 1, 0, 0, 0, 1}, 2, 2, "canne", 5,
         0, 0, 0},
        {"gamma+2theta canne moving", Scan(5, {{4, 20, 40}, {6, 1, 3}, {8, 40, 80}}), {0, 0, 0, 1, 0, 0, 0, 1}, 2, 2,
         "canne", 1, 2, 0.5f, 0.1f},
        {"phi+chi", Scan(5, {{1, 0, 9}, {2, 0, 9}}), {1, 1}, 2, 0, "", 0, 0, 0, 0},
        {"three", Scan(5, {{1, 0, 9}, {2, 0, 9}, {3, 0, 9}}), {1, 1, 1}, 3, 0, "", 0, 0, 0, 0},
        {"flag 2 is no motion", Scan(5, {{3, 0, 9}}), {0, 0, 2}, 0, 0, "", 0, 0, 0, 0},
    };
    // The reference must not be const, as the call writes its result into the case's own record.
    for (Case& c : cases) {
        SET_SCAN_TYPE(c.n, c.moving);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.n.nmotors, c.nmotors);
        EXPECT_EQ(c.n.manip, c.manip);
        EXPECT_EQ(c.n.scan_type, c.type);
        EXPECT_FLOAT_EQ(c.n.scan_start, c.start);
        EXPECT_FLOAT_EQ(c.n.scan_width, c.width);
        EXPECT_FLOAT_EQ(c.n.scan_step, c.step);
        EXPECT_FLOAT_EQ(c.n.fcoupling, c.coupling);
    }
}

// Because the count accumulates, a record used for a second scan has to be initialised before it
// is classified again.
TEST(NexusClassify, AddsToMotorsAndGuardsFrames) {
    // nmotors is added to: a record already at 1 only forms the step again
    NEXUS_TYPE n = Scan(5, {{3, 0, 8}});
    n.nmotors = 1;
    n.scan_width = 8;
    // No row is flagged, so the width set by hand stands and the step becomes 8 / (5 - 1) = 2.
    SET_SCAN_TYPE(n, {});
    EXPECT_EQ(n.nmotors, 1);
    EXPECT_FLOAT_EQ(n.scan_step, 2);
    EXPECT_TRUE(n.scan_type.empty());
    // without frames, or without angles, nothing is read
    NEXUS_TYPE none;
    INITIALIZE_NEXUS(none, {1, 1, 0});
    SET_SCAN_TYPE(none, {0, 0, 1});
    // The flag is counted even with no frames; just the type and the angles are left alone.
    EXPECT_EQ(none.nmotors, 1);
    EXPECT_TRUE(none.scan_type.empty());
    NEXUS_TYPE bare;
    INITIALIZE_NEXUS(bare);
    // Frames are claimed while angles was not allocated, so the frame count alone cannot decide
    // whether row 3 may be read.
    bare.nframes = 4;
    SET_SCAN_TYPE(bare, {0, 0, 1});
    EXPECT_TRUE(bare.scan_type.empty());
    EXPECT_EQ(bare.manip, 0);
}

TEST(NexusRead, FailuresBeforeHdf5) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("nexus_record_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string text = (dir / "plain.nxs").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // read.
    std::ofstream(text) << "not an HDF5 file\n";
    const std::string gone = (dir / "gone.nxs").string();
    const std::string pipe = (dir / "pipe.nxs").string();
    // Nothing ever writes to this pipe: a reader that opened it in the usual blocking way would
    // hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    using Entry = void (*)(std::string_view, NEXUS_TYPE&, std::optional<std::string_view>, std::optional<bool>);
    // Both entries must behave alike. A function pointer carries no default arguments, so the two
    // optional ones are passed explicitly.
    for (Entry read : {Entry(&READ_NEXUS), Entry(&read_nexus)}) {
        NEXUS_TYPE n = Filled();
        ERR_NEXUS_MESS.clear();
        // The two trailing blanks are not part of the name: the message expected below has the
        // path without them.
        read(gone + "  ", n, std::nullopt, std::nullopt);
        EXPECT_TRUE(err_nexus);
        EXPECT_EQ(ERR_NEXUS_MESS, "read_nexus: file " + gone + " not found");
        Expect_Reset(n);
        EXPECT_FALSE(n.counts.allocated());

        read(text, n, std::nullopt, std::nullopt);
        EXPECT_TRUE(err_nexus);
        EXPECT_EQ(ERR_NEXUS_MESS, "read_nexus: error opening nexus file: " + text + ": it is no HDF5 file");
        // Name and code are filled in before the open is tried, so they survive its failure, while
        // source is still empty.
        EXPECT_EQ(n.filename, text);
        EXPECT_EQ(n.filcod, "plain");
        EXPECT_TRUE(n.source.empty());

        // a folder is no file; a pipe, which might never end, is not read
        read(dir.string(), n, std::nullopt, std::nullopt);
        EXPECT_EQ(ERR_NEXUS_MESS, "read_nexus: file " + dir.string() + " is a folder");
        read(pipe, n, std::nullopt, std::nullopt);
        EXPECT_EQ(ERR_NEXUS_MESS, "read_nexus: file " + pipe + " is not a regular file");
        // The text file had set filename in this same record, so an empty one shows that the later
        // refusals reset it.
        EXPECT_TRUE(n.filename.empty());
    }
    fs::remove_all(dir);
}

// A file HDF5 cannot open is said to be what it is: empty, no HDF5 file (also
// behind a user block), or cut short (half a copy), with its bytes.
TEST(NexusRead, WhyAFileDoesNotOpen) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("nexus_open_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto bytes_of = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Returning the path lets the case table create its files while it is being initialised.
    auto write = [&](const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    // a whole file of some kilobytes, and the same behind a user block of 512 bytes
    auto hdf5_file = [&](const std::string& name, hsize_t user_block) {
        const std::string path = (dir / name).string();
        const hid_t plist = H5Pcreate(H5P_FILE_CREATE);
        // With 512 the HDF5 signature no longer stands at byte 0, so the reader has to look for it
        // further on.
        H5Pset_userblock(plist, user_block);
        const hid_t f = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, plist, H5P_DEFAULT);
        H5Pclose(plist);
        const std::vector<int32_t> data(1000, 7);
        const hsize_t dims[1] = {data.size()};
        const hid_t space = H5Screate_simple(1, dims, nullptr);
        const hid_t dset = H5Dcreate2(f, "counts", H5T_NATIVE_INT32, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        H5Dwrite(dset, H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, data.data());
        // Dataset and dataspace are closed ahead of the file: an open dataset would keep the file
        // open, and bytes_of could then copy unfinished contents.
        H5Dclose(dset);
        H5Sclose(space);
        H5Fclose(f);
        return path;
    };
    const std::string whole = hdf5_file("whole.nxs", 0), blocked = hdf5_file("blocked.nxs", 512);
    const std::string full = bytes_of(whole), with_block = bytes_of(blocked);
    // The 1000 integers alone take 4000 bytes. The size matters because half the file must reach
    // well past the superblock, or the half case would get the message of the 30-byte one.
    ASSERT_GT(full.size(), 4096u);
    const std::string half = std::to_string(full.size() / 2);
    // A cut file still tells its full length, so the message names both sizes; behind a user block
    // both include the 512 bytes. The 600 letters reach past byte 512, where a signature could
    // also stand, and one extra byte in front puts the signature where it is not looked for.
    const struct {
        std::string path, why;
    } cases[] = {
        {write("empty.nxs", ""), "it is empty (0 bytes)"},
        {write("text.nxs", std::string(600, 'x')), "it is no HDF5 file"},
        {write("shifted.nxs", "x" + full), "it is no HDF5 file"},
        {write("half.nxs", full.substr(0, full.size() / 2)),
         "it is cut short (" + half + " of its " + std::to_string(full.size()) + " bytes)"},
        {write("half_blocked.nxs", with_block.substr(0, with_block.size() - 100)),
         "it is cut short (" + std::to_string(with_block.size() - 100) + " of its " +
             std::to_string(with_block.size()) + " bytes)"},
        {write("head.nxs", full.substr(0, 30)), "it is cut short (30 bytes, within its superblock)"},
    };
    using Entry = void (*)(std::string_view, NEXUS_TYPE&, std::optional<std::string_view>, std::optional<bool>);
    for (Entry read : {Entry(&READ_NEXUS), Entry(&read_nexus)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path);
            NEXUS_TYPE n;
            read(c.path, n, std::nullopt, std::nullopt);
            EXPECT_TRUE(err_nexus);
            EXPECT_EQ(ERR_NEXUS_MESS, "read_nexus: error opening nexus file: " + c.path + ": " + c.why);
        }
        // the whole files open (a dataset the layout lacks is the layout's message)
        for (const std::string& path : {whole, blocked}) {
            NEXUS_TYPE n;
            read(path, n, std::nullopt, std::nullopt);
            // The read may still fail, since the file holds nothing but "counts". The message left
            // by the last bad case contains this very text, so the check also shows that it was
            // replaced or cleared.
            EXPECT_EQ(ERR_NEXUS_MESS.find("error opening nexus file"), std::string::npos) << ERR_NEXUS_MESS;
        }
    }
    fs::remove_all(dir);
}

#ifndef H5_NO_DEPRECATED_SYMBOLS
namespace {
// Its address is what counts: the test compares it after each read to see whose handler is
// installed.
herr_t Old_Style_Handler(void*) { return 0; }
}  // namespace

// A caller that installed an old-style handler (H5Eset_auto1) leaves a handler
// that cannot be saved: the file is then not opened, and the handler is the
// caller's afterwards.
TEST(NexusRead, ErrorHandlerThatCannotBeSaved) {
    namespace fs = std::filesystem;
    const std::string path =
        (fs::temp_directory_path() / ("nexus_handler_" + std::to_string(::getpid()) + ".nxs")).string();
    // A valid, empty HDF5 file, so that a refusal to open it comes from the handler and not from
    // the contents.
    hid_t f = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    H5Fclose(f);
    ASSERT_GE(H5Eset_auto1(Old_Style_Handler, nullptr), 0);
    using Entry = void (*)(std::string_view, NEXUS_TYPE&, std::optional<std::string_view>, std::optional<bool>);
    for (Entry read : {Entry(&READ_NEXUS), Entry(&read_nexus)}) {
        NEXUS_TYPE n;
        read(path, n, std::nullopt, std::nullopt);
        EXPECT_TRUE(err_nexus);
        // The message ends with the path: no reason follows, unlike for files that are empty, cut
        // short or not HDF5.
        EXPECT_EQ(ERR_NEXUS_MESS, "read_nexus: error opening nexus file: " + path);
        // stem() agrees with the file code for this name; the two differ for a name such as
        // ".nxs", whose stem is the whole name.
        EXPECT_EQ(n.filcod, fs::path(path).stem().string());
        H5E_auto1_t func = nullptr;
        void* data = nullptr;
        // This getter fails when a new-style handler is in place, so success already shows that
        // the reader left none of its own.
        EXPECT_GE(H5Eget_auto1(&func, &data), 0);
        EXPECT_EQ(func, &Old_Style_Handler);
    }
    // Puts back HDF5's usual printing to stderr, so that later tests in this process do not
    // inherit the old-style handler and have their files refused.
    H5Eset_auto2(H5E_DEFAULT, reinterpret_cast<H5E_auto2_t>(H5Eprint2), stderr);
    std::remove(path.c_str());
}
#endif
