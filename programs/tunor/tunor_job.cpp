// Tunor's job-file parser and reflection-file reader.
#include "programs/tunor/tunor_job.h"

#include <algorithm>
#include <cmath>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/tunor/tunor_records.h"
#include "reflections/vtlo_metrics.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

std::vector<std::string> Tunor_Parse_Warnings;
bool Tunor_Maxfun_Default = false;

namespace {

// The keyword: the text before the first blank, "=", ":" or ","
// (Split_Keyword_Line: after the line's leading blanks, as every keyword line
// may be indented), upper-cased, at most 50 characters; none when nothing
// follows the keyword.
std::string Keyword(const std::string& line) {
    const Keyword_Line kl = Split_Keyword_Line(line);
    if (kl.alone) return std::string();
    return Upper_Case(kl.keyword.substr(0, std::min<std::size_t>(kl.keyword.size(), 50)));
}

// What follows the keyword and its separator: the line's value text.
std::string_view Values_Of(const std::string& line) { return Split_Keyword_Line(line).values; }

// One value after the keyword. False on a read error.
template <class T>
bool Read_Value(const std::string& line, T& value) {
    return List_Read(Values_Of(line), value).ok();
}

// The job's lines that gave each keyword of a value: the last line stands,
// and lines of other values are said with the warnings of the parse.
Keyword_Repeats Tunor_Repeats;

// A line (line_number its number in the job) that reads but is not the
// values it gives (what, a keyword or a line of a phase block): a value
// left null or a number left over ("WAVE 1,2", "OFFSET_X=,0.7") stops the
// parse with the line. True when so.
bool Refused(const std::string& line, std::size_t line_number, std::string_view what, const Keyword_Values& got) {
    if (!got.refused()) return false;
    Tunor_Error.set("Error! " + Keyword_Values_Note(line, what, got, line_number, Tunor_Job_Text.file_name));
    return true;
}

// One number after the keyword of line li (0-based), exactly its value:
// false on a read error or a line refused (refused: Tunor_Error set).
template <class T>
bool Read_Number(const std::vector<STRING_ARRAY_TYPE>& lines, std::size_t li, const std::string& key, T& value,
                 bool& refused) {
    const std::string& line = lines[li].text;
    const Keyword_Values got = List_Read_Keyword(Values_Of(line), value);
    refused = Refused(line, li + 1, key, got);
    if (!got.ok()) return false;
    Tunor_Repeats.Note(key, li + 1, line, Fmt_As_Written(Values_Of(line)));
    return true;
}

// A line of one of the job's keywords, indented or not (with its values or
// without).
bool Is_Tunor_Keyword(std::string_view line) {
    static constexpr std::string_view keys[] = {"GEOMETRY",   "INSTRUMENT_FILE", "OFFSET_X", "OFFSET_Y", "OFFSET_Z",
                                                "OFFSET_OME", "OFFSET_CHI",      "WAVE",     "PHASE",
                                                "REFLECTION_FILE", "BOXP", "CORRMAX", "MAXFUN", "TOL", "VARY"};
    const std::string key = Upper_Case(Split_Keyword_Line(line).keyword);
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

// What is said of a line whose first word glues a keyword of a value
// (WAVE, the offsets, BOXP, CORRMAX, MAXFUN, TOL, VARY) to it by a character
// that is no separator: an unknown word, which would leave the default
// taken unsaid (a keyword the job then misses altogether, its instrument,
// geometry, reflection file or phase, is named where it is said missing).
std::string Glued_Value_Note(std::string_view line) {
    static constexpr std::string_view valued[] = {"WAVE",       "OFFSET_X", "OFFSET_Y", "OFFSET_Z",
                                                  "OFFSET_OME", "OFFSET_CHI", "BOXP",   "CORRMAX",
                                                  "MAXFUN",     "TOL",      "VARY"};
    if (Is_Tunor_Keyword(line)) return {};
    for (const std::string_view k : valued)
        if (std::string note = Glued_Keyword_Note(k, line); !note.empty()) return note;
    return {};
}

// A line a phase block ends before: a keyword's, or one glued to its value.
bool Ends_Phase_Block(std::string_view line) { return Is_Tunor_Keyword(line) || !Glued_Value_Note(line).empty(); }

std::string D(int v) { return std::to_string(v); }

bool Finite(const float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Values as a message names them: "5 5 nan 90 90 90".
std::string Shown(const float* v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? " " : "") + Fmt_Short(v[i]);
    return s;
}

// Finite lengths above 0 and angles strictly between 0 and 180 that the
// cell routine takes as a cell.
bool Phase_Cell_Usable(const std::array<float, 6>& c) {
    if (!Finite(c.data(), 6)) return false;
    for (int i = 0; i < 3; ++i)
        if (!(c[i] > 0.0f) || !(c[3 + i] > 0.0f && c[3 + i] < 180.0f)) return false;
    CELL_G_TYPE cell;
    Clear_Error();
    SET_CRYSTAL_CELL(Vec3{c[0], c[1], c[2]}, Vec3{c[3], c[4], c[5]}, cell);
    const bool ok = Lib_Error.ierr <= 0;
    Clear_Error();
    return ok;
}

// A failed read of values looked at again (kinds: 'R' a 4-byte real, 'N' a
// 32-bit integer): a number its item cannot hold (1e300 for a real, 1.5 for
// an integer) is no unreadable value but one the fit cannot use; the
// refusal then says what (prefix, the value as written and why). True when
// so.
bool Refuse_Number_Not_Held(std::string_view values, std::string_view kinds, const std::string& prefix) {
    const List_Number_Check k = List_Check_Numbers(values, kinds);
    if (!k.unusable()) return false;
    Tunor_Error.set(prefix + k.text + k.reason);
    return true;
}

// The refusal of a keyword's value that does not read: a number its item
// cannot hold as above ("Error! WAVE 1e300 is beyond ..."), else the
// message with the value as written and why ("Error while reading
// wavelength: WAVE 1.2A cannot be read as a real"; a keyword without a
// value gets the message alone).
void Refuse_Value(const std::string& key, std::string_view values, std::string_view kinds, const std::string& msg) {
    if (Refuse_Number_Not_Held(values, kinds, "Error! " + key + " ")) return;
    if (Is_Blank(values)) return Tunor_Error.set(msg);
    Tunor_Error.set(msg + ": " + List_Fault_Line(key, Trim_Both(values), kinds, List_Check_Numbers(values, kinds)));
}

// Item i (0-based) of a text of n values, as the text writes it.
std::string Item_Text(std::string_view values, std::size_t n, std::size_t i) {
    std::vector<std::string> items(n);
    List_Read(values, items);
    return i < n ? items[i] : std::string();
}

// PHASE line at index li (0-based) of the job: the phase and its block.
bool Read_Phase(const std::vector<STRING_ARRAY_TYPE>& lines, std::size_t li) {
    ++Tunor_Nphases;
    const int p = Tunor_Nphases;
    if (p > Tunor_Max_Phases) {
        Tunor_Error.set("Error! Number of phases greater than " + D(Tunor_Max_Phases));
        return false;
    }
    Tunor_Phase& ph = Tunor_Phases[p - 1];
    const std::string& line = lines[li].text;
    const std::string rest(Values_Of(line));
    int32_t nkv = 0, ntwin = 0;
    bool ubg = false;
    const Keyword_Values counts = List_Read_Keyword(rest, nkv, ntwin, ubg);
    if (Refused(line, li + 1, "PHASE", counts)) return false;
    const List_Result& r = counts.read;
    if (!r.ok() || r.values < 3) {
        // a count written as a real (1.5, NaN, 1e300) is named
        if (!Refuse_Number_Not_Held(rest, "NN", "Error reading phase " + D(p) + ": PHASE "))
            Tunor_Error.set("Error reading phase " + D(p));
        return false;
    }
    ph.nkv = nkv;
    ph.ntwin = ntwin;
    ph.ub_given = ubg;
    if (ph.ntwin > Tunor_Max_Twins) {
        Tunor_Error.set("Error! Number of twins for phase " + D(p) + " greater than " + D(Tunor_Max_Twins));
        return false;
    }
    if (ph.nkv > Tunor_Max_Kv) {
        Tunor_Error.set("Error! Number of k-vectors for phase " + D(p) + " greater than " + D(Tunor_Max_Kv));
        return false;
    }
    // a phase without a twin domain has no orientation
    if (ph.ntwin < 1) {
        Tunor_Error.set("Error! Number of twins for phase " + D(p) + " is " + D(ph.ntwin) + ", below 1");
        return false;
    }
    if (ph.nkv < 0) {
        Tunor_Error.set("Error! Number of k-vectors for phase " + D(p) + " is " + D(ph.nkv) + ", below 0");
        return false;
    }
    ph.nind = ph.nkv + 3;
    std::size_t k = li + 1;
    // The block's lines: the cell, the k-vectors and the rows of each twin's
    // UB matrix, as the PHASE line counts them.
    const std::string count = "PHASE " + Fmt_As_Written(rest, 3) + " in " + Tunor_Job_Text.file_name;
    const int counted = 1 + ph.nkv + (ph.ub_given ? 3 * ph.ntwin : 0);
    int taken = 0;  // lines of the block read so far
    // a line of the block (n reals), comment lines passed over; one holding
    // a number a real cannot hold is named after the message; the end of
    // the job or a keyword line where a line of the block is due means the
    // PHASE line counts more lines than its block has, and says so
    auto next = [&](auto& items, const std::string& msg, const std::string& what) {
        while (k < lines.size() && Is_Comment_Line(lines[k].text)) ++k;
        if (k >= lines.size() || Ends_Phase_Block(lines[k].text)) {
            Tunor_Error.set(msg + ": " + count + " is followed by " + D(taken) + " of the " + D(counted) +
                            " lines it counts");
            return false;
        }
        // exactly its numbers: "5,4 5,4 5,4 90 90 90" is no cell of 5 4 5 4 5 4
        const Keyword_Values got = List_Read_Keyword(lines[k].text, items);
        if (Refused(lines[k].text, k + 1, what, got)) return false;
        if (!got.read.ok()) {
            const std::string kinds(items.size(), 'R');
            if (!Refuse_Number_Not_Held(lines[k].text, kinds, msg + ": ")) Tunor_Error.set(msg);
            return false;
        }
        ++k;
        ++taken;
        return true;
    };
    // Numbers of the block that no fit can start from are refused with the
    // block and their values.
    const std::string where = " of phase " + D(p) + " in the PHASE block of " + Tunor_Job_Text.file_name;
    auto refuse = [](const std::string& msg) {
        Tunor_Error.set(msg);
        return false;
    };
    if (!next(ph.cell, "Error while reading cell parameters for phase " + D(p), "the cell of phase " + D(p)))
        return false;
    if (!Phase_Cell_Usable(ph.cell))
        return refuse("Error! Cell parameters" + where +
                      " must be finite, lengths above 0 and angles between 0 and 180 that form a cell: " +
                      Shown(ph.cell.data(), 6));
    for (int j = 1; j <= ph.nkv; ++j) {
        if (!next(ph.kv[j - 1], "Error while reading k-vector " + D(j) + " for phase " + D(p),
                  "k-vector " + D(j) + " of phase " + D(p)))
            return false;
        if (!Finite(ph.kv[j - 1].data(), 3))
            return refuse("Error! K-vector " + D(j) + where + " must be finite numbers: " + Shown(ph.kv[j - 1].data(), 3));
    }
    if (ph.ub_given)
        for (int t = 1; t <= ph.ntwin; ++t) {
            Mat3& ub = ph.ub[t - 1];
            for (int row = 0; row < 3; ++row) {
                if (!next(ub[row], "Error reading UB matrix for twin " + D(t) + " of phase " + D(p),
                          "a row of the UB matrix of twin " + D(t) + " of phase " + D(p)))
                    return false;
                if (!Finite(ub[row].data(), 3))
                    return refuse("Error! UB matrix for twin " + D(t) + where + " must be finite numbers: row " +
                                  D(row + 1) + " " + Shown(ub[row].data(), 3));
            }
            Mat3 inv{};
            Clear_Error();
            Inverse_Matrix3_Scaled(Mat_View<const float>(ub), Mat_View<float>(inv));
            const bool singular = Lib_Error.ierr != 0;
            Clear_Error();
            if (singular)
                return refuse("Error! UB matrix for twin " + D(t) + where + " is singular: " + Shown(ub[0].data(), 3) +
                              ", " + Shown(ub[1].data(), 3) + ", " + Shown(ub[2].data(), 3));
        }
    // A line after the block that is no keyword belongs to no value the
    // counts of the PHASE line ask for (a k-vector or a twin not counted).
    if (std::size_t left = 0; Text_Block_Left_Over(
            k, lines.size() - 1, [&](std::size_t i) { return std::string_view(lines[i].text); }, Ends_Phase_Block,
            left))
        return refuse("Error! " + Text_Block_Left_Over_Note(count, left + 1, lines[left].text));
    return true;
}

void Read_Reflections() {
    bool ok = false;
    List_Stream in = List_Stream::Open(Tunor_Reflection_File, ok);
    std::string title;
    if (ok) in.Read_Line(title);
    const int nind = Tunor_Phases[0].nind;
    Tunor_Reflections.clear();
    // the kinds of a record's values, and its text
    const std::string kinds = std::string(static_cast<std::size_t>(nind), 'N') +
                              std::string(static_cast<std::size_t>(Tunor_Nang) + 2, 'R');
    auto record_text = [&](int first) {
        std::string t;
        for (int i = first; i <= in.Line_Number(); ++i) (t += ' ') += in.Line(i);
        return t;
    };
    for (int k = 1; ok; ++k) {
        Tunor_Reflection r;
        std::vector<int32_t> idx(static_cast<std::size_t>(nind), 0);
        std::vector<float> ang(static_cast<std::size_t>(Tunor_Nang), 0.0f);
        const int first = in.Line_Number() + 1;
        const List_Result res = in.Read(idx, r.x, r.z, ang);
        // (the message and the record's text made only for a record refused)
        auto message = [&] {
            return Fmt("(a,1x,a,1x,a,i5)", "Error while reading reflection file", Tunor_Reflection_File, "at line", k);
        };
        if (res.status == Read_Status::End_Of_File) {
            if (res.items == 0) break;
            // a file cut inside a record (a copy cut short) is refused: the
            // fit would run on the records before it without a word
            Tunor_Error.set(message() + ": the file ends inside this record, after " + std::to_string(res.items) +
                            " of its " + std::to_string(kinds.size()) + " values");
            return;
        }
        if (!res.ok()) {
            // a number a value cannot hold is named
            if (res.status != Read_Status::Bad_Value ||
                !Refuse_Number_Not_Held(record_text(first), kinds, message() + ": "))
                Tunor_Error.set(message());
            return;
        }
        // an observation that is no number fits nothing
        std::vector<float> observed{r.x, r.z};
        observed.insert(observed.end(), ang.begin(), ang.end());
        for (std::size_t i = 0; i < observed.size(); ++i)
            if (!std::isfinite(observed[i])) {
                Tunor_Error.set(message() + ": " + Item_Text(record_text(first), kinds.size(), std::size_t(nind) + i) +
                                " must be a number");
                return;
            }
        for (int i = 0; i < nind; ++i) r.hkl[i] = idx[i];
        for (int i = 0; i < Tunor_Nang; ++i) r.ang[i] = ang[i];
        r.phase = 1;
        r.twin = 1;
        Tunor_Reflections.push_back(r);
    }
    Tunor_Nref = static_cast<int32_t>(Tunor_Reflections.size());
    Tunor_Spot_Calc.assign(Tunor_Reflections.size(), {0.0f, 0.0f, 0.0f});
    if (Tunor_Nref == 0) Tunor_Error.set("Error! 0 reflections found in reflection file " + Tunor_Reflection_File);
}

// True when some reflection can depend on state-vector entry i (0-based):
// the instrument, phase 1's cell and propagation vectors, and twin 1 of
// phase 1 (every reflection is phase 1, twin 1).
bool Entry_Is_Fitted(int32_t i) {
    if (i < 6 || Tunor_Nphases < 1) return true;
    const Tunor_Phase& ph = Tunor_Phases[0];
    const int32_t first_twin = 6 + 6 + 3 * ph.nkv;
    return i < first_twin + 3;
}

bool Second_Pass() {
    const std::vector<STRING_ARRAY_TYPE>& lines = Tunor_Job_Text.lines;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const std::string& line = lines[li].text;
        const std::string key = Keyword(line);
        // a value that is a number its item cannot hold is refused named
        auto unreadable = [&](const char* kind) {
            Refuse_Value(key, Values_Of(line), kind, "Error reading parameter " + key);
            return false;
        };
        bool refused = false;
        if (key == "BOXP") {
            float v = Tunor_Cond.boxp;
            if (!Read_Number(lines, li, key, v, refused)) return refused ? false : unreadable("R");
            // a box of a negative percentage, or of no number, bounds nothing
            if (!(std::isfinite(v) && v >= 0.0f))
                return Tunor_Error.set("Error! BOXP " + Fmt_As_Written(Values_Of(line)) + " must be a number not below 0"),
                       false;
            Tunor_Cond.boxp = v;
            Tunor_Cond.box_on = v > 0.0f && v < 300.0f;
        } else if (key == "CORRMAX") {
            if (!Read_Number(lines, li, key, Tunor_Cond.corrmax, refused))
                return refused ? false : unreadable("N");
            // a percentage
            if (Tunor_Cond.corrmax < 0 || Tunor_Cond.corrmax > 100)
                return Tunor_Error.set("Error! CORRMAX " + Fmt_As_Written(Values_Of(line)) + " must be from 0 to 100"),
                       false;
        } else if (key == "MAXFUN") {
            if (!Read_Number(lines, li, key, Tunor_Cond.maxfun, refused))
                return refused ? false : unreadable("N");
            // no evaluation at all, or a limit the fit would pass over
            if (Tunor_Cond.maxfun < 1)
                return Tunor_Error.set("Error! MAXFUN " + Fmt_As_Written(Values_Of(line)) + " must be at least 1"), false;
        } else if (key == "TOL") {
            if (!Read_Number(lines, li, key, Tunor_Cond.tol, refused)) return refused ? false : unreadable("R");
            // a tolerance the fit refuses, or one it never reaches
            if (!(Tunor_Cond.tol > 0.0f && std::isfinite(Tunor_Cond.tol)))
                return Tunor_Error.set("Error! TOL " + Fmt_As_Written(Values_Of(line)) + " must be a number above 0"), false;
        } else if (key == "VARY") {
            const std::string name(Trim_Both(Lower_Case(Values_Of(line))));
            bool found = false;
            for (int32_t i = 0; i < Tunor_State.n_par; ++i) {
                if (Trim_Right(Tunor_State.par_name[i]) != name) continue;
                found = true;
                if (Entry_Is_Fitted(i))
                    Tunor_State.code[i] = 1;
                else
                    Tunor_Parse_Warnings.push_back("    Warning! No reflection depends on parameter " + name +
                                                   " (only phase 1, twin 1 is fitted): it is not refined");
                break;
            }
            if (!found) Tunor_Parse_Warnings.push_back("    Warning! Unknown parameter in VARY line: " + name);
        }
    }
    return true;
}

}  // namespace

void Read_Tunor_Input() {
    Both(" => Parsing input file");
    Tunor_Parse_Warnings.clear();
    Tunor_Repeats.Clear();
    Tunor_Maxfun_Default = false;
    Tunor_Nphases = 0;
    bool instrument_given = false, geometry_given = false, reflections_given = false;
    const std::vector<STRING_ARRAY_TYPE>& lines = Tunor_Job_Text.lines;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const std::string& line = lines[li].text;
        const std::string key = Keyword(line);
        // a keyword of a value glued to it by a character that is no
        // separator is an unknown word: a value the fit cannot read
        if (const std::string note = Glued_Value_Note(line); !note.empty()) return Tunor_Error.set("Error! " + note);
        if (key == "GEOMETRY") {
            std::string g;
            if (!Read_Value(line, g)) {
                Tunor_Error.set("Error while reading the geometry");
            } else {
                std::string two = Lower_Case(g).substr(0, 2);
                two.resize(2, ' ');
                Tunor_Geom = two;
                Tunor_Repeats.Note_Text(key, li + 1, line, two);
                if (two == "4c") {
                    Tunor_Nang = 4;
                } else if (two == "nb") {
                    Tunor_Nang = 3;
                } else {
                    Tunor_Error.set("Error! Geometry " + two + " unknown");
                }
                geometry_given = true;
            }
        } else if (key == "INSTRUMENT_FILE") {
            std::string f;
            if (!Read_Value(line, f)) {
                Tunor_Error.set("Error while reading the instrument filename");
            } else if (const std::string problem = Input_File_Problem(f); !problem.empty()) {
                Tunor_Error.set("Instrument file " + std::string(Trim_Right(f)) + " " + problem);
            } else {
                Tunor_Instrument_File = f;
                Tunor_Repeats.Note_Text(key, li + 1, line, f);
                Clear_Error();
                Read_Current_Instrm(f);
                if (Lib_Error.ierr != 0) {
                    Tunor_Error.set(std::string(Trim_Right(Lib_Error.msg)), Lib_Error.ierr > 0 ? Lib_Error.ierr : 1);
                } else if (const std::string bad = Detector_Problem(Current_Instrm, f, Detector_Uses_Distance);
                           !bad.empty()) {
                    // every spot is placed from the distance
                    Tunor_Error.set(bad);
                } else {
                    for (const std::string& note : Instrument_Glued_Notes(f)) Tunor_Parse_Warnings.push_back("    " + note);
                    for (const std::string& note : Instrument_Twice_Notes(f)) Tunor_Parse_Warnings.push_back("    " + note);
                }
                instrument_given = true;
            }
        } else if (key == "REFLECTION_FILE") {
            std::string f;
            if (!Read_Value(line, f)) {
                Tunor_Error.set("Error while reading the reflection filename");
            } else if (const std::string problem = Input_File_Problem(f); !problem.empty()) {
                Tunor_Error.set("Reflection file " + std::string(Trim_Right(f)) + " " + problem);
            } else {
                Tunor_Reflection_File = f;
                reflections_given = true;
                Tunor_Repeats.Note_Text(key, li + 1, line, f);
            }
        } else if (key == "PHASE") {
            Read_Phase(lines, li);
        } else {
            static const char* const keys[6] = {"WAVE", "OFFSET_X", "OFFSET_Y", "OFFSET_Z", "OFFSET_OME", "OFFSET_CHI"};
            static const char* const msgs[6] = {"Error while reading wavelength", "Error while reading x offset",
                                                "Error while reading y offset",   "Error while reading z offset",
                                                "Error while reading omega offset", "Error while reading chi offset"};
            for (int k = 0; k < 6; ++k) {
                if (key != keys[k]) continue;
                float v = 0.0f;
                bool refused = false;
                const std::string named = "Error! " + std::string(keys[k]) + " ";
                if (!Read_Number(lines, li, key, v, refused)) {
                    if (!refused) Refuse_Value(keys[k], Values_Of(line), "R", msgs[k]);
                } else if (k == 0 && !(v > 0.0f && std::isfinite(v))) {
                    // a start wavelength the fit would refine into a negative one
                    Tunor_Error.set("Error! WAVE " + Fmt_As_Written(Values_Of(line)) + " must be a number above 0");
                } else if (!std::isfinite(v)) {
                    // a start offset that is no number: the fit would judge
                    // every parameter not determined, or list it as a result
                    Tunor_Error.set(named + Fmt_As_Written(Values_Of(line)) + " must be a number");
                } else {
                    Tunor_Job_Given[k] = true;
                    Tunor_Job_Value[k] = v;
                }
            }
        }
        if (Tunor_Error.ierr > 0) return;
    }
    // What the job file lacks is said with its name.
    // A keyword glued to its value by a character that is no separator is
    // named as written.
    const std::string in_job = " in " + Tunor_Job_Text.file_name;
    auto glued = [](std::string_view keyword) {
        const std::string note = Glued_Keyword_Note(keyword, Tunor_Job_Text);
        return note.empty() ? note : " (" + note + ")";
    };
    if (!instrument_given)
        return Tunor_Error.set("Error! Instrument was not given" + in_job + glued("INSTRUMENT_FILE"));
    // the wavelength the fit starts from, where neither the job nor the
    // instrument file gives one
    if (!Tunor_Job_Given[0])
        if (const std::string note = Instrument_No_Wave_Note(Current_Instrm, Tunor_Instrument_File); !note.empty())
            Tunor_Parse_Warnings.push_back("    " + note + " (a WAVE line of the job gives another)");
    if (!geometry_given) return Tunor_Error.set("Error! Geometry was not given" + in_job + glued("GEOMETRY"));
    if (!reflections_given)
        return Tunor_Error.set("Error! A reflection file was not given" + in_job + glued("REFLECTION_FILE"));
    if (Tunor_Nphases == 0) return Tunor_Error.set("Error! No phase was given" + in_job + glued("PHASE"));
    Read_Reflections();
    if (Tunor_Error.ierr > 0) return;
    Set_State_Vector_Names();
    const bool singular = Tunor_Cond.singular;
    const int32_t print_every = Tunor_Cond.print_every;
    Tunor_Cond = LM_Conditions();
    Tunor_Cond.singular = singular;
    Tunor_Cond.print_every = print_every;
    Tunor_Cond.corrmax = 50;
    Tunor_Cond.tol = 1.0e-5f;
    if (!Second_Pass()) return;
    for (const std::string& note : Tunor_Repeats.Notes(Tunor_Job_Text.file_name))
        Tunor_Parse_Warnings.push_back("    " + note);
    Tunor_Cond.nfree = 0;
    for (int32_t i = 0; i < Tunor_State.n_par; ++i) Tunor_Cond.nfree += Tunor_State.code[i] == 1;
    Tunor_Maxfun_Default = Tunor_Cond.maxfun == 0;
    if (Tunor_Maxfun_Default) Tunor_Cond.maxfun = 100 * Tunor_Cond.nfree + 100;
    Both("        Ok\n");
    for (const std::string& w : Tunor_Parse_Warnings) Both(w + "\n");
}

}  // namespace vtlo
