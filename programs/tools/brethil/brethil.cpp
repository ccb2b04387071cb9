// Brethil: detector efficiencies from one vanadium scan, written as the
// efficiency file (contract in brethil.h).
#include "programs/tools/brethil/brethil.h"

#include <cmath>

#include "HDF5/nexus_mod.h"
#include "programs/tools/joblines/tools_joblines.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

// Turns one vanadium scan into a table of pixel efficiencies: the job lines fill a Brethil_Job,
// which is checked and then steers the averaging, the division and the text. Brethil_Main keeps
// the order: parse, job check, scan read, scan check, and only then the arithmetic, whose loops
// index counts with no bounds test of their own. Some bad lines stop the parse at once, while area
// and width faults are stored in the job for the later check. Rows, columns and blocks count from
// 1 and are shifted at each index. The counts run z fastest, the efficiencies x fastest.
int Read_VTL(const std::vector<std::string>& lines, Brethil_Job& job, std::ostream& out, std::string_view job_file) {
    Job_Line jl;
    const std::initializer_list<std::string_view> keywords = {"area", "width", "file_eff", "file_vana"};
    // the values each keyword's lines gave: the last line stands, and lines
    // of other values are said
    Keyword_Repeats repeats;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!Split_Job_Line(line, jl)) continue;
        // a line that reads but is not its keyword's values ("width 4,5")
        // stops the run, named with its line
        auto refused = [&](const Keyword_Values& got) {
            if (!got.refused()) return false;
            out << " => Read_VTL: " << Keyword_Values_Note(line, jl.keyword, got, i + 1, job_file) << '\n';
            return true;
        };
        auto given = [&](std::size_t n) { repeats.Note(jl.keyword, i + 1, line, Fmt_As_Written(jl.values, n)); };
        // a keyword glued to its value by a character that is no separator
        // is a value the run cannot read
        if (const std::string note = Job_Glued_Note(line, keywords); !note.empty()) {
            // Tested before the keyword branches: a word that matches none of them falls through
            // and is ignored, so the setting would be lost without a message.
            out << " => Read_VTL: " << note << '\n';
            return 1;
        }
        if (jl.keyword == "area") {
            std::array<int32_t, 4> a{};
            const Keyword_Values got = List_Read_Keyword(jl.values, a);
            if (refused(got)) return 1;
            const bool read = got.ok();
            if (read) given(4);
            const Job_Value_Fault fault = read ? Job_Value_Fault{} : Job_Value_Fault_Of(jl, "NNNN");
            // Value, text and fault are all replaced by each area line, so they describe the same
            // line. A later area that reads therefore clears the fault of an earlier one.
            job.area = read ? a : std::array<int32_t, 4>{1, Brethil_Nx, 1, Brethil_Nz};
            job.area_text = read ? Job_Value_Text(jl, 4) : std::string();
            job.area_fault = fault.line;
        } else if (jl.keyword == "width") {
            int32_t w = 0;
            const Keyword_Values got = List_Read_Keyword(jl.values, w);
            if (refused(got)) return 1;
            const bool read = got.ok();
            if (read) given(1);
            const Job_Value_Fault fault = read ? Job_Value_Fault{} : Job_Value_Fault_Of(jl, "N");
            // The fallback repeats the default of Brethil_Job::width; the two have to stay equal.
            job.width = read ? w : 4;
            job.width_text = read ? Job_Value_Text(jl) : std::string();
            job.width_fault = fault.line;
        } else if (jl.keyword == "file_eff") {
            std::string name;
            // An empty name is refused, so the default name stands only when the job has no
            // file_eff line.
            if (!Read_Job_Values(jl.values, name) || name.empty()) {
                out << " => Read_VTL: Error reading efficiency file name.\n";
                return 1;
            }
            job.file_eff = name;
            repeats.Note_Text(jl.keyword, i + 1, line, name);
        } else if (jl.keyword == "file_vana") {
            job.vana_given = true;
            std::string name;
            if (!Read_Job_Values(jl.values, name) || name.empty()) {
                out << " => Read_VTL: Error reading vanadium file name.\n";
                return 1;
            }
            job.file_vana = name;
            repeats.Note_Text(jl.keyword, i + 1, line, name);
            // The file is tested as its line is read, so a file_vana line with an unusable file
            // stops the run even if a later line names another.
            const std::string problem = Input_File_Problem(name);
            if (!problem.empty()) {
                out << " => Read_VTL: File " << Trim_Right(name) << " " << problem << ".\n";
                return 1;
            }
        }
    }
    for (const std::string& note : repeats.Notes(job_file)) out << " => " << note << '\n';
    return 0;
}

std::string Brethil_Job_Problem(const Brethil_Job& job) {
    // The fault comes before the range test, because a width that did not read holds 4 and would
    // pass it.
    if (!job.width_fault.empty()) return job.width_fault;
    // Also keeps Brethil_Averages from dividing by zero, as it uses the width as a divisor
    // unchecked.
    if (job.width < 1) return job.width_text + " must be at least 1";
    if (!job.area_fault.empty()) return job.area_fault;
    const auto [x_min, x_max, z_min, z_max] = job.area;
    // These limits keep the row and column indices of Brethil_Averages inside its arrays; "area 1
    // 900 1 128" stops here since 900 > 864.
    if (x_min < 1 || x_min > Brethil_Nx || x_max < 1 || x_max > Brethil_Nx || z_min < 1 || z_min > Brethil_Nz ||
        z_max < 1 || z_max > Brethil_Nz)
        return job.area_text + " is outside the detector (x 1 to 864, z 1 to 128)";
    // an inverted area averages no pixel: every efficiency would be 1
    if (x_min > x_max || z_min > z_max) return job.area_text + " has a lower bound above its upper";
    return {};
}

Brethil_Blocks Brethil_Averages(const Brethil_Job& job, const int32_t* counts, int64_t nz) {
    Brethil_Blocks b;
    const int w = job.width;
    b.block.resize(Brethil_Nz);
    // Ceiling in whole numbers: with width 5, row 5 gives 1 + 0 = 1, row 6 gives 1 + 1 = 2, and
    // row 128 gives 25 + 1 = 26, a last block of only three rows.
    for (int z = 1; z <= Brethil_Nz; ++z) b.block[static_cast<std::size_t>(z - 1)] = z / w + (z % w != 0 ? 1 : 0);
    // The same ceiling taken at the last row, so the highest block number equals the array size. A
    // width above 128 gives a single block.
    const int nblocks = Brethil_Nz / w + (Brethil_Nz % w != 0 ? 1 : 0);
    b.average.assign(static_cast<std::size_t>(nblocks), 0.0f);
    b.pixels.assign(static_cast<std::size_t>(nblocks), 0);
    const auto [x_min, x_max, z_min, z_max] = job.area;
    for (int z = z_min; z <= z_max; ++z) {
        const std::size_t k = static_cast<std::size_t>(b.block[static_cast<std::size_t>(z - 1)] - 1);
        // Without this skip an inverted range would lower the pixel number: x from 500 to 100
        // would add -399.
        if (x_max < x_min) continue;
        b.pixels[k] += x_max - x_min + 1;
        // Until the last loop, average holds the running float sum of its block. Float addition
        // rounds at each step, so another loop order or a wider type can change the last digits.
        float s = b.average[k];
        for (int x = x_min; x <= x_max; ++x) s += static_cast<float>(counts[(z - 1) + nz * (x - 1)]);
        b.average[k] = s;
    }
    for (std::size_t k = 0; k < b.average.size(); ++k)
        if (b.pixels[k] > 0) b.average[k] = b.average[k] / static_cast<float>(b.pixels[k]);
    return b;
}

std::vector<float> Brethil_Efficiencies(const Brethil_Blocks& blocks, const int32_t* counts, int64_t nz) {
    std::vector<float> eff(static_cast<std::size_t>(Brethil_Nx) * Brethil_Nz, 1.0f);
    for (int z = 1; z <= Brethil_Nz; ++z) {
        const std::size_t k = static_cast<std::size_t>(blocks.block[static_cast<std::size_t>(z - 1)] - 1);
        if (blocks.pixels[k] == 0) continue;  // no average: every pixel 1
        const float avg = blocks.average[k];
        // Runs over all columns, not just those of the area: the area chooses what is averaged,
        // and every pixel in a block it reaches is divided.
        for (int x = 1; x <= Brethil_Nx; ++x) {
            const int32_t c = counts[(z - 1) + nz * (x - 1)];
            // With an average of 200, a count of 250 gives 0.8 and a count of 100 gives 2. A zero
            // count keeps the initial 1, which avoids a division by zero.
            if (c != 0) eff[static_cast<std::size_t>((x - 1) + Brethil_Nx * (z - 1))] = avg / static_cast<float>(c);
        }
    }
    return eff;
}

std::string Brethil_File_Text(const std::vector<float>& eff) {
    std::string t;
    // A pixel line takes 10 + 10 + 20 characters and a newline, 41 in all; the 128 covers the
    // three heading lines.
    t.reserve(static_cast<std::size_t>(Brethil_Nx) * Brethil_Nz * 41 + 128);
    t += "INSTRUMENT: Calbrin\n";
    t += Fmt("(a,2i5)", "SIZE: ", Brethil_Nx, Brethil_Nz) + '\n';
    t += Fmt("(2a10,a20)", "   X Pixel", "   Z Pixel", "          Efficiency") + '\n';
    for (int z = 1; z <= Brethil_Nz; ++z)
        for (int x = 1; x <= Brethil_Nx; ++x) {
            t += Fmt("(2i10,f20.6)", x, z, eff[static_cast<std::size_t>((x - 1) + Brethil_Nx * (z - 1))]);
            t += '\n';
        }
    return t;
}

int Brethil_Main(const std::vector<std::string>& args, std::ostream& out) {
    // The run's result, put in place at its end; made first, so that what a
    // killed run left is finished before anything is read.
    Result_Set results;
    // a folder holding results of a run cut short that this run cannot
    // finish is not written
    if (!results.ok()) {
        out << " => Brethil: " << results.problem() << '\n';
        return 1;
    }
    if (args.empty()) {
        out << " => Brethil: A VTL file must be given.\n";
        return 1;
    }
    const std::string job_name(Trim_Right(args[0]));
    const std::string problem = Input_File_Problem(job_name);
    if (!problem.empty()) {
        out << " => Brethil: VTL file " << job_name << " " << problem << ".\n";
        return 1;
    }
    Brethil_Job job;
    out << " => Reading VTL file " << job_name << '\n';
    std::vector<std::string> lines;
    Read_Job_File(job_name, lines);
    if (Read_VTL(lines, job, out, job_name) != 0) return 1;
    if (const std::string problem = Brethil_Job_Problem(job); !problem.empty()) {
        out << " => Brethil: " << problem << '\n';
        return 1;
    }
    if (!job.vana_given) {
        out << " => Brethil: Vanadium file not given in " << job_name << ".\n";
        return 1;
    }

    const std::string vana(Trim_Right(job.file_vana));
    NEXUS_TYPE scan;
    INITIALIZE_NEXUS(scan);
    out << " => Reading vanadium data: " << vana << '\n';
    // The flag lives outside this function, so it is cleared first; otherwise an earlier failure
    // would be taken for one of this read.
    err_nexus = false;
    READ_NEXUS(vana, scan);
    if (err_nexus) {
        out << " => Brethil: Error reading nexus.\n" << "      " << ERR_NEXUS_MESS << '\n';
        return 1;
    }
    // What the scan holds, against what the efficiencies take of it: the
    // counts of frame 1 on at least the detector's 128 rows and 864 columns,
    // none below 0 (HDF5/nexus_mod.h).
    Nexus_Scan_Use use;
    use.frames = 1;
    const bool large_enough = scan.nz >= Brethil_Nz && scan.nx >= Brethil_Nx;
    // A larger scan is checked against its own size and so may exceed the detector; if either
    // dimension falls short, both are checked against the detector's.
    use.nz = large_enough ? scan.nz : Brethil_Nz;
    use.nx = large_enough ? scan.nx : Brethil_Nx;
    use.size_of = "the detector's";
    use.scan_name = vana;
    const Nexus_Scan_Verdict verdict = Nexus_Scan_Check(scan, use);
    if (!verdict.ok()) {
        out << " => Brethil: " << verdict.refusal << '\n';
        return 1;
    }
    for (const std::string& note : verdict.notes) out << "      " << note << '\n';
    const int32_t* counts = scan.counts.data();  // frame 1
    // The stride is the scan's row count, not Brethil_Nz: in a scan of 256 rows, column 2 starts
    // at index 256.
    const int64_t nz = scan.nz;

    out << " => Computing average value for each block\n";
    const Brethil_Blocks blocks = Brethil_Averages(job, counts, nz);
    out << Fmt("(8x,a10,a20)", "Block", "Average value") << '\n';
    for (std::size_t k = 0; k < blocks.average.size(); ++k) {
        const int32_t n = static_cast<int32_t>(k + 1);
        const float avg = blocks.average[k];
        // The finite test also protects the cast below, since converting a NaN or an infinity to
        // an integer is undefined. An average of 812.9 is listed as 812.
        if (blocks.pixels[k] == 0 || !std::isfinite(avg))
            out << Fmt("(8x,i10,a20)", n, "n/a") << '\n';
        else
            out << Fmt("(8x,i10,i20)", n, static_cast<int64_t>(std::trunc(static_cast<double>(avg)))) << '\n';
    }
    out << " => Computing efficiencies\n";
    const std::vector<float> eff = Brethil_Efficiencies(blocks, counts, nz);

    const std::string eff_name(Trim_Right(job.file_eff));
    out << " => Writting efficiencies in " << eff_name << '\n';
    Result_File file(eff_name);
    file.stream() << Brethil_File_Text(eff);
    // a run whose console output was lost fails whole
    if (Standard_Output_Failed()) return 1;
    // A failed Add skips Commit, and both failures share the messages below.
    if (!results.Add(std::move(file)) || !results.Commit()) {
        // a folder a run cut short blocked meanwhile is said as at the start
        if (!results.ok())
            out << " => Brethil: " << results.problem() << Result_Not_Written("") << '\n';
        else
            out << " => Brethil: Error writing " << eff_name << Result_Not_Written(results.failed_reason()) << '\n';
        return 1;
    }
    return 0;
}

}  // namespace vtlo
