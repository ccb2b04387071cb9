// Tessaly's clipped mean, the build of the virtual detector, the columns its
// pixels land in, and the merged-scan writer read back through READ_NEXUS.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HDF5/nexus_mod.h"
#include "HDF5/vtlo_hdf5.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/tools/tessaly/tessaly.h"

using namespace vtlo;
namespace fs = std::filesystem;

TEST(Tessaly_Average, Clipped_Mean) {
    struct Case {
        std::vector<float> s;
        float nsigma, want;
    };
    const Case cases[] = {
        {{10, 10, 10, 50}, 1.0f, 10.0f},   // mean 20, s 17.32: 50 is clipped
        {{2.25f}, 3.0f, 2.25f},             // one sample, unrounded
        {{7, 7, 7}, 3.0f, 7.0f},            // all equal: s = 0, none kept, the mean
        {{4, 6}, 1.0f, 5.0f},               // n = 2, nsigma 1: none strictly inside, the mean
        {{4, 5}, 1.0f, 5.0f},               // 4.5 rounds away from zero
        {{-4, -5}, 1.0f, -5.0f},
        {{1, 2, 3, 4, 100}, 1.5f, 3.0f},    // 100 clipped, mean of 1..4 is 2.5 -> 3
        // Mean 2, s = sqrt(80 / 5) = 4 (divided by n; by n - 1 it would be
        // sqrt(20) = 4.47): 10 lies 8 from the mean, so its being kept turns
        // on the divisor and on the strict band.
        {{0, 0, 0, 0, 10}, 1.9f, 0.0f},     // band 7.6 (by n - 1, 8.5: 10 kept, mean 2)
        {{0, 0, 0, 0, 10}, 2.0f, 0.0f},     // band exactly 8: 10 is not strictly inside
        {{0, 0, 0, 0, 10}, 2.1f, 2.0f},     // band 8.4: every sample kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tessaly_Clipped_Mean(c.s.data(), c.s.size(), c.nsigma), c.want) << c.s.size();
}

namespace {
// A cylindrical detector of 24 x 6 pixels at 500 mm, pixel 2 mm.
void Set_Instrument(int32_t ipsd = 3) {
    Current_Instrm = DIFFRACTOMETER_TYPE{};
    Current_Instrm.name = "D19";
    Current_Instrm.ipsd = ipsd;
    Current_Instrm.dist = 500.0f;
    Current_Instrm.cathode_gap = 2.0f;
    Current_Instrm.anode_gap = 2.0f;
    Current_Instrm.nx = 24;
    Current_Instrm.nz = 6;
    Current_Instrm.wave = 1.2f;
    Current_Instrm.data_ordering = "left";
}
}  // namespace

TEST(Tessaly_Build, Columns_And_Step) {
    Set_Instrument();
    Tessaly_State st;
    st.Ordering_Code = 3;
    std::ostringstream out;
    float step = 0.1f;
    ASSERT_TRUE(build_virtual_detector(st, 10.0f, 20.0f, step, out));
    EXPECT_EQ(st.nxv, 101);
    EXPECT_EQ(st.Gamma_Centre, 15.0f);
    EXPECT_EQ(step, 0.1f);
    // one frame per detector gamma: the middle pixel of an odd detector sees
    // gamma gD itself; gmin is the centre of column 1, gmax of the last
    Current_Instrm.nx = 25;
    NEXUS_TYPE scan;
    INITIALIZE_NEXUS(scan, {6, 25, 3});
    const float g[3] = {10.0f, 15.0f, 20.0f};
    for (int f = 1; f <= 3; ++f) {
        scan.angles(4, f) = g[f - 1];
        scan.monitor(f) = 1000.0f;
        scan.counts(3, 13, f) = 10 * f;
    }
    st.Pixel_Mask = Matrix<float>(6, 25, 0.0f);
    Matrix<float> eff(6, 25, 1.0f);
    put_virtual_counts(st, scan, eff, 1, out);
    auto n = [&](int ix) { return st.Virtual_Samples[std::size_t(2) + std::size_t(st.nzv) * std::size_t(ix - 1)]; };
    ASSERT_EQ(n(1).size(), 1u);
    EXPECT_EQ(n(1)[0], 10.0f);
    ASSERT_EQ(n(51).size(), 1u);
    EXPECT_EQ(n(51)[0], 20.0f);
    ASSERT_EQ(n(101).size(), 1u);
    EXPECT_EQ(n(101)[0], 30.0f);

    Current_Instrm.nx = 24;
    // a range of 10 degrees with a step coarser than needed for 24 columns is
    // kept; R = 2 with step 0.5 would give 5 < 24 columns: the pixel angle
    step = 0.5f;
    ASSERT_TRUE(build_virtual_detector(st, 10.0f, 12.0f, step, out));
    EXPECT_EQ(step, Tessaly_Pixel_Angle());
    EXPECT_EQ(st.nxv, static_cast<int>(std::round(2.0 / step)) + 1);
    // a step that makes the detector too large for memory stops with a message
    step = 1e-9f;
    EXPECT_FALSE(build_virtual_detector(st, 0.0f, 1000.0f, step, out));
    EXPECT_NE(st.Tessaly_Error_Text.find("nzv = 6 by nxv = "), std::string::npos) << st.Tessaly_Error_Text;
}

// A sample goes to the column whose span of gamma holds it, wherever in the
// span it lies and whichever way the axis is counted.
TEST(Tessaly_Put, Column_Whose_Span_Holds_The_Sample) {
    struct Case {
        int32_t ordering_code, z_down;
        bool mirrored;
    };
    const Case cases[] = {{3, 0, false}, {2, 0, true}, {3, 1, true}, {2, 1, false}, {0, 0, false}, {1, 0, true}};
    // where in column 40 (from its lower edge, in columns) each frame's
    // middle pixel lies
    const float within[] = {0.1f, 0.4f, 0.5f, 0.6f, 0.9f};
    for (const Case& c : cases) {
        Set_Instrument();
        Current_Instrm.nx = 25;
        Tessaly_State st;
        st.Ordering_Code = c.ordering_code;
        st.Z_Down = c.z_down;
        std::ostringstream out;
        float step = 0.1f;
        ASSERT_TRUE(build_virtual_detector(st, 10.0f, 20.0f, step, out));
        ASSERT_EQ(st.nxv, 101);
        // column 40 (counted directly) spans gamma 13.85 to 13.95
        NEXUS_TYPE scan;
        INITIALIZE_NEXUS(scan, {6, 25, 5});
        for (int f = 1; f <= 5; ++f) {
            scan.angles(4, f) = 15.0f + (40.0f - 51.5f + within[f - 1]) * 0.1f;
            scan.monitor(f) = 1000.0f;
            scan.counts(3, 13, f) = f;
        }
        st.Pixel_Mask = Matrix<float>(6, 25, 0.0f);
        put_virtual_counts(st, scan, Matrix<float>(6, 25, 1.0f), 1, out);
        const int32_t column = c.mirrored ? st.nxv + 1 - 40 : 40;
        const int32_t row = 3;  // the virtual row is the stored row
        for (int32_t ix = 1; ix <= st.nxv; ++ix) {
            const auto& s = st.Virtual_Samples[std::size_t(row - 1) + std::size_t(st.nzv) * std::size_t(ix - 1)];
            EXPECT_EQ(s.size(), ix == column ? 5u : 0u) << "ordering " << c.ordering_code << ", z down " << c.z_down
                                                        << ", column " << ix;
        }
    }
}

TEST(Tessaly_Build, Information_Lines) {
    Set_Instrument();
    Tessaly_State st;
    st.Detector_Width = Tessaly_Detector_Width();
    std::ostringstream out;
    float step = 0.1f;
    ASSERT_TRUE(build_virtual_detector(st, 10.0f, 20.0f, step, out));
    EXPECT_EQ(out.str(),
              "        Gamma step:     0.100\n"
              "        Gamma range of the real    detector:     5.271\n"
              "        Gamma range of the virtual detector:    10.000\n"
              "        Number of horizontal pixels of the real    detector:      24\n"
              "        Number of horizontal pixels of the virtual detector:     101\n"
              "        Size of horizontal pixel of the real    detector (mm):     2.000\n"
              "        Size of horizontal pixel of the virtual detector (mm):     0.873\n"
              "        Gamma value for the first pixel of the virtual detector:      10.000\n"
              "        Gamma value for the last  pixel of the virtual detector:      20.000\n");
}

namespace {
struct Writer_Fixture : ::testing::Test {
    fs::path dir;
    Tessaly_State st;
    NEXUS_TYPE scan;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tessaly_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        Set_Instrument();
        st.nzv = 2;
        st.nxv = 3;
        st.Virtual_Counts = {2.5f, -2.5f, 0.4f, 7.0f, 1e3f, 0.0f};
        st.Virtual_Instrm.cathode_gap = 0.75f;
        st.Gamma_Centre = 33.5f;
        st.Monitor_Ref = 12345.0f;
        INITIALIZE_NEXUS(scan);
        scan.wave = 1.5f;
    }
    void TearDown() override {
        H5_Fail_Write_Call(0);
        H5_Force_Deflate_Check(-1);
        fs::remove_all(dir);
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> f;
        for (const auto& e : fs::directory_iterator(dir)) f.push_back(e.path().filename().string());
        std::sort(f.begin(), f.end());
        return f;
    }
};
}  // namespace

TEST_F(Writer_Fixture, Read_Back_As_A_Virtual_Scan) {
    const std::string file = (dir / "m.nxs").string();
    std::string msg;
    ASSERT_EQ(write_merged_nexus(file, scan, st, msg), 0) << msg;
    NEXUS_TYPE back;
    READ_NEXUS(file, back);
    ASSERT_FALSE(err_nexus) << ERR_NEXUS_MESS;
    EXPECT_TRUE(back.is_virtual);
    EXPECT_EQ(back.nframes, 1);
    EXPECT_EQ(back.nz, 2);
    EXPECT_EQ(back.nx, 3);
    const int32_t want[6] = {3, -3, 0, 7, 1000, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back.counts.data()[i], want[i]) << i;
    EXPECT_EQ(back.angles(4, 1), 33.5f);
    EXPECT_EQ(back.angles(7, 1), 0.0f);
    EXPECT_EQ(back.monitor(1), 12345.0f);
    EXPECT_EQ(back.virtual_cgap, 0.75f);
    EXPECT_EQ(back.wave, 1.5f);
}

TEST_F(Writer_Fixture, Failed_Writes_Leave_No_File) {
    const std::string file = (dir / "m.nxs").string();
    {
        std::ofstream(file) << "earlier";
    }
    std::string msg;
    // every HDF5 write call of the file fails in turn
    for (int n = 1; n <= 18; ++n) {
        H5_Fail_Write_Call(n);
        const int rc = write_merged_nexus(file, scan, st, msg);
        H5_Fail_Write_Call(0);
        if (rc == 0) break;
        EXPECT_EQ(msg.rfind("        Error ", 0), 0u) << msg;
        EXPECT_NE(msg.find(file), std::string::npos) << msg;
        EXPECT_EQ(Files(), std::vector<std::string>{"m.nxs"}) << n;
        std::ifstream in(file);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "earlier");
    }
    // a folder where the target goes
    const std::string folder = (dir / "f.nxs").string();
    fs::create_directory(folder);
    EXPECT_EQ(write_merged_nexus(folder, scan, st, msg), 1);
    EXPECT_NE(msg.find(folder), std::string::npos) << msg;
    EXPECT_TRUE(fs::is_directory(folder));
    // the filter check comes before any file
    for (int check : {1, 2}) {
        H5_Force_Deflate_Check(check);
        EXPECT_EQ(write_merged_nexus((dir / "g.nxs").string(), scan, st, msg), 1);
        EXPECT_EQ(msg, check == 1 ? "gzip filter not available.\n\n"
                                  : "gzip filter not available for encoding and decoding.\n\n");
        EXPECT_FALSE(fs::exists(dir / "g.nxs"));
    }
}

TEST(Tessaly_Put, Samples_Capped_At_1000) {
    Set_Instrument();
    Current_Instrm.nx = 25;
    Tessaly_State st;
    st.Ordering_Code = 3;
    std::ostringstream out;
    float step = 0.1f;
    ASSERT_TRUE(build_virtual_detector(st, 14.0f, 16.0f, step, out));
    NEXUS_TYPE scan;
    INITIALIZE_NEXUS(scan, {6, 25, 1002});
    for (int f = 1; f <= 1002; ++f) {
        scan.angles(4, f) = 15.0f;
        scan.monitor(f) = 500.0f;
        scan.counts(3, 13, f) = f;
    }
    st.Pixel_Mask = Matrix<float>(6, 25, 0.0f);
    st.Pixel_Mask(3, 13) = 0.5f;  // only a value of exactly 1.0 masks
    st.Pixel_Mask(4, 13) = 1.0f;
    scan.counts(4, 13, 1) = 99;
    const Matrix<float> eff(6, 25, 1.0f);
    std::ostringstream put;
    put_virtual_counts(st, scan, eff, 1, put);
    EXPECT_EQ(put.str(), "        Warning! Nsamples reached its maximum allowed value!\n"
                         "        Warning! Nsamples reached its maximum allowed value!\n");
    const auto& s = st.Virtual_Samples[std::size_t(2) + std::size_t(st.nzv) * std::size_t(st.nxv / 2 - 1)];
    ASSERT_EQ(s.size(), 1000u);
    EXPECT_EQ(s.front(), 1.0f);
    EXPECT_EQ(s.back(), 1000.0f);
    EXPECT_TRUE(st.Virtual_Samples[std::size_t(3) + std::size_t(st.nzv) * std::size_t(st.nxv / 2 - 1)].empty());
}
