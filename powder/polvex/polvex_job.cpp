// Reading of "polvex.vtl" into the job record.
#include "powder/polvex/polvex_job.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "HDF5/nexus_mod.h"
#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "geometry/vtlo_sxtal_geom.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "powder/polvex/polvex_calibration.h"
#include "runtime/vtlo_convert.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

bool IS_K3E = false;
bool IS_CALBRIN = false;

bool Tth_Axis_Points(float tth_max, float tth_min, float delta_tth, int32_t& n) {
    if (!(delta_tth > 0.0f)) return false;
    const float q = (tth_max - tth_min) / delta_tth;
    int32_t steps = 0;
    if (!std::isfinite(q) || !Checked_Nint(double(q), steps)) return false;
    if (steps < 1 || steps >= Max_Tth_Points) return false;
    n = steps + 1;
    return true;
}

namespace {

constexpr std::string_view Keywords[] = {
    "align",   "single", "temperature_in_label", "calibration_file", "calibration_gen", "calibration_path",
    "delta_tth", "gamma", "tth_min", "tth_max", "monitor", "instrument_file", "label", "rectangle", "scans",
    "sum"};

void warn(const std::string& text) { std::cout << "     => Warning: " << text << '\n'; }

// Whether the first word of line (after its blanks: the rule of every
// keyword file, Split_Keyword_Line) is one of the job's keywords, in any
// case.
bool Polvex_Job_Keyword(std::string_view line) {
    const std::string kw = Lower_Case(Split_Keyword_Line(line).keyword);
    return std::find(std::begin(Keywords), std::end(Keywords), kw) != std::end(Keywords);
}

// What is said of a line whose first word is one of the job's keywords
// glued to its value by a character that is no separator ("monitor;50000
// is read as an unknown word: a blank or a tab ends a keyword"); empty for
// any other line.
std::string Polvex_Glued_Note(std::string_view line) {
    if (Polvex_Job_Keyword(line)) return {};
    for (const std::string_view kw : Keywords)
        if (std::string note = Glued_Keyword_Note(kw, line); !note.empty()) return note;
    return {};
}

}  // namespace

void READ_VTL(VTL_TYPE& vtl, int32_t& ierr, std::string_view job_file) {
    vtl = VTL_TYPE();
    ierr = 0;
    Clear_Error();
    auto fail = [&](std::string message) {
        ierr = 1;
        ERR_MESS = std::move(message);
    };
    const FILE_TYPE job = Read_File(job_file);
    Clear_Error();  // a missing or empty job file is an empty job
    bool is_calib_file = false, is_calib_path = false, is_instrument = false;
    // the axis values as the job wrote them, for the messages
    std::string min_text, max_text, delta_text;
    // the values each keyword's lines gave: the last line stands, and lines
    // of other values are said
    Keyword_Repeats repeats;

    for (int32_t i = 1; i <= job.line_count; ++i) {
        const std::string_view line = Trim_Left(job.line(i));
        if (Is_Blank(line)) continue;
        // the keyword and its values by the rule of every keyword file:
        // "monitor 1000", "monitor=1000", "monitor: 1000", "monitor, 1000"
        const Keyword_Line kl = Split_Keyword_Line(line);
        const std::string keyword = Lower_Case(kl.keyword);
        const std::string_view value = kl.values;
        // a line that reads but is not its keyword's values (a value left
        // null, a number left over: "monitor 1000,5", "gamma=,30") stops the
        // reading, named with its line
        auto refused = [&](const Keyword_Values& got) {
            if (!got.refused()) return false;
            fail("read_vtl: " + Keyword_Values_Note(line, keyword, got, static_cast<std::size_t>(i), job.file_name));
            return true;
        };
        auto given = [&](std::size_t n) {
            repeats.Note(keyword, static_cast<std::size_t>(i), line, Fmt_As_Written(value, n));
        };
        auto given_text = [&](std::string_view text) {
            repeats.Note_Text(keyword, static_cast<std::size_t>(i), line, text);
        };

        if (keyword == "align") {
            vtl.align = true;
        } else if (keyword == "single") {
            vtl.single = true;
        } else if (keyword == "temperature_in_label") {
            vtl.temperature_in_label = true;
        } else if (keyword == "calibration_file") {
            const std::string name = List_Name_Value(value);
            const std::string problem = Input_File_Problem(name);
            if (!problem.empty())
                return fail("read_vtl: calibration file " + name + " " + problem + List_Name_Comment_Note(name));
            vtl.calibration_file = name;
            is_calib_file = true;
            given_text(name);
        } else if (keyword == "calibration_gen") {
            const std::string_view gen = Trim_Both(value);
            if (!gen.empty()) {
                vtl.calibration_gen = std::string(gen.substr(0, 7));
                given_text(vtl.calibration_gen);
            }
        } else if (keyword == "calibration_path") {
            std::string item;
            if (List_Read(value, item).ok()) is_calib_path = true;
            vtl.calibration_path = std::string(Trim_Left(value));
            given_text(vtl.calibration_path);
        } else if (keyword == "delta_tth" || keyword == "gamma" || keyword == "tth_min" || keyword == "tth_max") {
            // a word changes nothing; a number no real holds (1e300), or one
            // that is not finite, would put every point at no angle
            float v = 0;
            const Keyword_Values got = List_Read_Keyword(value, v);
            if (refused(got)) return;
            if (!got.ok()) {
                const List_Number_Check c = List_Check_Numbers(value, "R");
                if (c.unusable()) return fail("read_vtl: " + List_Fault_Line(keyword, value, "R", c));
                // a word changes nothing, and is said
                warn(List_Fault_Line(keyword, value, "R", c) + ": the line is passed over");
                continue;
            }
            if (!std::isfinite(v)) return fail("read_vtl: " + keyword + " " + Fmt_As_Written(value) + " must be finite");
            given(1);
            if (keyword == "delta_tth") {
                vtl.delta_tth = v;
                vtl.is_delta_tth = true;
                delta_text = Fmt_As_Written(value);
            } else if (keyword == "gamma") {
                vtl.gamma = v;
                vtl.is_gamma = true;
            } else if (keyword == "tth_min") {
                vtl.tth_min = v;
                vtl.is_tth_min = true;
                min_text = Fmt_As_Written(value);
            } else {
                vtl.tth_max = v;
                vtl.is_tth_max = true;
                max_text = Fmt_As_Written(value);
            }
        } else if (keyword == "monitor") {
            float v = 0;
            const Keyword_Values got = List_Read_Keyword(value, v);
            if (refused(got)) return;
            const bool read = got.ok();
            vtl.monitor = read ? v : 100000.0f;
            // a monitor that is not positive would turn every intensity
            // into 0 or its negative, one that no real holds (1e300) into
            // nothing: the default, as for a word, with a line that says so
            const List_Number_Check c = read ? List_Number_Check{} : List_Check_Numbers(value, "R");
            const std::string why = !read                      ? List_Fault_Line(keyword, value, "R", c)
                                    : !std::isfinite(vtl.monitor) ? "monitor " + Fmt_As_Written(value) + " must be finite"
                                    : !(vtl.monitor > 0.0f)       ? "monitor " + Fmt_As_Written(value) + " must be positive"
                                                                  : std::string();
            if (!why.empty()) {
                warn(why + ": default 100000.0 used");
                vtl.monitor = 100000.0f;
            } else {
                given(1);
            }
        } else if (keyword == "instrument_file") {
            const std::string name = List_Name_Value(value);
            const std::string problem = Input_File_Problem(name);
            if (!problem.empty())
                return fail("read_vtl: instrument file " + name + " " + problem + List_Name_Comment_Note(name));
            Clear_Error();
            Read_Current_Instrm(name);
            if (Lib_Error.flag) return fail(Lib_Error.msg);
            given_text(name);
            // the two-theta of a cell comes from the distance and both pixel sizes
            const std::string bad = Detector_Problem(
                Current_Instrm, name, Detector_Uses_Distance | Detector_Uses_Pixel_Width | Detector_Uses_Pixel_Height);
            if (!bad.empty()) return fail("read_vtl: " + bad);
            for (const std::string& note : Instrument_Read_Notes(Current_Instrm, name))
                std::cout << "     => " << note << '\n';
            const std::string inst = Lower_Case(Current_Instrm.name);
            if (inst.find("k3e") != std::string::npos) IS_K3E = true;
            // the detector's angle is its 2theta (calbrin, and k12), by the
            // one rule of every program
            if (!IS_K3E && Nexus_Detector_Row(Current_Instrm.name) == 8) IS_CALBRIN = true;
            Set_PSD_Parameters();
            is_instrument = true;
        } else if (keyword == "label") {
            const std::string_view text = Trim_Left(value);
            if (text.empty()) continue;
            // the label becomes part of file names written in the working folder
            if (text.find_first_of("/\\") != std::string_view::npos)
                return fail("read_vtl: label must not contain a folder separator");
            vtl.label = std::string(text);
            given_text(vtl.label);
        } else if (keyword == "rectangle") {
            int32_t height = 0, centre = 0;
            const Keyword_Values got = List_Read_Keyword(value, height, centre);
            if (refused(got)) return;
            if (!got.ok()) {
                const List_Number_Check c = List_Check_Numbers(value, "NN");
                return fail(c.unusable() ? "read_vtl: " + List_Fault_Line(keyword, value, "NN", c)
                                         : "read_vtl: error reading integration area");
            }
            // a band of no row integrates nothing
            if (height < 1)
                return fail("read_vtl: rectangle " + Fmt_As_Written(value, 2) + " must have a height of at least 1");
            vtl.rect_height = height;
            vtl.rect_centre = centre;
            vtl.is_rectangle = true;
            given(2);
        } else if (keyword == "scans") {
            int32_t n = 0;
            const Keyword_Values got = List_Read_Keyword(value, n);
            if (refused(got)) return;
            if (!got.ok()) {
                const List_Number_Check c = List_Check_Numbers(value, "N");
                return fail(c.unusable() ? "read_vtl: " + List_Fault_Line(keyword, value, "N", c)
                                         : "read_vtl: error reading scan list");
            }
            // no scan to integrate: the run would make no pattern
            if (n < 1) return fail("read_vtl: scans " + Fmt_As_Written(value) + " must be at least 1");
            // the names are the n lines after it that are no comments, up to
            // the next keyword line (a keyword glued to its value ends them
            // too: its own line says it); too few, or a line after them that
            // is no keyword (a scan added and not counted), stop the run
            // naming the count and the job
            auto line_at = [&](std::size_t k) { return std::string_view(job.line(static_cast<int32_t>(k))); };
            auto ends = [](std::string_view l) { return Polvex_Job_Keyword(l) || !Polvex_Glued_Note(l).empty(); };
            const std::vector<std::size_t> at =
                Text_Block_Lines(static_cast<std::size_t>(i) + 1, static_cast<std::size_t>(job.line_count),
                                 static_cast<std::size_t>(n), line_at, ends);
            const std::string count = "scans " + Fmt_As_Written(value) + " in " + job.file_name;
            std::vector<std::string> names;
            for (const std::size_t k : at) {
                std::string name;
                if (!List_Line_Name(line_at(k), name))
                    return fail("read_vtl: error reading scan list: " + count + ": line " + std::to_string(k) +
                                " names no scan");
                names.push_back(name);
            }
            if (at.size() < static_cast<std::size_t>(n))
                return fail("read_vtl: error reading scan list: " + count + " is followed by " +
                            std::to_string(at.size()) + (at.size() == 1 ? " scan line" : " scan lines"));
            if (std::size_t left = 0;
                Text_Block_Left_Over(at.back() + 1, static_cast<std::size_t>(job.line_count), line_at, ends, left))
                return fail("read_vtl: " + Text_Block_Left_Over_Note(count, left, line_at(left)));
            // one scan named twice, or scans of one name in two folders:
            // summed twice, or its pattern file written for both
            if (const std::string same = Nexus_Same_File_Code(names); !same.empty()) return fail("read_vtl: " + same);
            // a later scans line replaces the list, said where it names others
            std::string listed;
            for (const std::string& name : names) listed += name + '\n';
            given_text(listed);
            vtl.scans = std::move(names);
            vtl.nscans = n;
        } else if (keyword == "sum") {
            vtl.sum = true;
            int32_t n = 0;
            const Keyword_Values got = List_Read_Keyword(value, n);
            if (!Is_Blank(value) && refused(got)) return;
            const bool read = got.ok();
            vtl.nsum = read ? std::max(n, 0) : 0;
            // all scans, as without a value, and said where the value was
            // a number of no use: below 0, or one no count holds
            const List_Number_Check c = read ? List_Number_Check{} : List_Check_Numbers(value, "N");
            if (!read && !Is_Blank(value))
                warn(List_Fault_Line(keyword, value, "N", c) + ": all scans summed");
            else if (read && n < 0)
                warn("sum " + Fmt_As_Written(value) + " is below 0: all scans summed");
            else
                given(1);
        } else if (const std::string note = Polvex_Glued_Note(line); !note.empty()) {
            // a keyword glued to its value by a character that is no
            // separator: its line is no keyword line of the job, and is
            // said as a value that does not read: a monitor takes its
            // default, the keywords whose values stop the run stop it, the
            // others are passed over
            auto glued = [&](std::string_view kw) { return !Glued_Keyword_Note(kw, line).empty(); };
            if (glued("monitor")) {
                warn(note + ": default 100000.0 used");
                vtl.monitor = 100000.0f;
            } else if (glued("instrument_file")) {
                // a job without an instrument file stops, naming it
            } else if (glued("rectangle") || glued("scans") || glued("calibration_file")) {
                return fail("read_vtl: " + note);
            } else {
                warn(note + ": the line is passed over");
            }
        }
    }

    for (const std::string& note : repeats.Notes(job.file_name)) std::cout << "     => " << note << '\n';
    // without an instrument every scan would be skipped as of another detector size
    if (vtl.nscans >= 1 && !is_instrument) {
        const std::string glued = Glued_Keyword_Note("instrument_file", job);
        return fail("read_vtl: no instrument file given" + (glued.empty() ? std::string() : " (" + glued + ")"));
    }
    if (vtl.nscans >= 1 && !vtl.is_rectangle) return fail("read_vtl: no integration area (rectangle) given");
    if (vtl.sum && vtl.nsum == 0) vtl.nsum = vtl.nscans;
    // an inverted range would write patterns of no point
    if (vtl.is_tth_min && vtl.is_tth_max && !(vtl.tth_min < vtl.tth_max))
        return fail("read_vtl: tth_min " + min_text + " must be below tth_max " + max_text);
    if (vtl.is_tth_min && vtl.is_tth_max && vtl.is_delta_tth) {
        if (!(vtl.delta_tth > 0.0f) || !std::isfinite(vtl.delta_tth))
            return fail("read_vtl: delta_tth " + delta_text + " must be positive");
        int32_t n = 0;
        if (!Tth_Axis_Points(vtl.tth_max, vtl.tth_min, vtl.delta_tth, n))
            return fail("read_vtl: error in the two theta axis");
        vtl.is_tth_axis = true;
    }
    if (vtl.sum && !vtl.is_tth_axis && !vtl.align) {
        std::cout << "     => Warning: Scans will be aligned before the sum\n";
        vtl.align = true;
    }
    const std::string_view gen = Trim_Right(vtl.calibration_gen);
    if (gen == "mantid") {
        if (is_calib_file && !is_calib_path)
            std::cout << "     => Warning: Calibration path not given, calibration cannot be applied\n";
        else if (is_calib_path && !is_calib_file)
            std::cout << "     => Warning: Calibration file not given, calibration cannot be applied\n";
        else if (is_calib_file && is_calib_path)
            vtl.apply_calib = true;
    } else if (gen == "kestrel" || gen == "ombrix") {
        vtl.apply_calib = is_calib_file;
    }
}

}  // namespace vtlo
