// Soltren's job file, its user peaks and the road of a run.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/tools/joblines/tools_frames.h"
#include "programs/tools/joblines/tools_joblines.h"
#include "programs/tools/soltren/soltren.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

namespace {

const char* const Read_Error = "Error reading vtl file";

// The words after the name of a result that cannot be made: the system's
// reason (or what the name stands for, where no result may replace it) and
// that none of the run's results was put in place.
std::string Not_Made(const Result_File& f) {
    std::string reason = f.reason();
    if (reason.empty() && !f.Target_Replaceable())
        reason = Folder_Exists(f.target()) ? "it is a folder" : "it is not a regular file";
    return Result_Not_Written(reason);
}

void Banner(std::ostream& out) {
    const std::string rule = "    " + std::string(50, '=') + " ";
    out << rule << '\n'
        << Padded_Text("             Program Soltren", 55) << '\n'
        << Padded_Text("     Peak search and peak lists of area-detector scans", 55) << '\n'
        << rule << '\n';
}

int Fatal(std::ostream& out, const std::string& message) {
    out << " => Fatal error: " << Trim_Right(message) << '\n';
    return 1;
}

}  // namespace

std::string Soltren_Read_Job(const std::vector<std::string>& lines, Soltren_Settings& s, const std::string& job) {
    // A value the run cannot read or use stops it, naming the keyword and
    // the value as written.
    const std::string in_job = Read_Error + std::string(job.empty() ? "" : " " + job) + ": ";
    Job_Line jl;
    const Job_Line_Options opt{};
    const std::initializer_list<std::string_view> keywords = {
        "append", "auto", "autouser", "user", "box", "instrument_file", "min_size", "output_dir", "threshold", "tol",
        "scans"};
    // the values each keyword's lines gave: the last line stands, and lines
    // of other values are said
    Keyword_Repeats repeats;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!Split_Job_Line(lines[i], jl, opt)) continue;
        // a line that reads but is not its keyword's values: "threshold 2,5"
        auto refused = [&](const Keyword_Values& got) { return in_job + Keyword_Values_Note(lines[i], jl.keyword, got, i + 1); };
        auto given = [&](std::size_t n) { repeats.Note(jl.keyword, i + 1, lines[i], Fmt_As_Written(jl.values, n)); };
        auto given_text = [&](std::string_view what, std::string_view text) { repeats.Note_Text(what, i + 1, lines[i], text); };
        // a keyword glued to its value by a character that is no separator
        // is a value the run cannot read (a job without an instrument file
        // stops naming such a line of it)
        if (const std::string note = Job_Glued_Note(lines[i], keywords, opt);
            !note.empty() && Job_Glued_Note(lines[i], {"instrument_file"}, opt).empty())
            return in_job + note;
        const std::string& k = jl.keyword;
        if (k == "append") {
            s.append = true;
        } else if (k == "auto") {
            s.mode = Soltren_Mode::Auto;
            given_text("the mode", k);
        } else if (k == "autouser") {
            s.mode = Soltren_Mode::Autouser;
            given_text("the mode", k);
        } else if (k == "user") {
            s.mode = Soltren_Mode::User;
            given_text("the mode", k);
        } else if (k == "box") {
            std::array<int32_t, 4> b = s.box;
            const Keyword_Values got = List_Read_Keyword(jl.values, b[0], b[1], b[2], b[3]);
            if (got.refused()) return refused(got);
            if (!got.ok()) return in_job + Job_Value_Fault_Of(jl, "NNNN").line;
            // a box whose lower limit is above its upper (by one row: 101
            // 100) holds no peak; limits are in the box, so 100 100 holds one
            if (b[0] > b[1])
                return Job_Value_Text(jl, 4) + ": lower limit above upper limit in vtl file" +
                       (job.empty() ? "" : " " + job);
            s.box = b;
            s.box_on = true;
            given(4);
        } else if (k == "instrument_file") {
            s.instrument_file = List_Name_Value(jl.values);
            given_text(k, s.instrument_file);
        } else if (k == "min_size") {
            // a region of no pixel would count as a peak
            int32_t n = s.min_size;
            const Keyword_Values got = List_Read_Keyword(jl.values, n);
            if (got.refused()) return refused(got);
            if (!got.ok()) return in_job + Job_Value_Fault_Of(jl, "N").line;
            if (n < 1) return in_job + Job_Value_Text(jl) + " must be at least 1";
            s.min_size = n;
            given(1);
        } else if (k == "output_dir") {
            std::string d = s.output_dir;
            if (!Read_Job_Values(jl.values, d)) return in_job + "output_dir gives no folder";
            s.output_dir = d;
            given_text(k, d);
        } else if (k == "threshold") {
            // a threshold that is not a number finds no peak at all
            float t = s.threshold;
            const Keyword_Values got = List_Read_Keyword(jl.values, t);
            if (got.refused()) return refused(got);
            if (!got.ok()) return in_job + Job_Value_Fault_Of(jl, "R").line;
            if (!std::isfinite(t)) return in_job + Job_Value_Text(jl) + " must be a finite number";
            s.threshold = t;
            given(1);
        } else if (k == "tol") {
            float t = s.tol;
            const Keyword_Values got = List_Read_Keyword(jl.values, t);
            if (got.refused()) return refused(got);
            if (!got.ok()) return in_job + Job_Value_Fault_Of(jl, "R").line;
            if (!std::isfinite(t)) return in_job + Job_Value_Text(jl) + " must be a finite number";
            if (t < 0.0f) return in_job + Job_Value_Text(jl) + " must not be negative";
            s.tol = t;
            given(1);
        } else if (k == "scans") {
            // a count below 1 names no scan to search: the run would replace
            // the last peak list by an empty one
            if (std::string why = Read_Job_Scans(lines, i, jl, s.scans_given, s.scans, keywords, opt); !why.empty())
                return in_job + why;
        }
    }
    s.notes = repeats.Notes(job);
    const std::string of_job = job.empty() ? "" : " " + job;
    if (s.scans.empty() && s.mode == Soltren_Mode::Auto) return "No scans found in vtl file" + of_job;
    if (Is_Blank(s.instrument_file)) {
        const std::string glued = Glued_Keyword_Note("instrument_file", lines);
        return "Instrument file not found in vtl file" + of_job + (glued.empty() ? "" : " (" + glued + ")");
    }
    return {};
}

bool Soltren_Read_User_Peaks(const std::string& text, std::vector<Soltren_User_Peak>& peaks) {
    peaks.clear();
    List_Stream st = List_Stream::From_Text(text);
    int32_t n = -1;
    if (!st.Read(n).ok() || n < 0) return false;
    for (int32_t i = 0; i < n; ++i) {
        Soltren_User_Peak p;
        const List_Result r = st.Read(p.z0, p.x0, p.f0, p.scan);
        if (!r.ok() || r.values < 4) return false;
        peaks.push_back(std::move(p));
    }
    return true;
}

void Soltren_Merge_User_Scans(const std::vector<Soltren_User_Peak>& peaks, Soltren_Settings& s) {
    if (peaks.empty()) return;
    std::vector<std::string> names;
    for (const auto& p : peaks) {
        const std::string n(Trim_Right(p.scan));
        bool seen = false;
        for (const auto& m : names) seen = seen || m == n;
        if (!seen) names.push_back(n);
    }
    if (!s.scans_given) {
        s.scans = names;
        return;
    }
    for (const auto& n : names) {
        bool listed = false;
        for (const auto& m : s.scans) listed = listed || Trim_Right(m) == n;
        if (!listed) s.scans.push_back(n);
    }
}

std::string Soltren_Job_Name(const std::string& job_file) {
    const std::string base = Path_Filename(Trim_Right(job_file));
    const std::size_t dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    return base.substr(0, dot);
}

std::string Soltren_Peak_List_Name(const std::string& output_dir, const std::string& job_name) {
    std::string dir(Trim_Right(output_dir));
    if (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) {
        dir.back() = '/';
    }
    return dir + std::string(Trim_Right(job_name)) + ".xyz";
}

int Soltren_Main(const std::vector<std::string>& args, std::ostream& out) {
    // The run's results, put in place together when it ends well; made
    // first, so that what a killed run left is finished before anything is
    // read.
    Result_Set results;
    Banner(out);
    // a folder holding results of a run cut short that this run cannot
    // finish is not written
    if (!results.ok()) return Fatal(out, results.problem());
    if (args.empty()) {
        out << " => A vtl filename must be given!\n";
        return 1;
    }
    const std::string job_file(Trim_Right(args[0]));
    if (const std::string problem = Input_File_Problem(job_file); !problem.empty())
        return Fatal(out, "VTL file " + job_file + " " + problem);
    Soltren_Settings s;
    {
        Clear_Error();
        const FILE_TYPE f = Read_File(job_file);
        std::vector<std::string> lines;
        for (int32_t i = 1; i <= f.line_count; ++i) lines.push_back(f.line(i));
        Clear_Error();
        // The job's own errors name the job file.
        const std::string err = Soltren_Read_Job(lines, s, job_file);
        if (!err.empty()) return Fatal(out, err);
        for (const std::string& note : s.notes) out << " => " << note << '\n';
    }
    const std::string job_name = Soltren_Job_Name(job_file);

    std::vector<Soltren_User_Peak> user;
    if (s.mode != Soltren_Mode::Auto) {
        const std::string problem = Input_File_Problem("user.pks");
        if (problem == "not found") {
            if (s.mode == Soltren_Mode::User) return Fatal(out, "File user.pks not found");
        } else if (!problem.empty()) {
            return Fatal(out, "File user.pks " + problem);
        } else {
            std::string text;
            if (!Read_Text("user.pks", text) || !Soltren_Read_User_Peaks(text, user))
                return Fatal(out, "Error reading file user.pks");
            Soltren_Merge_User_Scans(user, s);
        }
    }

    // Neither the job nor user.pks names a scan: the run would replace the
    // last peak list by an empty one.
    if (s.scans.empty()) return Fatal(out, "No scans found in vtl file " + job_file + " or in user.pks");
    // Two scans of one file code (one scan named twice, or scans of one name
    // in two folders) would list their peaks twice and write one marker
    // file: the job is refused, as Ombrix's is.
    if (const std::string same = Nexus_Same_File_Code(s.scans); !same.empty()) return Fatal(out, same);
    if (const std::string problem = Input_File_Problem(s.instrument_file); !problem.empty())
        return Fatal(out, "Instrument file " + std::string(Trim_Right(s.instrument_file)) + " " + problem +
                              List_Name_Comment_Note(s.instrument_file));
    Clear_Error();
    Read_Current_Instrm(s.instrument_file);
    if (Lib_Error.ierr != 0) return Fatal(out, Lib_Error.msg.substr(0, 180));
    {
        const std::string bad = Detector_Problem(Current_Instrm, s.instrument_file);
        if (!bad.empty()) return Fatal(out, bad);
    }
    for (const std::string& note : Instrument_Read_Notes(Current_Instrm, s.instrument_file))
        out << " => " << note << '\n';
    const float wave0 = Current_Instrm.wave;
    Current_Instrm.det_offsets[0] *= Current_Instrm.cathode_gap;
    Current_Instrm.det_offsets[2] *= Current_Instrm.anode_gap;

    // open_peak_files: the peak list, user.hkl and the marker files are
    // result files, all put in place together when the run ends well (with
    // append, the peak list and user.hkl start as copies of the old files,
    // a cut last line completed).
    const std::string list_name = Soltren_Peak_List_Name(s.output_dir, job_name);
    const Result_Mode mode = s.append ? Result_Mode::Append : Result_Mode::Replace;
    Result_File list_file(list_name, mode);
    std::ostream& list = list_file.stream();
    if (!list || !list_file.Target_Replaceable()) return Fatal(out, "Cannot open the peak list " + list_name + Not_Made(list_file));
    if (!s.append) list << Soltren_Peak_List_Header() << '\n';
    Result_File user_hkl("user.hkl", mode);
    if (!user_hkl.stream() || !user_hkl.Target_Replaceable())
        return Fatal(out, "Cannot open the file user.hkl" + Not_Made(user_hkl));

    Nexus_Scan_Use use;
    use.rows = Nexus_Rows({1, 2, 3, 6, 7, Nexus_Detector_Row(Current_Instrm.name)});
    // each frame's own angle is taken, and the scanned axis must step as
    // Ombrix's placing of frames by start and step takes it: one verdict
    use.scanned_axis_steps = true;
    use.wavelength = wave0 < 0.01f;
    if (!use.wavelength) {
        // the instrument's gives every scattering vector: a scan's own far
        // from it is said
        use.wavelength_taken = wave0;
        use.wavelength_taken_from = Instrument_Wave_Source(s.instrument_file);
    }
    use.geometry = true;
    use.nz = Current_Instrm.nz;
    use.nx = Current_Instrm.nx;
    NEXUS_TYPE scan;
    Soltren_Search r;
    std::size_t read = 0, searched = 0;  // scans read, and of them searched
    for (const std::string& entry : s.scans) {
        const std::string name(Trim_Right(entry));
        INITIALIZE_NEXUS(scan);
        out << " => Reading " << name << '\n';
        read_nexus(name, scan);
        if (wave0 < 0.01f) Current_Instrm.wave = scan.wave;
        if (err_nexus) {
            out << " => Error reading " << name << '\n' << "      " << ERR_NEXUS_MESS << '\n';
            continue;
        }
        ++read;
        // What the scan holds, against what the search and the conversion
        // take of it: counts of the instrument's size and none below 0, the
        // finite angles of every frame, a geometry, and where each scan
        // brings the wavelength, one that gives scattering vectors
        // (HDF5/nexus_mod.h).
        const Nexus_Scan_Verdict verdict = Nexus_Scan_Check(scan, use);
        if (!verdict.ok()) {
            out << " => " << verdict.refusal << ": skipped\n";
            continue;
        }
        for (const std::string& note : verdict.notes) out << "      " << note << '\n';
        const uint64_t voxels = uint64_t(scan.nz) * uint64_t(scan.nx) * uint64_t(scan.nframes);
        if (voxels > uint64_t(std::numeric_limits<int32_t>::max())) {
            out << " => Scan " << name << ": " << voxels << " voxels, more than the search labels ("
                << std::numeric_limits<int32_t>::max() << "): skipped\n";
            continue;
        }
        ++searched;
        r = Soltren_Search{};
        if (s.mode != Soltren_Mode::User) {
            Soltren_Find_Peaks(scan, s, user.size(), r, out);
            Soltren_Compute_Centroids(scan, s, r, out);
        }
        Soltren_Apply_Data_Ordering(s, r);
        if (s.mode != Soltren_Mode::Auto) Soltren_Add_User_Peaks(entry, scan.nframes, s, user, r, out);
        Soltren_Peaks_To_Reciprocal(scan, s, r, out);
        const std::vector<Soltren_Peak> peaks = Soltren_Collect_Peaks(s, r);

        // write_peak_outputs; a peak whose rows would hold a value that is
        // not a finite number refuses its scan before any row is written
        const int row = Nexus_Detector_Row(Current_Instrm.name);
        std::string unwritable;
        for (const Soltren_Peak& p : peaks) {
            if (p.close_edge || p.out_box) continue;
            unwritable = Soltren_Peak_Unwritable(p, scan, row);
            if (!unwritable.empty()) break;
        }
        if (!unwritable.empty()) {
            out << " => Scan " << name << ": " << unwritable << ", which is not a finite number: skipped\n";
            --searched;
            continue;
        }
        const std::string code(Trim_Right(scan.filcod));
        const std::string marker_name = Path_Filename(code) + ".mrk";
        Result_File marker_file(marker_name);
        std::ostream& marker = marker_file.stream();
        if (!marker || !marker_file.Target_Replaceable())
            return Fatal(out, "Cannot create the marker file " + marker_name + Not_Made(marker_file));
        marker << Soltren_Marker_Header() << '\n';
        for (const Soltren_Peak& p : peaks) {
            if (p.close_edge || p.out_box) continue;
            list << Soltren_Peak_List_Row(p, scan, row) << '\n';
            marker << Soltren_Marker_Row(p, scan.nframes) << '\n';
        }
        if (!results.Add(std::move(marker_file)))
            return Fatal(out, "Error writing the marker file " + marker_name + Result_Not_Written(results.failed_reason()));
        list.flush();
        if (!list) {
            list_file.Close();
            return Fatal(out, "Error writing the peak list " + list_name + Result_Not_Written(list_file.reason()));
        }
    }
    if (!list_file.Close())
        return Fatal(out, "Error writing the peak list " + list_name + Result_Not_Written(list_file.reason()));
    // Scans were given and none could be searched: the peak list holds none,
    // and the stop says whether any was read.
    if (!s.scans.empty() && searched == 0)
        return Fatal(out, read == 0 ? "no scan could be read"
                                    : "no scan could be searched: each scan read was refused or skipped");
    if (!results.Add(std::move(list_file)))
        return Fatal(out, "Error writing the peak list " + list_name + Result_Not_Written(results.failed_reason()));
    if (!results.Add(std::move(user_hkl)))
        return Fatal(out, "Error writing the file user.hkl" + Result_Not_Written(results.failed_reason()));
    // a run whose console output was lost fails whole
    if (Standard_Output_Failed()) return 1;
    if (!results.Commit()) {
        // a folder a run cut short blocked meanwhile is said as at the start
        if (!results.ok()) return Fatal(out, results.problem() + Result_Not_Written(""));
        const std::string failed = results.failed_target();
        const std::string not_written = Result_Not_Written(results.failed_reason());
        if (failed == list_name) return Fatal(out, "Error writing the peak list " + list_name + not_written);
        return Fatal(out, "Error writing the file " + failed + not_written);
    }
    return 0;
}

}  // namespace vtlo
