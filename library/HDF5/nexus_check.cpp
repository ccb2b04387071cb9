// The check of what a scan just read holds against what a program takes of
// it (Nexus_Scan_Check), with its messages.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "HDF5/nexus_mod.h"
#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_format.h"

namespace vtlo {

namespace {

const char* const Names_Path = "entry0/data_scan/scanned_variables/variables_names/name";

std::string Count_Of(int64_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// "gamma (variable 2)" of a table's variable, the name alone for a fixed
// position.
std::string Source_Name(const Nexus_Source& s, const char* fallback) {
    const std::string name = s.name.empty() ? std::string(fallback) : s.name;
    return s.variable > 0 ? name + " (variable " + std::to_string(s.variable) + ")" : name;
}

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

// The first value of a per-frame array over the frames used that is not a
// number above 0; 0 when there is none.
int64_t First_Not_Positive(const Nexus_Array<float>& a, int64_t frames) {
    for (int64_t f = 1; f <= frames; ++f)
        if (!(std::isfinite(a(f)) && a(f) > 0.0f)) return f;
    return 0;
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

Nexus_Scan_Verdict Nexus_Scan_Check(const NEXUS_TYPE& n, const Nexus_Scan_Use& use) {
    Nexus_Scan_Verdict v;
    const Nexus_Read_Facts& facts = n.read_facts;
    const std::string file(Trim_Right(use.scan_name.empty() ? n.filename : use.scan_name));
    const std::string head = file.empty() ? std::string("The scan: ") : "Scan " + file + ": ";
    const std::string counts_path = facts.counts_path.empty() ? std::string("the counts") : facts.counts_path;
    auto refuse = [&](const std::string& why) {
        v.refusal = head + why;
        return v;
    };

    // 1. the counts' shape
    const int64_t nz = n.nz, nx = n.nx, nf = n.nframes;
    if (!n.counts.allocated() || n.counts.extent(1) != nz || n.counts.extent(2) != nx || n.counts.extent(3) != nf)
        return refuse("no counts");
    const std::string shape = Nexus_Shape_Text(
        facts.counts_dims.empty()
            ? std::vector<uint64_t>{static_cast<uint64_t>(nf), static_cast<uint64_t>(nx), static_cast<uint64_t>(nz)}
            : facts.counts_dims);
    if ((use.nz > 0 && nz != use.nz) || (use.nx > 0 && nx != use.nx)) {
        // the frames the table of scanned variables gives, where it gives
        // other ones: counts stored in another order
        const int64_t frames = facts.table_frames >= 0 ? facts.table_frames : nf;
        const std::string want = "(" + std::to_string(frames) + ", " +
                                 (use.nx > 0 ? std::to_string(use.nx) : std::string("nx")) + ", " +
                                 (use.nz > 0 ? std::to_string(use.nz) : std::string("nz")) + ")";
        return refuse(counts_path + " has the shape " + shape + ", not " + use.size_of + " " + want +
                      " (frames, x, z)");
    }
    if (nf < 1) return refuse(counts_path + " has the shape " + shape + ": no frames");
    const int64_t frames = use.frames > 0 ? use.frames : nf;
    if (frames > nf)
        return refuse(counts_path + " has the shape " + shape + ": " + Count_Of(nf, "frame") + ", not the " +
                      std::to_string(frames) + " used");

    // 2. counts below 0: none a detector gives
    if (use.counts) {
        const int32_t* c = n.counts.data();
        const int64_t total = static_cast<int64_t>(n.counts.size());
        int64_t first = -1, pixels = 0;
        for (int64_t i = 0; i < total; ++i)
            if (c[i] < 0 && pixels++ == 0) first = i;
        if (pixels > 0)
            return refuse(counts_path + " holds " + std::to_string(c[first]) + " counts at pixel z = " +
                          std::to_string(first % nz + 1) + ", x = " + std::to_string(first / nz % nx + 1) +
                          " of frame " + std::to_string(first / (nz * nx) + 1) + ", below 0 (" +
                          Count_Of(pixels, "such pixel") + ")");
    }

    // 3. the angles of the rows used
    bool any_row = false;
    for (bool r : use.rows) any_row = any_row || r;
    if (any_row) {
        if (const std::string why = No_Table(n); !why.empty()) return refuse("no angles (" + why + ")");
        if (!n.angles.allocated() || n.angles.extent(1) < 8 || n.angles.extent(2) < frames)
            return refuse("no angles");
        static const char* const row_name[8] = {"phi", "chi", "omega", "gamma", "psi", "canne", "nu", "2theta"};
        for (int row = 1; row <= 8; ++row) {
            if (!use.rows[static_cast<std::size_t>(row - 1)]) continue;
            const Nexus_Source& s = facts.angles[static_cast<std::size_t>(row - 1)];
            for (int64_t f = 1; f <= frames; ++f) {
                const float a = n.angles(row, f);
                if (!std::isfinite(a))
                    return refuse(Bad_Value(s, row_name[row - 1], a, f,
                                            s.variable == 0 && !s.path.empty() && !s.per_frame, "a finite angle"));
            }
        }
    }

    // 4. the monitor, or the counting time
    const bool time_held = n.is_timef && n.timef.allocated() && static_cast<int64_t>(n.timef.size()) >= frames;
    // the first frame of the time held whose time is not above 0, said; empty when none
    auto time_fault = [&]() {
        const int64_t f = First_Not_Positive(n.timef, frames);
        return f > 0 ? Bad_Value(facts.time, "time", n.timef(f), f, false, "a counting time above 0") : std::string();
    };
    if (use.norm == Nexus_Norm::Time) {
        if (!time_held) return refuse("no counting time (" + Time_Missing(n) + ")");
        if (const std::string fault = time_fault(); !fault.empty()) return refuse(fault);
    } else if (use.norm != Nexus_Norm::None) {
        const bool or_time = use.norm == Nexus_Norm::Monitor_Or_Time;
        const bool monitor = n.is_monitor && n.monitor.allocated() && n.monitor.size() >= 1;
        const bool time = or_time && time_held;
        if (monitor) {
            // a virtual detector has one monitor value for all its frames
            const bool one = n.monitor.size() == 1 && nf > 1;
            const int64_t count = one ? 1 : frames;
            if (!one && static_cast<int64_t>(n.monitor.size()) < frames) return refuse("no monitor for its frames");
            const bool one_value = facts.monitor.variable == 0 && !facts.monitor.path.empty();
            if (const int64_t f = First_Not_Positive(n.monitor, count); f > 0)
                return refuse(Bad_Value(facts.monitor, "monitor", n.monitor(f), f, one_value, "a monitor above 0"));
            // a monitor at or below the floor: the counting time stands for
            // it, so the time must be one too
            int64_t low = 0;
            for (int64_t f = 1; or_time && low == 0 && f <= count; ++f)
                if (n.monitor(f) <= use.monitor_floor) low = f;
            if (low > 0) {
                const std::string floor = Fmt_Short(use.monitor_floor);
                const std::string monitor_said = Source_Name(facts.monitor, "monitor") + " " +
                                                 Fmt_Short(n.monitor(low)) +
                                                 (one_value ? std::string() : " in frame " + std::to_string(low));
                if (!time)
                    return refuse(Bad_Value(facts.monitor, "monitor", n.monitor(low), low, one_value,
                                            "a monitor above " + floor) +
                                  ", and the counting time that stands for such a monitor is not there (" +
                                  Time_Missing(n) + ")");
                if (const std::string fault = time_fault(); !fault.empty())
                    return refuse(fault + ", and the time stands for the monitor at or below " + floor + " (" +
                                  monitor_said + ")");
            }
        } else if (time) {
            if (const std::string fault = time_fault(); !fault.empty()) return refuse(fault);
        } else if (or_time) {
            return refuse("Neither monitor nor time found (" + Monitor_Missing(n, file, true) + ")");
        } else {
            return refuse("no monitor (" + Monitor_Missing(n, file, false) + ")");
        }
    }

    // 5. the scan's own wavelength
    if (use.wavelength) {
        if (const std::string why = Scan_Wavelength_Problem(n.wave); !why.empty()) {
            const std::string value = Fmt_Short(n.wave);
            const std::string path = Trim_Right(n.source) == "psi-zebra" ? "entry1/ZEBRA/monochromator/wavelength"
                                                                          : "entry0/wavelength";
            const Nexus_Passed_Over* passed = Passed_Over(n, path);
            const std::string said =
                !facts.wave_path.empty() ? facts.wave_path + " gives the wavelength " + value + ", which " + why
                : passed != nullptr
                    ? passed->path + " " + passed->why + ": taken as missing, the wavelength " + value + " " + why
                    : path + " not found: the wavelength " + value + " " + why;
            return refuse(said + ", and " + use.wavelength_why);
        }
    }

    // 6. the geometry
    if (use.geometry) {
        const std::string g(Trim_Right(n.geometry));
        if (g != "NB" && g != "4C" && g != "MT") {
            if (facts.mode_path.empty()) return refuse("its geometry " + g + " is not NB, 4C or MT");
            const bool zebra = facts.mode_path == "entry1/zebra_mode";
            return refuse(facts.mode_path + " gives the geometry mode " + facts.mode_value + ", not " +
                          (zebra ? std::string("nb (NB)") : std::string("0 (NB), 1 (4C) or 2 (MT)")));
        }
    }

    // datasets passed over: each said once, with what the record holds instead
    for (const Nexus_Passed_Over& p : facts.passed_over)
        v.notes.push_back(head + p.path + " " + p.why + ": " + p.outcome);
    // counts stored as reals: rounded, and said once
    if (use.counts && facts.rounded > 0)
        v.notes.push_back(head + counts_path + " holds counts as reals, " + Count_Of(facts.rounded, "value") +
                          " with a fraction, each rounded to the nearest count (the first " +
                          Value_Text(facts.rounded_value) + " at pixel z = " + std::to_string(facts.rounded_z) +
                          ", x = " + std::to_string(facts.rounded_x) + " of frame " +
                          std::to_string(facts.rounded_frame) + ")");
    return v;
}

}  // namespace vtlo
