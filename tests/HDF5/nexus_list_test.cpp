// The header copy, the listing of a scan record and its conversion to a
// powder numor.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "HDF5/nexus_mod.h"

namespace {

using vtlo::NEXUS_TYPE;

// Captures the listing as one string, so that blanks and line ends take part in the comparisons
// below.
std::string Listing(const NEXUS_TYPE& n) {
    std::ostringstream o;
    vtlo::DISPLAY_NEXUS(o, n);
    return o.str();
}

// The part of a listing from its first line that begins with `from`.
std::string Tail(const std::string& text, const std::string& from) {
    // The search includes the preceding newline, so `from` matches only at the start of a line,
    // and never on the very first line of the text. at + 1 drops that newline from the result. If
    // nothing matches, the returned marker makes the caller's EXPECT_EQ fail and show which line
    // start was absent.
    const std::size_t at = text.find("\n" + from);
    return at == std::string::npos ? std::string("(missing) ") + from : text.substr(at + 1);
}

TEST(NexusCopy, HeaderIntoRecordOfOtherSizes) {
    NEXUS_TYPE s;
    // The sizes are given as nz, nx, nframes. They differ from the target's {1, 2, 3} in each
    // place, so a size or array taken over from the source would show up below.
    vtlo::INITIALIZE_NEXUS(s, {4, 5, 6});
    s.manip = 2;
    s.numor = 77;
    s.nmotors = 1;
    s.npixels = 20;
    s.fcoupling = 0.5f;
    s.magnetic_field = 1.5f;
    s.reg_temp = 2.5f;
    s.scan_start = 3.5f;
    s.scan_step = 4.5f;
    s.scan_width = 5.5f;
    s.setp_temp = 6.5f;
    s.temperature = 7.5f;
    s.virtual_cgap = 8.5f;
    s.wave = 9.5f;
    s.hkl = {1, 2, 3};
    // Nine different values, so a transposed or partly copied matrix can't compare equal.
    s.ub = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
    s.data_ordering = "topleftrowmajor";
    s.end_time = "end";
    s.experiment_id = "exp";
    s.filcod = "code";
    s.filename = "a/long/file/name.nxs";
    s.geometry = "NB";
    s.instrument_name = "k21";
    s.local_contact = "lc";
    s.scan_type = "omega";
    s.source = "oxn";
    s.user = "u";
    s.is_canne = s.is_chi = s.is_gamma = s.is_mode = s.is_monitor = s.is_nu = s.is_omega = true;
    s.is_phi = s.is_psi = s.is_timef = s.is_total_counts = s.is_tth = s.is_ub = s.is_virtual = true;

    NEXUS_TYPE t;
    vtlo::INITIALIZE_NEXUS(t, {1, 2, 3});
    // Indices start at 1, so (1, 2, 3) is the last element of a 1 x 2 x 3 array. This mark and the
    // one in monitor(3) are looked for after the copy, to show that the target's data survived it.
    t.counts(1, 2, 3) = 42;
    t.monitor(3) = 9;
    // Longer than the source's "k21", so characters left over from the old text would be noticed.
    t.instrument_name = "a much longer name than the source's";
    vtlo::COPY_NEXUS(s, t);

    NEXUS_TYPE want = s;
    // the sizes and arrays stay the target's
    want.nmotors = 0;
    // INITIALIZE_NEXUS leaves npixels and nmotors at 0 in the target. The source holds 20 and 1,
    // so zeros after the copy show that these two count as sizes and not as header fields.
    want.npixels = 0;
    want.nz = 1;
    want.nx = 2;
    want.nframes = 3;
    EXPECT_EQ(t.nmotors, want.nmotors);
    EXPECT_EQ(t.npixels, want.npixels);
    EXPECT_EQ(t.nz, 1);
    EXPECT_EQ(t.nx, 2);
    EXPECT_EQ(t.nframes, 3);
    // 1 * 2 * 3 elements; the source's array would have 4 * 5 * 6 = 120.
    EXPECT_EQ(t.counts.size(), 6u);
    EXPECT_EQ(t.counts(1, 2, 3), 42);
    EXPECT_EQ(t.monitor.size(), 3u);
    EXPECT_EQ(t.monitor(3), 9.0f);
    // The extents of angles are numbered from 1: the first runs over the eight angles, the second
    // over the frames.
    EXPECT_EQ(t.angles.extent(2), 3);
    // the header is the source's, texts at the source's lengths
    EXPECT_EQ(t.manip, 2);
    EXPECT_EQ(t.numor, 77);
    EXPECT_EQ(t.fcoupling, 0.5f);
    EXPECT_EQ(t.magnetic_field, 1.5f);
    EXPECT_EQ(t.reg_temp, 2.5f);
    EXPECT_EQ(t.scan_start, 3.5f);
    EXPECT_EQ(t.scan_step, 4.5f);
    EXPECT_EQ(t.scan_width, 5.5f);
    EXPECT_EQ(t.setp_temp, 6.5f);
    EXPECT_EQ(t.temperature, 7.5f);
    EXPECT_EQ(t.virtual_cgap, 8.5f);
    EXPECT_EQ(t.wave, 9.5f);
    EXPECT_EQ(t.hkl, s.hkl);
    EXPECT_EQ(t.ub, s.ub);
    // Pointers to members let one loop compare the text fields. A text field added to the header
    // copy has to be added to this list and given a value in the source above, otherwise it goes
    // untested.
    for (auto f : {&NEXUS_TYPE::data_ordering, &NEXUS_TYPE::end_time, &NEXUS_TYPE::experiment_id,
                   &NEXUS_TYPE::filcod, &NEXUS_TYPE::filename, &NEXUS_TYPE::geometry, &NEXUS_TYPE::instrument_name,
                   &NEXUS_TYPE::local_contact, &NEXUS_TYPE::scan_type, &NEXUS_TYPE::source, &NEXUS_TYPE::user})
        EXPECT_EQ(t.*f, s.*f);
    // The source has these flags set and a newly initialized record has them false, so a true
    // value here must have come from the copy.
    for (auto f : {&NEXUS_TYPE::is_canne, &NEXUS_TYPE::is_chi, &NEXUS_TYPE::is_gamma, &NEXUS_TYPE::is_mode,
                   &NEXUS_TYPE::is_monitor, &NEXUS_TYPE::is_nu, &NEXUS_TYPE::is_omega, &NEXUS_TYPE::is_phi,
                   &NEXUS_TYPE::is_psi, &NEXUS_TYPE::is_timef, &NEXUS_TYPE::is_total_counts, &NEXUS_TYPE::is_tth,
                   &NEXUS_TYPE::is_ub, &NEXUS_TYPE::is_virtual})
        EXPECT_TRUE(t.*f);
}

// Both the expected column titles and the line start that ThreeFrames passes to Tail. The values
// below are printed in this order, 9 characters each, and don't line up with the titles: the 13th
// value belongs to is_ub, which follows is_virtual, and the 14th to is_total_counts.
const char* const Flags_Header =
    "     is_canne  is_chi   is_gamma is_mode is_monitor is_nu  is_omega  is_phi  is_psi   is_timef  is_tth "
    "is_virtual is_ub  is_total_counts\n";

// Without sizes no array is allocated, so the listing must replace the data sections by the "not
// allocated" lines. The full text is compared here, which fixes the field widths and the order of
// the lines. The geometry is the one text with a default, "4C".
TEST(NexusDisplay, FreshRecord) {
    NEXUS_TYPE n;
    vtlo::INITIALIZE_NEXUS(n);
    const std::string want = std::string(
                                 "\n"
                                 "   --------------------------------- \n"
                                 "   Content of the current NEXUS type \n"
                                 "   --------------------------------- \n"
                                 "\n"
                                 "           Numor:      0\n"
                                 " Instrument_Name: \n"
                                 "   Local_Contact: \n"
                                 "            User: \n"
                                 "   Experiment_id: \n"
                                 "          Filcod: \n"
                                 "        Filename: \n"
                                 "   Data_Ordering: \n"
                                 "        End_Time: \n"
                                 "        Geometry: 4C\n"
                                 "       Scan_Type: \n"
                                 "          Source: \n"
                                 "           Manip:        0\n"
                                 "              Nz:        0\n"
                                 "              Nx:        0\n"
                                 "         Nframes:        0\n"
                                 "      Wavelength:  0.00000\n"
                                 "      f-coupling:    0.000\n"
                                 "       Mag.Field:    0.000\n"
                                 "             hkl: ( 0.00 0.00 0.00)\n"
                                 "       Reg.Temp.:    0.000\n"
                                 "       Set.Temp.:    0.000\n"
                                 "     Temperature:    0.000\n"
                                 "      Scan_start:    0.000\n"
                                 "       Scan_step:    0.000\n"
                                 "      Scan_width:    0.000\n"
                                 "    Virtual-cgap:    0.000\n"
                                 "\n"
                                 "        LOGICALS:\n") +
                             Flags_Header +
                             "        F        F        F        F        F        F        F        F        F"
                             "        F        F        F        F        F\n"
                             "\n"
                             "  => Monitor not allocated!\n"
                             "  => Timef not allocated!\n"
                             "  => Total_Counts not allocated!\n"
                             "  => Angles not allocated!\n"
                             "  => Counts not allocated!\n"
                             "   ------------------------------------------ \n"
                             "\n";
    EXPECT_EQ(Listing(n), want);
}

// Three frames, UB, a count above 99999, a text with trailing blanks.
TEST(NexusDisplay, ThreeFrames) {
    // Checks number formats and the layout of the data sections. The values are chosen to fill
    // fields, to round, or to overflow.
    NEXUS_TYPE n;
    vtlo::INITIALIZE_NEXUS(n, {2, 2, 3});
    n.numor = 123456;
    // The trailing blanks must not reach the listing: the expected line ends right after "k21".
    n.instrument_name = "k21   ";
    n.filename = "scan.nxs";
    n.scan_type = "omega";
    n.manip = 2;
    n.wave = 1.1775f;
    n.fcoupling = 0.5f;
    n.magnetic_field = -1.25f;
    // Each index is printed 5 wide with 2 decimals. -2.00 and 10.50 fill their fields completely,
    // which is why the expected text runs together as "( 1.00-2.0010.50)".
    n.hkl = {1, -2, 10.5f};
    n.temperature = 300.125f;
    n.scan_start = 10;
    n.scan_step = 0.1f;
    n.scan_width = 0.2f;
    n.is_ub = n.is_omega = n.is_monitor = true;
    n.ub = {{{0.1f, 0, 0}, {0, -0.2f, 0}, {0, 0, 12.345678f}}};
    for (int f = 1; f <= 3; ++f) {
        // 1000.125 is exact in a float and lies halfway between two printed values. The expected
        // 1000.13 therefore demands rounding away from zero; printf in its usual rounding mode
        // would turn such a tie into 1000.12.
        n.monitor(f) = 1000.0f * f + 0.125f;
        n.timef(f) = 0.5f * f;
        n.total_counts(f) = 77.0f * f;
        for (int r = 1; r <= 8; ++r) n.angles(r, f) = 10.0f * r + 0.1f * f;
        // Fills each frame's block of four pixels through the raw storage, with the frame as the
        // slowest index. Frame 1 gets 11 to 14 and frame 3 gets 31 to 34, hence the maxima 14 and
        // 34 in the listing.
        for (int i = 1; i <= 4; ++i) n.counts.data()[(f - 1) * 4 + i - 1] = f * 10 + i;
    }
    // Six digits don't fit the 5-character field of the maximum, so frame 2 must show five
    // asterisks instead of a widened or cut number.
    n.counts(2, 1, 2) = 123456;
    const std::string text = Listing(n);
    EXPECT_NE(text.find("           Numor: 123456\n Instrument_Name: k21\n"), std::string::npos) << text;
    EXPECT_NE(text.find("        Filename: scan.nxs\n"), std::string::npos);
    EXPECT_NE(text.find("       Scan_Type: omega\n          Source: \n           Manip:        2\n"
                        "              Nz:        2\n              Nx:        2\n         Nframes:        3\n"
                        "      Wavelength:  1.17750\n      f-coupling:    0.500\n       Mag.Field:   -1.250\n"
                        "             hkl: ( 1.00-2.0010.50)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("     Temperature:  300.125\n      Scan_start:   10.000\n       Scan_step:    0.100\n"
                        "      Scan_width:    0.200\n"),
              std::string::npos)
        << text;
    // From the flags on, the text is compared in full. The headings say "First 5 values" although
    // three frames give three values. The angles take one line per frame, with the eight angles
    // across.
    const std::string want = std::string(Flags_Header) +
                             "        F        F        F        F        T        F        T        F        F"
                             "        F        F        F        T        F\n"
                             "\n"
                             "       UB-matrix: \n"
                             "                0.100000      0.000000      0.000000\n"
                             "                0.000000     -0.200000      0.000000\n"
                             "                0.000000      0.000000     12.345678\n"
                             "  First 5 values of Monitor:\n"
                             "     1000.13     2000.13     3000.13\n"
                             "  First 5 values of Time:\n"
                             "      0.5000      1.0000      1.5000\n"
                             "  First 5 values of Total_Counts:\n"
                             "     77.0000    154.0000    231.0000\n"
                             "  First 5 values List of values of Angles:\n"
                             "     10.1000     20.1000     30.1000     40.1000     50.1000     60.1000     70.1000"
                             "     80.1000\n"
                             "     10.2000     20.2000     30.2000     40.2000     50.2000     60.2000     70.2000"
                             "     80.2000\n"
                             "     10.3000     20.3000     30.3000     40.3000     50.3000     60.3000     70.3000"
                             "     80.3000\n"
                             "  Max-values of counts of the first 3 frames\n"
                             "   Frame #    1  MaxVal (counts(:,:)) =   14\n"
                             "   Frame #    2  MaxVal (counts(:,:)) =*****\n"
                             "   Frame #    3  MaxVal (counts(:,:)) =   34\n"
                             "   ------------------------------------------ \n"
                             "\n";
    EXPECT_EQ(Tail(text, Flags_Header), want);
}

TEST(NexusDisplay, OneFrameZeroFramesAndVirtualDetector) {
    NEXUS_TYPE one;
    vtlo::INITIALIZE_NEXUS(one, {1, 1, 1});
    one.monitor(1) = 5;
    // The largest count that still fits the 5-character field, the counterpart of the asterisks in
    // ThreeFrames. With a single frame the headings change to "First value".
    one.counts(1, 1, 1) = 99999;
    EXPECT_EQ(Tail(Listing(one), "  First"),
              "  First value of Monitor:\n"
              "        5.00\n"
              "  First value of Time:\n"
              "      0.0000\n"
              "  First value of Total_Counts:\n"
              "      0.0000\n"
              "  First value List of values of Angles:\n"
              "      0.0000      0.0000      0.0000      0.0000      0.0000      0.0000      0.0000      0.0000\n"
              "  Max-values of counts of the first 1 frames\n"
              "   Frame #    1  MaxVal (counts(:,:)) =99999\n"
              "   ------------------------------------------ \n\n");

    NEXUS_TYPE none;
    // Zero frames is not the same as unallocated: the headings still appear. Monitor, time and
    // total counts each leave an empty line, while the angles, written one line per frame, leave
    // none.
    vtlo::INITIALIZE_NEXUS(none, {2, 2, 0});
    EXPECT_EQ(Tail(Listing(none), "  First"),
              "  First 5 values of Monitor:\n\n"
              "  First 5 values of Time:\n\n"
              "  First 5 values of Total_Counts:\n\n"
              "  First 5 values List of values of Angles:\n"
              "  Max-values of counts of the first 0 frames\n"
              "   ------------------------------------------ \n\n");

    // a virtual detector of 3 frames holds one monitor value and no time
    NEXUS_TYPE v;
    // Initialized without sizes and then filled by hand, so that timef and total_counts stay
    // unallocated while nframes is 3.
    vtlo::INITIALIZE_NEXUS(v);
    v.nz = 2;
    v.nx = 1;
    v.nframes = 3;
    v.is_virtual = v.is_monitor = true;
    v.counts.allocate({2, 1, 3});
    v.angles.allocate({8, 3});
    for (int f = 1; f <= 3; ++f) v.angles(4, f) = 35.5f;
    // One element against three frames. The listing has to stop at the array's own size and not at
    // nframes, while the heading still reads "First 5 values".
    v.monitor.allocate({1});
    v.monitor(1) = 123.5f;
    EXPECT_EQ(Tail(Listing(v), "  First"),
              "  First 5 values of Monitor:\n"
              "      123.50\n"
              "  => Timef not allocated!\n"
              "  => Total_Counts not allocated!\n"
              "  First 5 values List of values of Angles:\n"
              "      0.0000      0.0000      0.0000     35.5000      0.0000      0.0000      0.0000      0.0000\n"
              "      0.0000      0.0000      0.0000     35.5000      0.0000      0.0000      0.0000      0.0000\n"
              "      0.0000      0.0000      0.0000     35.5000      0.0000      0.0000      0.0000      0.0000\n"
              "  Max-values of counts of the first 3 frames\n"
              "   Frame #    1  MaxVal (counts(:,:)) =    0\n"
              "   Frame #    2  MaxVal (counts(:,:)) =    0\n"
              "   Frame #    3  MaxVal (counts(:,:)) =    0\n"
              "   ------------------------------------------ \n\n");
}

// ---------------------------------------------------------------------------
// NEXUS_TO_POWDER_NUMOR

NEXUS_TYPE Powder_Scan(const std::string& instrument, int nz, int nx, int nf) {
    // A scan record with known start, step and width for the conversion tests. npixels is set here
    // because INITIALIZE_NEXUS leaves it at 0. Flags, motors and scan type are left to the caller.
    NEXUS_TYPE n;
    vtlo::INITIALIZE_NEXUS(n, {nz, nx, nf});
    n.npixels = nz * nx;
    n.instrument_name = instrument;
    n.scan_start = 10;
    n.scan_step = 0.5f;
    n.scan_width = 7;
    return n;
}

TEST(NexusPowder, DetectorAxis) {
    // The input sizes and scan start, with the expected first angle, step and last angle. The last
    // angle is start + (nz * nx - 1) * step: for d19, 10 + 99 * 0.5 = 59.5.
    struct Row {
        const char* instrument;
        int nz, nx;
        float start;
        std::array<float, 3> scans;
    };
    // k2e has its own start of 0.77 and ignores the scan's 10, with or without a leading blank in
    // the name; k24 keeps the scan's start. Both get a step of 0.1 here in place of the scan's
    // 0.5. The two k2e rows split 1280 pixels differently and must give the same axis, since the
    // product nz * nx counts.
    const Row rows[] = {
        {"k2e", 1280, 1, 10.0f, {0.77f, 0.1f, 128.67f}},
        {" k2e", 640, 2, 10.0f, {0.77f, 0.1f, 128.67f}},
        {"K2E", 1280, 1, 10.0f, {10.0f, 0.5f, 649.5f}},  // case matters: another instrument
        {"k24", 1600, 1, 3.0f, {3.0f, 0.1f, 162.9f}},
        {"d19", 10, 10, 10.0f, {10.0f, 0.5f, 59.5f}},
    };
    for (const Row& r : rows) {
        NEXUS_TYPE n = Powder_Scan(r.instrument, r.nz, r.nx, 1);
        n.scan_start = r.start;
        const vtlo::POWDER_NUMOR_TYPE p = vtlo::NEXUS_TO_POWDER_NUMOR(n);
        // 0.1 and 0.77 have no exact float value, so the computed end of the axis is compared with
        // a tolerance.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.scans[i], r.scans[i], 2e-4f) << r.instrument << " " << i;
    }
}

TEST(NexusPowder, HeaderTotalsAnglesAndRows) {
    NEXUS_TYPE n = Powder_Scan("  k2e", 2, 3, 2);
    n.numor = 4321;
    n.manip = 2;
    n.wave = 2.52f;
    n.setp_temp = 1.5f;
    n.reg_temp = 2.5f;
    n.temperature = 3.5f;
    n.magnetic_field = 4.5f;
    // The header joins user, local contact and end time, the user without trailing blanks. Here
    // that is 13 + 3 characters followed by the first 16 of the end time, 32 in total, which is
    // why the time breaks off at "12:0".
    n.user = "Alice Liddell  ";
    n.local_contact = "Bob";
    n.end_time = "19-Dec-2026 12:00:00 and more text";
    n.experiment_id = "EXP-1  ";
    n.scan_type = "omega";
    n.geometry = "NB";
    n.nmotors = 2;
    // The two frames tell a mean from a sum: the monitor of the result is (100 + 300) / 2 = 200,
    // while the times add up to 1 + 2 = 3.
    n.monitor(1) = 100;
    n.monitor(2) = 300;
    n.timef(1) = 1;
    n.timef(2) = 2;
    n.total_counts(1) = 7;
    n.total_counts(2) = 8;
    n.is_monitor = n.is_timef = n.is_total_counts = true;
    // Angle r averages to 10 * r + 1.5 over the two frames, so an expected value reveals which
    // angle it came from: 11.5 is angle 1, 31.5 is angle 3 and 81.5 is angle 8. Angles whose flag
    // is off come out as 0, even though the array holds values for them.
    for (int f = 1; f <= 2; ++f)
        for (int r = 1; r <= 8; ++r) n.angles(r, f) = 10.0f * r + f;
    n.is_phi = n.is_omega = n.is_canne = n.is_gamma = n.is_tth = true;  // psi off, 2theta before gamma
    for (int i = 0; i < 12; ++i) n.counts.data()[i] = 100 + i;
    const vtlo::POWDER_NUMOR_TYPE p = vtlo::NEXUS_TO_POWDER_NUMOR(n);
    EXPECT_EQ(p.numor, 4321);
    EXPECT_EQ(p.manip, 2);
    EXPECT_EQ(p.calc_type, 1);
    EXPECT_EQ(p.title, "EXP-1");
    EXPECT_EQ(p.header, "Alice LiddellBob19-Dec-2026 12:0");
    EXPECT_EQ(p.instrument, "k2e");
    EXPECT_EQ(p.scan_type, "omega");
    EXPECT_EQ(p.wave, 2.52f);
    EXPECT_EQ(p.conditions, (std::array<float, 5>{1.5f, 2.5f, 3.5f, 0.0f, 4.5f}));
    EXPECT_EQ(p.monitor, 200.0f);
    EXPECT_EQ(p.time, 3.0f);
    EXPECT_EQ(p.angles, (std::array<float, 5>{11.5f, 0.0f, 31.5f, 81.5f, 0.0f}));
    // Each column is a frame. Rows 1 to 3 hold time, monitor and total counts, and the motor
    // angles follow. With two motors that makes five rows.
    ASSERT_EQ(p.tmc_ang.rows(), 5);
    ASSERT_EQ(p.tmc_ang.cols(), 2);
    for (int f = 1; f <= 2; ++f) {
        EXPECT_EQ(p.tmc_ang(1, f), n.timef(f));
        EXPECT_EQ(p.tmc_ang(2, f), n.monitor(f));
        EXPECT_EQ(p.tmc_ang(3, f), n.total_counts(f));
        EXPECT_EQ(p.tmc_ang(4, f), n.angles(3, f));  // omega
        EXPECT_EQ(p.tmc_ang(5, f), n.angles(4, f));  // gamma
    }
    // Each frame's 2 x 3 pixels become one column of six, z running fastest: z = 1, x = 3 lands in
    // row (3 - 1) * 2 + 1 = 5.
    ASSERT_EQ(p.counts.rows(), 6);
    for (int f = 1; f <= 2; ++f)
        for (int x = 1; x <= 3; ++x)
            for (int z = 1; z <= 2; ++z) EXPECT_EQ(p.counts((x - 1) * 2 + z, f), float(n.counts(z, x, f)));

    // canne with two motors; gamma alone without 2theta
    n.scan_type = "canne";
    // Without the 2theta flag the fourth mean angle falls back to gamma, angle 4: (41 + 42) / 2 =
    // 41.5. The changed scan type moves row 4 to angle 6, while row 5 stays gamma. The geometry
    // "4C" gives calc_type 0, where "NB" gave 1.
    n.is_tth = false;
    n.geometry = "4C";
    const vtlo::POWDER_NUMOR_TYPE q = vtlo::NEXUS_TO_POWDER_NUMOR(n);
    EXPECT_EQ(q.calc_type, 0);
    EXPECT_EQ(q.angles[3], 41.5f);
    EXPECT_EQ(q.tmc_ang(4, 2), n.angles(6, 2));
    EXPECT_EQ(q.tmc_ang(5, 2), n.angles(4, 2));
}

TEST(NexusPowder, RowsByScanTypeAndMissingArrays) {
    // nmotors 0: four rows, row 4 still follows scan_type
    NEXUS_TYPE n = Powder_Scan("k24", 1, 4, 3);
    // Only angle 7 is filled, so row 4 can match for "nu" only if the scan type picks that angle.
    for (int f = 1; f <= 3; ++f) n.angles(7, f) = 5.0f * f;
    n.scan_type = "nu";
    vtlo::POWDER_NUMOR_TYPE p = vtlo::NEXUS_TO_POWDER_NUMOR(n);
    ASSERT_EQ(p.tmc_ang.rows(), 4);
    for (int f = 1; f <= 3; ++f) EXPECT_EQ(p.tmc_ang(4, f), 5.0f * f);
    // A scan type that selects no angle gives a row of zeros and not a missing row.
    n.scan_type = "theta";
    p = vtlo::NEXUS_TO_POWDER_NUMOR(n);
    for (int f = 1; f <= 3; ++f) EXPECT_EQ(p.tmc_ang(4, f), 0.0f);

    // a virtual detector: one monitor value for three frames, no time
    NEXUS_TYPE v = Powder_Scan("d19", 2, 2, 3);
    // Replaces the three-frame monitor that Powder_Scan set up by a single value.
    v.monitor.allocate({1});
    v.monitor(1) = 90;
    v.is_monitor = v.is_timef = true;  // flags that claim more than the arrays hold
    v.timef.release();
    p = vtlo::NEXUS_TO_POWDER_NUMOR(v);
    EXPECT_EQ(p.tmc_ang(2, 1), 90.0f);
    EXPECT_EQ(p.tmc_ang(2, 2), 0.0f);
    // The sum is divided by the number of frames and not by the number of monitor values: 90 / 3 =
    // 30. Frames past the end of the array read as 0, and the released timef gives a time of 0
    // despite its flag.
    EXPECT_EQ(p.monitor, 30.0f);
    EXPECT_EQ(p.time, 0.0f);

    // without frames: nothing per frame, totals 0
    NEXUS_TYPE none = Powder_Scan("k2e", 4, 2, 0);
    // The flags ask for means over zero frames; the result must be 0 and not the outcome of a
    // division by zero.
    none.is_monitor = none.is_phi = true;
    p = vtlo::NEXUS_TO_POWDER_NUMOR(none);
    EXPECT_TRUE(p.tmc_ang.empty());
    EXPECT_TRUE(p.counts.empty());
    EXPECT_EQ(p.monitor, 0.0f);
    EXPECT_EQ(p.time, 0.0f);
    EXPECT_EQ(p.angles[0], 0.0f);

    // without pixels: the step stays the scan's
    NEXUS_TYPE flat = Powder_Scan("k2e", 0, 3, 2);
    // With nz = 0 there are no pixels to spread an axis over. The fixed start of k2e still
    // applies, but its step of 0.1 does not, so the scan's 0.5 remains. For k24 both start and
    // step are then the scan's.
    p = vtlo::NEXUS_TO_POWDER_NUMOR(flat);
    EXPECT_EQ(p.scans[0], 0.77f);
    EXPECT_EQ(p.scans[1], 0.5f);
    EXPECT_TRUE(p.counts.empty());
    flat.instrument_name = "k24";
    p = vtlo::NEXUS_TO_POWDER_NUMOR(flat);
    EXPECT_EQ(p.scans[0], 10.0f);
    EXPECT_EQ(p.scans[1], 0.5f);
}

}  // namespace
