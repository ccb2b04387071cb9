// The parts shared by the frame tools that rewrite the counts of scans frame
// by frame, Lumeth and Corvane (contract in tools_frames.h).
#include "programs/tools/joblines/tools_frames.h"

#include <limits>

#include "HDF5/nexus_mod.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

bool Frame_Tool_Read_Job(const std::vector<std::string>& args, std::ostream& out,
                         const std::function<std::string(const std::vector<std::string>&)>& read_job) {
    if (args.empty()) {
        out << " => Error! A VTL file must be given!\n";
        return false;
    }
    const std::string job_name(Trim_Right(args[0]));
    const std::string problem = Input_File_Problem(job_name);
    if (!problem.empty()) {
        out << " => Error! VTL file " << job_name << " " << problem << '\n';
        return false;
    }
    out << " => Reading VTL file " << job_name << '\n';
    std::vector<std::string> lines;
    if (!Read_Job_File(job_name, lines)) {
        out << " => Error reading VTL file " << job_name << '\n';
        return false;
    }
    if (const std::string why = read_job(lines); !why.empty()) {
        out << " => Error reading VTL file " << job_name << ": " << why << '\n';
        return false;
    }
    return true;
}

std::string Read_Job_Scans(const std::vector<std::string>& lines, std::size_t i, const Job_Line& jl, bool& seen,
                           std::vector<std::string>& scans, std::initializer_list<std::string_view> keywords,
                           const Job_Line_Options& options) {
    auto is_keyword = [&](std::string_view l) { return Job_Line_Ends_List(l, keywords, options); };
    int32_t n = 0;
    if (seen) return Job_Value_Text(jl) + " is a second scans line";
    // the count and nothing more: "scans 2,5" is no count of 2
    const Keyword_Values count = List_Read_Keyword(jl.values, n);
    if (count.refused()) return Keyword_Values_Note(lines[i], jl.keyword, count, i + 1);
    if (!count.ok()) return Job_Value_Fault_Of(jl, "N").line;
    if (n < 1) return Job_Value_Text(jl) + " must be at least 1";
    // the names are the n lines after it that are no comments, up to the
    // next keyword line of the job
    auto line_at = [&](std::size_t k) { return std::string_view(lines[k]); };
    const std::vector<std::size_t> at =
        Text_Block_Lines(i + 1, lines.size() - 1, static_cast<std::size_t>(n), line_at, is_keyword);
    const std::size_t got = at.size();
    if (static_cast<std::size_t>(n) > got)
        return Job_Value_Text(jl) + " is followed by " + std::to_string(got) + (got == 1 ? " line" : " lines");
    std::vector<std::string> names;
    for (const std::size_t k : at) {
        std::string name;
        if (!List_Line_Name(lines[k], name)) return Job_Value_Text(jl) + ": line " + std::to_string(k + 1) + " names no scan";
        names.push_back(name);
    }
    // a line after the names that no keyword reads is a scan not counted
    if (std::size_t left = 0; Text_Block_Left_Over(at.back() + 1, lines.size() - 1, line_at, is_keyword, left))
        return Text_Block_Left_Over_Note(Job_Value_Text(jl), left + 1, lines[left]);
    // one scan named twice, or scans of one name in two folders: taken
    // twice, or written over each other as one file code
    if (std::string same = Nexus_Same_File_Code(names); !same.empty()) return same;
    seen = true;
    scans = std::move(names);
    return {};
}

std::string Read_Job_Name(const Job_Line& jl, std::string& name, bool& given) {
    std::string value;
    if (!Read_Job_Values(jl.values, value) || value.empty()) return jl.keyword + " names no file";
    name = value;
    given = true;
    return {};
}

bool Frame_Tool_Input(bool given, std::string_view file, std::string_view kind, std::string_view what,
                      std::string_view job, std::ostream& out, std::string& name) {
    if (!given) {
        out << " => Error! " << kind << " file not given in " << Trim_Right(job) << '\n';
        return false;
    }
    name = std::string(Trim_Right(file));
    const std::string problem = Input_File_Problem(name, "does not exist");
    if (!problem.empty()) {
        out << " => Error! File " << name << " " << problem << '\n';
        return false;
    }
    out << " => Reading " << what << " from " << name << '\n';
    return true;
}

int Frame_Tool_Scans(const std::vector<std::string>& scans, std::string_view suffix, std::ostream& out,
                     const std::function<bool(int32_t* frame)>& correct, Result_Set& results) {
    int status = 0;
    std::size_t read = 0;  // scans read and of the detector's size
    NEXUS_TYPE scan;
    for (const std::string& raw_name : scans) {
        const std::string name(Trim_Right(raw_name));
        INITIALIZE_NEXUS(scan);
        out << " => Reading " << name << '\n';
        err_nexus = false;
        READ_NEXUS(name, scan, std::nullopt, true);
        if (err_nexus) {
            out << " => Error reading " << name << '\n' << "      " << ERR_NEXUS_MESS << '\n';
            continue;
        }
        // What the scan holds, against what the rewriting takes of it: counts
        // of the detector's 256 rows and 640 columns, none below 0; its angles,
        // monitor and header go to the written scan as read, each a finite
        // number (HDF5/nexus_mod.h).
        Nexus_Scan_Use use;
        use.written = Nexus_Written_All;
        use.nz = Frame_Tool_Nz;
        use.nx = Frame_Tool_Nx;
        use.size_of = "the detector's";
        use.scan_name = name;
        const Nexus_Scan_Verdict verdict = Nexus_Scan_Check(scan, use);
        if (!verdict.ok()) {
            out << " => Error! " << verdict.refusal << ", not written\n";
            continue;
        }
        for (const std::string& note : verdict.notes) out << "      " << note << '\n';
        ++read;
        bool ok = true;
        const std::size_t npix = static_cast<std::size_t>(Frame_Tool_Nz) * Frame_Tool_Nx;
        for (int32_t f = 1; ok && f <= scan.nframes; ++f)
            ok = correct(scan.counts.data() + npix * static_cast<std::size_t>(f - 1));
        if (!ok) {
            out << " => Error! Scan " << name << ": corrected counts beyond the 32-bit range, not written\n";
            status = 1;
            continue;
        }
        const std::string out_name = scan.filcod + std::string(suffix);
        out << " => Writting nexus file " << out_name << '\n';
        scan.data_ordering = "TopRightColMajor";
        err_nexus = false;
        WRITE_SIMPLE_NEXUS(out_name, scan, true, std::nullopt, &results);
        if (err_nexus) {
            // a scan read without angles is written without them: say why it has none
            const std::string why = Nexus_Angles_Reason(scan);
            const bool scan_fault = !why.empty() && why != "no angles";
            status = 1;
            // a file that cannot be written (a full disk, a read-only
            // folder) stops the run, said once in one line with the
            // system's reason
            if (!scan_fault) {
                std::string reason = results.failed_reason();
                if (reason.empty()) reason = Write_Failure_Probe(out_name);
                if (reason.empty()) reason = ERR_NEXUS_MESS;
                out << " => Error! " << out_name << " not written" << Result_Not_Written(reason) << '\n';
                return 1;
            }
            // a scan that could not be written for what it holds lets the
            // run go on to the next (it puts none in place)
            out << " => Error writing " << out_name << '\n' << "      " << ERR_NEXUS_MESS << '\n';
            out << "      " << name << ": " << why << '\n';
        }
    }
    // Scans were given and none could be read: the run made nothing.
    if (!scans.empty() && read == 0) {
        out << " => Error! No scan could be read\n";
        return 1;
    }
    // A run that failed to write one scan, or its console output, puts none
    // in place.
    if (status == 0 && Standard_Output_Failed()) status = 1;
    if (status == 0 && !results.Commit()) {
        // a folder a run cut short blocked meanwhile is said as at the start
        if (!results.ok())
            out << " => Error! " << results.problem() << Result_Not_Written("") << '\n';
        else
            out << " => Error writing " << results.failed_target() << Result_Not_Written(results.failed_reason()) << '\n';
        status = 1;
    }
    return status;
}

bool Narrow_Counts(const std::vector<int64_t>& wide, int32_t* frame) {
    for (int64_t v : wide)
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    for (std::size_t i = 0; i < wide.size(); ++i) frame[i] = static_cast<int32_t>(wide[i]);
    return true;
}

}  // namespace vtlo
