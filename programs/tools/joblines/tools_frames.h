// The parts shared by the frame tools that rewrite the counts of 256 x 640
// detector scans frame by frame (Lumeth, Corvane): the job file named on the
// command line, its "scans" and file-name lines, the loop over the scans and
// their check, the random numbers, the spreading of a large
// pixel's counts at once and the narrowing of recounted frames back to 32-bit
// counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "programs/tools/joblines/tools_joblines.h"
#include "runtime/vtlo_result_file.h"

namespace vtlo {

inline constexpr int Frame_Tool_Nz = 256;  // detector rows
inline constexpr int Frame_Tool_Nx = 640;  // detector columns

// A pixel of at most this many counts has each count moved by a draw of its
// own, in the pixels' order (the draws, and so the rewritten scans, are those
// of every earlier run). A pixel of more (no frame measured holds so many)
// has its counts spread over the rows at once, by a multinomial draw with the
// probability of each row: a frame then takes a time bounded by its pixels,
// whatever its counts.
inline constexpr int32_t Frame_Tool_Draw_Limit = 65536;

// The random numbers of a run: one std::mt19937 with its standard seed (its
// outputs counted, so that the work a frame took can be seen) and the
// binomial draws of Spread_Counts, taken from the same outputs.
class Frame_Tool_Random {
public:
    uint32_t Output() {
        ++outputs_;
        return static_cast<uint32_t>(gen_());
    }
    // Binomial(n, p) for 0 < p < 1.
    int64_t Binomial(int64_t n, double p) {
        Engine e{this};
        return std::binomial_distribution<int64_t>(n, p)(e);
    }
    // The generator's outputs taken so far.
    uint64_t Outputs() const { return outputs_; }

private:
    struct Engine {
        using result_type = uint32_t;
        Frame_Tool_Random* r;
        static constexpr result_type min() { return 0; }
        static constexpr result_type max() { return 0xffffffffu; }
        result_type operator()() { return r->Output(); }
    };
    std::mt19937 gen_;
    uint64_t outputs_ = 0;
};

// Spreads n counts over the categories 0 ... weights.size() - 1, category k
// having the probability weights[k] / (the sum of the weights; not negative,
// the sum above 0): add(k, c) for each category that gets c > 0 counts, in
// the categories' order. One binomial draw per category of positive weight
// but the last, which gets what is left; a category of weight 1 takes all
// without a draw.
template <class Add>
void Spread_Counts(int64_t n, const std::vector<double>& weights, Frame_Tool_Random& rng, Add add) {
    double rest = 0.0;
    std::size_t last = weights.size();
    for (std::size_t k = 0; k < weights.size(); ++k)
        if (weights[k] > 0.0) {
            rest += weights[k];
            last = k;
        }
    for (std::size_t k = 0; k < weights.size() && n > 0; ++k) {
        const double w = weights[k];
        if (!(w > 0.0)) continue;
        const double p = w / rest;
        const int64_t c = k == last || p >= 1.0 ? n : rng.Binomial(n, p);
        if (c > 0) add(k, c);
        n -= c;
        rest -= w;
    }
}

// The job file named by args[0]: says "Reading VTL file", reads its lines
// and hands them to read_job, which gives "" or why a line cannot be used.
// False, after its error line (naming the file, trimmed, and what it is when
// it is no readable file, or why read_job refused it: " => Error reading VTL
// file job.vtl: scans -1 must be at least 1"), when no name is given, the
// file is not there, is no regular file, cannot be read or read_job refused
// it.
bool Frame_Tool_Read_Job(const std::vector<std::string>& args, std::ostream& out,
                         const std::function<std::string(const std::vector<std::string>&)>& read_job);

// The "scans n" line lines[i] (split into jl): the name each of the n lines
// after it that are no comments gives (List_Line_Name: a name with blanks in
// quotes), into scans. "" or why the line cannot be used, naming
// the keyword and the value as written: a second scans line (seen), an n
// that does not read or no count holds, a line that gives more than the
// count or leaves it null ("scans 2,5", Keyword_Values_Note: "scans 2,5 on
// line 3 holds more numbers than ..."), below 1 (no scan: the run would
// make nothing) or passing the end of the file ("scans 3 is followed by 2
// lines"), a name line without a word, a line after the n names that is no
// keyword line of the job before the next one (none of keywords, written
// plainly or glued to its value: Job_Line_Ends_List, split with options): a
// scan added and not counted (Text_Block_Left_Over_Note: "scans 1 is
// followed by more lines than it counts: line 5, sG.nxs, is no keyword
// (count it, or make it a comment)"), two names of one file code (one scan
// named twice, or scans of one name in two folders: Nexus_Same_File_Code,
// "Scans a.nxs and a.nxs have the same file code a"). Nothing is stored
// unless all is well.
std::string Read_Job_Scans(const std::vector<std::string>& lines, std::size_t i, const Job_Line& jl, bool& seen,
                           std::vector<std::string>& scans, std::initializer_list<std::string_view> keywords,
                           const Job_Line_Options& options = {});

// A line that names one file: its first value into name, given set. "" or,
// when it holds no name, "<keyword> names no file".
std::string Read_Job_Name(const Job_Line& jl, std::string& name, bool& given);

// The input file a job line of the job file `job` named (file, trimmed, into
// name): says "Reading <what> from <name>". False, after its error line, when
// none was named (given false: "<kind> file not given in <job>") or the file
// is not there or is no readable file ("File <name> does not exist", "...
// is a folder").
bool Frame_Tool_Input(bool given, std::string_view file, std::string_view kind, std::string_view what,
                      std::string_view job, std::ostream& out, std::string& name);

// Every scan in turn: read, checked by the scan check (Nexus_Scan_Check:
// counts of 256 rows and 640 columns, none below 0; else its line and the
// scan is skipped: " => Error! Scan s1.nxs: entry0/data_scan/detector_data/
// data_raw holds -5 counts at pixel z = 17, x = 301 of frame 2, below 0 (1
// such pixel), not written"), each
// frame handed to correct (stopping at the first that is false: the scan is
// reported and not written) and written as "<file code><suffix>" with the
// data ordering "TopRightColMajor" into the run's set, which puts the
// written scans in place together at the end of a run that ends well. 0, or
// 1 (nothing put in place) when a correction or a write failed, or when
// scans were given and none could be read or used (" => Error! No scan could
// be read").
int Frame_Tool_Scans(const std::vector<std::string>& scans, std::string_view suffix, std::ostream& out,
                     const std::function<bool(int32_t* frame)>& correct, Result_Set& results);

// Copies the counts of wide into frame (as many values) when every one fits
// a 32-bit count; else false and frame untouched.
bool Narrow_Counts(const std::vector<int64_t>& wide, int32_t* frame);

}  // namespace vtlo
