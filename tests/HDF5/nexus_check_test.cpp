// The scan check (Nexus_Scan_Check) on records made here, as a reader leaves
// them: each case changes one thing of a good scan and asks for one use;
// the verdict is compared whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "HDF5/nexus_mod.h"

namespace {

using vtlo::NEXUS_TYPE;
using vtlo::Nexus_Norm;
using vtlo::Nexus_Scan_Use;

// The expected texts are put together from these two paths, the same ones Good stores in the
// record. A change here therefore moves both sides of the comparison together.
const char* const Data = "entry0/data_scan/scanned_variables/data";
const char* const Counts = "entry0/data_scan/detector_data/data";
// Placed in a value that is used, it must bring a refusal; placed in one the asked use leaves out,
// it must pass unnoticed. The pairs of cases with and without use rest on this.
const float Nan = std::numeric_limits<float>::quiet_NaN();

// An omega scan of 3 rows, 4 columns and 5 frames (or nf) as the reader
// leaves it: omega, gamma, nu, monitor and time from the table, chi and phi
// fixed.
NEXUS_TYPE Good(int nf = 5) {
    NEXUS_TYPE n;
    // The record has the row z first and the frame last, so counts(2, 3, 4) is z = 2, x = 3 of
    // frame 4, all numbered from 1.
    vtlo::INITIALIZE_NEXUS(n, {3, 4, nf});
    n.filename = "s1.nxs";
    n.wave = 1.2f;
    n.geometry = "NB";
    // These flags say which quantities the scan has. Cases that take the monitor or the time away
    // clear the flag and release its array together, so that the record stays in agreement with
    // itself.
    n.is_monitor = n.is_timef = n.is_omega = n.is_gamma = n.is_nu = n.is_chi = n.is_phi = true;
    // The 60 values of a 5-frame scan run from 0 to 59. None is negative and no frame adds up to
    // 0, so the counts alone give neither a refusal nor a note.
    for (int64_t i = 0; i < static_cast<int64_t>(n.counts.size()); ++i) n.counts.data()[i] = static_cast<int32_t>(i);
    for (int f = 1; f <= nf; ++f) {
        // Five frames go from 11 to 15, a step of (15 - 11) / 4 = 1. Frame 3 belongs at 13 and may
        // be off by a quarter step, so the cases with 13.3 and 13.2 fall on either side of 0.25.
        n.angles(3, f) = 10.0f + static_cast<float>(f);
        // Gamma stands still at 35, which the cases on unmoving rows use: 35.02 is more than 0.01
        // away from the first frame and is refused, 35.005 is not.
        n.angles(4, f) = 35.0f;
        n.angles(2, f) = 45.0f;
        // With 1000 in the frames, 1 % of the median is 10. A case that lowers one monitor below
        // 10 must expect a note even when it is about something else, as the one with 1.5 and a
        // time of nan does.
        n.monitor(f) = 1000.0f;
        n.timef(f) = 2.0f;
    }
    vtlo::Nexus_Read_Facts& r = n.read_facts;
    r.counts_path = Counts;
    // The extents are in the order of the file, frames first, the reverse of the record's own (z,
    // x, frame). The messages print them in this order, (5, 4, 3).
    r.counts_dims = {static_cast<uint64_t>(nf), 4, 3};
    // Kept apart from the frames of the counts, so that a case can make the two differ: with 7
    // here, the expected shape in the message starts with 7 while the counts still have 5.
    r.table_frames = nf;
    // The index here is one below the row in n.angles: angles[2] describes row 3, omega. The entry
    // holds the path, the number of the variable in the table and the name, which a message joins
    // as "omega (variable 1)".
    r.angles[2] = {Data, 1, "omega"};
    r.angles[3] = {Data, 2, "gamma"};
    r.angles[6] = {Data, 3, "nu"};
    // Number 0 means a dataset outside the table. One value then stands for all frames, and a
    // message on chi names neither a variable nor a frame. Rows without an entry, such as 2theta,
    // are reported as what "the scan gives".
    r.angles[1] = {"entry0/instrument/chi/value", 0, "chi"};
    r.monitor = {Data, 4, "monitor1"};
    r.time = {Data, 5, "acquisitionspy"};
    // The value "0" goes with the geometry "NB" set above. A case for an unknown mode has to
    // change both, since the verdict depends on the geometry and the message quotes the value.
    r.mode_path = "entry0/instrument/SingleCrystalSettings/mode";
    r.mode_value = "0";
    // The case of a wavelength that is not in the file clears this path along with the value, and
    // the refusal then says "not found" instead of quoting what the dataset gives.
    r.wave_path = "entry0/wavelength";
    return n;
}

// Everything a single-crystal program takes of the scan.
Nexus_Scan_Use All() {
    Nexus_Scan_Use u;
    // Rows 5 and 8 are left out. The 2theta case therefore has to ask for row 8 itself before its
    // 361 can be refused.
    u.rows = vtlo::Nexus_Rows({1, 2, 3, 4, 6, 7});
    // The time is taken only when there is no monitor, or when the monitor is at or below a floor.
    // No floor is set here, so in most cases a bad time goes unnoticed while the monitor is
    // present.
    u.norm = Nexus_Norm::Monitor_Or_Time;
    u.wavelength = u.geometry = true;
    // These two agree with the extents of Good, so the shape test passes unless a case changes one
    // side.
    u.nz = 3;
    u.nx = 4;
    return u;
}

// A case starts from a good scan and a full use, and each of its two functions may change one of
// them. The rest is the verdict expected: a refusal, or an empty one with the notes.
struct Case {
    const char* what;
    // May also replace the whole record, as the cases with another number of frames do by
    // assigning a new Good.
    std::function<void(NEXUS_TYPE&)> spoil;
    std::function<void(Nexus_Scan_Use&)> use;
    std::string refusal;  // "" when the scan is taken
    // Compared as a list, so the number of notes and their order count as well as their texts.
    std::vector<std::string> notes;
};

// The name in the prefix is the record's filename, unless the use gives a scan_name: the last case
// sets "mine" and expects "Scan mine: " instead.
const std::string S = "Scan s1.nxs: ";

// The note of one frame's monitor far below the others' 1000.
std::string Low_Monitor(const std::string& value, int frame) {
    // Holds for one changed frame among the five of Good. Four monitors of 1000 remain, so the
    // median stays 1000 whatever the fifth is.
    return S + Data + " gives monitor1 (variable 4) " + value + " in frame " + std::to_string(frame) +
           ", below 1 % of the scan's median monitor 1000: taken as measured";
}

TEST(NexusScanCheck, Cases) {
    // Generic, so that the same function fits both the change of the record and the change of the
    // use.
    auto none = [](auto&) {};
    // an omega scan of three frames, its middle one at omega2; its axis stepped
    auto three_frames = [](float omega2) {
        // The value is captured by copy because the returned function is called later, when the
        // outer call and its parameter are gone.
        return [omega2](NEXUS_TYPE& n) {
            // The new record overwrites everything, so it must come before the other two
            // assignments.
            n = Good(3);
            n.scan_type = "omega";
            // The ends stay at 11 and 13, so the step is 1 and the middle frame belongs at 12. A
            // value of 12.5 is off by 0.5 and refused; 12.2 is off by 0.2 and passes the quarter
            // step.
            n.angles(3, 2) = omega2;
        };
    };
    auto steps = [](Nexus_Scan_Use& u) { u.scanned_axis_steps = true; };
    // Many cases come in pairs on the two sides of a limit: 9999 is refused as omega and -1080
    // taken, 100.5 is refused as wavelength and 100 taken. Whoever moves a limit has to move both,
    // and the limit quoted in the message with them.
    const std::vector<Case> cases = {
        {"good", none, none, "", {}},
        {"rows of no source are zeros and taken", none, [](auto& u) { u.rows = vtlo::Nexus_Rows({1, 5, 6, 8}); }, "",
         {}},
        {"no counts", [](auto& n) { n.counts.release(); }, none, S + "no counts", {}},
        {"columns differ", none, [](auto& u) { u.nx = 5; },
         S + Counts + " has the shape (5, 4, 3), not the instrument's (5, 5, 3) (frames, x, z)", {}},
        // the table's frames stand in the shape expected of counts stored in another order
        {"rows differ, frames of the table", [](auto& n) { n.read_facts.table_frames = 7; },
         [](auto& u) { u.nx = 0; u.nz = 6; },
         S + Counts + " has the shape (5, 4, 3), not the instrument's (7, nx, 6) (frames, x, z)", {}},
        {"a detector's size", none, [](auto& u) { u.nz = 2; u.size_of = "the detector's"; },
         S + Counts + " has the shape (5, 4, 3), not the detector's (5, 4, 2) (frames, x, z)", {}},
        {"frames used beyond the scan's", none, [](auto& u) { u.frames = 6; },
         S + Counts + " has the shape (5, 4, 3): 5 frames, not the 6 used", {}},
        {"a count below 0", [](auto& n) { n.counts(2, 3, 4) = -7; n.counts(1, 1, 5) = -1; }, none,
         S + Counts + " holds -7 counts at pixel z = 2, x = 3 of frame 4, below 0 (2 such pixels)", {}},
        // a program of the angles alone looks at no count, and says nothing of counts as reals
        {"counts not used",
         [](auto& n) {
             // A negative count would be refused and the rounded values below noted if the counts
             // were used. With counts switched off both have to stay silent.
             n.counts(2, 3, 4) = -7;
             n.read_facts.rounded = 3;
         },
         [](auto& u) { u.counts = false; }, "", {}},
        {"counts not used, but no frames",
         [](auto& n) {
             // The frame number, the array and the file's extents are all set to no frames, so
             // that the refusal rests on the empty scan and not on a disagreement between them. It
             // comes even though the counts are not used.
             n.nframes = 0;
             n.counts.allocate({3, 4, 0});
             n.read_facts.counts_dims = {0, 4, 3};
         },
         [](auto& u) { u.counts = false; }, S + Counts + " has the shape (0, 4, 3): no frames", {}},
        {"a table that could not be read",
         [](auto& n) { n.read_facts.table_note = std::string(Data) + " in s1.nxs: extents 5 x 6"; }, none,
         S + "no angles (no scanned variables: " + Data + " in s1.nxs: extents 5 x 6)", {}},
        {"the same, no angle used",
         [](auto& n) { n.read_facts.table_note = std::string(Data) + " in s1.nxs: extents 5 x 6"; },
         [](auto& u) { u.rows = {}; }, "", {}},
        {"omega nan in frame 5", [](auto& n) { n.angles(3, 5) = Nan; }, none,
         S + Data + " gives omega (variable 1) nan in frame 5, not a finite angle", {}},
        {"a fixed chi of inf", [](auto& n) { for (int f = 1; f <= 5; ++f) n.angles(2, f) = INFINITY; }, none,
         S + "entry0/instrument/chi/value gives chi inf, not a finite angle", {}},
        // a dataset of its own with a value a frame (a ZEBRA motor) names the frame
        {"rotation_angle nan in frame 2",
         [](auto& n) {
             n.angles(3, 2) = Nan;
             // The last member marks a dataset outside the table that has its own value for each
             // frame. That is why this message names frame 2, where the fixed chi above names
             // none, and why neither gives a variable number.
             n.read_facts.angles[2] = {"entry1/sample/rotation_angle", 0, "omega", true};
         },
         none, S + "entry1/sample/rotation_angle gives omega nan in frame 2, not a finite angle", {}},
        {"gamma nan in a frame not used", [](auto& n) { n.angles(4, 3) = Nan; }, [](auto& u) { u.frames = 2; }, "",
         {}},
        // finite values no instrument writes: a sample angle beyond three
        // turns, a detector's angle beyond one, a tilt beyond a quarter
        {"omega 9999 in frame 3", [](auto& n) { n.angles(3, 3) = 9999.0f; }, none,
         S + Data + " gives omega (variable 1) 9999 in frame 3, not an angle within three turns (-1080 to 1080)", {}},
        {"omega -1080, three turns", [](auto& n) { n.angles(3, 3) = -1080.0f; }, none, "", {}},
        {"a fixed chi of 2000", [](auto& n) { for (int f = 1; f <= 5; ++f) n.angles(2, f) = 2000.0f; }, none,
         S + "entry0/instrument/chi/value gives chi 2000, not an angle within three turns (-1080 to 1080)", {}},
        {"gamma 1e30 in frame 5", [](auto& n) { n.angles(4, 5) = 1e30f; }, none,
         S + Data + " gives gamma (variable 2) 1e+30 in frame 5, not an angle a detector takes (-360 to 360)", {}},
        {"gamma -360, a turn", [](auto& n) { for (int f = 1; f <= 5; ++f) n.angles(4, f) = -360.0f; }, none, "", {}},
        {"2theta 361", [](auto& n) { n.angles(8, 1) = 361.0f; }, [](auto& u) { u.rows = vtlo::Nexus_Rows({8}); },
         S + "the scan gives 2theta 361 in frame 1, not an angle a detector takes (-360 to 360)", {}},
        {"nu 90.5", [](auto& n) { n.angles(7, 2) = 90.5f; }, none,
         S + Data + " gives nu (variable 3) 90.5 in frame 2, not an angle a detector takes (-90 to 90)", {}},
        {"gamma 9999 in a row not used", [](auto& n) { n.angles(4, 2) = 9999.0f; },
         [](auto& u) { u.rows = vtlo::Nexus_Rows({3}); }, "", {}},
        // the scanned axis steps as a program that places frames by the
        // first frame and the step takes it: each frame within a quarter of
        // a step of its place
        {"omega of frame 3 a third of a step off",
         [](auto& n) { n.scan_type = "omega"; n.angles(3, 3) = 13.3f; }, [](auto& u) { u.scanned_axis_steps = true; },
         S + Data + " gives omega (variable 1) 13.3 in frame 3, not within a quarter step of 11 + 2 x 1 = 13", {}},
        {"omega of frame 3 a fifth of a step off",
         [](auto& n) { n.scan_type = "omega"; n.angles(3, 3) = 13.2f; }, [](auto& u) { u.scanned_axis_steps = true; },
         "", {}},
        {"a frame stored twice",
         [](auto& n) {
             n.scan_type = "omega";
             // The step is (14 - 11) / 4 = 0.75, which puts frame 2 at 11.75. Its 12 is off by
             // 0.25, more than a quarter step of 0.1875. Frame 3 is further off, 12 against 12.5,
             // but the first frame out of place is the one reported.
             const float omega[5] = {11, 12, 12, 13, 14};
             for (int f = 1; f <= 5; ++f) n.angles(3, f) = omega[f - 1];
         },
         [](auto& u) { u.scanned_axis_steps = true; },
         S + Data + " gives omega (variable 1) 12 in frame 2, not within a quarter step of 11 + 1 x 0.75 = 11.75", {}},
        {"uneven, the step not used", [](auto& n) { n.scan_type = "omega"; n.angles(3, 3) = 13.3f; }, none, "", {}},
        // the canne scan's row, with nothing logged there, stands still
        {"a canne scan's axis", [](auto& n) { n.scan_type = "canne"; n.angles(3, 3) = 13.3f; },
         [](auto& u) { u.scanned_axis_steps = true; }, "", {}},
        {"a scan of no type", [](auto& n) { n.angles(3, 3) = 13.3f; }, [](auto& u) { u.scanned_axis_steps = true; },
         "", {}},
        // a row that does not move: each frame within 0.01 of the first
        {"gamma standing, 0.02 off in frame 4", [](auto& n) { n.angles(4, 4) = 35.02f; },
         [](auto& u) { u.steps = vtlo::Nexus_Rows({4}); },
         S + Data + " gives gamma (variable 2) 35.02 in frame 4, not within 0.01 of 35, the first frame's (it does "
             "not move)", {}},
        {"gamma standing, 0.005 off in frame 4", [](auto& n) { n.angles(4, 4) = 35.005f; },
         [](auto& u) { u.steps = vtlo::Nexus_Rows({4}); }, "", {}},
        {"a fixed chi stands for every frame", none, [](auto& u) { u.steps = vtlo::Nexus_Rows({2}); }, "", {}},
        {"monitor 0 in frame 2", [](auto& n) { n.monitor(2) = 0.0f; }, none,
         S + Data + " gives monitor1 (variable 4) 0 in frame 2, not a monitor above 0", {}},
        {"monitor negative, monitor alone", [](auto& n) { n.monitor(1) = -5.0f; },
         [](auto& u) { u.norm = Nexus_Norm::Monitor; },
         S + Data + " gives monitor1 (variable 4) -5 in frame 1, not a monitor above 0", {}},
        {"monitor not used", [](auto& n) { n.monitor(1) = Nan; }, [](auto& u) { u.norm = Nexus_Norm::None; }, "", {}},
        // monitors whose normalisation no result holds
        {"monitor 3e38 in every frame", [](auto& n) { for (int f = 1; f <= 5; ++f) n.monitor(f) = 3e38f; }, none,
         S + Data + " gives monitor1 (variable 4) 3e+38 in frame 1, not a monitor of at most 1e15", {}},
        {"monitor 1e15", [](auto& n) { n.monitor(3) = 1e15f; }, none, "", {}},
        {"monitor 1e-30 in frame 2, monitor alone", [](auto& n) { n.monitor(2) = 1e-30f; },
         [](auto& u) { u.norm = Nexus_Norm::Monitor; },
         S + Data + " gives monitor1 (variable 4) 1e-30 in frame 2, not a monitor of at least 0.001", {}},
        {"monitor 0.001, monitor alone", [](auto& n) { n.monitor(2) = 0.001f; },
         [](auto& u) { u.norm = Nexus_Norm::Monitor; }, "", {Low_Monitor("0.001", 2)}},
        // at or below the floor the time stands for it, and the time is one
        {"monitor 1e-30 in every frame, the time for it",
         [](auto& n) { for (int f = 1; f <= 5; ++f) n.monitor(f) = 1e-30f; }, [](auto& u) { u.monitor_floor = 1.0f; },
         "", {}},
        {"monitor 1e-30 with the time, of no floor", [](auto& n) { n.monitor(2) = 1e-30f; }, none,
         S + Data + " gives monitor1 (variable 4) 1e-30 in frame 2, not a monitor of at least 0.001", {}},
        {"time 1e-30 standing for the monitor",
         [](auto& n) { n.monitor(1) = 0.5f; n.timef(3) = 1e-30f; }, [](auto& u) { u.monitor_floor = 1.0f; },
         S + Data + " gives acquisitionspy (variable 5) 1e-30 in frame 3, not a counting time of at least 1e-6 s, "
             "and the time stands for the monitor at or below 1 (monitor1 (variable 4) 0.5 in frame 1)", {}},
        {"time 1e8, the time alone", [](auto& n) { n.timef(5) = 1e8f; }, [](auto& u) { u.norm = Nexus_Norm::Time; },
         S + Data + " gives acquisitionspy (variable 5) 1e+08 in frame 5, not a counting time of at most 1e7 s", {}},
        {"no monitor: the time, 0 in frame 3",
         [](auto& n) { n.is_monitor = false; n.monitor.release(); n.timef(3) = 0.0f; }, none,
         S + Data + " gives acquisitionspy (variable 5) 0 in frame 3, not a counting time above 0", {}},
        // a monitor at or below the floor is stood for by the time, which
        // must then be one too; above it, or without a floor, the time is
        // not looked at
        {"a monitor at the floor: the time nan in frame 4",
         [](auto& n) { n.monitor(2) = 1.0f; n.timef(4) = Nan; }, [](auto& u) { u.monitor_floor = 1.0f; },
         S + Data + " gives acquisitionspy (variable 5) nan in frame 4, not a counting time above 0, and the time "
             "stands for the monitor at or below 1 (monitor1 (variable 4) 1 in frame 2)", {}},
        {"a monitor below the floor, no time",
         [](auto& n) { n.monitor(5) = 0.5f; n.is_timef = false; n.timef.release(); },
         [](auto& u) { u.monitor_floor = 1.0f; },
         S + Data + " gives monitor1 (variable 4) 0.5 in frame 5, not a monitor above 1, and the counting time that "
             "stands for such a monitor is not there (entry0/data_scan/scanned_variables/variables_names/name holds "
             "no acquisitionspy)", {}},
        {"a monitor above the floor, the time nan", [](auto& n) { n.monitor(2) = 1.5f; n.timef(4) = Nan; },
         [](auto& u) { u.monitor_floor = 1.0f; }, "", {Low_Monitor("1.5", 2)}},
        {"a monitor of 0.5 without a floor, the time nan", [](auto& n) { n.monitor(2) = 0.5f; n.timef(4) = Nan; },
         none, "", {Low_Monitor("0.5", 2)}},
        {"a monitor below the floor, monitor alone", [](auto& n) { n.monitor(2) = 0.5f; n.timef(4) = Nan; },
         [](auto& u) { u.norm = Nexus_Norm::Monitor; u.monitor_floor = 1.0f; }, "", {Low_Monitor("0.5", 2)}},
        {"the time alone, nan in frame 4", [](auto& n) { n.timef(4) = Nan; n.monitor(4) = 0.0f; },
         [](auto& u) { u.norm = Nexus_Norm::Time; },
         S + Data + " gives acquisitionspy (variable 5) nan in frame 4, not a counting time above 0", {}},
        {"the time alone, none", [](auto& n) { n.is_timef = false; n.timef.release(); },
         [](auto& u) { u.norm = Nexus_Norm::Time; },
         S + "no counting time (entry0/data_scan/scanned_variables/variables_names/name holds no acquisitionspy)",
         {}},
        {"neither monitor nor time",
         [](auto& n) { n.is_monitor = n.is_timef = false; n.monitor.release(); n.timef.release(); }, none,
         S + "Neither monitor nor time found (entry0/data_scan/scanned_variables/variables_names/name holds no "
             "monitor1 or monitor_1 nor acquisitionspy)", {}},
        {"no monitor, monitor alone", [](auto& n) { n.is_monitor = false; n.monitor.release(); },
         [](auto& u) { u.norm = Nexus_Norm::Monitor; },
         S + "no monitor (entry0/data_scan/scanned_variables/variables_names/name holds no monitor1 or monitor_1)", {}},
        // a virtual detector: one monitor value for every frame, fixed angles, no table
        {"a virtual detector's monitor",
         [](auto& n) {
             // This mark is what lets the missing table pass: for an ordinary scan with angles in
             // use, a table_note alone brings the refusal "no angles".
             n.is_virtual = true;
             n.read_facts.table_note = std::string(Data) + " not found in s1.nxs";
             // One value only, for the five frames of the scan, so the check has to read it as
             // common to all of them and not look for a second.
             n.monitor.allocate({1});
             n.monitor(1) = 0.0f;
             // No variable number and no mark of a value for each frame, so the message gives the
             // monitor as 0 without naming a frame.
             n.read_facts.monitor = {"entry0/monitor_norm", 0, "monitor"};
         },
         none, S + "entry0/monitor_norm gives monitor 0, not a monitor above 0", {}},
        {"wavelength 1e-45", [](auto& n) { n.wave = 1e-45f; }, none,
         S + "entry0/wavelength gives the wavelength 1.4013e-45, which has no finite reciprocal in single precision, "
             "and the instrument's WAVE below 0.01 takes each scan's own", {}},
        // shorter or longer than any beam: every reflection at 0 or beyond reach
        {"wavelength 1e-30", [](auto& n) { n.wave = 1e-30f; }, none,
         S + "entry0/wavelength gives the wavelength 1e-30, which is below 0.01 angstrom, and the instrument's WAVE "
             "below 0.01 takes each scan's own", {}},
        {"wavelength 0.01", [](auto& n) { n.wave = 0.01f; }, none, "", {}},
        {"wavelength 100", [](auto& n) { n.wave = 100.0f; }, none, "", {}},
        {"wavelength 100.5", [](auto& n) { n.wave = 100.5f; }, none,
         S + "entry0/wavelength gives the wavelength 100.5, which is above 100 angstrom, and the instrument's "
             "WAVE below 0.01 takes each scan's own", {}},
        {"wavelength not in the file",
         [](auto& n) { n.wave = 0.0f; n.read_facts.wave_path.clear(); },
         [](auto& u) { u.wavelength_why = "the description's is 0"; },
         S + "entry0/wavelength not found: the wavelength 0 is not above 0, and the description's is 0", {}},
        {"wavelength not used", [](auto& n) { n.wave = Nan; }, [](auto& u) { u.wavelength = false; }, "", {}},
        {"mode 7", [](auto& n) { n.geometry = "??"; n.read_facts.mode_value = "7"; }, none,
         S + "entry0/instrument/SingleCrystalSettings/mode gives the geometry mode 7, not 0 (NB), 1 (4C) or 2 (MT)",
         {}},
        {"a ZEBRA mode",
         [](auto& n) { n.geometry = "??"; n.read_facts.mode_path = "entry1/zebra_mode"; n.read_facts.mode_value = "bi"; },
         none, S + "entry1/zebra_mode gives the geometry mode bi, not nb (NB)", {}},
        // the bounds of the page at their edges, stored in 4 bytes or in 8
        // (read into 4: 1e-6 stored as a double is read as 9.99999997e-07):
        // inside; a value a 4-byte real tells from the edge, beyond
        {"time 1e-6, the time alone", [](auto& n) { for (int f = 1; f <= 5; ++f) n.timef(f) = static_cast<float>(1e-6); },
         [](auto& u) { u.norm = Nexus_Norm::Time; }, "", {}},
        {"time 9.9e-7, the time alone", [](auto& n) { n.timef(2) = 9.9e-7f; },
         [](auto& u) { u.norm = Nexus_Norm::Time; },
         S + Data + " gives acquisitionspy (variable 5) 9.9e-07 in frame 2, not a counting time of at least 1e-6 s", {}},
        {"time 1e7, the time alone", [](auto& n) { n.timef(5) = 1e7f; }, [](auto& u) { u.norm = Nexus_Norm::Time; }, "",
         {}},
        {"time 1.0001e7, the time alone", [](auto& n) { n.timef(5) = 1.0001e7f; },
         [](auto& u) { u.norm = Nexus_Norm::Time; },
         S + Data + " gives acquisitionspy (variable 5) 1.0001e+07 in frame 5, not a counting time of at most 1e7 s", {}},
        {"monitor 1e15 stored in 8 bytes", [](auto& n) { n.monitor(3) = static_cast<float>(1e15); }, none, "", {}},
        {"monitor 1.001e15", [](auto& n) { n.monitor(3) = 1.001e15f; }, none,
         S + Data + " gives monitor1 (variable 4) 1.001e+15 in frame 3, not a monitor of at most 1e15", {}},
        {"monitor 0.001 stored in 8 bytes, monitor alone", [](auto& n) { n.monitor(2) = static_cast<float>(0.001); },
         [](auto& u) { u.norm = Nexus_Norm::Monitor; }, "", {Low_Monitor("0.001", 2)}},
        {"monitor 0.00099, monitor alone", [](auto& n) { n.monitor(2) = 0.00099f; },
         [](auto& u) { u.norm = Nexus_Norm::Monitor; },
         S + Data + " gives monitor1 (variable 4) 0.00099 in frame 2, not a monitor of at least 0.001", {}},
        {"nu 90 and gamma 360 stored in 8 bytes",
         [](auto& n) { n.angles(7, 2) = static_cast<float>(90.0); n.angles(4, 2) = static_cast<float>(-360.0); },
         none, "", {}},
        {"nu 90.001", [](auto& n) { n.angles(7, 2) = 90.001f; }, none,
         S + Data + " gives nu (variable 3) 90.001 in frame 2, not an angle a detector takes (-90 to 90)", {}},
        // a scan of three frames steps too: its middle frame half a step off
        {"a 3-frame scan, frame 2 half a step off", three_frames(12.5f), steps,
         S + Data + " gives omega (variable 1) 12.5 in frame 2, not within a quarter step of 11 + 1 x 1 = 12", {}},
        {"a 3-frame scan, frame 2 a fifth of a step off", three_frames(12.2f), steps, "", {}},
        // values written as read: an infinity is no more a number to write
        // than NaN; the detector's total counts a frame are among them
        {"temperature inf, written", [](auto& n) { n.temperature = INFINITY; },
         [](auto& u) { u.written = vtlo::Nexus_Written_Temperature; },
         S + "entry0/sample/temperature gives the temperature inf, not a finite number to write as read", {}},
        {"set-point -inf, written", [](auto& n) { n.setp_temp = -INFINITY; },
         [](auto& u) { u.written = vtlo::Nexus_Written_Setpoint; },
         S + "the scan gives the set-point temperature -inf, not a finite number to write as read", {}},
        {"temperature inf, not written", [](auto& n) { n.temperature = INFINITY; }, none, "", {}},
        {"the detector's total inf in frame 3, written",
         [](auto& n) {
             // The flag and the source entry are set along with the value, so that the message can
             // name the column. The next case puts a nan in the same place without asking for the
             // table to be written, and nothing is said.
             n.is_total_counts = true;
             n.total_counts(3) = INFINITY;
             n.read_facts.total = {Data, 6, "detector"};
         },
         [](auto& u) { u.written = vtlo::Nexus_Written_Table; },
         S + Data + " gives detector (variable 6) inf in frame 3, not a finite number to write as read", {}},
        {"the detector's total nan, not written", [](auto& n) { n.total_counts(3) = Nan; }, none, "", {}},
        // a frame of no count among frames that count: taken, said once
        {"frame 3 counts nothing", [](auto& n) { for (int x = 1; x <= 4; ++x) for (int z = 1; z <= 3; ++z) n.counts(z, x, 3) = 0; },
         none, "", {S + Counts + " holds no count in frame 3 of 5, where its other frames count: taken as measured"}},
        {"frame 81 of 161 counts nothing, on a background of 2",
         [](auto& n) {
             // A longer scan with the empty frame in its middle. The record is made anew because
             // the number of frames fixes the size of every array in it.
             n = Good(161);
             // All counts are set again, which replaces the running numbers of Good. The other
             // frames hold 12 pixels of 2, or 24 counts, and that is enough for them to be frames
             // that count.
             for (int f = 1; f <= 161; ++f)
                 for (int x = 1; x <= 4; ++x)
                     for (int z = 1; z <= 3; ++z) n.counts(z, x, f) = f == 81 ? 0 : 2;
         },
         none, "", {S + Counts + " holds no count in frame 81 of 161, where its other frames count: taken as measured"}},
        {"frames 2 and 4 count nothing",
         [](auto& n) {
             // Two frames share one note, joined by "and" and followed by their number, instead of
             // giving a note each.
             for (int f : {2, 4})
                 for (int x = 1; x <= 4; ++x)
                     for (int z = 1; z <= 3; ++z) n.counts(z, x, f) = 0;
         },
         none, "",
         {S + Counts + " holds no count in frames 2 and 4 of 5 (2 frames), where its other frames count: taken as "
                       "measured"}},
        {"frame 3 counts nothing, not used",
         [](auto& n) { for (int x = 1; x <= 4; ++x) for (int z = 1; z <= 3; ++z) n.counts(z, x, 3) = 0; },
         [](auto& u) { u.frames = 2; }, "", {}},
        {"frame 3 counts nothing, counts not used",
         [](auto& n) { for (int x = 1; x <= 4; ++x) for (int z = 1; z <= 3; ++z) n.counts(z, x, 3) = 0; },
         [](auto& u) { u.counts = false; }, "", {}},
        {"no frame counts", [](auto& n) { std::fill(n.counts.data(), n.counts.data() + n.counts.size(), 0); }, none, "",
         {}},
        // a frame whose monitor is below 1 % of the scan's median, where the
        // monitor normalises: taken as measured, said once
        {"monitor 5 in frame 3 among 1000", [](auto& n) { n.monitor(3) = 5.0f; }, none, "",
         {S + Data + " gives monitor1 (variable 4) 5 in frame 3, below 1 % of the scan's median monitor 1000: taken as "
                     "measured"}},
        {"monitor 9.99 and 0.5 in frames 2 and 5 among 1000",
         [](auto& n) {
             // Just under the limit of 10, which is 1 % of 1000. The case with exactly 10 further
             // down gives no note, so the comparison is strictly below.
             n.monitor(2) = 9.99f;
             // Two low frames of five leave three at 1000, so in order of size the middle one is
             // still 1000. The note puts the value after each frame, since the two differ.
             n.monitor(5) = 0.5f;
         },
         none, "",
         {S + Data + " gives monitor1 (variable 4) in frames 2 (9.99) and 5 (0.5) of 5 (2 frames), below 1 % of the "
                     "scan's median monitor 1000: taken as measured"}},
        // the median of an even count of frames: the mean of the two middle
        // ones, 1000 and 3000, neither of which it is (1 % of the lower one
        // would let frame 1 pass, of the upper one take frame 2 too)
        {"monitors 15 and 25 in frames 1 and 2 of 6, the middle ones 1000 and 3000",
         [](auto& n) {
             n = Good(6);
             // In order of size these are 15, 25, 1000, 3000, 4000, 5000. The median is (1000 +
             // 3000) / 2 = 2000 and the limit 20, so 15 is noted and 25 is not. They are stored
             // out of order on purpose of the test: the two in the middle as stored, 3000 and
             // 5000, would give 4000 and a limit of 40.
             const float monitor[6] = {15, 25, 3000, 5000, 1000, 4000};
             for (int f = 1; f <= 6; ++f) n.monitor(f) = monitor[f - 1];
         },
         none, "",
         {S + Data + " gives monitor1 (variable 4) 15 in frame 1, below 1 % of the scan's median monitor 2000: taken "
                     "as measured"}},
        {"monitor 9 in frame 1 of 4, among 1000 and 2000",
         [](auto& n) {
             n = Good(4);
             // In order of size 9, 1000, 1000, 2000: both middle values are 1000, the limit is 10,
             // and 9 falls below it.
             n.monitor(1) = 9.0f;
             n.monitor(2) = n.monitor(3) = 1000.0f;
             n.monitor(4) = 2000.0f;
         },
         none, "",
         {S + Data + " gives monitor1 (variable 4) 9 in frame 1, below 1 % of the scan's median monitor 1000: taken as "
                     "measured"}},
        // two frames normalised by their monitors are checked too: their
        // median is their mean, and a frame below 1 % of it is the beam lost
        {"monitor 2 in frame 2 of 2, beside 1000",
         [](auto& n) {
             n = Good(2);
             // The median of 1000 and 2 is 501 and the limit 5.01, so 2 is noted.
             n.monitor(2) = 2.0f;
         },
         none, "",
         {S + Data + " gives monitor1 (variable 4) 2 in frame 2, below 1 % of the scan's median monitor 501: taken as "
                     "measured"}},
        {"monitor 6 in frame 2 of 2, beside 1000: not below 1 % of their mean", [](auto& n) {
             n = Good(2);
             // The median of 1000 and 6 is 503 and the limit 5.03. The value 6 passes here,
             // although it would be noted in a longer scan of 1000s, where the limit is 10.
             n.monitor(2) = 6.0f;
         },
         none, "", {}},
        // one frame has no other to be compared with
        {"monitor 2 in the one frame", [](auto& n) {
             n = Good(1);
             // The same value that is noted beside a frame of 1000 passes here, and it is well
             // above the 0.001 below which a monitor is refused.
             n.monitor(1) = 2.0f;
         },
         none, "", {}},
        {"monitor 10 in frame 3 among 1000: 1 % is no lower", [](auto& n) { n.monitor(3) = 10.0f; }, none, "", {}},
        {"monitor 5 in frame 3, not normalised by", [](auto& n) { n.monitor(3) = 5.0f; },
         [](auto& u) { u.norm = Nexus_Norm::Time; }, "", {}},
        {"monitor 5 in frame 3, frames 1 and 2 used", [](auto& n) { n.monitor(3) = 5.0f; },
         [](auto& u) { u.frames = 2; }, "", {}},
        // the scan's own wavelength beside the one a program takes
        {"wavelength 1.2 beside the 1 taken", none,
         [](auto& u) {
             // The scan's wavelength is not used in the run, so it is only compared with the one
             // taken. A difference then gives a note and never the refusal of the cases above.
             u.wavelength = false;
             // The difference is measured against the wavelength taken: (1.2 - 1) / 1 = 20 %, the
             // figure in the note.
             u.wavelength_taken = 1.0f;
             u.wavelength_taken_from = "the WAVE of i.instr";
         },
         "",
         {S + "entry0/wavelength gives the wavelength 1.2, 20 % from the wavelength 1 the run takes (the WAVE of "
              "i.instr)"}},
        {"wavelength 1.2 beside the 1.19 taken: within 1 %", none,
         [](auto& u) {
             u.wavelength = false;
             // The difference is 0.01 / 1.19, about 0.84 %, and stays below the 1 % from which a
             // note is given.
             u.wavelength_taken = 1.19f;
         },
         "", {}},
        {"wavelength 0 (not recorded) beside the 1 taken", [](auto& n) { n.wave = 0.0f; },
         [](auto& u) {
             u.wavelength = false;
             // A wavelength of 0 in the record means that none was recorded, so there is nothing
             // to compare and no note of a 100 % difference.
             u.wavelength_taken = 1.0f;
         },
         "", {}},
        {"counts rounded, named as given",
         [](auto& n) {
             // The reader's facts about rounding are set directly; the counts stay whole numbers
             // as in Good. The note is made from the facts alone.
             n.read_facts.rounded = 3;
             n.read_facts.rounded_z = 1;
             n.read_facts.rounded_x = 2;
             n.read_facts.rounded_frame = 4;
             // The value as it was before rounding, quoted in the note together with the place of
             // the first such pixel.
             n.read_facts.rounded_value = 10.5;
         },
         [](auto& u) { u.scan_name = "mine"; }, "",
         {"Scan mine: " + std::string(Counts) +
          " holds counts as reals, 3 values with a fraction, each rounded to the nearest count (the first 10.5 at "
          "pixel z = 1, x = 2 of frame 4)"}},
    };
    for (const Case& c : cases) {
        // Record and use are made anew for each case, so no change carries over to the next and
        // the order of the table does not matter.
        NEXUS_TYPE n = Good();
        c.spoil(n);
        Nexus_Scan_Use u = All();
        c.use(u);
        const vtlo::Nexus_Scan_Verdict v = vtlo::Nexus_Scan_Check(n, u);
        // Expectations and not assertions, so a failing case is reported by its name and the
        // remaining ones still run.
        EXPECT_EQ(v.refusal, c.refusal) << c.what;
        // The verdict is ok whenever there is no refusal; notes do not change that.
        EXPECT_EQ(v.ok(), c.refusal.empty()) << c.what;
        // Checked for refused scans too, and those expect no notes. The case with a monitor at the
        // floor of 1 is one: it is below 1 % of the median, yet only the refusal comes back.
        EXPECT_EQ(v.notes, c.notes) << c.what;
    }
}

// The row of the detector's angle: one rule for every program, the name
// matched whole in any case.
TEST(NexusScanCheck, DetectorRow) {
    // Two names lead to row 8, 2theta, and the others to row 4, gamma. Blanks around a name and
    // its case do not matter, but a longer name such as "k121" or "calbrin2" must not match by its
    // beginning, and an empty name falls to row 4.
    const std::pair<const char*, int> cases[] = {{"k12", 8},     {"K12", 8},  {" calbrin  ", 8}, {"Calbrin", 8},
                                                 {"calbrin2", 4}, {"k121", 4}, {"k21", 4},        {"", 4},
                                                 {"d19", 4}};
    for (const auto& [name, row] : cases) EXPECT_EQ(vtlo::Nexus_Detector_Row(name), row) << name;
}

TEST(NexusScanCheck, ShapeText) {
    // The extents are written in the order given, the same text the refusals above use for a
    // shape.
    EXPECT_EQ(vtlo::Nexus_Shape_Text({21, 96, 160}), "(21, 96, 160)");
    // A single extent keeps a comma before the bracket, as Python writes a tuple of one, so it
    // can't be read as a number in brackets.
    EXPECT_EQ(vtlo::Nexus_Shape_Text({5}), "(5,)");
    EXPECT_EQ(vtlo::Nexus_Shape_Text({}), "()");
}

}  // namespace
