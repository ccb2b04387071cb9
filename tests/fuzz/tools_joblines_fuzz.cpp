// The frame tools' job-line reader on arbitrary job files: every line split
// under each option and its value text read as the tools read it, and the
// whole text read as a Brethil job; a line named as a keyword glued to its
// value is never a keyword line.
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "programs/tools/brethil/brethil.h"
#include "programs/tools/joblines/tools_joblines.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    const std::string_view text = vtlo_fuzz::As_Text(data, size);
    std::vector<std::string> lines;
    std::size_t a = 0;
    while (a <= text.size()) {
        std::size_t b = text.find('\n', a);
        if (b == std::string_view::npos) b = text.size();
        lines.emplace_back(text.substr(a, b - a));
        a = b + 1;
    }
    const Job_Line_Options options[] = {{}, {.bare_word_is_value = true}};
    for (const std::string& line : lines) {
        for (const Job_Line_Options& o : options) {
            Job_Line jl;
            if (!Split_Job_Line(line, jl, o)) continue;
            std::array<int32_t, 4> area{};
            int32_t n = 0;
            float f = 0;
            std::string s;
            (void)Read_Job_Values(jl.values, area);
            (void)Read_Job_Values(jl.values, n);
            (void)Read_Job_Values(jl.values, f, s);
            (void)Read_Job_Values(jl.values, s);
            // a keyword glued to its value is no keyword line
            const std::string glued = Job_Glued_Note(line, {"area", "width", "file_eff"}, o);
            if (!glued.empty() && Job_Line_Is_Keyword(line, {"area", "width", "file_eff"}, o)) __builtin_trap();
        }
    }
    Brethil_Job job;
    std::ostringstream out;
    (void)Read_VTL(lines, job, out);
    return 0;
}
