// Job file of Ombrix: <name>.vtl into the job record. Every reader runs over
// all lines of the job file and acts on its own keywords only, so keywords
// may stand in any order; a line no reader knows is ignored.
#include "programs/ombrix/ombrix_job.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <tuple>
#include <utility>

#include "HDF5/nexus_mod.h"
#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "geometry/vtlo_sxtal_geom.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/ombrix/ombrix_phases.h"
#include "programs/ombrix/ombrix_predict.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

FILE_TYPE Ombrix_Job_File;

namespace {

void warn(std::string_view text) { std::cout << "      " << text << '\n'; }

// The keywords of the job, as the readers match them.
constexpr std::string_view Job_Keywords[] = {
    "instrument_file", "crystal_file", "area",    "method",  "append", "dmask",  "fex_b",
    "fex_p",           "library",      "integrate", "monitor", "overlap", "srang", "strong",
    "test_box",        "weak_box",     "user_hkl", "nolib",   "scans"};

// The keyword of the job that the first word of line glues to its value by
// a character that is no separator (Glued_Keyword_Note), or empty.
std::string_view glued_keyword(std::string_view line) {
    for (const std::string_view kw : Job_Keywords)
        if (!Glued_Keyword_Note(kw, line).empty()) return kw;
    return {};
}

int32_t job_lines() { return Ombrix_Job_File.line_count; }
const std::string& job_line(int32_t i) { return Ombrix_Job_File.line(i); }

// The values of a line after its keyword and its separator (a blank, "=",
// ":" or ","), without surrounding blanks.
std::string rest_after_word(std::string_view line) { return std::string(Trim_Both(Ombrix_Keyword_Values(line))); }

// The keyword of a line as it is written, lower-cased.
std::string keyword_of(std::string_view line) { return Lower_Case(Split_Keyword_Line(line).keyword); }

// The keyword and the first n values of a line as they are written there,
// one blank between them: how a warning names a value it refuses.
std::string as_written(std::string_view line, std::size_t n) {
    return keyword_of(line) + " " + Fmt_As_Written(rest_after_word(line), n);
}

// A warning of a line that does not read with what it read: the text's
// first sentence ("Error reading srang."), then the keyword and the values
// as written and why ("srang 0.0 x cannot be read as 2 reals"), then the
// rest ("Default value will be used.").
std::string with_what_was_read(std::string_view warning, std::string_view said) {
    const std::size_t stop = warning.find(". ");
    if (stop == std::string_view::npos) return std::string(warning) + " (" + std::string(said) + ")";
    return std::string(warning.substr(0, stop)) + " (" + std::string(said) + ")" + std::string(warning.substr(stop));
}

// The shortest text that gives v back, with a decimal point ("100000.0").
std::string real_text(float v) {
    char buf[64];
    const float a = std::fabs(v);
    const auto res = a >= 1.0e-4f && a < 1.0e7f ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                                                : std::to_chars(buf, buf + sizeof buf, v);
    std::string t(buf, res.ptr);
    if (std::isfinite(v) && t.find_first_of(".e") == std::string::npos) t += ".0";
    return t;
}

// v with four decimals ("0.8333").
std::string fixed_text(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(v));
    return buf;
}

// The end of the warning for a value refused: what the field keeps instead,
// its default or the value of an earlier line of the keyword.
std::string kept(const std::string& values, bool is_default) {
    return std::string(is_default ? ": default " : ": ") + values + " used";
}

// The warning's text for a value that reads as a number no field of its
// kind holds: "monitor 1e300 is beyond ...", "strong 4 15.5 3 holds 15.5,
// which must be a whole number".
std::string unusable_number(std::string_view line, std::string_view kinds, const List_Number_Check& c) {
    return List_Fault_Line(keyword_of(line), rest_after_word(line), kinds, c);
}

// ---- the value keywords of get_parameters

using Values = std::array<double, 3>;

// Reads the values of a line as the kinds say into v, which changes only
// when they are the keyword's values (List_Read_Keyword: got.ok()); got
// says what the line gave.
template <class... T, std::size_t... I>
Keyword_Values read_as(std::string_view values, Values& v, std::index_sequence<I...>) {
    std::tuple<T...> t{static_cast<T>(v[I])...};
    const Keyword_Values got = std::apply([&](auto&... x) { return List_Read_Keyword(values, x...); }, t);
    if (got.ok()) ((v[I] = static_cast<double>(std::get<I>(t))), ...);
    return got;
}
template <class... T>
Keyword_Values read_as(std::string_view values, Values& v) {
    return read_as<T...>(values, v, std::index_sequence_for<T...>{});
}
Keyword_Values read_kinds(std::string_view values, std::string_view kinds, Values& v) {
    if (kinds == "R") return read_as<float>(values, v);
    if (kinds == "RR") return read_as<float, float>(values, v);
    if (kinds == "RNR") return read_as<float, int32_t, float>(values, v);
    return read_as<int32_t, int32_t, int32_t>(values, v);  // "NNN"
}

// A line that reads but is not its keyword's values (a value left null, a
// number left over: "monitor 1000,5", "monitor=,70000") stops the run,
// naming the line, where it stands and the job.
void refuse_values(std::string_view line, int32_t line_number, std::string_view keyword, const Keyword_Values& got) {
    Ombrix_Program_Error.set("read_vtl: " + Keyword_Values_Note(line, keyword, got,
                                                               static_cast<std::size_t>(line_number),
                                                               Ombrix_Job_File.file_name));
}

// A real above 0: intensities are scaled by the monitor, boxes by the
// expansion factors, and a mask distance at or below 0 masks toward every
// neighbour's own centre.
std::string positive(const Values& v, float) {
    const float x = static_cast<float>(v[0]);
    if (!std::isfinite(x)) return " must be finite";
    if (!(x > 0.0f)) return " must be positive";
    return {};
}

// The overlap distance is held squared: -3 would act as 3, 0 would leave
// only coincident reflections overlapping.
std::string overlap_fault(const Values& v, float reach) {
    std::string why = positive(v, reach);
    const float x = static_cast<float>(v[0]);
    if (why.empty() && !std::isfinite(x * x)) why = " must be below 1.8E+19 (its square is held)";
    return why;
}

// A range that lists no reflection: not finite, negative, inverted or
// empty, or wholly beyond what the instrument's wavelength reaches.
std::string srang_fault(const Values& v, float reach) {
    const float a = static_cast<float>(v[0]), b = static_cast<float>(v[1]);
    if (!std::isfinite(a) || !std::isfinite(b)) return " must be finite";
    if (a < 0.0f) return " must not be negative";
    if (!(a < b)) return " must give its smallest value below its largest";
    if (reach > 0.0f && a >= reach)
        return " starts beyond " + fixed_text(reach) + ", the largest sin(theta)/lambda the wavelength " +
               fixed_text(Current_Instrm.wave) + " reaches";
    return {};
}

// The strong test's threshold lies Nsigma deviations above the background
// (below 0 every reflection tests strong), a strong peak needs Size cells
// (below 1 any will do) and a signal-to-noise of Signoi (below 0 also a
// peak of negative net counts).
std::string strong_fault(const Values& v, float) {
    const float ns = static_cast<float>(v[0]), sn = static_cast<float>(v[2]);
    if (!(ns >= 0.0f)) return " must have an Nsigma not below 0";
    if (!std::isfinite(ns) || !std::isfinite(sn)) return " must be finite";
    if (v[1] < 1) return " must have a Size of at least 1";
    if (sn < 0.0f) return " must have a Signoi not below 0";
    return {};
}

// A box with a size below 1 is held unset: the run chooses the box.
std::string box_fault(const Values& v, float) {
    return v[0] > 0 && v[1] > 0 && v[2] > 0 ? std::string() : " has a size below 1";
}

std::array<int32_t, 3> box_of(const Values& v) {
    return {static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2])};
}

}  // namespace

const std::array<Ombrix_Job_Value, 9> Ombrix_Job_Values = {{
    {"dmask", "R", {50.0}, "Error reading dmask. Default value will be used.", positive,
     [](OMBRIX_VTL_TYPE& j, const Values& v) { j.dmask = static_cast<float>(v[0]); },
     [](const OMBRIX_VTL_TYPE& j) { return Values{j.dmask}; }},
    {"fex_b", "R", {1.2}, "Error reading fex_b. Default value will be used.", positive,
     [](OMBRIX_VTL_TYPE& j, const Values& v) { j.fex_b = static_cast<float>(v[0]); },
     [](const OMBRIX_VTL_TYPE& j) { return Values{j.fex_b}; }},
    {"fex_p", "R", {1.1}, "Error reading fex_p. Default value will be used.", positive,
     [](OMBRIX_VTL_TYPE& j, const Values& v) { j.fex_p = static_cast<float>(v[0]); },
     [](const OMBRIX_VTL_TYPE& j) { return Values{j.fex_p}; }},
    {"monitor", "R", {100000.0}, "Error reading monitor. Default value will be used.", positive,
     [](OMBRIX_VTL_TYPE& j, const Values& v) { j.monitor = static_cast<float>(v[0]); },
     [](const OMBRIX_VTL_TYPE& j) { return Values{j.monitor}; }},
    {"overlap", "R", {3.0}, "Error reading overlap. Default value will be used.", overlap_fault,
     [](OMBRIX_VTL_TYPE& j, const Values& v) {
         const float d = static_cast<float>(v[0]);
         j.overlap = d * d;
     },
     [](const OMBRIX_VTL_TYPE& j) { return Values{std::sqrt(j.overlap)}; }},
    {"srang", "RR", {0.0, 1.0}, "Error reading srang. Default value will be used.", srang_fault,
     [](OMBRIX_VTL_TYPE& j, const Values& v) { j.srang = {static_cast<float>(v[0]), static_cast<float>(v[1])}; },
     [](const OMBRIX_VTL_TYPE& j) { return Values{j.srang[0], j.srang[1]}; }},
    {"strong", "RNR", {5.0, 20, 2.0}, "Error reading strong parameters. Default values will be used.", strong_fault,
     [](OMBRIX_VTL_TYPE& j, const Values& v) {
         j.Nsigma = static_cast<float>(v[0]);
         j.Size = static_cast<int32_t>(v[1]);
         j.Signoi = static_cast<float>(v[2]);
     },
     [](const OMBRIX_VTL_TYPE& j) { return Values{j.Nsigma, static_cast<double>(j.Size), j.Signoi}; }},
    {"test_box", "NNN", {0, 0, 0}, "Error reading test box. Default values will be used.", box_fault,
     [](OMBRIX_VTL_TYPE& j, const Values& v) {
         j.test_box = box_of(v);
         j.test_box_set = box_fault(v, 0).empty();
     },
     [](const OMBRIX_VTL_TYPE& j) { return Values{double(j.test_box[0]), double(j.test_box[1]), double(j.test_box[2])}; },
     true},
    {"weak_box", "NNN", {0, 0, 0}, "Error reading weak box. Default values will be used.", box_fault,
     [](OMBRIX_VTL_TYPE& j, const Values& v) {
         j.weak_box = box_of(v);
         j.weak_box_set = box_fault(v, 0).empty();
     },
     [](const OMBRIX_VTL_TYPE& j) { return Values{double(j.weak_box[0]), double(j.weak_box[1]), double(j.weak_box[2])}; },
     true},
}};

const Ombrix_Job_Value* Ombrix_Job_Value_Of(std::string_view keyword) {
    for (const Ombrix_Job_Value& row : Ombrix_Job_Values)
        if (row.keyword == keyword) return &row;
    return nullptr;
}

std::string Ombrix_Values_Text(const Ombrix_Job_Value& row, const std::array<double, 3>& v) {
    std::string text;
    for (std::size_t k = 0; k < row.kinds.size(); ++k) {
        if (k > 0) text += ' ';
        text += row.kinds[k] == 'N' ? std::to_string(static_cast<int32_t>(v[k])) : real_text(static_cast<float>(v[k]));
    }
    return text;
}

namespace {

// Whether the field of a value keyword holds its default.
bool holds_default(const Ombrix_Job_Value& row, const Values& held) {
    OMBRIX_VTL_TYPE d;
    row.store(d, row.defaults);
    return row.load(d) == held;
}

// The warning of a line of a value keyword that does not read, with what
// was read (said): the row's own ("Error reading monitor (monitor x cannot
// be read as a real). Default value will be used.") where the field holds
// its default, else worded for the value of an earlier line that it keeps
// ("... The value of an earlier line, 50000.0, will be used.").
std::string unreadable_warning(const Ombrix_Job_Value& row, const Values& held, float reach, std::string_view said) {
    const std::string warning = with_what_was_read(row.unreadable, said);
    if (holds_default(row, held)) return warning;
    const std::size_t stop = warning.rfind(" Default value");
    const bool many = row.kinds.size() > 1;
    std::string earlier = std::string(many ? " The values" : " The value") + " of an earlier line, " +
                          Ombrix_Values_Text(row, held) + ", will be used";
    if (row.stored_with_fault && !row.fault(held, reach).empty()) earlier += ": the run chooses the box";
    return (stop == std::string::npos ? warning : warning.substr(0, stop)) + earlier + ".";
}

// One line of a value keyword (line_number its number in the job): its
// values stored, or its warning (the field keeps what it held); a line that
// is not its keyword's values stops the run (refuse_values). True when the
// values were stored without a fault; stored says whether they were stored.
bool apply_job_value(const Ombrix_Job_Value& row, std::string_view line, int32_t line_number, OMBRIX_VTL_TYPE& vtl,
                     float reach, bool& stored) {
    const std::string values = rest_after_word(line);
    const Values held = row.load(vtl);
    Values v = held;
    stored = false;
    // what the field keeps, named as its default or as the earlier line's
    auto keeps = [&] {
        if (row.stored_with_fault && !row.fault(held, reach).empty()) return std::string(": the run chooses the box");
        return kept(Ombrix_Values_Text(row, held), holds_default(row, held));
    };
    const Keyword_Values got = read_kinds(values, row.kinds, v);
    if (got.refused()) {
        refuse_values(line, line_number, row.keyword, got);
        return false;
    }
    if (!got.ok()) {
        // a number no field of its kind holds (1e300, 2.5 for a whole
        // number) is one the run cannot use, not one it cannot read
        const List_Number_Check c = List_Check_Numbers(values, row.kinds);
        warn(c.unusable() ? unusable_number(line, row.kinds, c) + keeps()
                          : unreadable_warning(row, held, reach, unusable_number(line, row.kinds, c)));
        return false;
    }
    const std::string why = row.fault(v, reach);
    if (why.empty() || row.stored_with_fault) {
        row.store(vtl, v);
        stored = true;
    }
    if (why.empty()) return true;
    warn(as_written(line, row.kinds.size()) + why +
         (row.stored_with_fault ? std::string(": the run chooses the box") : keeps()));
    return false;
}

// True when the first word of line (after its blanks, by the rule of
// Split_Keyword_Line) is one of the job's keywords, in any case.
bool Ombrix_Job_Keyword(std::string_view line) {
    const std::string kw = Lower_Case(Split_Keyword_Line(line).keyword);
    return std::find(std::begin(Job_Keywords), std::end(Job_Keywords), kw) != std::end(Job_Keywords);
}

}  // namespace

std::string_view Ombrix_Keyword_Values(std::string_view line) { return Split_Keyword_Line(line).values; }

void get_keyword(std::string_view line, std::string& word, int32_t& length, std::size_t capacity) {
    // every keyword line may be indented, instrument_file and crystal_file too
    if (Is_Blank(line) || Is_Comment_Line(line)) {
        length = -1;
        return;
    }
    const Keyword_Line kl = Split_Keyword_Line(line);
    std::string low = Lower_Case(kl.keyword);
    if (kl.alone) {
        low.resize(capacity, ' ');
        word = low;
        length = static_cast<int32_t>(capacity);
    } else {
        word = low;
        length = static_cast<int32_t>(low.size());
    }
}

bool keyword_is(std::string_view line, std::string_view kw, std::size_t capacity) {
    std::string word;
    int32_t length = 0;
    get_keyword(line, word, length, capacity);
    if (length < 0) return false;
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), word.size());
    return Trim_Right(std::string_view(word).substr(0, n)) == kw;
}

void get_vtl_filecod(const std::vector<std::string>& args, OMBRIX_VTL_TYPE& vtl) {
    if (args.empty()) {
        Ombrix_Program_Error.set("get_vtl_filecod: Ombrix requires the name of a VTL file as argument.");
        return;
    }
    vtl.filecod = args[0];
    std::size_t at = vtl.filecod.rfind(".vtl");
    if (at != std::string::npos) vtl.filecod.resize(at);
}

std::string job_glued_note(std::string_view kw) {
    const std::string note = Glued_Keyword_Note(kw, Ombrix_Job_File);
    return note.empty() ? note : " (" + note + ")";
}

void get_instrument(OMBRIX_VTL_TYPE& vtl) {
    // each line is read in turn, the last standing: lines naming other files are said
    Keyword_Repeats repeats;
    for (int32_t i = 1; i <= job_lines(); ++i) {
        const std::string& line = job_line(i);
        if (!keyword_is(line, "instrument_file")) continue;
        std::string name = List_Name_Value(rest_after_word(line));
        repeats.Note_Text("instrument_file", static_cast<std::size_t>(i), line, name);
        const std::string problem = Input_File_Problem(name);
        if (!problem.empty()) {
            Ombrix_Program_Error.set("get_instrument: Instrument file " + std::string(Trim_Right(name)) + " " + problem +
                                     List_Name_Comment_Note(name));
            return;
        }
        Clear_Error();
        Read_Current_Instrm(name);
        if (Lib_Error.ierr != 0) {
            Ombrix_Program_Error.set("get_instrument: " + std::string(Trim_Right(Lib_Error.msg)));
            return;
        }
        vtl.instrument_file = name;
        Current_Instrm.det_offsets[0] *= Current_Instrm.cathode_gap;
        Current_Instrm.det_offsets[2] *= Current_Instrm.anode_gap;
    }
    if (vtl.instrument_file.empty()) {
        Ombrix_Program_Error.set("get_instrument: No instrument file specified in the VTL file " +
                                 Ombrix_Job_File.file_name + job_glued_note("instrument_file"));
        return;
    }
    // Predicted pixels come from the flat or cylindrical detector conversion:
    // another detector kind would leave every position unset, and a distance
    // or pixel size that is not above 0 would place no reflection on it.
    if (const std::string bad = Detector_Problem(Current_Instrm, vtl.instrument_file); !bad.empty()) {
        Ombrix_Program_Error.set("get_instrument: " + bad);
        return;
    }
    for (const std::string& note : Instrument_Read_Notes(Current_Instrm, vtl.instrument_file)) warn(note);
    for (const std::string& note : repeats.Notes(Ombrix_Job_File.file_name)) warn(note);
}

void get_area(OMBRIX_VTL_TYPE& vtl) {
    const int32_t nh = Current_Instrm.nx, nv = Current_Instrm.nz;
    vtl.Xmin = 1;
    vtl.Xmax = nh;
    vtl.Zmin = 1;
    vtl.Zmax = nv;
    // only the first area line is read: later ones of other values are said
    Keyword_Repeats repeats;
    for (int32_t i = 1; i <= job_lines(); ++i) {
        std::string line(Trim_Left(job_line(i)));
        if (keyword_is(line, "area"))
            repeats.Note("area", static_cast<std::size_t>(i), line, Fmt_As_Written(rest_after_word(line), 4));
    }
    for (int32_t i = 1; i <= job_lines(); ++i) {
        std::string line(Trim_Left(job_line(i)));
        if (!keyword_is(line, "area")) continue;
        int32_t zmin = 1, zmax = nv, xmin = 1, xmax = nh;
        const Keyword_Values got = List_Read_Keyword(Ombrix_Keyword_Values(line), zmin, zmax, xmin, xmax);
        if (got.refused()) {
            refuse_values(line, i, "area", got);
            return;
        }
        if (got.ok()) {
            zmin = std::max(zmin, 1);
            zmax = std::min(zmax, nv);
            xmin = std::max(xmin, 1);
            xmax = std::min(xmax, nh);
            // An area whose first pixel lies beyond its last, in either
            // direction once cut to the detector, holds no pixel: every
            // reflection would fall outside it.
            if (zmin > zmax || xmin > xmax) {
                warn(as_written(line, 4) + " holds no pixel of the detector" +
                     kept(std::to_string(vtl.Zmin) + " " + std::to_string(vtl.Zmax) + " " + std::to_string(vtl.Xmin) +
                              " " + std::to_string(vtl.Xmax),
                          true));
            } else {
                vtl.Zmin = zmin;
                vtl.Zmax = zmax;
                vtl.Xmin = xmin;
                vtl.Xmax = xmax;
            }
        } else if (const List_Number_Check c = List_Check_Numbers(rest_after_word(line), "NNNN"); c.unusable()) {
            warn(unusable_number(line, "NNNN", c) +
                 kept(std::to_string(vtl.Zmin) + " " + std::to_string(vtl.Zmax) + " " + std::to_string(vtl.Xmin) +
                          " " + std::to_string(vtl.Xmax),
                      true));
        } else {
            warn(with_what_was_read("Error reading detector area. Default value will be used.",
                                    unusable_number(line, "NNNN", c)));
        }
        break;
    }
    for (const std::string& note : repeats.Notes(Ombrix_Job_File.file_name, {"area"})) warn(note);
}

void get_method(OMBRIX_VTL_TYPE& vtl) {
    vtl.method = "box";
    // the last method line stands: lines of other methods are said
    Keyword_Repeats repeats;
    for (int32_t i = 1; i <= job_lines(); ++i) {
        std::string line(Trim_Left(job_line(i)));
        const bool given = keyword_is(line, "method");
        if (given) {
            vtl.method = Lower_Case(rest_after_word(line));
            if (vtl.method.size() > 20) vtl.method = std::string(Trim_Right(vtl.method.substr(0, 20)));
        }
        std::string m3 = vtl.method.substr(0, std::min<std::size_t>(3, vtl.method.size()));
        if (m3 != "box" && m3 != "ell" && m3 != "pro") {
            warn("Unknown integration method (method" + (vtl.method.empty() ? "" : " " + vtl.method) +
                 "). Default integration method (box) will be used.");
            vtl.method = "box";
        } else if (given) {
            repeats.Note_Text("method", static_cast<std::size_t>(i), line, vtl.method);
        }
    }
    for (const std::string& note : repeats.Notes(Ombrix_Job_File.file_name)) warn(note);
}

void get_user_hkl(OMBRIX_VTL_TYPE& vtl) {
    const std::string problem = Input_File_Problem("user.hkl");
    if (problem.empty())
        vtl.user_hkl = true;
    else
        warn("Warning! File user.hkl " + problem + ".");
}

namespace {

// A line whose first word is one of the job's keywords glued to its value
// by a character that is no separator ("monitor;50000"): read as an
// unknown word, it is said, as a value that does not read is: a value
// keyword's warning with what the field keeps, for the other keywords that
// the line is passed over (a job without an instrument file, a crystal
// file or scans stops naming it too).
void warn_glued(std::string_view line, const OMBRIX_VTL_TYPE& vtl, float reach) {
    const std::string_view kw = glued_keyword(line);
    if (kw.empty()) return;
    const std::string note = Glued_Keyword_Note(kw, line);
    if (const Ombrix_Job_Value* row = Ombrix_Job_Value_Of(kw))
        warn(unreadable_warning(*row, row->load(vtl), reach, note));
    else
        warn(note + ": the line is passed over");
}

}  // namespace

void get_parameters(OMBRIX_VTL_TYPE& vtl) {
    vtl.max_iter = 5;
    vtl.stl_limit = 1.0f;
    for (const Ombrix_Job_Value& row : Ombrix_Job_Values) row.store(vtl, row.defaults);
    vtl.use_library = true;
    vtl.append = vtl.integrate = vtl.library_named = false;
    vtl.user_hkl = false;

    // What the instrument's wavelength reaches (0: each scan gives its own).
    const float reach = Ombrix_Reach();
    std::string srang_line;  // the srang line that stands, as written
    // the values each keyword's lines gave: the last line stands, and lines
    // of other values are said
    Keyword_Repeats repeats;

    for (int32_t i = 1; i <= job_lines(); ++i) {
        std::string line(Trim_Both(job_line(i)));
        std::string word;
        int32_t length = 0;
        get_keyword(line, word, length, 100);
        if (length < 0) continue;
        std::string kw(Trim_Right(std::string_view(word).substr(0, std::min<std::size_t>(length, word.size()))));
        if (kw == "append") {
            vtl.append = true;
        } else if (kw == "library") {
            vtl.library_named = true;
            vtl.library_file = List_Name_Value(Ombrix_Keyword_Values(line));
            repeats.Note_Text(kw, static_cast<std::size_t>(i), line, vtl.library_file);
        } else if (kw == "integrate") {
            vtl.integrate = true;
        } else if (kw == "user_hkl") {
            get_user_hkl(vtl);
        } else if (kw == "nolib") {
            vtl.use_library = false;
        } else if (const Ombrix_Job_Value* row = Ombrix_Job_Value_Of(kw)) {
            bool stored = false;
            if (apply_job_value(*row, line, i, vtl, reach, stored) && kw == "srang") srang_line = as_written(line, 2);
            if (stored)
                repeats.Note(kw, static_cast<std::size_t>(i), line,
                             Fmt_As_Written(rest_after_word(line), row->kinds.size()));
        } else {
            warn_glued(line, vtl, reach);
        }
        if (Ombrix_Program_Error.flag) return;
    }
    for (const std::string& note : repeats.Notes(Ombrix_Job_File.file_name)) warn(note);
    // A range that goes beyond what the wavelength reaches is listed up to
    // the reach alone (see Ombrix_List_Limit), and the user is told.
    if (!srang_line.empty() && reach > 0.0f && vtl.srang[1] > reach)
        warn(srang_line + " goes beyond " + fixed_text(reach) +
             ", the largest sin(theta)/lambda the wavelength " + fixed_text(Current_Instrm.wave) +
             " reaches: reflections are listed up to " + fixed_text(reach));
    get_scans(vtl);
}

void get_scans(OMBRIX_VTL_TYPE& vtl) {
    const std::string read_error = "get_scans: Error reading numors";
    const std::string& job = Ombrix_Job_File.file_name;
    bool block_read = false;
    std::vector<std::string> words(20);
    int32_t nw = 0;
    auto line_at = [](std::size_t k) { return std::string_view(job_line(static_cast<int32_t>(k))); };
    for (int32_t i = 1; i <= job_lines(); ++i) {
        std::string line(Trim_Left(job_line(i)));
        if (Is_Blank(line) || Is_Comment_Line(line)) continue;
        std::size_t bang = line.find('!');
        if (bang != std::string::npos) line.resize(bang);
        const Keyword_Line kl = Split_Keyword_Line(line);
        if (Lower_Case(kl.keyword) != "scans") continue;
        if (block_read) {
            Ombrix_Program_Error.set("get_scans: More than one scans block in the VTL file");
            return;
        }
        block_read = true;
        for (auto& w : words) w.clear();
        Get_Words(kl.values, words, nw);
        int32_t n = 0;
        if (nw < 1 || !List_Read(words[0], n).ok()) {
            // a number no count holds (1e300, 2.5) is named as written
            const List_Number_Check c = nw < 1 ? List_Number_Check{} : List_Check_Numbers(words[0], "N");
            Ombrix_Program_Error.set(c.unusable() ? "get_scans: scans " + c.text + c.reason : read_error);
            return;
        }
        // the count and nothing more: "scans 2,5" is no count of 2
        int32_t whole_count = 0;
        if (const Keyword_Values whole = List_Read_Keyword(kl.values, whole_count); whole.refused()) {
            Ombrix_Program_Error.set("get_scans: " +
                                     Keyword_Values_Note(line, "scans", whole, static_cast<std::size_t>(i), job));
            return;
        }
        // A count below 1 names no scan: the run would replace the last
        // results by empty ones.
        if (n < 1) {
            Ombrix_Program_Error.set("get_scans: scans " + Fmt_As_Written(words[0]) + " must be at least 1");
            return;
        }
        // The list is the n lines after this one that are no comments, up
        // to the next keyword line (a keyword glued to its value ends it
        // too: its own warning says it): a count beyond the lines left is
        // refused before anything is stored, naming the count and the job,
        // and so is a line after the list that is no keyword (a scan added
        // and not counted).
        auto ends = [](std::string_view l) { return Ombrix_Job_Keyword(l) || !glued_keyword(l).empty(); };
        const std::string count = "scans " + Fmt_As_Written(words[0]) + " in " + job;
        const std::vector<std::size_t> at =
            Text_Block_Lines(static_cast<std::size_t>(i) + 1, static_cast<std::size_t>(job_lines()),
                             static_cast<std::size_t>(n), line_at, ends);
        std::vector<std::string> names;
        for (const std::size_t k : at) {
            std::string name;
            if (!List_Line_Name(line_at(k), name)) {
                Ombrix_Program_Error.set(read_error + ": " + count + ": line " + std::to_string(k) + " names no scan");
                return;
            }
            names.push_back(name);
        }
        if (at.size() < static_cast<std::size_t>(n)) {
            Ombrix_Program_Error.set(read_error + ": " + count + " is followed by " + std::to_string(at.size()) +
                                     (at.size() == 1 ? " scan line" : " scan lines"));
            return;
        }
        if (std::size_t left = 0;
            Text_Block_Left_Over(at.back() + 1, static_cast<std::size_t>(job_lines()), line_at, ends, left)) {
            Ombrix_Program_Error.set("get_scans: " + Text_Block_Left_Over_Note(count, left, line_at(left)));
            return;
        }
        vtl.nscans = n;
        vtl.scan_files = std::move(names);
        i = static_cast<int32_t>(at.back());
    }
    Clear_Error();

    // Per-scan output files are named by the file code the reader gives the
    // scan: two entries with one code would write over each other's files.
    if (const std::string same = Nexus_Same_File_Code(vtl.scan_files); !same.empty())
        Ombrix_Program_Error.set("get_scans: " + same);
}

void read_vtl(const std::vector<std::string>& args, OMBRIX_VTL_TYPE& vtl, OMBRIX_PHASES& phases) {
    get_vtl_filecod(args, vtl);
    if (Ombrix_Program_Error.flag) return;
    const std::string job = std::string(Trim_Right(vtl.filecod)) + ".vtl";
    const std::string problem = Input_File_Problem(job);
    if (!problem.empty()) {
        Ombrix_Program_Error.set("read_vtl: VTL file " + job + " " + problem);
        return;
    }
    Clear_Error();
    Ombrix_Job_File = Read_File(job);
    Clear_Error();
    get_instrument(vtl);
    if (Ombrix_Program_Error.flag) return;
    Set_PSD_Parameters();
    get_phase(vtl.nphases, phases);
    if (Ombrix_Program_Error.flag) return;
    get_area(vtl);
    get_method(vtl);
    get_parameters(vtl);
    // The lists are made before any scan is read. Where the instrument gives
    // the wavelength they end where it reaches; where each scan brings its
    // own, nothing cuts them, and a range that would ask more reflections
    // than a list may hold stops here, before any is allocated.
    if (Ombrix_Program_Error.flag || vtl.user_hkl || Ombrix_Reach() > 0.0f) return;
    for (int32_t p = 0; p < vtl.nphases && p < Ombrix_Max_Phases; ++p) {
        const OMBRIX_PHASE_TYPE& ph = phases[static_cast<std::size_t>(p)];
        const int32_t n = Get_Max_Num_Refl(Ombrix_List_Limit(vtl, ph), ph.cell.vol, vtl.srang[0]);
        if (n <= Ombrix_Max_Listed) continue;
        Ombrix_Program_Error.set("read_vtl: srang " + real_text(vtl.srang[0]) + " " + real_text(vtl.srang[1]) +
                                 (n == std::numeric_limits<int32_t>::max() ? " asks for more than " : " asks for about ") +
                                 std::to_string(n) + " reflections of phase " +
                                 std::to_string(p + 1) + ", more than the " + std::to_string(Ombrix_Max_Listed) +
                                 " a list may hold where the wavelength comes from each scan: give a smaller "
                                 "largest sin(theta)/lambda");
        return;
    }
}

}  // namespace vtlo
