// The Socabim UXD reader: "_KEY=value" header lines, a line naming the kind
// of data, then intensities (counts or counts per second, an angle first in
// the two-theta kinds) separated by blanks, tabs, ";" or ",".
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "legacy/diffraction_patterns/pattern_internal.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// Turns a UXD file into a pattern with evenly spaced abscissas in a single forward pass, apart
// from one step back. Header keys fill the record until a line names the kind of data; the arrays
// are then allocated, the first data line decides how values are separated, and the intensities
// are appended one at a time. The number of values really read replaces the announced count before
// X and Sigma are computed. Failures go to the module's shared error state, cleared on entry, and
// end the read early with whatever the record holds by then.
const char* const Msg_Mode = " Error on Socabim UXD Intensity file, check your mode parameter!";
const char* const Msg_Instr = " Error on Socabim UXD Intensity file, check your instr parameter!";
const char* const Msg_Count = " Error in Intensity file, Number of points negative or zero!";
const char* const Msg_Steptime = " Error on Socabim UXD Intensity file, _STEPTIME missing for a counts-per-second file";

// The Theta kinds start each data line with an angle; the Cps kinds hold rates and need a step
// time.
enum class Kind { None, Counts, Cps, Theta_Counts, Theta_Cps };

// The next line that is not blank; false at the end of the file.
bool Next_Filled(int32_t unit, std::string& line) {
    while (Next_Line(unit, line))
        if (!vtlo::Is_Blank(line)) return true;
    return false;
}

// Room for n points in every array, the values held kept.
void Enlarge(DIFFRACTION_PATTERN_TYPE& p, int32_t n) {
    // All seven arrays are resized together so that one index stays valid in each. New elements
    // get the same defaults as a fresh allocation: status 1, the rest 0.
    const std::size_t k = static_cast<std::size_t>(n);
    p.X.Data().resize(k, 0.0f);
    p.Y.Data().resize(k, 0.0f);
    p.Sigma.Data().resize(k, 0.0f);
    p.Ycalc.Data().resize(k, 0.0f);
    p.Background.Data().resize(k, 0.0f);
    p.Point_Status.Data().resize(k, 1);
    p.Point_Contributions.Data().resize(k, 0);
}

// Stores one more intensity as point n + 1.
void Add_Value(DIFFRACTION_PATTERN_TYPE& p, int32_t& n, float v) {
    if (n >= p.Y.Size()) {
        // Doubles the size, with at least 16 points: 5 becomes 16, 100 becomes 200. The product is
        // taken in 64 bits because doubling a size above 1073741823 would overflow 32 bits before
        // the cap applies.
        const int64_t grown = std::min<int64_t>(std::max<int64_t>(2 * static_cast<int64_t>(p.Y.Size()), 16), INT32_MAX);
        Enlarge(p, static_cast<int32_t>(grown));
    }
    // The arrays are indexed from 1, so n is raised first and then names the slot just filled.
    ++n;
    p.Y(n) = v;
}

// One real read from text, false when it holds none.
bool One_Real(std::string_view text, float& v) {
    float x = 0.0f;
    const vtlo::List_Result r = vtlo::List_Read(text, x);
    // A read can succeed without yielding a value, so the number of values is tested too. The
    // caller's v changes only on success.
    if (!r.ok() || r.values < 1) return false;
    v = x;
    return true;
}

}  // namespace

void Read_Socabim_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat) {
    Clear_Pattern_Error();
    // Only these four fields are reset. Npoints, X_Min, Step and the Conversion slots keep what
    // the caller's record held when the header has no key for them.
    pat.Scale_Factor = pat.Monitor = pat.Sample_Temperature = pat.Setpoint_Temperature = 0.0f;
    float step_time = 0.0f;
    bool have_step_time = false;
    Kind kind = Kind::None;
    std::string line;
    while (kind == Kind::None) {
        if (!Next_Line(unit, line)) {
            Set_Pattern_Error(Msg_Mode);
            return;
        }
        if (vtlo::Is_Blank(line)) continue;
        // The four data kinds are tested before the header keys because "_2THETACOUNTS" and
        // "_2THETACPS" also begin with "_2THETA" and would otherwise be taken for a start angle.
        if (Begins(line, "_COUNTS")) { kind = Kind::Counts; break; }
        if (Begins(line, "_CPS")) { kind = Kind::Cps; break; }
        if (Begins(line, "_2THETACOUNTS")) { kind = Kind::Theta_Counts; break; }
        if (Begins(line, "_2THETACPS")) { kind = Kind::Theta_Cps; break; }
        enum { Start, Stepsize, Steptime, Stepcount, Wl1, Wl2, Wlratio, Other } key = Other;
        if (Begins(line, "_2THETA") || Begins(line, "_START")) key = Start;
        else if (Begins(line, "_STEPSIZE")) key = Stepsize;
        else if (Begins(line, "_STEPTIME")) key = Steptime;
        else if (Begins(line, "_STEPCOUNT")) key = Stepcount;
        else if (Begins(line, "_WL1")) key = Wl1;
        else if (Begins(line, "_WL2")) key = Wl2;
        else if (Begins(line, "_WLRATIO")) key = Wlratio;
        if (key == Other) continue;
        const std::size_t eq = line.find('=');
        const std::string_view value =
            vtlo::Trim_Right(eq == std::string::npos ? std::string_view(line) : std::string_view(line).substr(eq + 1));
        // A key with nothing after its "=" is passed over and leaves its field alone; only text
        // that does not read as a number is an error.
        if (vtlo::Is_Blank(value)) continue;
        bool ok = false;
        if (key == Stepcount) {
            int32_t k = 0;
            const vtlo::List_Result r = vtlo::List_Read(value, k);
            ok = r.ok() && r.values == 1;
            if (ok) pat.Npoints = k;
        } else {
            float v = 0.0f;
            ok = One_Real(value, v);
            if (ok) {
                switch (key) {
                    case Start: pat.X_Min = v; break;
                    case Stepsize: pat.Step = v; break;
                    case Steptime: step_time = v; have_step_time = true; break;
                    case Wl1: pat.Conversion(1) = v; break;
                    case Wl2: pat.Conversion(2) = v; break;
                    default: pat.Conversion(3) = v; break;
                }
            }
        }
        if (!ok) {
            Set_Pattern_Error(Msg_Mode);
            return;
        }
    }
    const bool theta = kind == Kind::Theta_Counts || kind == Kind::Theta_Cps;
    const bool rate = kind == Kind::Cps || kind == Kind::Theta_Cps;
    // The variance of a rate is divided by the step time at the end, so a rate file without one is
    // refused before anything is allocated.
    if (rate && !have_step_time) {
        Set_Pattern_Error(Msg_Steptime);
        return;
    }
    if (Holds(line, "=")) {
        if (!Next_Line(unit, line)) {
            Set_Pattern_Error(Msg_Mode);
            return;
        }
    }
    if (pat.Npoints <= 0) {
        if (pat.Step > 1.0e-6f) {
            int64_t count = 0;
            // With no usable count, one is estimated from a scan running up to 160 degrees: a
            // start of 10 and a step of 0.02 give 150 / 0.02 + 1 = 7501 points. It only sets the
            // first array size, since Add_Value enlarges the arrays when more values follow.
            if (!Count_From_Real(std::round(static_cast<double>((160.0f - pat.X_Min) / pat.Step + 1.0f)), count)) {
                Set_Pattern_Error(Msg_Count);
                return;
            }
            pat.Npoints = static_cast<int32_t>(count);
        } else {
            Set_Pattern_Error(Msg_Count);
            return;
        }
    }
    while (vtlo::Is_Blank(line)) {
        if (!Next_Line(unit, line)) {
            Set_Pattern_Error(Msg_Instr);
            return;
        }
    }
    if (kind != Kind::Cps && Holds(line, "=")) {
        if (!Next_Filled(unit, line)) {
            Set_Pattern_Error(Msg_Instr);
            return;
        }
    }
    // The arrays grow with the values read, so a count past the file's size
    // (no value takes less than a byte) is not allocated in full.
    if (pat.Npoints > 0) pat.Npoints = static_cast<int32_t>(std::min<int64_t>(pat.Npoints, Unit_File_Bytes(unit)));
    Legacy_Allocate_Diffraction_Pattern(pat);
    // This test relies on the error state having been cleared on entry.
    if (Pattern_Error) return;
    if (!Next_Filled(unit, line)) {
        Set_Pattern_Error(Msg_Instr);
        return;
    }
    // The separator is chosen from this one line and holds for the rest of the data; 0 means that
    // words are split at blanks, tabs and commas.
    char sep = 0;
    if (Holds(line, "\t")) sep = '\t';
    else if (Holds(line, ";")) sep = ';';
    else if (Holds(line, ",")) sep = ',';
    // The number of separators on this first line also limits the value loop on later lines.
    const int64_t s = sep ? std::count(line.begin(), line.end(), sep) : 0;
    vtlo::Fixed_String_Array words;
    auto split = [&](const std::string& text, int32_t& count) {
        // A line of L characters holds at most (L + 1) / 2 words.
        words = vtlo::Fixed_String_Array(std::max<std::size_t>(66, text.size() / 2 + 1), 20);
        Legacy_Get_Words(text, words, count);
    };
    int32_t count = 0;
    if (!sep) {
        split(line, count);
        if (count < 1) {
            Set_Pattern_Error(Msg_Instr);
            return;
        }
    }
    int32_t n = 0;
    // The line just examined already holds data, so it is read again as the first line of the
    // loop.
    Step_Back(unit);
    while (Next_Line(unit, line)) {
        if (vtlo::Is_Blank(line)) continue;
        bool end = false;
        if (!sep) {
            split(line, count);
            if (count < 1) {
                Set_Pattern_Error(Msg_Instr);
                return;
            }
            // The words one by one: a value that does not read ends the data,
            // those before it on the line kept.
            std::string_view rest = line;
            int32_t m = count;
            for (int32_t k = 1; k <= m && !end; ++k) {
                const std::size_t b = rest.find_first_not_of(" \t,");
                if (b == std::string_view::npos) { end = true; break; }
                rest = rest.substr(b);
                // With no separator left the search gives npos, the largest size, so the minimum
                // becomes the end of the text.
                const std::size_t e = std::min(rest.find_first_of(" \t,"), rest.size());
                float v = 0.0f;
                if (!One_Real(rest.substr(0, e), v)) { end = true; break; }
                // The angle must read as a number but is not stored, because X is rebuilt from
                // X_Min and Step.
                if (!(theta && k == 1)) Add_Value(pat, n, v);
                rest = rest.substr(e);
            }
        } else {
            std::string_view rest = line;
            if (theta) {
                const std::size_t k = rest.find(sep);
                float angle = 0.0f;
                // An unreadable angle ends the data without an error; the points stored so far are
                // kept.
                if (!One_Real(rest.substr(0, k), angle)) break;
                rest = k == std::string_view::npos ? std::string_view() : rest.substr(k + 1);
            }
            if (s > 1) {
                // Takes the values that have a separator after them; the last one is read below
                // the loop. For "1;2;3" s is 2, so 1 and 2 are stored here and 3 afterwards.
                for (int64_t r = 1; r <= s; ++r) {
                    const std::size_t k = rest.find(sep);
                    if (k == std::string_view::npos) break;
                    float v = 0.0f;
                    if (!One_Real(rest.substr(0, k), v)) break;
                    Add_Value(pat, n, v);
                    rest = rest.substr(k + 1);
                    rest = vtlo::Trim_Left(rest);
                }
            }
            float v = 0.0f;
            // Leaves the line loop itself, so text after the intensities ends the data and the
            // values before it stay.
            if (!One_Real(rest, v)) break;
            Add_Value(pat, n, v);
        }
        if (end) break;
    }
    // From here Npoints is the number of values stored; the arrays may be longer than that.
    pat.Npoints = n;
    pat.X_Max = pat.X_Min + static_cast<float>(n - 1) * pat.Step;
    for (int32_t i = 1; i <= n; ++i) {
        // the variance of counts: their magnitude (a negative count gave a
        // negative variance, and its deviation no number)
        pat.Sigma(i) = rate ? std::fabs(pat.Y(i)) / step_time : std::fabs(pat.Y(i));
        // Computed from the index and not by adding Step repeatedly, so rounding errors do not
        // build up along the scan. A start of 10 and a step of 0.02 put point 3 at 10.04.
        pat.X(i) = pat.X_Min + static_cast<float>(i - 1) * pat.Step;
    }
    Set_Y_Range(pat, n);
}

}  // namespace vtlo_legacy
