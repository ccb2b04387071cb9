// The check of what a scan just read holds against what a program takes of
// it (Nexus_Scan_Check), one function a phase, with its messages; the rule of
// the row that holds the detector's angle.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "HDF5/nexus_mod.h"
#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_numor_fields.h"

namespace vtlo {

namespace {

const char* const Names_Path = "entry0/data_scan/scanned_variables/variables_names/name";
const char* const Row_Name[8] = {"phi", "chi", "omega", "gamma", "psi", "canne", "nu", "2theta"};

std::string Count_Of(int64_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// "gamma (variable 2)" of a table's variable, the name alone for a fixed
// position.
std::string Source_Name(const Nexus_Source& s, const char* fallback) {
    const std::string name = s.name.empty() ? std::string(fallback) : s.name;
    return s.variable > 0 ? name + " (variable " + std::to_string(s.variable) + ")" : name;
}

// The one value of a fixed position (not a variable of the table, nor a
// dataset of a value a frame) stands for every frame: no frame is named.
bool One_Value(const Nexus_Source& s) { return s.variable == 0 && !s.path.empty() && !s.per_frame; }

// "<dataset> gives <what> <value> in frame <f>, not <wanted>" for a value of
// a per-frame quantity (or of the one value that stands for every frame).
std::string Bad_Value(const Nexus_Source& s, const char* fallback, float value, int64_t frame, bool one_value,
                      const std::string& wanted) {
    return (s.path.empty() ? std::string("the scan") : s.path) + " gives " + Source_Name(s, fallback) + " " +
           Fmt_Short(value) + (one_value ? std::string() : " in frame " + std::to_string(frame)) + ", not " + wanted;
}

// Why the record has no table of scanned variables, or "" when it has one
// (a virtual detector's fixed angles stand for one).
std::string No_Table(const NEXUS_TYPE& n) {
    if (n.is_virtual) return std::string();
    if (!n.read_facts.table_note.empty()) return "no scanned variables: " + n.read_facts.table_note;
    return std::string();
}

// The dataset at path the reader passed over, or nullptr.
const Nexus_Passed_Over* Passed_Over(const NEXUS_TYPE& n, const std::string& path) {
    for (const Nexus_Passed_Over& p : n.read_facts.passed_over)
        if (p.path == path) return &p;
    return nullptr;
}

std::string Monitor_Missing(const NEXUS_TYPE& n, const std::string& file, bool or_time) {
    if (n.is_virtual) {
        if (const Nexus_Passed_Over* p = Passed_Over(n, "entry0/monitor_norm"))
            return p->path + " " + p->why + ": taken as missing";
        return "entry0/monitor_norm not found" + (file.empty() ? std::string() : " in " + file);
    }
    if (const std::string why = No_Table(n); !why.empty()) return why;
    if (Trim_Right(n.source) == "psi-zebra")
        return std::string("the ZEBRA layout holds no monitor") + (or_time ? " or time" : "");
    return std::string(Names_Path) + " holds no monitor1 or monitor_1" + (or_time ? " nor acquisitionspy" : "");
}

// Why the record has no counting time.
std::string Time_Missing(const NEXUS_TYPE& n) {
    if (n.is_virtual) return "a virtual detector holds none";
    if (const std::string why = No_Table(n); !why.empty()) return why;
    if (Trim_Right(n.source) == "psi-zebra") return "the ZEBRA layout holds none";
    return std::string(Names_Path) + " holds no acquisitionspy";
}

// A stored real in the fewest digits that give it back (as a 4-byte real
// when it is one).
std::string Value_Text(double v) {
    const bool single = static_cast<double>(static_cast<float>(v)) == v;
    char buf[40];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        const double back = std::strtod(buf, nullptr);
        if (!std::isfinite(v) || (single ? static_cast<float>(back) == static_cast<float>(v) : back == v)) break;
    }
    return buf;
}

// What the phases share: the scan, the use, and what the first phase found.
struct Check {
    const NEXUS_TYPE& n;
    const Nexus_Scan_Use& use;
    std::string file;         // the scan as the messages name it
    std::string counts_path;  // the counts' dataset, or "the counts"
    int64_t frames = 0;       // the frames used (set by the counts' shape)
};

// 1. The counts' shape: read, of the size used, of at least one frame and of
// every frame used.
std::string Counts_Shape(Check& c) {
    const NEXUS_TYPE& n = c.n;
    const Nexus_Read_Facts& facts = n.read_facts;
    const int64_t nz = n.nz, nx = n.nx, nf = n.nframes;
    if (!n.counts.allocated() || n.counts.extent(1) != nz || n.counts.extent(2) != nx || n.counts.extent(3) != nf)
        return "no counts";
    const std::string shape = Nexus_Shape_Text(
        facts.counts_dims.empty()
            ? std::vector<uint64_t>{static_cast<uint64_t>(nf), static_cast<uint64_t>(nx), static_cast<uint64_t>(nz)}
            : facts.counts_dims);
    if ((c.use.nz > 0 && nz != c.use.nz) || (c.use.nx > 0 && nx != c.use.nx)) {
        // the frames the table of scanned variables gives, where it gives
        // other ones: counts stored in another order
        const int64_t frames = facts.table_frames >= 0 ? facts.table_frames : nf;
        const std::string want = "(" + std::to_string(frames) + ", " +
                                 (c.use.nx > 0 ? std::to_string(c.use.nx) : std::string("nx")) + ", " +
                                 (c.use.nz > 0 ? std::to_string(c.use.nz) : std::string("nz")) + ")";
        return c.counts_path + " has the shape " + shape + ", not " + c.use.size_of + " " + want + " (frames, x, z)";
    }
    if (nf < 1) return c.counts_path + " has the shape " + shape + ": no frames";
    c.frames = c.use.frames > 0 ? c.use.frames : nf;
    if (c.frames > nf)
        return c.counts_path + " has the shape " + shape + ": " + Count_Of(nf, "frame") + ", not the " +
               std::to_string(c.frames) + " used";
    return std::string();
}

// 2. Counts below 0: none a detector gives.
std::string Counts_Values(const Check& c) {
    if (!c.use.counts) return std::string();
    const NEXUS_TYPE& n = c.n;
    const int64_t nz = n.nz, nx = n.nx;
    const int32_t* v = n.counts.data();
    const int64_t total = static_cast<int64_t>(n.counts.size());
    int64_t first = -1, pixels = 0;
    for (int64_t i = 0; i < total; ++i)
        if (v[i] < 0 && pixels++ == 0) first = i;
    if (pixels == 0) return std::string();
    return c.counts_path + " holds " + std::to_string(v[first]) + " counts at pixel z = " +
           std::to_string(first % nz + 1) + ", x = " + std::to_string(first / nz % nx + 1) + " of frame " +
           std::to_string(first / (nz * nx) + 1) + ", below 0 (" + Count_Of(pixels, "such pixel") + ")";
}

// A bound of the page as the values compared with it are held: rounded to
// a 4-byte real, as a value stored in 8 bytes was when it was read (the
// counting time 1e-6 stored as a double reads as 9.99999997e-07, which is
// the bound so rounded), so that the page's edges are inside and a value a
// 4-byte real tells from the edge is outside.
float Held(double bound) { return static_cast<float>(bound); }

// The bound of the values of an angle row, and how a refusal names it.
struct Angle_Bound {
    double limit;
    const char* wanted;
};

Angle_Bound Bound_Of(int row) {
    if (row == 4 || row == 8) return {Nexus_Detector_Angle_Limit, "an angle a detector takes (-360 to 360)"};
    if (row == 7) return {Nexus_Detector_Tilt_Limit, "an angle a detector takes (-90 to 90)"};
    return {Nexus_Sample_Angle_Limit, "an angle within three turns (-1080 to 1080)"};
}

bool Row_Used(const std::array<bool, 8>& rows, int row) { return rows[static_cast<std::size_t>(row - 1)]; }

// 3. The angles of the rows used: from a table that reads, each value of the
// frames used finite and within its bounds.
std::string Angles(const Check& c) {
    const NEXUS_TYPE& n = c.n;
    bool any_row = false;
    for (bool r : c.use.rows) any_row = any_row || r;
    if (!any_row) return std::string();
    if (const std::string why = No_Table(n); !why.empty()) return "no angles (" + why + ")";
    if (!n.angles.allocated() || n.angles.extent(1) < 8 || n.angles.extent(2) < c.frames) return "no angles";
    for (int row = 1; row <= 8; ++row) {
        if (!Row_Used(c.use.rows, row)) continue;
        const Nexus_Source& s = n.read_facts.angles[static_cast<std::size_t>(row - 1)];
        const Angle_Bound bound = Bound_Of(row);
        for (int64_t f = 1; f <= c.frames; ++f) {
            const float a = n.angles(row, f);
            if (!std::isfinite(a)) return Bad_Value(s, Row_Name[row - 1], a, f, One_Value(s), "a finite angle");
            if (std::fabs(a) > Held(bound.limit))
                return Bad_Value(s, Row_Name[row - 1], a, f, One_Value(s), bound.wanted);
        }
    }
    return std::string();
}

// 4. The rows stepped: every frame used where the first frame and the step
// of the first and last frames place it, within a quarter of a step (or of
// the first frame, within 0.01, on a row that does not move).
std::string Steps(const Check& c) {
    const NEXUS_TYPE& n = c.n;
    std::array<bool, 8> rows = c.use.steps;
    if (c.use.scanned_axis_steps) {
        if (const int row = Nexus_Scanned_Row(n); row > 0) rows[static_cast<std::size_t>(row - 1)] = true;
    }
    const int64_t nf = n.nframes;
    if (nf < 3 || !n.angles.allocated() || n.angles.extent(1) < 8 || n.angles.extent(2) < nf) return std::string();
    for (int row = 1; row <= 8; ++row) {
        if (!Row_Used(rows, row)) continue;
        const Nexus_Source& s = n.read_facts.angles[static_cast<std::size_t>(row - 1)];
        if (One_Value(s)) continue;  // a fixed position is the same in every frame
        const double first = n.angles(row, 1), last = n.angles(row, nf);
        if (!std::isfinite(first) || !std::isfinite(last)) continue;  // the angles' phase says it where used
        const double step = (last - first) / static_cast<double>(nf - 1);
        const bool still = !Nexus_Row_Moves(n, row);
        const double tolerance = still ? Nexus_Still_Tolerance : Nexus_Step_Fraction * std::fabs(step);
        for (int64_t f = 2; f <= c.frames; ++f) {  // at most nf: the counts' shape refuses more
            const double a = n.angles(row, f);
            const double at = still ? first : first + static_cast<double>(f - 1) * step;
            if (std::isfinite(a) && std::fabs(a - at) <= tolerance) continue;
            // (short enough for a module's message of 180 characters)
            const std::string wanted =
                still ? "within 0.01 of " + Fmt_Short(first) + ", the first frame's (it does not move)"
                      : "within a quarter step of " + Fmt_Short(first) + " + " + std::to_string(f - 1) + " x " +
                            Fmt_Short(step) + " = " + Fmt_Short(at);
            return Bad_Value(s, Row_Name[row - 1], static_cast<float>(a), f, false, wanted);
        }
    }
    return std::string();
}

// The first frame of a per-frame array over the frames used whose value is
// not a number above 0; 0 when there is none.
int64_t First_Not_Positive(const Nexus_Array<float>& a, int64_t frames) {
    for (int64_t f = 1; f <= frames; ++f)
        if (!(std::isfinite(a(f)) && a(f) > 0.0f)) return f;
    return 0;
}

// The first frame whose value lies outside lo to hi (each as a 4-byte real
// holds it); 0 when there is none.
int64_t First_Outside(const Nexus_Array<float>& a, int64_t frames, double lo, double hi) {
    for (int64_t f = 1; f <= frames; ++f) {
        const float v = a(f);
        if (v < Held(lo) || v > Held(hi)) return f;
    }
    return 0;
}

// 5. The monitor, or the counting time.
std::string Normalisation(const Check& c) {
    const NEXUS_TYPE& n = c.n;
    const Nexus_Read_Facts& facts = n.read_facts;
    const Nexus_Scan_Use& use = c.use;
    if (use.norm == Nexus_Norm::None) return std::string();
    const int64_t frames = c.frames;
    const bool time_held = n.is_timef && n.timef.allocated() && static_cast<int64_t>(n.timef.size()) >= frames;
    // the first frame of the time held whose time is not one to normalise
    // by, said; empty when none
    auto time_fault = [&]() {
        if (const int64_t f = First_Not_Positive(n.timef, frames); f > 0)
            return Bad_Value(facts.time, "time", n.timef(f), f, false, "a counting time above 0");
        if (const int64_t f = First_Outside(n.timef, frames, Nexus_Time_Min, Nexus_Time_Max); f > 0)
            return Bad_Value(facts.time, "time", n.timef(f), f, false,
                             n.timef(f) < Nexus_Time_Min ? "a counting time of at least 1e-6 s"
                                                         : "a counting time of at most 1e7 s");
        return std::string();
    };
    if (use.norm == Nexus_Norm::Time) {
        if (!time_held) return "no counting time (" + Time_Missing(n) + ")";
        return time_fault();
    }
    const bool or_time = use.norm == Nexus_Norm::Monitor_Or_Time;
    const bool monitor = n.is_monitor && n.monitor.allocated() && n.monitor.size() >= 1;
    const bool time = or_time && time_held;
    if (!monitor) {
        if (time) return time_fault();
        if (or_time) return "Neither monitor nor time found (" + Monitor_Missing(n, c.file, true) + ")";
        return "no monitor (" + Monitor_Missing(n, c.file, false) + ")";
    }
    // a virtual detector has one monitor value for all its frames
    const bool one = n.monitor.size() == 1 && n.nframes > 1;
    const int64_t count = one ? 1 : frames;
    if (!one && static_cast<int64_t>(n.monitor.size()) < frames) return "no monitor for its frames";
    const bool one_value = One_Value(facts.monitor);
    auto bad = [&](int64_t f, const std::string& wanted) {
        return Bad_Value(facts.monitor, "monitor", n.monitor(f), f, one_value, wanted);
    };
    if (const int64_t f = First_Not_Positive(n.monitor, count); f > 0) return bad(f, "a monitor above 0");
    if (const int64_t f = First_Outside(n.monitor, count, 0.0, Nexus_Monitor_Max); f > 0)
        return bad(f, "a monitor of at most 1e15");
    // a monitor normalised by (above the floor, where the time stands for
    // one at or below it) is one the results hold
    for (int64_t f = 1; f <= count; ++f) {
        const float m = n.monitor(f);
        if (!(or_time && m <= use.monitor_floor) && m < Held(Nexus_Monitor_Min))
            return bad(f, "a monitor of at least 0.001");
    }
    if (!or_time) return std::string();
    // a monitor at or below the floor: the counting time stands for it, so
    // the time must be one too
    int64_t low = 0;
    for (int64_t f = 1; low == 0 && f <= count; ++f)
        if (n.monitor(f) <= use.monitor_floor) low = f;
    if (low == 0) return std::string();
    const std::string floor = Fmt_Short(use.monitor_floor);
    if (!time)
        return bad(low, "a monitor above " + floor) +
               ", and the counting time that stands for such a monitor is not there (" + Time_Missing(n) + ")";
    if (const std::string fault = time_fault(); !fault.empty())
        return fault + ", and the time stands for the monitor at or below " + floor + " (" +
               Source_Name(facts.monitor, "monitor") + " " + Fmt_Short(n.monitor(low)) +
               (one_value ? std::string() : " in frame " + std::to_string(low)) + ")";
    return std::string();
}

// 6. The scan's own wavelength.
std::string Wavelength(const Check& c) {
    const NEXUS_TYPE& n = c.n;
    if (!c.use.wavelength) return std::string();
    const std::string why = Scan_Wavelength_Problem(n.wave);
    if (why.empty()) return std::string();
    const std::string value = Fmt_Short(n.wave);
    const std::string path =
        Trim_Right(n.source) == "psi-zebra" ? "entry1/ZEBRA/monochromator/wavelength" : "entry0/wavelength";
    const Nexus_Passed_Over* passed = Passed_Over(n, path);
    const std::string said =
        !n.read_facts.wave_path.empty() ? n.read_facts.wave_path + " gives the wavelength " + value + ", which " + why
        : passed != nullptr ? passed->path + " " + passed->why + ": taken as missing, the wavelength " + value + " " + why
                            : path + " not found: the wavelength " + value + " " + why;
    return said + ", and " + c.use.wavelength_why;
}

// 7. The geometry.
std::string Geometry(const Check& c) {
    if (!c.use.geometry) return std::string();
    const Nexus_Read_Facts& facts = c.n.read_facts;
    const std::string g(Trim_Right(c.n.geometry));
    if (g == "NB" || g == "4C" || g == "MT") return std::string();
    if (facts.mode_path.empty()) return "its geometry " + g + " is not NB, 4C or MT";
    const bool zebra = facts.mode_path == "entry1/zebra_mode";
    return facts.mode_path + " gives the geometry mode " + facts.mode_value + ", not " +
           (zebra ? std::string("nb (NB)") : std::string("0 (NB), 1 (4C) or 2 (MT)"));
}

// 8. The values written as read: each a finite number.
std::string Written(const Check& c) {
    const NEXUS_TYPE& n = c.n;
    const uint32_t w = c.use.written;
    if (w == 0) return std::string();
    const std::string wanted = "a finite number to write as read";
    struct Header {
        uint32_t flag;
        std::string what;
        float value;
    };
    const std::string wave_path = n.read_facts.wave_path.empty() ? std::string("the scan") : n.read_facts.wave_path;
    const Header header[] = {{Nexus_Written_Temperature, "entry0/sample/temperature gives the temperature", n.temperature},
                             {Nexus_Written_Setpoint, "the scan gives the set-point temperature", n.setp_temp},
                             {Nexus_Written_Regulation, "the scan gives the regulation temperature", n.reg_temp},
                             {Nexus_Written_Field, "entry0/sample/field gives the field", n.magnetic_field},
                             {Nexus_Written_Wave, wave_path + " gives the wavelength", n.wave}};
    for (const Header& h : header)
        if ((w & h.flag) != 0 && !std::isfinite(h.value)) return h.what + " " + Fmt_Short(h.value) + ", not " + wanted;
    if ((w & Nexus_Written_Reflection) != 0) {
        for (float v : n.hkl)
            if (!std::isfinite(v)) return "the scan gives the reflection's index " + Fmt_Short(v) + ", not " + wanted;
        for (int i = 0; n.is_ub && i < 3; ++i)
            for (float v : n.ub[static_cast<std::size_t>(i)])
                if (!std::isfinite(v)) return "the scan gives the UB matrix's " + Fmt_Short(v) + ", not " + wanted;
    }
    if ((w & Nexus_Written_Table) == 0) return std::string();
    const Nexus_Read_Facts& facts = n.read_facts;
    const int64_t nf = n.nframes;
    if (n.angles.allocated() && n.angles.extent(1) >= 8) {
        const int64_t frames = std::min<int64_t>(nf, n.angles.extent(2));
        for (int row = 1; row <= 8; ++row) {
            const Nexus_Source& s = facts.angles[static_cast<std::size_t>(row - 1)];
            for (int64_t f = 1; f <= frames; ++f)
                if (!std::isfinite(n.angles(row, f)))
                    return Bad_Value(s, Row_Name[row - 1], n.angles(row, f), f, One_Value(s), wanted);
        }
    }
    struct Per_Frame {
        const Nexus_Array<float>& a;
        const Nexus_Source& s;
        const char* name;
    };
    const Per_Frame arrays[] = {{n.monitor, facts.monitor, "monitor"}, {n.timef, facts.time, "time"},
                                {n.total_counts, facts.total, "detector"}};
    for (const Per_Frame& p : arrays) {
        if (!p.a.allocated()) continue;
        const int64_t count = static_cast<int64_t>(p.a.size());
        for (int64_t f = 1; f <= count; ++f)
            if (!std::isfinite(p.a(f))) return Bad_Value(p.s, p.name, p.a(f), f, count == 1 && nf > 1, wanted);
    }
    if (!std::isfinite(n.virtual_cgap))
        return "the scan gives the gap " + Fmt_Short(n.virtual_cgap) + ", not " + wanted;
    return std::string();
}

// "a, b and c" of the first ten texts, ", ..." after them.
std::string Listed(const std::vector<std::string>& items) {
    const std::size_t listed = std::min<std::size_t>(items.size(), 10);
    std::string which;
    for (std::size_t i = 0; i < listed; ++i)
        which += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    if (listed < items.size()) which += ", ...";
    return which;
}

// The frames used whose counts are all 0 in a scan whose other frames used
// count (a detector that did not read out, or a frame written empty), said
// in one line; empty when there is none, or when no frame counts.
std::string Dead_Frames(const Check& c) {
    const NEXUS_TYPE& n = c.n;
    if (!c.use.counts || c.frames < 2) return std::string();
    const std::size_t pixels = static_cast<std::size_t>(n.nz) * static_cast<std::size_t>(n.nx);
    const int32_t* v = n.counts.data();
    std::vector<int64_t> dead;
    for (int64_t f = 0; f < c.frames; ++f) {
        const int32_t* frame = v + static_cast<std::size_t>(f) * pixels;
        if (std::all_of(frame, frame + pixels, [](int32_t x) { return x == 0; })) dead.push_back(f + 1);
    }
    if (dead.empty() || static_cast<int64_t>(dead.size()) == c.frames) return std::string();
    std::vector<std::string> which;
    for (int64_t f : dead) which.push_back(std::to_string(f));
    return c.counts_path + " holds no count in " + (dead.size() == 1 ? "frame " : "frames ") + Listed(which) + " of " +
           std::to_string(c.frames) + (dead.size() == 1 ? "" : " (" + Count_Of(static_cast<int64_t>(dead.size()), "frame") + ")") +
           ", where its other frames count: taken as measured";
}

// The frames used whose monitor is below 1 % of the median monitor of the
// frames used, where the monitor normalises (a beam lost, a monitor that did
// not read out: the reflections over such a frame are normalised by a mean
// it pulls down), said in one line; empty when there is none. The monitors
// are those the normalisation phase took: finite and above 0.
std::string Low_Monitors(const Check& c) {
    const NEXUS_TYPE& n = c.n;
    if (c.use.norm != Nexus_Norm::Monitor && c.use.norm != Nexus_Norm::Monitor_Or_Time) return std::string();
    if (!n.is_monitor || !n.monitor.allocated() || c.frames < 2 ||
        static_cast<int64_t>(n.monitor.size()) < c.frames)
        return std::string();
    std::vector<double> sorted;
    for (int64_t f = 1; f <= c.frames; ++f) sorted.push_back(n.monitor(f));
    std::sort(sorted.begin(), sorted.end());
    const std::size_t m = sorted.size() / 2;
    const double median = sorted.size() % 2 == 1 ? sorted[m] : 0.5 * (sorted[m - 1] + sorted[m]);
    const double low = Nexus_Low_Monitor_Fraction * median;
    std::vector<int64_t> frames;
    for (int64_t f = 1; f <= c.frames; ++f)
        if (double(n.monitor(f)) < low) frames.push_back(f);
    if (frames.empty()) return std::string();
    const Nexus_Source& s = n.read_facts.monitor;
    const std::string where = (s.path.empty() ? std::string("the scan") : s.path) + " gives " + Source_Name(s, "monitor");
    const std::string below = "below 1 % of the scan's median monitor " + Fmt_Short(median) + ": taken as measured";
    if (frames.size() == 1)
        return where + " " + Fmt_Short(n.monitor(frames[0])) + " in frame " + std::to_string(frames[0]) + ", " + below;
    std::vector<std::string> items;
    for (int64_t f : frames) items.push_back(std::to_string(f) + " (" + Fmt_Short(n.monitor(f)) + ")");
    return where + " in frames " + Listed(items) + " of " + std::to_string(c.frames) + " (" +
           Count_Of(static_cast<int64_t>(frames.size()), "frame") + "), " + below;
}

// The scan's own wavelength where it differs by more than 1 % from the one
// the program takes in its place, said with both; empty otherwise, and for a
// scan whose own is none a run could use (0: not recorded).
std::string Other_Wavelength(const Check& c) {
    const NEXUS_TYPE& n = c.n;
    if (!Scan_Wavelength_Problem(n.wave).empty()) return std::string();
    const std::string path = !n.read_facts.wave_path.empty() ? n.read_facts.wave_path : std::string("the scan");
    return Wavelength_Off_Note(path, n.wave, c.use.wavelength_taken, c.use.wavelength_taken_from);
}

// The notes of a scan taken: each dataset passed over, counts stored as
// reals, rounded, frames that count nothing, frames of a monitor far below
// the others', and a wavelength other than the one taken.
std::vector<std::string> Notes(const Check& c, const std::string& head) {
    const Nexus_Read_Facts& facts = c.n.read_facts;
    std::vector<std::string> notes;
    for (const Nexus_Passed_Over& p : facts.passed_over) notes.push_back(head + p.path + " " + p.why + ": " + p.outcome);
    if (const std::string dead = Dead_Frames(c); !dead.empty()) notes.push_back(head + dead);
    if (const std::string low = Low_Monitors(c); !low.empty()) notes.push_back(head + low);
    if (const std::string other = Other_Wavelength(c); !other.empty()) notes.push_back(head + other);
    if (c.use.counts && facts.rounded > 0)
        notes.push_back(head + c.counts_path + " holds counts as reals, " + Count_Of(facts.rounded, "value") +
                        " with a fraction, each rounded to the nearest count (the first " +
                        Value_Text(facts.rounded_value) + " at pixel z = " + std::to_string(facts.rounded_z) +
                        ", x = " + std::to_string(facts.rounded_x) + " of frame " +
                        std::to_string(facts.rounded_frame) + ")");
    return notes;
}

}  // namespace

std::string Nexus_Shape_Text(const std::vector<uint64_t>& dims) {
    std::string s = "(";
    for (std::size_t i = 0; i < dims.size(); ++i) s += (i ? ", " : "") + std::to_string(dims[i]);
    return s + (dims.size() == 1 ? ",)" : ")");
}

std::array<bool, 8> Nexus_Rows(std::initializer_list<int> rows) {
    std::array<bool, 8> r{};
    for (int row : rows)
        if (row >= 1 && row <= 8) r[static_cast<std::size_t>(row - 1)] = true;
    return r;
}

int Nexus_Detector_Row(std::string_view instrument_name) {
    const std::string name = Lower_Case(Trim_Both(instrument_name));
    return name == "k12" || name == "calbrin" ? 8 : 4;
}

int Nexus_Scanned_Row(const NEXUS_TYPE& scan) {
    const std::string type(Trim_Right(scan.scan_type));
    for (int row = 1; row <= 8; ++row)
        if (type == Row_Name[row - 1]) return row;
    return 0;
}

Nexus_Scan_Verdict Nexus_Scan_Check(const NEXUS_TYPE& n, const Nexus_Scan_Use& use) {
    Check c{n, use, std::string(Trim_Right(use.scan_name.empty() ? n.filename : use.scan_name)),
            n.read_facts.counts_path.empty() ? std::string("the counts") : n.read_facts.counts_path};
    const std::string head = c.file.empty() ? std::string("The scan: ") : "Scan " + c.file + ": ";
    Nexus_Scan_Verdict v;
    std::string why = Counts_Shape(c);
    if (why.empty()) why = Counts_Values(c);
    if (why.empty()) why = Angles(c);
    if (why.empty()) why = Steps(c);
    if (why.empty()) why = Normalisation(c);
    if (why.empty()) why = Wavelength(c);
    if (why.empty()) why = Geometry(c);
    if (why.empty()) why = Written(c);
    if (!why.empty()) {
        v.refusal = head + why;
        return v;
    }
    v.notes = Notes(c, head);
    return v;
}

}  // namespace vtlo
