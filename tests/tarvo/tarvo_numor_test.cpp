// Loading of raw numors: pixel order by measuring period, efficiency
// weighting, the angles of the frames, dead time, the frame limit, the
// detector size and compressed numors under a data folder. NeXus numors are
// loaded in tests/python/tarvo/test_tarvo_numor.py, from files h5py writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/tarvo/tarvo_numor.h"
#include "programs/tarvo/tarvo_vtlo_mod.h"
#include "runtime/vtlo_platform.h"
#include "tests/support/numor_writer.h"
#include "tests/tarvo/tarvo_test_support.h"

using namespace vtlo;
using numor_test::Sxtal_Numor_Spec;
using tarvo_test::Slurp;
using tarvo_test::Work_Folder;

namespace {

// A 2 x 3 detector (rows x columns) read raw from the folder "dat/".
void Detector(const std::string& instrument = "k12") {
    Reset_Tarvo_State();
    config.npix_1 = det_rows = 2;
    config.npix_2 = det_cols = 3;
    config.instrument = instrument;
    config.data_dir = "dat/";
    Allocate_Pixel_Arrays();
    std::filesystem::create_directories("dat");
}

// A numor of the detector: frame f has counts base * f + p at pixel p, time
// f seconds, monitor 500 + f, total count 10 f, angles 2 f and 2 f + 1.
Sxtal_Numor_Spec Spec(const std::string& code, int nframes, int nangles = 2, long long base = 0) {
    Sxtal_Numor_Spec s;
    s.code = code;
    s.numor = 4711;
    s.nangles = nangles;
    s.npixels = 6;
    s.nframes = nframes;
    for (int f = 1; f <= nframes; ++f) {
        s.frame_f.push_back(numor_test::default_frame_f(s, f));
        std::vector<long long> c;
        for (int p = 1; p <= 6; ++p) c.push_back(base * f + p);
        s.frame_counts.push_back(c);
    }
    return s;
}

void Write(const Sxtal_Numor_Spec& s, const std::string& path) {
    ASSERT_TRUE(numor_test::make_sxtal_numor(s).write(path));
}

using Frame = std::array<std::array<float, 3>, 2>;

Frame Oriented(int f) {
    Frame m{};
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j) m[std::size_t(i - 1)][std::size_t(j - 1)] = oriented_counts(i, j, f);
    return m;
}

}  // namespace

TEST(TarvoNumor, PixelOrderAndOrientation) {
    Work_Folder w("numor_order");
    struct Case {
        int32_t year_cycle, invert_x, invert_z;
        Frame want;  // oriented frame 1 of pixels 1..6
    };
    const Case cases[] = {
        // Column fastest: the first three pixels are row 1.
        {985, 1, 1, {{{1, 2, 3}, {4, 5, 6}}}},
        {702, 1, 1, {{{1, 2, 3}, {4, 5, 6}}}},
        {990, -1, 1, {{{3, 2, 1}, {6, 5, 4}}}},
        {985, 1, -1, {{{4, 5, 6}, {1, 2, 3}}}},
        {985, -1, -1, {{{6, 5, 4}, {3, 2, 1}}}},
        {985, 0, 1, {{{6, 5, 4}, {3, 2, 1}}}},  // any other pair: both reversed
        {985, 1, 0, {{{6, 5, 4}, {3, 2, 1}}}},
        // Row fastest: the first two pixels are column 1.
        {171, 1, 1, {{{1, 3, 5}, {2, 4, 6}}}},
        {-1, 1, 1, {{{1, 3, 5}, {2, 4, 6}}}},
        {701, 1, 1, {{{1, 3, 5}, {2, 4, 6}}}},
        {991, -1, 1, {{{5, 3, 1}, {6, 4, 2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year_cycle) + " " + std::to_string(c.invert_x) + " " + std::to_string(c.invert_z));
        Detector();
        config.year_cycle = c.year_cycle;
        config.invert_x = c.invert_x;
        config.invert_z = c.invert_z;
        Write(Spec("K12", 2), "dat/004711");
        Load_Numor(4711);
        ASSERT_FALSE(err_prog) << err_prog_mess;
        EXPECT_EQ(numor_path, "dat/004711");
        EXPECT_EQ(Oriented(1), c.want);
        EXPECT_EQ(current_numor.nframes, 2);
    }
}

TEST(TarvoNumor, EfficiencyAndFrameValues) {
    Work_Folder w("numor_eff");
    for (int nangles : {2, 1}) {
        SCOPED_TRACE(nangles);
        Detector();
        for (int i = 1; i <= 2; ++i)
            for (int j = 1; j <= 3; ++j) det_efficiency(i, j) = 0.5f * static_cast<float>(i + 2 * j);
        Write(Spec("K12", 3, nangles, 10), "dat/004711");
        Load_Numor(4711);
        ASSERT_FALSE(err_prog) << err_prog_mess;
        for (int f = 1; f <= 3; ++f) {
            for (int i = 1; i <= 2; ++i)
                for (int j = 1; j <= 3; ++j) {
                    const float p = static_cast<float>(10 * f + (j - 1) * 2 + i);  // row fastest
                    EXPECT_FLOAT_EQ(frame_counts(i, j, f), p * det_efficiency(i, j));
                }
            const std::size_t k = std::size_t(f - 1);
            EXPECT_FLOAT_EQ(frame_time[k], static_cast<float>(f));
            EXPECT_FLOAT_EQ(frame_monitor[k], 500.0f + static_cast<float>(f));
            EXPECT_FLOAT_EQ(frame_omega[k], 2.0f * static_cast<float>(f));
            // One angle per frame: gamma is the numor's (header value 7).
            EXPECT_FLOAT_EQ(frame_gamma[k], nangles == 2 ? 2.0f * static_cast<float>(f) + 1.0f : 7.25f);
        }
    }
}

TEST(TarvoNumor, DeadTime) {
    Work_Folder w("numor_dead");
    struct Case {
        const char* instrument;
        const char* code;
        float tau, time, total;
        float divisor;  // 0: unchanged
        bool warned;
    };
    const Case cases[] = {
        {"k12", "K12", 1e-6f, 1.0f, 100000.0f, 0.9f, false},
        {"k12", "K12", 0.0f, 1.0f, 100000.0f, 0.0f, false},
        {"k12", "K12", 1e-5f, 1.0f, 100000.0f, 0.0f, true},   // divisor 0
        {"k12", "K12", 1e-5f, 1.0f, 200000.0f, 0.0f, true},   // divisor below 0
        {"k12", "K12", 1e-6f, 0.0f, 100000.0f, 0.0f, true},   // no counting time
        {"k18", "K18", 1e-6f, 1.0f, 100000.0f, 0.0f, false},  // no correction on k18
        {"k5", "K5", 0.0f, 1.0f, 100000.0f, 0.0f, false},
        // k5: the largest row or column sum of each pixel; pixel (1, 1) has
        // row sum 1 + 3 + 5 = 9 and column sum 1 + 2 = 3.
        {"k5", "K5", 0.01f, 1.0f, 0.0f, 0.91f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.instrument) + " tau " + std::to_string(c.tau) + " t " + std::to_string(c.time));
        Detector(c.instrument);
        config.dead_time = c.tau;
        output_files[".ans"] = std::make_unique<Tarvo_File>("run.ans", std::fopen("run.ans", "w"));
        Sxtal_Numor_Spec s = Spec(c.code, 1);
        s.frame_f[0][0] = c.time * 1000.0;
        s.frame_f[0][2] = c.total;
        Write(s, "dat/004711");
        Load_Numor(4711);
        ASSERT_FALSE(err_prog) << err_prog_mess;
        const float d = c.divisor == 0.0f ? 1.0f : c.divisor;
        EXPECT_FLOAT_EQ(frame_counts(1, 1, 1), 1.0f / d);
        if (std::string(c.instrument) == "k12") {
            EXPECT_FLOAT_EQ(frame_counts(2, 3, 1), 6.0f / d);
        }
        Close_Output_File(".ans");
        EXPECT_EQ(Slurp("run.ans"),
                  c.warned ? " !!! Dead time correction left out on 1 frame(s) of Numor 004711: frame time or "
                             "dead-time divisor not above 0 !!!\n"
                           : "");
    }
    // k5 on a 2 x 3 frame against the sums by hand: pixel (2, 3) = 6 has row
    // sum 2 + 4 + 6 = 12 and column sum 5 + 6 = 11.
    EXPECT_FLOAT_EQ(frame_counts(2, 3, 1), 6.0f / (1.0f - 12.0f * 0.01f));
}

TEST(TarvoNumor, SkippedNumors) {
    Work_Folder w("numor_skip");
    Detector();
    // 128 frames load, 129 do not.
    Write(Spec("K12", 128), "dat/000128");
    Load_Numor(128);
    EXPECT_FALSE(err_prog) << err_prog_mess;
    EXPECT_FLOAT_EQ(frame_time[127], 128.0f);
    Write(Spec("K12", 129), "dat/000129");
    Load_Numor(129);
    EXPECT_TRUE(err_prog);
    EXPECT_EQ(err_prog_mess, " !!! Too Many Points In Numor :   129Points (Max =   128). Numor 000129 Skipped !!!");

    struct Case {
        int32_t numor;
        std::string mess;
    };
    Sxtal_Numor_Spec wide = Spec("K12", 2);
    wide.npixels = 8;
    for (auto& c : wide.frame_counts) c.resize(8, 1);
    Write(wide, "dat/000008");
    Write(Spec("K5", 2), "dat/000005");  // a K5 numor read as K12
    const Case cases[] = {
        {77, " !!!  Problems trying to read the Numor for K12 Instrument in file dat/000077 Numor 000077 Skipped !!!"},
        {8, " !!! Frames of 8 pixels, configured detector 2 x 3. Numor 000008 Skipped !!!"},
        {5, " !!! This numor does not correspond with K12 Format Numor 000005 Skipped !!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numor);
        err_prog = false;
        err_prog_mess.clear();
        testing::internal::CaptureStdout();
        Load_Numor(c.numor);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(err_prog);
        EXPECT_EQ(err_prog_mess, c.mess);
        EXPECT_EQ(Lib_Error.ierr, 0);
        EXPECT_FALSE(Lib_Error.flag);
    }
}

TEST(TarvoNumor, CompressedNumorUnderDataFolder) {
    Work_Folder w("numor_z");
    Detector();
    const std::string tmp = w.path() + "/tmp/";
    std::filesystem::create_directories(tmp);
    Temp_Directory = tmp;
    Temp_Directory_Set = true;
    Set_Uncompress_Command("");
    Write(Spec("K12", 2, 2, 100), "plain");
    ASSERT_EQ(Run_Program({"compress", "-c", "plain"}, "dat/012345.Z"), 0);
    Load_Numor(12345);
    ASSERT_FALSE(err_prog) << err_prog_mess;
    EXPECT_EQ(numor_path, "dat/012345");
    EXPECT_FLOAT_EQ(frame_counts(2, 3, 2), 206.0f);

    // A failing unpacker skips the numor and names the file and its status.
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    const std::string bin = w.path() + "/bin";
    tarvo_test::Put(bin + "/7z", "#!/bin/sh\nexit 2\n");
    ::chmod((bin + "/7z").c_str(), 0755);
    setenv("PATH", (bin + ":" + saved).c_str(), 1);
    Load_Numor(12345);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_TRUE(err_prog);
    EXPECT_EQ(err_prog_mess, " !!! Unpacking dat/012345.Z failed (exit status 2). Numor 012345 Skipped !!!");
}

TEST(TarvoNumor, NumorsFoundInTheDataFolder) {
    // The entries Load_Numor would open, from one listing of the folder: the
    // numor in six digits (more without a leading zero), ".Z" copies of raw
    // numors, ".nxs" scans of NeXus numors; whatever the entry is.
    Work_Folder w("numor_found");
    Detector();
    for (const char* name : {"001001", "001003.Z", "001005.nxs", "1234567", "0123456", "01001", "001007.txt",
                             "001008.Z.nxs", "99999999999", "x001009"})
        tarvo_test::Put(std::string("dat/") + name, "");
    std::filesystem::create_directories("dat/001011");  // the reader says what is wrong with it
    std::filesystem::create_directories("dat/001013.nxs");
    struct Case {
        std::string data_dir;
        bool nexus;
        bool known;
        std::vector<int32_t> numors;
    };
    const Case cases[] = {
        {"dat/", false, true, {1001, 1003, 1011, 1234567}},
        {"dat/", true, true, {1005, 1013}},
        // the names begin with what follows the folder's last "/"
        {"dat/x", false, true, {1009}},
        {"gone/", false, true, {}},
        {"   ", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data_dir + (c.nexus ? " nexus" : " raw"));
        config.data_dir = c.data_dir;
        config.nexus_numors = c.nexus;
        std::vector<int32_t> numors{7};
        EXPECT_EQ(Numors_Found(numors), c.known);
        EXPECT_EQ(numors, c.numors);
    }
}
