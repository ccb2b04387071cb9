// Tessaly's clipped mean, the build of the virtual detector, the columns its
// pixels are shared between, and the merged-scan writer read back through
// READ_NEXUS.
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
    struct Value {
        float value, weight = 1.0f;
    };
    struct Case {
        std::vector<Value> s;
        float nsigma, want;
    };
    const Case cases[] = {
        {{{10}, {10}, {10}, {50}}, 1.0f, 10.0f},  // mean 20, s 17.32: 50 is clipped
        {{{2.25f}}, 3.0f, 2.25f},                 // one sample, unrounded
        {{{2.25f, 0.3f}}, 3.0f, 2.25f},           // whatever its share
        {{{7}, {7}, {7}}, 3.0f, 7.0f},            // all equal: s = 0, none kept, the mean
        {{{4}, {6}}, 1.0f, 5.0f},                 // n = 2, nsigma 1: none strictly inside, the mean
        {{{4}, {5}}, 1.0f, 5.0f},                 // 4.5 rounds away from zero
        {{{-4}, {-5}}, 1.0f, -5.0f},
        {{{1}, {2}, {3}, {4}, {100}}, 1.5f, 3.0f},  // 100 clipped, mean of 1..4 is 2.5 -> 3
        // Mean 2, s = sqrt(80 / 5) = 4 (divided by n; by n - 1 it would be
        // sqrt(20) = 4.47): 10 lies 8 from the mean, so its being kept turns
        // on the divisor and on the strict band.
        {{{0}, {0}, {0}, {0}, {10}}, 1.9f, 0.0f},  // band 7.6 (by n - 1, 8.5: 10 kept, mean 2)
        {{{0}, {0}, {0}, {0}, {10}}, 2.0f, 0.0f},  // band exactly 8: 10 is not strictly inside
        {{{0}, {0}, {0}, {0}, {10}}, 2.1f, 2.0f},  // band 8.4: every sample kept
        // Shares weigh the mean, the deviation and the kept mean: 1000 with
        // 0.875 and 100 with 0.125 (a line 1/8 of a column from a column's
        // centre, beside a flat field) give 887.5, s = sqrt(0.875 112.5^2 +
        // 0.125 787.5^2) = 297.6; with nsigma 3 both are kept
        {{{1000, 0.875f}, {100, 0.125f}}, 3.0f, 888.0f},
        {{{1000, 0.125f}, {100, 0.875f}}, 3.0f, 213.0f},
        // with nsigma 2 (band 595.3) the 100 of share 0.125 is clipped, and
        // the 1000 of share 0.125 is: the value of the larger share is kept
        {{{1000, 0.875f}, {100, 0.125f}}, 2.0f, 1000.0f},
        {{{1000, 0.125f}, {100, 0.875f}}, 2.0f, 100.0f},
        // shares that sum to 1 or not give the same mean: 10 and 20 halved
        {{{10, 0.5f}, {20, 0.5f}}, 3.0f, 15.0f},
        {{{10, 0.2f}, {20, 0.2f}}, 3.0f, 15.0f},
        // five equal shares of 0 and one of 10 with a share of 5 as many:
        // mean 5, s 5, band 1.9 s = 9.5 keeps all (unweighted, 10 lies 8.3
        // from the mean 1.67 and the band 1.9 s = 7.08 would clip it)
        {{{0, 0.2f}, {0, 0.2f}, {0, 0.2f}, {0, 0.2f}, {0, 0.2f}, {10, 1.0f}}, 1.9f, 5.0f},
    };
    for (const Case& c : cases) {
        std::vector<Tessaly_Sample> samples;
        for (const Value& v : c.s) samples.push_back({0, v.value, v.weight});
        EXPECT_EQ(Tessaly_Clipped_Mean(samples.data(), samples.size(), c.nsigma), c.want)
            << c.s.size() << " " << c.s[0].value;
    }
    // the same samples as the pixels of a virtual detector, in turn
    Tessaly_State st;
    st.nzv = 1;
    st.nxv = int32_t(std::size(cases)) + 1;  // and one pixel without samples
    st.Virtual_Counts.assign(std::size_t(st.nxv), -7.0f);
    st.Nsamples.assign(std::size_t(st.nxv), 0);
    st.Virtual_Samples.resize(2);  // in two blocks
    for (std::size_t k = 0; k < std::size(cases); ++k)
        for (const Value& v : cases[k].s) {
            st.Virtual_Samples[k % 2].push_back({uint32_t(k), v.value, v.weight});
            ++st.Nsamples[k];
        }
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        Tessaly_State one = st;
        average_virtual_counts(one, cases[k].nsigma);
        EXPECT_EQ(one.Virtual_Counts[k], cases[k].want) << k;
        EXPECT_EQ(one.Virtual_Counts.back(), -7.0f);
    }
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
    auto n = [&](int ix) { return Tessaly_Pixel_Samples(st, 3, ix); };
    // on the centres, each whole to its column
    ASSERT_EQ(n(1).size(), 1u);
    EXPECT_EQ(n(1)[0].value, 10.0f);
    EXPECT_EQ(n(1)[0].weight, 1.0f);
    ASSERT_EQ(n(51).size(), 1u);
    EXPECT_EQ(n(51)[0].value, 20.0f);
    EXPECT_EQ(n(51)[0].weight, 1.0f);
    ASSERT_EQ(n(101).size(), 1u);
    EXPECT_EQ(n(101)[0].value, 30.0f);
    EXPECT_EQ(n(101)[0].weight, 1.0f);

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

// A sample is shared between the two columns whose centres lie around it,
// each taking 1 - its distance from it in columns, or goes whole to a column
// within the tolerance of its centre; a share beyond the first or the last
// column is dropped; whichever way the axis is counted.
TEST(Tessaly_Put, Shared_Between_The_Columns_Around_The_Sample) {
    struct Case {
        int32_t ordering_code, z_down;
        bool mirrored;
    };
    const Case cases[] = {{3, 0, false}, {2, 0, true}, {3, 1, true}, {2, 1, false}, {0, 0, false}, {1, 0, true}};
    struct Where {
        float column;  // the frame's middle pixel at the centre of this column plus a part
        std::vector<std::pair<int32_t, float>> shares;  // columns counted directly
    };
    const std::vector<Where> frames = {
        {40.0f, {{40, 1.0f}}},                  // on the centre
        {40.0f + 4e-4f, {{40, 1.0f}}},          // within the tolerance above it
        {40.0f - 4e-4f, {{40, 1.0f}}},          // and below
        {40.25f, {{40, 0.75f}, {41, 0.25f}}},   //
        {40.5f, {{40, 0.5f}, {41, 0.5f}}},      // halfway
        {39.9f, {{39, 0.1f}, {40, 0.9f}}},      //
        {40.01f, {{40, 0.99f}, {41, 0.01f}}},   // just beyond the tolerance
        {1.0f - 0.3f, {{1, 0.7f}}},             // below the first column's centre
        {101.0f + 0.2f, {{101, 0.8f}}},         // above the last one's
        {101.0f + 1.2f, {}},                    // beyond the detector
    };
    for (const Case& c : cases) {
        for (const Where& w : frames) {
            Set_Instrument();
            Current_Instrm.nx = 25;
            Tessaly_State st;
            st.Ordering_Code = c.ordering_code;
            st.Z_Down = c.z_down;
            std::ostringstream out;
            float step = 0.1f;
            ASSERT_TRUE(build_virtual_detector(st, 10.0f, 20.0f, step, out));
            ASSERT_EQ(st.nxv, 101);
            // column j (counted directly) is centred on gamma 15 + (j - 51) 0.1
            NEXUS_TYPE scan;
            INITIALIZE_NEXUS(scan, {6, 25, 1});
            scan.angles(4, 1) = 15.0f + (w.column - 51.0f) * 0.1f;
            scan.monitor(1) = 1000.0f;
            scan.counts(3, 13, 1) = 7;
            st.Pixel_Mask = Matrix<float>(6, 25, 0.0f);
            put_virtual_counts(st, scan, Matrix<float>(6, 25, 1.0f), 1, out);
            const int32_t row = 3;  // the virtual row is the stored row
            for (int32_t ix = 1; ix <= st.nxv; ++ix) {
                const int32_t direct = c.mirrored ? st.nxv + 1 - ix : ix;
                float want = 0.0f;
                for (const auto& [col, share] : w.shares)
                    if (col == direct) want = share;
                const std::vector<Tessaly_Sample> s = Tessaly_Pixel_Samples(st, row, ix);
                const std::string where = "ordering " + std::to_string(c.ordering_code) + ", z down " +
                                          std::to_string(c.z_down) + ", at column " + std::to_string(w.column) +
                                          ", column " + std::to_string(ix);
                if (want == 0.0f) {
                    EXPECT_TRUE(s.empty()) << where;
                    continue;
                }
                ASSERT_EQ(s.size(), 1u) << where;
                EXPECT_EQ(s[0].value, 7.0f) << where;
                if (want == 1.0f)
                    EXPECT_EQ(s[0].weight, 1.0f) << where;
                else
                    EXPECT_NEAR(s[0].weight, want, 1e-4) << where;
            }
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

namespace {
// A virtual detector from gmin to gmax in steps of 0.1, the ordering left.
void Build_Virtual(Tessaly_State& st, float gmin, float gmax, std::ostream& out) {
    st.Ordering_Code = 3;
    float step = 0.1f;
    ASSERT_TRUE(build_virtual_detector(st, gmin, gmax, step, out));
}
}  // namespace

TEST(Tessaly_Put, Samples_Capped_At_1000) {
    Set_Instrument();
    Current_Instrm.nx = 25;
    Tessaly_State st;
    std::ostringstream out;
    Build_Virtual(st, 14.0f, 16.0f, out);
    NEXUS_TYPE scan;
    INITIALIZE_NEXUS(scan, {6, 25, 1002});
    // the middle pixel on the centre of column 5 of 10: whole to it
    ASSERT_EQ(st.nxv, 10);
    for (int f = 1; f <= 1002; ++f) {
        scan.angles(4, f) = 15.0f - 0.5f * Tessaly_Pixel_Angle();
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
    const std::vector<Tessaly_Sample> s = Tessaly_Pixel_Samples(st, 3, st.nxv / 2);
    ASSERT_EQ(s.size(), 1000u);
    EXPECT_EQ(s.front().value, 1.0f);
    EXPECT_EQ(s.back().value, 1000.0f);
    EXPECT_EQ(st.Nsamples[std::size_t(2) + std::size_t(st.nzv) * std::size_t(st.nxv / 2 - 1)], 1000);
    EXPECT_TRUE(Tessaly_Pixel_Samples(st, 4, st.nxv / 2).empty());
}

// No value that is not a finite number, and no count beyond 32 bits, goes
// into a merged scan: each refuses the file, named, and leaves none.
TEST_F(Writer_Fixture, Values_No_File_Can_Hold) {
    const std::string file = (dir / "m.nxs").string();
    struct Case {
        const char* what;
        void (*spoil)(Tessaly_State&, NEXUS_TYPE&);
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a temperature nan", [](Tessaly_State&, NEXUS_TYPE& s) { s.temperature = NAN; },
         "        Error writing entry0/sample/temperature in " + file +
             " would hold nan, which is not a finite number\n"},
        {"the reference monitor inf", [](Tessaly_State& t, NEXUS_TYPE&) { t.Monitor_Ref = INFINITY; },
         "        Error writing entry0/monitor_norm in " + file + " would hold inf, which is not a finite number\n"},
        {"a count beyond 32 bits", [](Tessaly_State& t, NEXUS_TYPE&) { t.Virtual_Counts[4] = 3e9f; },
         "        Error writing " + file + ": its count 3e+09 of pixel 5 is beyond the counts' range\n"},
        {"a count nan", [](Tessaly_State& t, NEXUS_TYPE&) { t.Virtual_Counts[0] = NAN; },
         "        Error writing " + file + ": its count nan of pixel 1 is beyond the counts' range\n"},
    };
    for (const Case& c : cases) {
        Tessaly_State st2 = st;
        NEXUS_TYPE scan2 = scan;
        c.spoil(st2, scan2);
        std::string msg;
        EXPECT_EQ(write_merged_nexus(file, scan2, st2, msg), 1) << c.what;
        EXPECT_EQ(msg, c.message) << c.what;
        EXPECT_EQ(Files(), std::vector<std::string>{}) << c.what;
    }
}

// A scan of which a frame cannot go onto the virtual detector (a monitor not
// above 0), or whose counts normalised to the run's first monitor would be
// beyond any count, is refused whole: no frame is left out on its own.
TEST(Tessaly_Put, A_Frame_Never_Left_Out_On_Its_Own) {
    Set_Instrument();
    struct Case {
        const char* what;
        float monitor1, monitor2;
        std::string refusal;  // "" when put
    };
    const Case cases[] = {
        {"good", 1000.0f, 2000.0f, ""},
        {"a monitor of 0 in frame 2", 1000.0f, 0.0f,
         "Scan s.nxs: its frame 2 has the monitor 0, which cannot normalise it"},
        {"1e15 then 0.001", 1e15f, 1e-3f,
         "Scan s.nxs: its counts of frame 2 normalised to the monitor 1e+15 by its monitor 0.001 reach 1e+24, beyond "
         "the counts' range 0 to 2147483647"},
    };
    for (const Case& c : cases) {
        Tessaly_State st;
        std::ostringstream out;
        Build_Virtual(st, 10.0f, 20.0f, out);
        NEXUS_TYPE scan;
        INITIALIZE_NEXUS(scan, {6, 24, 2});
        scan.filename = "s.nxs";
        for (int f = 1; f <= 2; ++f) {
            scan.angles(4, f) = 15.0f;
            scan.counts(3, 12, f) = 1000000;
        }
        scan.monitor(1) = c.monitor1;
        scan.monitor(2) = c.monitor2;
        st.Pixel_Mask = Matrix<float>(6, 24, 0.0f);
        std::string refusal;
        ASSERT_TRUE(put_virtual_counts(st, scan, Matrix<float>(6, 24, 1.0f), 1, out, &refusal)) << c.what;
        EXPECT_EQ(refusal, c.refusal) << c.what;
        std::size_t held = 0;
        for (const auto& b : st.Virtual_Samples) held += b.size();
        EXPECT_EQ(held == 0, !c.refusal.empty()) << c.what;
    }
}
