// Tessaly's job file, banner, stop routine and the road of a run.
#include <algorithm>
#include <cmath>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "geometry/vtlo_sxtal_geom.h"
#include "powder/polvex/polvex_calibration.h"
#include "programs/tools/joblines/tools_joblines.h"
#include "programs/tools/tessaly/tessaly.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

namespace {

const char* const Scan_List_Error = "read_vtl: error reading scan list";

void Tessaly_Banner(std::ostream& out) {
    const std::string rule = " " + std::string(52, '-');
    out << rule << '\n'
        << "             Merging of scans onto a virtual detector\n"
        << rule << '\n'
        << " Program: Tessaly, December 2026\n"
        << rule << '\n';
}

int Tessaly_Stop(const Tessaly_State& st, double start_time, std::ostream& out) {
    const double now = Cpu_Time();
    out << "    " << " => Tessaly stopped!: " << Trim_Right(st.Tessaly_Error_Text) << '\n'
        << "    " << " => Total CPU-time: " << Fmt("(f10.4)", now - start_time) << " seconds\n";
    return 1;
}

std::string Calibration_Name(std::string_view gen) { return std::string(Trim_Right(Lower_Case(gen))); }

const std::initializer_list<std::string_view> Tessaly_Keywords = {
    "combine", "ef_cutoff", "instrument_file", "calibration_file", "calibration_gen", "calibration_path",
    "suffix",  "nsigma",    "raw",             "scans",            "threshold"};

// A line whose first word glues one of the job's keywords to its value.
std::string Tessaly_Glued_Note(std::string_view line) {
    return Job_Glued_Note(line, Tessaly_Keywords, {.bare_word_is_value = true});
}

// A line of one of the job's keywords (indented or not), or of one glued
// to its value: a scan list ends before it.
bool Tessaly_Keyword(std::string_view line) {
    return Job_Line_Ends_List(line, Tessaly_Keywords, {.bare_word_is_value = true});
}

}  // namespace

int read_vtl(const std::vector<std::string>& lines, VTL_TYPE& vtl, Tessaly_State& st, std::ostream& out) {
    vtl = VTL_TYPE{};
    Clear_Error();
    bool file_given = false, path_given = false, instrument_read = false, scans_seen = false, keyword_read = false;
    Job_Line jl;
    const Job_Line_Options opt{.bare_word_is_value = true};
    // A number no value of its kind holds (threshold 1e300, 2.5) takes the
    // default as a value that does not read does, and the run says so.
    auto warn = [&](const std::string& text) { out << "    " << " => Warning: " << text << '\n'; };
    // So does a value that does not read (a word, a number read in part).
    auto unusable = [&](std::string_view kinds, const std::string& used) {
        warn(Job_Value_Fault_Of(jl, kinds).line + ": " + used);
    };
    // the values each keyword's lines gave: the last line stands, and lines
    // of other values are said
    Keyword_Repeats repeats;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!Split_Job_Line(lines[i], jl, opt)) continue;
        // a line that reads but is not its keyword's values ("nsigma 0,5",
        // "threshold=,12") stops the run, named with its line
        auto refused = [&](const Keyword_Values& got) {
            if (!got.refused()) return false;
            st.Tessaly_Error_Text =
                "read_vtl: " + Keyword_Values_Note(lines[i], jl.keyword, got, i + 1, "tessaly.vtl");
            return true;
        };
        auto given = [&](std::size_t n) { repeats.Note(jl.keyword, i + 1, lines[i], Fmt_As_Written(jl.values, n)); };
        auto given_text = [&](std::string_view text) { repeats.Note_Text(jl.keyword, i + 1, lines[i], text); };
        // a keyword glued to its value by a character that is no separator
        // is said as a value that does not read; the scan list's stops the run
        if (const std::string note = Tessaly_Glued_Note(lines[i]); !note.empty()) {
            if (Lower_Case(Trim_Left(lines[i])).starts_with("scans")) {
                st.Tessaly_Error_Text = "read_vtl: " + note;
                return 1;
            }
            warn(note + ": the line is passed over");
            continue;
        }
        const std::string& k = jl.keyword;
        const std::string_view line = Trim_Left(lines[i]);
        const bool bare = Split_Keyword_Line(line).alone;
        if (k == "combine") {
            vtl.combine = true;
            const std::string value(Trim_Both(jl.values));
            const std::size_t dot = value.find(".nxs");
            std::string name(Trim_Both(dot == std::string::npos ? value : value.substr(0, dot)));
            vtl.combine_name = bare || name.empty() ? "tsy" : name;
            given_text(vtl.combine_name);
        } else if (k == "ef_cutoff") {
            float v = vtl.ef_cutoff;
            const Keyword_Values got = List_Read_Keyword(jl.values, v);
            if (refused(got)) return 1;
            if (!got.ok()) {
                unusable("R", "the cut-off stays " + Fmt_Short(vtl.ef_cutoff));
            } else if (!std::isfinite(v)) {
                warn(Job_Value_Text(jl) + " must be a finite number: the cut-off stays " + Fmt_Short(vtl.ef_cutoff));
            } else {
                vtl.ef_cutoff = v;
                vtl.ef_cutoff_set = true;
                given(1);
            }
        } else if (k == "instrument_file") {
            const std::string name = List_Name_Value(jl.values);
            const std::string problem = Input_File_Problem(name);
            if (!problem.empty()) {
                st.Tessaly_Error_Text = "read_vtl: instrument file " + name + " " + problem + List_Name_Comment_Note(name);
                return 1;
            }
            Clear_Error();
            Read_Current_Instrm(name);
            if (Lib_Error.flag) {
                st.Tessaly_Error_Text = Lib_Error.msg.substr(0, 180);
                return 1;
            }
            const std::string bad = Detector_Problem(Current_Instrm, name);
            if (!bad.empty()) {
                st.Tessaly_Error_Text = "read_vtl: " + bad;
                return 1;
            }
            for (const std::string& note : Instrument_Read_Notes(Current_Instrm, name))
                out << "    " << " => " << note << '\n';
            instrument_read = true;
            given_text(name);
            const std::string iname = Lower_Case(Current_Instrm.name);
            st.Is_K3E = iname.find("k3e") != std::string::npos;
            // the detector's angle is its 2theta (calbrin, and k12), by the
            // one rule of every program
            if (!st.Is_K3E) st.Is_Calbrin = Nexus_Detector_Row(Current_Instrm.name) == 8;
            Set_PSD_Parameters();
        } else if (k == "calibration_file") {
            const std::string name = List_Name_Value(jl.values);
            const std::string problem = Input_File_Problem(name);
            if (!problem.empty()) {
                st.Tessaly_Error_Text = "read_vtl: calibration file " + name + " " + problem + List_Name_Comment_Note(name);
                return 1;
            }
            vtl.calibration_file = name;
            file_given = true;
            given_text(name);
        } else if (k == "calibration_gen") {
            std::string g;
            if (Read_Job_Values(jl.values, g)) {
                vtl.calibration_gen = std::string(Trim_Both(g));
                given_text(vtl.calibration_gen);
            }
        } else if (k == "calibration_path") {
            vtl.calibration_path = std::string(Trim_Left(jl.values));
            path_given = true;
            given_text(vtl.calibration_path);
        } else if (k == "suffix") {
            // the suffix is part of each merged scan's file name, written in
            // the working folder beside its scan's file code
            const std::string_view text = Trim_Both(jl.values);
            if (text.find_first_of("/\\") != std::string_view::npos) {
                st.Tessaly_Error_Text = "read_vtl: suffix " + std::string(text) + " must not contain a folder separator";
                return 1;
            }
            vtl.suffix = jl.values;
            given_text(Trim_Both(vtl.suffix));
        } else if (k == "nsigma") {
            float v = vtl.nsigma;
            const Keyword_Values got = List_Read_Keyword(jl.values, v);
            if (refused(got)) return 1;
            if (!got.ok()) {
                vtl.nsigma = 3.0f;
                unusable("R", "default 3 used");
            } else {
                vtl.nsigma = v;
                given(1);
                // kept: as at or below 0, no sample is left out
                if (std::isnan(vtl.nsigma))
                    warn(Job_Value_Text(jl) + " is not a number: each pixel takes the plain mean of its samples");
            }
        } else if (k == "raw") {
            vtl.raw = true;
        } else if (k == "scans") {
            int32_t n = 0;
            const Keyword_Values got = List_Read_Keyword(jl.values, n);
            if (!scans_seen && refused(got)) return 1;
            const bool read = got.ok();
            if (const Job_Value_Fault f = read ? Job_Value_Fault{} : Job_Value_Fault_Of(jl, "N");
                !scans_seen && f.unusable) {
                st.Tessaly_Error_Text = "read_vtl: " + f.line;
                return 1;
            }
            // no scan to merge: the run would make nothing
            if (!scans_seen && read && n < 1) {
                st.Tessaly_Error_Text = "read_vtl: " + Job_Value_Text(jl) + " must be at least 1";
                return 1;
            }
            if (scans_seen || !read) {
                st.Tessaly_Error_Text = Scan_List_Error;
                return 1;
            }
            // the names are the n lines after it that are no comments, up to
            // the next keyword line; too few, or a line after them that is
            // no keyword (a scan added and not counted), stop the run naming
            // the count
            auto line_at = [&](std::size_t k) { return std::string_view(lines[k]); };
            const std::vector<std::size_t> at =
                Text_Block_Lines(i + 1, lines.size() - 1, static_cast<std::size_t>(n), line_at, Tessaly_Keyword);
            const std::string count = Job_Value_Text(jl) + " in tessaly.vtl";
            std::vector<std::string> names;
            for (const std::size_t k : at) {
                std::string name;
                if (!List_Line_Name(lines[k], name)) {
                    st.Tessaly_Error_Text = std::string(Scan_List_Error) + ": " + count + ": line " +
                                            std::to_string(k + 1) + " names no scan";
                    return 1;
                }
                names.push_back(name);
            }
            if (static_cast<std::size_t>(n) > at.size()) {
                st.Tessaly_Error_Text = std::string(Scan_List_Error) + ": " + count + " is followed by " +
                                        std::to_string(at.size()) + (at.size() == 1 ? " scan line" : " scan lines");
                return 1;
            }
            if (std::size_t left = 0; Text_Block_Left_Over(at.back() + 1, lines.size() - 1, line_at, Tessaly_Keyword, left)) {
                st.Tessaly_Error_Text = "read_vtl: " + Text_Block_Left_Over_Note(count, left + 1, lines[left]);
                return 1;
            }
            // one scan named twice, or scans of one name in two folders:
            // its counts merged twice, or one output file for both
            if (const std::string same = Nexus_Same_File_Code(names); !same.empty()) {
                st.Tessaly_Error_Text = "read_vtl: " + same;
                return 1;
            }
            scans_seen = true;
            vtl.scans = std::move(names);
            vtl.nscans = n;
        } else if (k == "threshold") {
            int32_t v = vtl.threshold;
            const Keyword_Values got = List_Read_Keyword(jl.values, v);
            if (refused(got)) return 1;
            if (!got.ok()) {
                vtl.threshold = -1;
                unusable("N", "default -1 used");
            } else {
                vtl.threshold = v;
                given(1);
            }
        } else {
            continue;
        }
        keyword_read = true;
    }
    for (const std::string& note : repeats.Notes("tessaly.vtl")) out << "    " << " => " << note << '\n';
    // A file of no keyword at all (random bytes, say) is no job.
    if (!keyword_read) {
        st.Tessaly_Error_Text = "read_vtl: no keyword found in tessaly.vtl";
        return 1;
    }
    if (vtl.nscans > 0 && !instrument_read) {
        const std::string glued = Glued_Keyword_Note("instrument_file", lines);
        st.Tessaly_Error_Text = "read_vtl: no instrument file given" + (glued.empty() ? "" : " (" + glued + ")");
        return 1;
    }
    const std::string gen(Trim_Right(vtl.calibration_gen));
    if (gen == "mantid") {
        if (file_given && path_given)
            vtl.calibrate = true;
        else if (file_given)
            out << "    " << " => Warning: Calibration path not given, calibration cannot be applied" << '\n';
        else if (path_given)
            out << "    " << " => Warning: Calibration file not given, calibration cannot be applied" << '\n';
    } else if (gen == "kestrel" || gen == "ombrix") {
        vtl.calibrate = file_given;
    }
    return 0;
}

namespace {

// The gamma row of a scan with a 2theta row, for K3E and Calbrin.
void Prepare_Gamma_Row(const Tessaly_State& st, NEXUS_TYPE& scan) {
    if (!scan.is_tth) return;
    for (int32_t f = 1; f <= scan.nframes; ++f) {
        if (st.Is_K3E)
            scan.angles(4, f) = (scan.angles(8, f) - 79.375f) + 0.625f;
        else if (st.Is_Calbrin)
            scan.angles(4, f) = scan.angles(8, f);
    }
}

// A data-ordering text in the form the NeXus reader leaves a scan's
// ("bottom-left col-major" and "Bottom-Left Column-Major" both become
// "bottomleftcolmajor"), so that an instrument's text and a scan's compare;
// "unknown" (no ordering given) stays itself.
std::string Ordering_Key(std::string_view text) {
    const std::string low(Trim_Both(Lower_Case(text)));
    return low == "unknown" ? low : SET_DATA_ORDERING(low);
}

// What a scan holds, against what the virtual detector takes of it: counts
// of the instrument's rows and columns, none below 0; the detector's angle of
// every frame finite (gamma, or 2theta where the instrument K3E or calbrin
// takes its gamma from it); the monitor of every frame finite and above 0,
// each frame's samples being normalised by it (HDF5/nexus_mod.h). The
// scan's wavelength goes into the written scan: where the instrument's WAVE
// is below 0.01 it stands for the instrument's, and must be one a run can
// use (own_wave); else it is only recorded.
Nexus_Scan_Verdict Scan_Verdict(const Tessaly_State& st, const NEXUS_TYPE& scan, const std::string& name,
                                bool own_wave) {
    Nexus_Scan_Use use;
    use.rows = Nexus_Rows({(st.Is_K3E || st.Is_Calbrin) && scan.is_tth ? 8 : 4});
    // the virtual detector spans the first and last frames' angles, by their
    // step: every frame lies on it, none is left out on its own
    use.steps = use.rows;
    use.norm = Nexus_Norm::Monitor;
    use.wavelength = own_wave;
    // written as read into the merged scan
    use.written = Nexus_Written_Temperature | Nexus_Written_Setpoint | Nexus_Written_Regulation | Nexus_Written_Wave;
    use.nz = Current_Instrm.nz;
    use.nx = Current_Instrm.nx;
    use.scan_name = name;
    return Nexus_Scan_Check(scan, use);
}

// The gamma step of a scan, or 0 when it has none (one frame, a fixed gamma).
float Scan_Step(const NEXUS_TYPE& scan) {
    if (scan.nframes < 2) return 0.0f;
    const float s = std::fabs(scan.angles(4, scan.nframes) - scan.angles(4, 1)) / float(scan.nframes - 1);
    return std::isfinite(s) && s > 0.0f ? s : 0.0f;
}

}  // namespace

int Tessaly_Main(std::ostream& out) {
    // The merged scans of the run, put in place together at its end; made
    // first, so that what a killed run left is finished before anything is
    // read.
    Result_Set results;
    Tessaly_State st;
    const double start_time = Cpu_Time();
    Tessaly_Banner(out);
    // a folder holding results of a run cut short that this run cannot
    // finish is not written
    if (!results.ok()) {
        st.Tessaly_Error_Text = results.problem();
        return Tessaly_Stop(st, start_time, out);
    }

    out << "    " << " => Reading vtl file" << " tessaly.vtl" << '\n';
    VTL_TYPE vtl;
    {
        const std::string problem = Input_File_Problem("tessaly.vtl", "not found in " + Working_Folder());
        if (!problem.empty()) {
            st.Tessaly_Error_Text = "tessaly.vtl " + problem;
            out << "    " << " => Error reading vtl file" << '\n';
            return Tessaly_Stop(st, start_time, out);
        }
        Clear_Error();
        const FILE_TYPE f = Read_File("tessaly.vtl");
        if (f.line_count == 0) {
            st.Tessaly_Error_Text = Trim_Right(Lib_Error.msg);
            out << "    " << " => Error reading vtl file" << '\n';
            return Tessaly_Stop(st, start_time, out);
        }
        std::vector<std::string> lines;
        for (int32_t i = 1; i <= f.line_count; ++i) lines.push_back(f.line(i));
        if (read_vtl(lines, vtl, st, out) >= 1) {
            out << "    " << " => Error reading vtl file" << '\n';
            return Tessaly_Stop(st, start_time, out);
        }
    }
    const bool wave_ok = Current_Instrm.wave >= 0.01f;
    st.Ordering_Code = Tessaly_Ordering_Code(Current_Instrm.data_ordering);
    st.Z_Down = Tessaly_Z_Down(Current_Instrm.bl_frame);
    const int32_t nz = Current_Instrm.nz, nx = Current_Instrm.nx;

    if (vtl.calibrate) {
        const std::string gen = Calibration_Name(vtl.calibration_gen);
        int32_t status = 0;
        ERR_MESS.clear();
        if (gen == "ombrix" || gen == "kestrel") {
            out << "    " << " => Calibration generator: " << gen << '\n';
            out << "        Reading calibration file: " << vtl.calibration_file << '\n';
            if (gen == "ombrix")
                READ_CALIBRATION_OMBRIX(vtl.calibration_file, status);
            else
                READ_CALIBRATION_KESTREL(vtl.calibration_file, status);
        } else if (gen == "mantid") {
            out << "    " << " => Calibration generator: mantid" << '\n';
            out << "        Reading calibration file: " << vtl.calibration_file << '\n';
            out << "        Data path: " << Trim_Both(vtl.calibration_path) << '\n';
            READ_CALIBRATION_MANTID(vtl.calibration_file, Trim_Both(vtl.calibration_path), status);
        } else {
            out << "    " << " => Calibration generator: unknown" << '\n';
            out << "        Calibration will not be applied" << '\n';
            vtl.calibrate = false;
        }
        if (vtl.calibrate && status >= 1) {
            out << "        Warning! Error reading calibration: -> " << ERR_MESS << '\n';
            out << "        Calibration will not be applied" << '\n';
            vtl.calibrate = false;
        } else if (vtl.calibrate && (EFFICIENCY_INV.rows() != nz || EFFICIENCY_INV.cols() != nx)) {
            out << "        Warning! Calibration of " << EFFICIENCY_INV.rows() << " x " << EFFICIENCY_INV.cols()
                << " pixels differs from the detector of " << nz << " x " << nx << " pixels" << '\n';
            out << "        Calibration will not be applied" << '\n';
            vtl.calibrate = false;
        }
    }
    if (!vtl.calibrate) EFFICIENCY_INV = Matrix<float>(nz, nx, 1.0f);
    st.Pixel_Mask = Matrix<float>(nz, nx, 0.0f);  // ef_cutoff masks no pixel
    st.Detector_Width = Tessaly_Detector_Width();
    const float W = st.Detector_Width;

    NEXUS_TYPE scan, last_good;
    bool have_good = false;
    int32_t scans_put = 0;  // scans whose counts went onto the virtual detector
    // a merged scan that cannot be written stops the run, none put in place:
    // the exit status, after the writer's message
    auto unwritten = [&](const std::string& message) {
        if (message.rfind("gzip", 0) == 0) {
            out << message;
            return 1;
        }
        st.Tessaly_Error_Text = std::string(Trim_Both(Trim_Right(message, "\n")));  // its two lines, no blank one
        return Tessaly_Stop(st, start_time, out);
    };

    if (vtl.combine) {
        out << "    " << " => Computing virtual detector common for all scans" << '\n';
        float step_sum = 0, gmin = 0, gmax = 0;
        int32_t steps = 0;
        bool any = false;
        for (const std::string& name : vtl.scans) {
            out << "        Reading nexus file " << name << '\n';
            READ_NEXUS(name, scan);
            if (err_nexus) {
                out << "        " << ERR_NEXUS_MESS << '\n';
                continue;
            }
            if (const Nexus_Scan_Verdict verdict = Scan_Verdict(st, scan, name, !wave_ok); !verdict.ok()) {
                out << "        " << verdict.refusal << ": skipped\n";
                continue;
            }
            Prepare_Gamma_Row(st, scan);
            const float g1 = scan.angles(4, 1), gn = scan.angles(4, scan.nframes);
            const float s = Scan_Step(scan);
            if (s > 0.0f) {
                step_sum += s;
                ++steps;
            }
            if (!any) {
                gmin = std::min(g1, gn);
                gmax = std::max(g1, gn);
            } else {
                gmin = std::min(gmin, std::min(g1, gn));
                gmax = std::max(gmax, std::max(g1, gn));
            }
            any = true;
        }
        if (!any) {
            st.Tessaly_Error_Text = "combine: no scan of the list could be read";
            return Tessaly_Stop(st, start_time, out);
        }
        float step = steps > 0 ? step_sum / float(steps) : Tessaly_Pixel_Angle();
        if (!build_virtual_detector(st, gmin - W / 2, gmax + W / 2, step, out)) return Tessaly_Stop(st, start_time, out);
    }

    for (const std::string& name : vtl.scans) {
        out << "    " << " => Reading nexus file " << name << '\n';
        if (vtl.raw)
            READ_NEXUS(name, scan, std::nullopt, true);
        else
            READ_NEXUS(name, scan);
        if (err_nexus) {
            out << "        " << ERR_NEXUS_MESS << '\n';
            continue;
        }
        const Nexus_Scan_Verdict verdict = Scan_Verdict(st, scan, name, !wave_ok);
        if (!verdict.ok()) {
            out << "        " << verdict.refusal << ": skipped\n";
            continue;
        }
        const float E = scan.wave;
        if (!wave_ok) Current_Instrm.wave = E;
        const float F = Current_Instrm.wave;
        for (const std::string& note : verdict.notes) out << "        " << note << '\n';
        Prepare_Gamma_Row(st, scan);
        if (std::fabs(F - E) > 1.0e-4f) {
            out << "        Warning! Wavelengths from instrument and nexus differ! Instrument wavelength will be used\n"
                << "        Wavelength (instrument): " << Fmt_Listing("(f6.4)", F) << '\n'
                << "        Wavelength (nexus): " << Fmt_Listing("(f6.4)", E) << '\n';
        } else {
            out << "        Wavelength: " << Fmt_Listing("(f6.4)", E) << '\n';
        }
        const std::string iord(Trim_Right(Current_Instrm.data_ordering));
        // a scan without the optional dataset ("unknown") differs from no
        // ordering: the instrument's is taken, as always, with a note
        if (scan.data_ordering == "unknown" && Ordering_Key(iord) != "unknown") {
            out << "        Data ordering: " << iord << " (the instrument's: the scan holds none)\n";
        } else if (Ordering_Key(iord) != Ordering_Key(scan.data_ordering)) {
            out << "        Warning! Data ordering from instrument and nexus differ! Instrument data ordering will be "
                   "used\n"
                << "        Data ordering (instrument): " << iord << '\n'
                << "        Data ordering (nexus)     : " << scan.data_ordering << '\n';
        } else {
            out << "        Data ordering: " << scan.data_ordering << '\n';
        }
        if (!vtl.combine) {
            out << "    " << " => Building virtual detector" << '\n';
            const float g1 = scan.angles(4, 1), gn = scan.angles(4, scan.nframes);
            float step = Scan_Step(scan);
            if (step == 0.0f) step = Tessaly_Pixel_Angle();
            if (!build_virtual_detector(st, std::min(g1, gn) - W / 2, std::max(g1, gn) + W / 2, step, out))
                return Tessaly_Stop(st, start_time, out);
        }
        out << "    " << " => Putting counts in the virtual detector" << '\n';
        std::string refusal;
        if (!put_virtual_counts(st, scan, EFFICIENCY_INV, vtl.threshold, out, &refusal))
            return Tessaly_Stop(st, start_time, out);
        if (!refusal.empty()) {
            out << "        " << refusal << ": skipped\n";
            continue;
        }
        ++scans_put;
        if (!vtl.combine) {
            out << "    " << " => Averaging counts for virtual pixels" << '\n';
            if (!average_virtual_counts(st, vtl.nsigma)) return Tessaly_Stop(st, start_time, out);
            const std::string file =
                Path_Filename(Trim_Right(scan.filcod)) + "_" + std::string(Trim_Both(vtl.suffix)) + ".nxs";
            out << "    " << " => Writing nexus file " << file << '\n';
            if (std::string message; write_merged_nexus(file, scan, st, message, &results) != 0)
                return unwritten(message);
        } else {
            COPY_NEXUS(scan, last_good);
            have_good = true;
        }
    }
    // Scans were given and none could be put: nothing was made.
    if (!vtl.scans.empty() && scans_put == 0) {
        st.Tessaly_Error_Text = "no scan could be read";
        return Tessaly_Stop(st, start_time, out);
    }
    if (vtl.combine) {
        out << "    " << " => Averaging counts for virtual pixels" << '\n';
        if (!average_virtual_counts(st, vtl.nsigma)) return Tessaly_Stop(st, start_time, out);
        // written where the name says, its folder part included (a folder
        // that is not there fails the write, named)
        const std::string file = std::string(Trim_Both(vtl.combine_name)) + ".nxs";
        out << "    " << " => Writing nexus file " << file << '\n';
        if (!have_good) INITIALIZE_NEXUS(last_good);
        if (std::string message; write_merged_nexus(file, last_good, st, message, &results) != 0)
            return unwritten(message);
    }
    // A run that failed to write one file, or its console output, puts none
    // in place.
    if (Standard_Output_Failed()) return 1;
    if (!results.Commit()) {
        // a folder a run cut short blocked meanwhile is said as at the start
        if (!results.ok())
            out << "        " << results.problem() << Result_Not_Written("") << '\n';
        else
            out << "        Error writing " << results.failed_target() << Result_Not_Written(results.failed_reason())
                << '\n';
        return 1;
    }
    return 0;
}

}  // namespace vtlo
